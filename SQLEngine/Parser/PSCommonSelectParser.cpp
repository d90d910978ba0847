#include "SQLEngine/Parser/PSCommonSelectParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSLexer.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSQuickToken.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Function escapes nested in the arguments of others deeper than this are left to the
        /// grammar, so that this reader's own recursion stays shallow.
        constexpr int MOST_NESTED_ESCAPES = 8;

        /// The comparison's node kind of a token; -1 for any other token.
        std::int32_t ComparisonKind(int in_token)
        {
            switch (in_token)
            {
                case T_EQ:
                    return PS_NT_EQUALS_OP;
                case T_NE:
                    return PS_NT_NOT_EQUALS_OP;
                case T_LT:
                    return PS_NT_LESS_THAN_OP;
                case T_GT:
                    return PS_NT_GREATER_THAN_OP;
                case T_LE:
                    return PS_NT_LESS_THAN_OR_EQUALS_OP;
                case T_GE:
                    return PS_NT_GREATER_THAN_OR_EQUALS_OP;
                default:
                    return -1;
            }
        }

        /// Whether the token ends the statement: its end, or the semicolons the grammar takes
        /// before it.
        bool EndsStatement(int in_token)
        {
            return (PSEOF == in_token) || (T_SEMICOLON == in_token);
        }

        /// Whether the token is a plain or a delimited name.
        [[gnu::always_inline]] inline bool IsName(int in_token)
        {
            return (T_IDENTIFIER == in_token) || (T_QIDENTIFIER == in_token);
        }

        /// Whether the token may follow a WHERE or HAVING condition: a later clause or the end.
        [[gnu::always_inline]] inline bool IsClauseAfterCondition(int in_token)
        {
            return (T_GROUP == in_token) || (T_HAVING == in_token) || (T_ORDER == in_token) || (T_LIMIT == in_token) || EndsStatement(in_token);
        }

        /// Whether the token may follow the table: a clause or the end.
        [[gnu::always_inline]] inline bool IsClauseAfterTable(int in_token)
        {
            return (T_WHERE == in_token) || IsClauseAfterCondition(in_token);
        }

        /// Whether the token may follow a predicate: AND, OR, a later clause or the end.
        [[gnu::always_inline]] inline bool IsAfterPredicate(int in_token)
        {
            return (T_AND == in_token) || (T_OR == in_token) || IsClauseAfterCondition(in_token);
        }

        /// The statement's reader: the grammar's rules for the forms taken, each making its
        /// node by the action the rule has. Every function returns null to decline.
        class Reader
        {
        public:
            Reader(PSAbstractParseTreeBuilder& io_builder, std::size_t in_selectEnd) :
                m_selectEnd(in_selectEnd),
                m_builder(&io_builder)
            {
            }

            PSParseNode* Statement()
            {
                // The grammar's action before its first token.
                m_builder->GetLimitChecker().ResetCounters();
                // The statement is read where the builder holds it, followed by its string's NUL;
                // the scanner gets a copy of its own only when the rules are to read a token.
                std::string& text = m_builder->GetSqlTextToRead();
                m_textStart = text.data();
                m_cursor = m_textStart;
                m_textEnd = m_textStart + text.size();
                // The statement was taken for the word SELECT at its start, the scanner's first
                // token: it is read past as such, without its keyword looked up again.
                KELVO_ASSERT((0 != m_selectEnd) && (m_selectEnd <= static_cast<std::size_t>(m_textEnd - m_cursor)));
                m_cursor += m_selectEnd;
                m_keywordLengths = m_builder->GetLimitChecker().GetKeywordLengthsByLetter();
                Next();
                PSParseNode* const list = SelectList();
                // The declines are laid out of the road the statement takes: it then runs
                // through fewer lines of the reader.
                if (nullptr == list) [[unlikely]]
                {
                    return nullptr;
                }
                PSParseNode* query = nullptr;
                if (T_FROM == m_token)
                {
                    query = SelectFrom(list);
                }
                else if (EndsStatement(m_token))
                {
                    query = SelectStatement(list, nullptr, nullptr, nullptr, nullptr);
                }
                if (nullptr == query) [[unlikely]]
                {
                    return nullptr;
                }
                while (T_SEMICOLON == m_token) [[unlikely]]
                {
                    Next();
                }
                if (PSEOF != m_token) [[unlikely]]
                {
                    return nullptr;
                }
                return PSGSetRoot(m_builder, query);
            }

        private:
            /// A node of the kind over children the caller knows are there (at most four, the room
            /// a node has): what PSGBuild makes of them, without asking each whether it is null.
            /// Out of line: the statement's nodes of a dozen kinds then run through one copy of
            /// these steps, not one each.
            [[gnu::noinline]] PSParseNode* Node(std::int32_t in_kind, std::initializer_list<PSParseNode*> in_children)
            {
                KELVO_ASSERT(in_children.size() <= 4);
                return MadeNode(in_kind, in_children.begin(), static_cast<std::uint32_t>(in_children.size()));
            }

            /// A node of the kind made over the children, none null (at most 64): its room
            /// taken from the arena, memory's failure declining the statement as every throw
            /// here does.
            PSParseNode* MadeNode(std::int32_t in_kind, PSParseNode* const* in_children, std::uint32_t in_count)
            {
                PSNodeArena& arena = m_builder->GetArena();
                char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
                return PSNonTerminalParseNode::MakeAt(arena, room, in_kind, in_children, in_count);
            }

            /// The literal's node of a token's text, as the grammar's action makes it, made in the
            /// arena at once: a failure, memory's included, declines the statement either way.
            PSParseNode* Literal(const char* in_text, std::int32_t in_literalType)
            {
                return (nullptr == in_text) ? nullptr : m_builder->GetArena().Make<PSLiteralParseNode>(in_text, in_literalType);
            }

            /// An unsigned integer's literal, as Literal makes it; in_length the bytes of the
            /// digits when the reader cut them (0 when the rules read them), and a number of a
            /// few digits is then kept in its node without a measure. Out of line: the other
            /// values Value reads then run through none of its lines.
            [[gnu::noinline]] PSParseNode* Number(const char* in_text, std::size_t in_length)
            {
                if ((0 == in_length) || (in_length > PSLiteralParseNode::SHORT_TEXT_SIZE))
                {
                    return Literal(in_text, PS_LITERAL_USINT);
                }
                return m_builder->GetArena().Make<PSLiteralParseNode>(std::string_view(in_text, in_length), PS_LITERAL_USINT);
            }

            /// One more item of a list the reader made (an interior node with an item): what
            /// PSGAppend does with it, without asking again what the list is.
            [[gnu::always_inline]] PSParseNode* Append(PSParseNode* io_list, PSParseNode* in_item)
            {
                auto* const list = static_cast<PSNonTerminalParseNode*>(io_list);
                return list->TryAppend(in_item, m_builder->GetArena()) ? list : nullptr;
            }

            [[gnu::always_inline]] void Next()
            {
                m_token = Scan();
            }

            /// The next token, its code and value as the scanner gives them. The usual ones are
            /// cut here from the text, the rest read by the scanner's rules from the same
            /// place. No token's place is kept: the tree holds none, and a place matters only
            /// to an error, which declines the statement (the grammar then reads it again with
            /// a scanner started afresh).
            [[gnu::noinline]] int Scan()
            {
                return TokenOfCut(PSCutQuickToken(m_cursor, m_textEnd));
            }

            /// The code and value of a cut token, read past. A word's or a number's value is made
            /// out of line, and so is a token of the rules: the signs between them then take a
            /// call that saves no registers.
            [[gnu::always_inline]] int TokenOfCut(const PSQuickCut& in_cut)
            {
                if (T_USINT_LIT == in_cut.m_token)
                {
                    // Digits few enough for the literal's node to keep them (the most frequent
                    // number, SELECT 1's included): their value is where they are in the text,
                    // of m_wordLength bytes, which the node copies; no copy of their own is made.
                    const auto length = static_cast<std::size_t>(in_cut.m_end - in_cut.m_start);
                    if (length <= PSLiteralParseNode::SHORT_TEXT_SIZE) [[likely]]
                    {
                        m_cursor = in_cut.m_end;
                        m_wordLength = length;
                        m_value.m_text = in_cut.m_start;
                        return T_USINT_LIT;
                    }
                }
                if ((T_IDENTIFIER == in_cut.m_token) || (T_USINT_LIT == in_cut.m_token))
                {
                    return ScanText(in_cut.m_start, in_cut.m_end, in_cut.m_token);
                }
                if (PS_SCAN_BY_RULES == in_cut.m_token)
                {
                    return ScanByRules(in_cut.m_start);
                }
                // The end and the signs, whose text is none.
                m_cursor = in_cut.m_end;
                m_value.m_text = nullptr;
                return ('{' == in_cut.m_token) ? PSEscapeToken(m_builder, '{') : in_cut.m_token;
            }

            /// The same for a word or number. The most frequent, a name or integer of fewer than
            /// sixteen bytes whose copy the arena has room for and a short reserved keyword, is
            /// read in steps that make no call (and so save no registers); any other by OtherText.
            [[gnu::noinline]] int ScanText(char* in_start, char* in_end, int in_token)
            {
                const std::size_t length = static_cast<std::size_t>(in_end - in_start);
                // The text is read eight bytes at a time, past its end (it is followed by a NUL),
                // but a short name among the text's last bytes (the statement's last words,
                // mostly), which is copied byte by byte.
                constexpr std::size_t READ_BYTES = 8;
                const auto readable = static_cast<std::size_t>(m_textEnd + 1 - in_start);
                const bool isShort = (length < READ_BYTES) ? (readable >= READ_BYTES) : ((length < 2 * READ_BYTES) && (readable >= 2 * READ_BYTES));
                const bool isLast = (length < READ_BYTES) && !isShort;
                if (!isShort && !isLast) [[unlikely]]
                {
                    return OtherText(in_start, in_end, in_token);
                }
                {
                    bool isUnlisted = false;
                    if (T_IDENTIFIER == in_token)
                    {
                        const unsigned letter = (static_cast<unsigned char>(*in_start) | 0x20u) - static_cast<unsigned>('a');
                        const bool isLetter = (letter < 26);
                        isUnlisted = isLetter && (0 == ((m_keywordLengths[letter] >> length) & 1u));
                        const bool isLookedUp = isLetter && !isUnlisted && isShort && (length < READ_BYTES);
                        const PSKeyword* const keyword = isLookedUp ? PSFindShortKeyword(in_start, letter, static_cast<unsigned>(length)) : nullptr;
                        if ((nullptr != keyword) && keyword->m_isReserved)
                        {
                            m_cursor = in_end;
                            m_wordLength = length;
                            m_value.m_text = nullptr;
                            return keyword->m_token;
                        }
                        if ((nullptr != keyword) || (isLetter && !isUnlisted && !isLookedUp))
                        {
                            // A keyword that is a name too, or a word that may be one and was
                            // not looked up here.
                            return OtherText(in_start, in_end, in_token);
                        }
                    }
                    // A name, or digits too few to be other than an integer: as OtherText reads
                    // them (see there), when the name's length needs no count and the copy no
                    // new block.
                    PSNodeArena& arena = m_builder->GetArena();
                    const std::string_view text(in_start, length);
                    char* const copy = ((T_IDENTIFIER != in_token) || m_builder->GetLimitChecker().IsIdentifierLengthSurelyAllowed(length))
                                           ? (isLast ? arena.TryCopyShortText(text) : arena.TryCopyShortPaddedText(text))
                                           : nullptr;
                    if (nullptr != copy)
                    {
                        m_cursor = in_end;
                        m_wordLength = length;
                        m_isUnlisted = isUnlisted;
                        m_value.m_text = copy;
                        return in_token;
                    }
                }
                return OtherText(in_start, in_end, in_token);
            }

            /// A cut word's or number's code and value, read past.
            [[gnu::noinline]] int OtherText(char* in_start, char* in_end, int in_token)
            {
                m_cursor = in_end;
                m_wordLength = static_cast<std::size_t>(in_end - in_start);
                // Either text is followed by a NUL, which may be read.
                const char* const readableEnd = m_textEnd + 1;
                if (T_IDENTIFIER == in_token)
                {
                    // Most words have a first letter and length no keyword of the dialect and no
                    // listed word has: such a name is settled by this one test, for the scanner
                    // and for the name's checks after it.
                    const unsigned letter = (static_cast<unsigned char>(*in_start) | 0x20u) - static_cast<unsigned>('a');
                    const int length = static_cast<int>(m_wordLength);
                    m_isUnlisted = (letter < 26) && (length < 32) && (0 == ((m_keywordLengths[letter] >> length) & 1u));
                    const PSKeyword* const keyword = m_isUnlisted ? nullptr : PSFindKeyword(in_start, length, readableEnd);
                    return PSScanWordOfKeyword(m_builder, &m_value, std::string_view(in_start, m_wordLength), keyword, readableEnd);
                }
                return PSQuickTokenValue(m_builder, &m_value, PSQuickCut{in_start, in_end, in_token}, readableEnd);
            }

            [[gnu::noinline, gnu::cold]] int ScanByRules(char* in_start)
            {
                if (!m_isScannersCopy)
                {
                    // A NUL inside the text is the grammar's to refuse, before any token is read.
                    if (std::string::npos != m_builder->GetSqlText().find('\0'))
                    {
                        return T_INVALID_CHAR;
                    }
                    // The first token for the rules: from here on the statement is read in the
                    // scanner's copy, at the same place.
                    PSLexer& lexer = m_builder->GetLexer();
                    lexer.SetStringToParse(m_builder->GetSqlText());
                    char* const copy = lexer.GetTextStart();
                    in_start = copy + (in_start - m_textStart);
                    m_textStart = copy;
                    m_textEnd = lexer.GetTextEnd();
                    m_isScannersCopy = true;
                }
                m_cursor = in_start;
                m_wordLength = 0;
                m_isUnlisted = false;
                PSLexer& lexer = m_builder->GetLexer();
                return PSScanByRulesAt(&m_cursor, &m_value, lexer.StartToken(), lexer.GetScanner(), m_builder);
            }

            /// Reads past the token when it is the one expected; false (nothing read) otherwise.
            bool Expect(int in_token)
            {
                if (in_token != m_token)
                {
                    return false;
                }
                Next();
                return true;
            }

            /// The columns, up to the token after the last. They are gathered and given to the
            /// list at once, a group at a time: the list of a wide statement then takes its
            /// array once, not again each time it doubles.
            PSParseNode* SelectList()
            {
                constexpr std::uint32_t GATHERED_ITEMS = 32;
                PSParseNode* items[GATHERED_ITEMS];
                // The words of the items from runStart on, each a word alone before a comma (the
                // most frequent column), whose nodes are made together when the run ends.
                PSArenaWord words[GATHERED_ITEMS];
                std::uint32_t runStart = 0;
                std::uint32_t count = 0;
                PSParseNode* list = nullptr;
                const auto endRun = [&]() {
                    const bool isMade = (runStart == count) || PSGWordColumns(m_builder, words + runStart, count - runStart, items + runStart);
                    runStart = count;
                    return isMade;
                };
                for (;;)
                {
                    if (GATHERED_ITEMS == count) [[unlikely]]
                    {
                        list = endRun() ? Gathered(list, items, count) : nullptr;
                        if (nullptr == list)
                        {
                            return nullptr;
                        }
                        count = 0;
                        runStart = 0;
                    }
                    // Such a word's comma is read past here, without its token's value.
                    if (char* const comma = CommaAfterWord(); nullptr != comma)
                    {
                        words[count++] = PSArenaWord{m_value.m_text, m_wordLength, m_isUnlisted};
                        m_value.m_text = nullptr;
                        count = TakeShortListWords(comma + 1, words, count, GATHERED_ITEMS);
                        NextInList();
                        continue;
                    }
                    PSParseNode* item = nullptr;
                    if ((T_IDENTIFIER == m_token) && (0 != m_wordLength))
                    {
                        // Any other word cut here: alone (before a comma, FROM or the end) it
                        // joins the run too, so the list's last column is made with the others.
                        const PSArenaWord word{m_value.m_text, m_wordLength, m_isUnlisted};
                        Next();
                        if ((',' == m_token) || (T_FROM == m_token) || EndsStatement(m_token))
                        {
                            words[count++] = word;
                            if (',' == m_token)
                            {
                                NextInList();
                                continue;
                            }
                            return endRun() ? Gathered(list, items, count) : nullptr;
                        }
                        if ((runStart != count) && !endRun()) [[unlikely]]
                        {
                            return nullptr;
                        }
                        item = ItemOfValue(NameValue(word.m_text, word.m_length, false, word.m_isUnlisted));
                    }
                    else
                    {
                        // The run before the item, when there is one, is made off the road of
                        // the list whose first item is no word.
                        if ((runStart != count) && !endRun()) [[unlikely]]
                        {
                            return nullptr;
                        }
                        item = SelectItem();
                    }
                    if ((nullptr == item) || ((',' != m_token) && (T_FROM != m_token) && !EndsStatement(m_token))) [[unlikely]]
                    {
                        return nullptr;
                    }
                    items[count++] = item;
                    runStart = count;
                    if (',' != m_token)
                    {
                        return Gathered(list, items, count);
                    }
                    NextInList();
                }
            }

            /// Where the comma after the token at hand is, when the token is a word cut here and
            /// only blanks come between them (the comma the quick cut would find next); null
            /// otherwise.
            [[gnu::always_inline]] char* CommaAfterWord() const
            {
                if ((T_IDENTIFIER != m_token) || (0 == m_wordLength))
                {
                    return nullptr;
                }
                char* next = m_cursor;
                while (PSHasByteClass(next, PS_BYTE_SPACE))
                {
                    ++next;
                }
                return (',' == *next) ? next : nullptr;
            }

            /// The words from in_from on that are each a short plain word no keyword and no
            /// listed word may be (c1, amount), read as ScanText reads them, followed by a comma:
            /// each added to io_words (in_count of them there, at most in_most) with its comma read
            /// past. The count of io_words, and the cursor after the last comma taken. A wide
            /// list's columns then go from word to word in these few steps, not through the
            /// scanner's general ones; the word after the last comma is left to the scanner.
            [[gnu::noinline]] std::uint32_t TakeShortListWords(char* in_from, PSArenaWord* io_words, std::uint32_t in_count, std::uint32_t in_most)
            {
                // A word is read eight bytes at a time past its end (the NUL after the text may
                // be read): fewer than eight bytes, as ScanText's short words; a limit on names
                // shorter than that leaves every word to the scanner.
                constexpr std::size_t READ_BYTES = 8;
                char* next = in_from;
                std::uint32_t count = in_count;
                if (m_builder->GetLimitChecker().IsIdentifierLengthSurelyAllowed(READ_BYTES - 1)) [[likely]]
                {
                    PSNodeArena& arena = m_builder->GetArena();
                    // The last byte a word read so may start at.
                    const auto lastStart = reinterpret_cast<std::uintptr_t>(m_textEnd + 1) - READ_BYTES;
                    while (count < in_most)
                    {
                        char* start = next;
                        while (PSHasByteClass(start, PS_BYTE_SPACE))
                        {
                            ++start;
                        }
                        const unsigned letter = (static_cast<unsigned char>(*start) | 0x20u) - static_cast<unsigned>('a');
                        if ((letter >= 26) || (reinterpret_cast<std::uintptr_t>(start) > lastStart))
                        {
                            break;
                        }
                        char* end = start + 1;
                        while (PSHasByteClass(end, PS_BYTE_WORD))
                        {
                            ++end;
                        }
                        // No keyword by its letter and length: NOT, the one short word an
                        // earlier rule of the scanner takes, is one.
                        const auto length = static_cast<std::size_t>(end - start);
                        if ((length >= READ_BYTES) || (0 != ((m_keywordLengths[letter] >> length) & 1u)))
                        {
                            break;
                        }
                        char* comma = end;
                        while (PSHasByteClass(comma, PS_BYTE_SPACE))
                        {
                            ++comma;
                        }
                        char* const copy = (',' == *comma) ? arena.TryCopyShortPaddedText(std::string_view(start, length)) : nullptr;
                        if (nullptr == copy)
                        {
                            break;
                        }
                        io_words[count++] = PSArenaWord{copy, length, true};
                        next = comma + 1;
                    }
                }
                m_cursor = next;
                return count;
            }

            /// Next for the item after a comma of the select list. The word's steps are not
            /// inlined here a second time: the list's words then run through the lines every
            /// other token's reading runs through.
            void NextInList()
            {
                Next();
            }

            /// The select list with the items gathered after those it has (a new list when
            /// null): the same list as one the items were appended to one by one.
            PSParseNode* Gathered(PSParseNode* io_list, PSParseNode* const* in_items, std::uint32_t in_count)
            {
                if (nullptr == io_list) [[likely]]
                {
                    // Memory's failure declines the statement, as every throw here does.
                    return MadeNode(PS_NT_SELECT_LIST, in_items, in_count);
                }
                for (std::uint32_t i = 0; i < in_count; ++i)
                {
                    if (nullptr == Append(io_list, in_items[i]))
                    {
                        return nullptr;
                    }
                }
                return io_list;
            }

            /// One column of the list, or *; not a word the reader cut (SelectList reads those).
            PSParseNode* SelectItem()
            {
                if ('*' == m_token)
                {
                    Next();
                    return PSGStar(m_builder, nullptr, nullptr, nullptr);
                }
                if (IsName(m_token))
                {
                    const char* const text = m_value.m_text;
                    const bool isQuoted = (T_QIDENTIFIER == m_token);
                    Next();
                    return ItemOfValue(NameValue(text, 0, isQuoted, false));
                }
                return ItemOfValue(Value());
            }

            /// The column of a value read (null when it was not), with its alias when one follows.
            PSParseNode* ItemOfValue(PSParseNode* in_value)
            {
                PSParseNode* alias = nullptr;
                if ((nullptr != in_value) && ((T_AS == m_token) || IsName(m_token)))
                {
                    alias = ColumnAlias();
                    if (nullptr == alias)
                    {
                        return nullptr;
                    }
                }
                if ((nullptr == in_value) || (nullptr != alias))
                {
                    return (nullptr == in_value) ? nullptr : PSGDerivedColumn(m_builder, in_value, alias);
                }
                // What PSGDerivedColumn makes of a value without an alias, in the steps of the
                // reader's other nodes: the node's room, then the null node in the alias's place.
                PSNodeArena& arena = m_builder->GetArena();
                char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
                PSParseNode* const children[] = {in_value, &arena.SharedNull()};
                PSParseNode* const column = PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_DERIVED_COLUMN, children, 2);
                m_builder->GetLimitChecker().CountSelectColumn();
                return column;
            }

            /// FROM and what follows it up to the statement's end; the select statement, or
            /// the top-level statement of an ORDER BY. (The top level's rewrite leaves a
            /// statement without ORDER BY as it is: it is not asked for one.)
            PSParseNode* SelectFrom(PSParseNode* in_list)
            {
                Next();
                PSParseNode* const reference = TableReference();
                PSParseNode* const from = (nullptr == reference) ? nullptr : Node(PS_NT_TABLE_REFERENCE_LIST, {reference});
                if (nullptr == from) [[unlikely]]
                {
                    return nullptr;
                }
                PSParseNode* where = nullptr;
                if (!ConditionClause(T_WHERE, PS_NT_WHERE_CLAUSE, where)) [[unlikely]]
                {
                    return nullptr;
                }
                PSParseNode* groupBy = nullptr;
                PSParseNode* having = nullptr;
                if (((T_GROUP == m_token) || (T_HAVING == m_token)) && !GroupByAndHaving(groupBy, having)) [[unlikely]]
                {
                    return nullptr;
                }
                // The token after the clauses is weighed once the statement is made: a declined
                // statement's nodes are forgotten either way, and the road of each token then
                // takes one test.
                PSParseNode* const select = SelectStatement(in_list, from, where, groupBy, having);
                if ((nullptr == select) || EndsStatement(m_token))
                {
                    return select;
                }
                if (T_ORDER == m_token)
                {
                    return SortedSelect(select);
                }
                if (T_LIMIT != m_token) [[unlikely]]
                {
                    return nullptr;
                }
                // The simple table's LIMIT, moved into the statement as the grammar does.
                PSParseNode* const limit = Limit();
                return (nullptr == limit) ? nullptr : PSGMergeSimpleTableLimit(m_builder, select, limit, &m_rulePlace);
            }

            /// GROUP BY, HAVING or both, when the token at hand starts either; false to decline.
            /// Out of line and cold, as each clause is: a statement with neither runs none of it.
            [[gnu::noinline, gnu::cold]] bool GroupByAndHaving(PSParseNode*& out_groupBy, PSParseNode*& out_having)
            {
                if ((T_GROUP == m_token) && (nullptr == (out_groupBy = GroupBy())))
                {
                    return false;
                }
                return (T_HAVING != m_token) || (nullptr != (out_having = Having()));
            }

            /// ORDER BY, its keys and perhaps a LIMIT after the select statement, up to the
            /// statement's end: the top-level statement the grammar makes of them. Out of line,
            /// its steps together: a statement without ORDER BY runs none of them, and one with
            /// it runs them in few lines.
            [[gnu::noinline]] PSParseNode* SortedSelect(PSParseNode* in_select)
            {
                Next();
                if (!Expect(T_BY))
                {
                    return nullptr;
                }
                PSParseNode* const keys = SortList();
                PSParseNode* const orderBy = (nullptr == keys) ? nullptr : Node(PS_NT_ORDER_BY, {keys});
                if (nullptr == orderBy)
                {
                    return nullptr;
                }
                if (T_LIMIT != m_token)
                {
                    // What the grammar's merge of its empty LIMIT and the top level's rewrite make
                    // of the statement and its ORDER BY: the sorted statement of the two, then the
                    // top level's statement of the same two in its place (the sorted one stays
                    // in the arena unused, as the rewrite leaves it).
                    PSParseNode* const sorted = Node(PS_NT_SORTED_SELECT_STATEMENT, {in_select, orderBy});
                    return (nullptr == sorted) ? nullptr : Node(PS_NT_TOP_LEVEL_SELECT_STATEMENT, {in_select, orderBy});
                }
                PSParseNode* const limit = Limit();
                if (nullptr == limit)
                {
                    return nullptr;
                }
                return PSGTopLevelRewrite(m_builder, PSGMergeSortedQueryLimit(m_builder, in_select, orderBy, limit, &m_rulePlace));
            }

            /// LIMIT, its count and perhaps a comma and the rows to skip, each an unsigned
            /// integer or a marker, up to the statement's end.
            [[gnu::noinline, gnu::cold]] PSParseNode* Limit()
            {
                Next();
                PSParseNode* const count = LimitValue();
                PSParseNode* skip = nullptr;
                if ((nullptr != count) && (',' == m_token))
                {
                    Next();
                    skip = LimitValue();
                    if (nullptr == skip)
                    {
                        return nullptr;
                    }
                }
                if ((nullptr == count) || !EndsStatement(m_token))
                {
                    return nullptr;
                }
                return PSGLimit(m_builder, count, skip, &m_rulePlace);
            }

            /// An unsigned integer or a marker, the values the grammar's LIMIT takes without an
            /// error.
            PSParseNode* LimitValue()
            {
                const char* const text = m_value.m_text;
                if (T_USINT_LIT == m_token)
                {
                    const std::size_t numberLength = m_wordLength;
                    Next();
                    return Number(text, numberLength);
                }
                if ('?' == m_token)
                {
                    Next();
                    return PSGParameter(m_builder);
                }
                return nullptr;
            }

            /// One table, named by one or two names, with or without a correlation name; the
            /// token after it must start a clause or end the statement.
            PSParseNode* TableReference()
            {
                if (!IsName(m_token))
                {
                    return nullptr;
                }
                const char* const first = m_value.m_text;
                const bool isFirstQuoted = (T_QIDENTIFIER == m_token);
                const std::size_t firstWordLength = isFirstQuoted ? 0 : m_wordLength;
                const bool isFirstUnlisted = m_isUnlisted;
                Next();
                if ((0 != firstWordLength) && IsClauseAfterTable(m_token))
                {
                    // A word alone, the most frequent table: its four nodes in one step.
                    return PSGWordTableReference(m_builder, std::string_view(first, firstWordLength), isFirstUnlisted);
                }
                return NamedTableReference(first, isFirstQuoted);
            }

            /// TableReference past the first name, for any table but a word alone: a schema, a
            /// delimited name or a correlation name. Cold, so that the word alone's road runs
            /// through few lines of the reader.
            [[gnu::noinline, gnu::cold]] PSParseNode* NamedTableReference(const char* in_first, bool in_isFirstQuoted)
            {
                const char* second = nullptr;
                bool isSecondQuoted = false;
                if ('.' == m_token)
                {
                    Next();
                    if (!IsName(m_token))
                    {
                        return nullptr;
                    }
                    second = m_value.m_text;
                    isSecondQuoted = (T_QIDENTIFIER == m_token);
                    Next();
                    if ('.' == m_token)
                    {
                        return nullptr;
                    }
                }
                // The names as the grammar makes them: the schema's (when there is one) first.
                PSParseNode* const firstName = PSGIdentifier(m_builder, in_first, in_isFirstQuoted);
                PSParseNode* const secondName = ((nullptr == firstName) || (nullptr == second)) ? nullptr : PSGIdentifier(m_builder, second, isSecondQuoted);
                if ((nullptr == firstName) || ((nullptr != second) && (nullptr == secondName)))
                {
                    return nullptr;
                }
                PSParseNode* const table = (nullptr == second) ? PSGTableName(m_builder, nullptr, nullptr, firstName)
                                                               : PSGTableName(m_builder, nullptr, firstName, secondName);
                if (nullptr == table)
                {
                    return nullptr;
                }
                if ((T_AS != m_token) && !IsName(m_token))
                {
                    return IsClauseAfterTable(m_token) ? PSGTableReference(m_builder, table, nullptr, nullptr, true) : nullptr;
                }
                if (T_AS == m_token)
                {
                    Next();
                    if (!IsName(m_token))
                    {
                        return nullptr;
                    }
                }
                PSParseNode* const correlationName = PSGIdentifier(m_builder, m_value.m_text, T_QIDENTIFIER == m_token);
                Next();
                if (!IsClauseAfterTable(m_token))
                {
                    return nullptr;
                }
                PSParseNode* const correlation = (nullptr == correlationName) ? nullptr : PSGCorrelationName(m_builder, correlationName);
                // No list of column names: the grammar's empty one.
                PSParseNode* const columns = (nullptr == correlation) ? nullptr : PSGNull(m_builder);
                return (nullptr == columns) ? nullptr : PSGTableReference(m_builder, table, correlation, columns, true);
            }

            /// The clause (WHERE or HAVING) of its keyword and the condition after it, when the
            /// keyword is the token at hand (out_clause null when not); false to decline.
            bool ConditionClause(int in_keyword, std::int32_t in_kind, PSParseNode*& out_clause)
            {
                out_clause = nullptr;
                if (in_keyword != m_token)
                {
                    return true;
                }
                Next();
                PSParseNode* const condition = Condition();
                out_clause = (nullptr == condition) ? nullptr : Node(in_kind, {condition});
                return nullptr != out_clause;
            }

            /// HAVING and the condition after it. Cold, as GROUP BY is: the condition is not read
            /// inline a second time on the road of every statement with a FROM.
            [[gnu::noinline, gnu::cold]] PSParseNode* Having()
            {
                Next();
                PSParseNode* const condition = Condition();
                return (nullptr == condition) ? nullptr : Node(PS_NT_HAVING, {condition});
            }

            /// GROUP BY and its values, up to the token after the last.
            [[gnu::noinline, gnu::cold]] PSParseNode* GroupBy()
            {
                Next();
                if (!Expect(T_BY))
                {
                    return nullptr;
                }
                PSParseNode* list = nullptr;
                for (;;)
                {
                    PSParseNode* const value = Value();
                    if ((nullptr == value) || ((',' != m_token) && (T_HAVING != m_token) && (T_ORDER != m_token) && (T_LIMIT != m_token) && !EndsStatement(m_token)))
                    {
                        return nullptr;
                    }
                    list = PSGGroupByItem(m_builder, list, value);
                    if ((nullptr == list) || (',' != m_token))
                    {
                        break;
                    }
                    Next();
                }
                return (nullptr == list) ? nullptr : Node(PS_NT_GROUP_BY, {list});
            }

            /// A column's alias, [AS] name, as the grammar makes it.
            [[gnu::noinline, gnu::cold]] PSParseNode* ColumnAlias()
            {
                if (T_AS == m_token)
                {
                    Next();
                    if (!IsName(m_token))
                    {
                        return nullptr;
                    }
                }
                const char* const text = m_value.m_text;
                const bool isQuoted = (T_QIDENTIFIER == m_token);
                Next();
                PSParseNode* const name = PSGIdentifier(m_builder, text, isQuoted);
                return (nullptr == name) ? nullptr : PSGColumnName(m_builder, name);
            }

            /// The select statement of the columns, the tables and the clauses (null when
            /// omitted), as the grammar's rule builds it: no quantifier and no TOP, each omitted
            /// element the arena's null node. Its seven children are written at once.
            PSParseNode* SelectStatement(PSParseNode* in_list, PSParseNode* in_from, PSParseNode* in_where, PSParseNode* in_groupBy, PSParseNode* in_having)
            {
                // The node's room first, then the null node and the children's array, as the
                // grammar's action takes them; memory's failure declines the statement.
                PSNodeArena& arena = m_builder->GetArena();
                char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
                PSParseNode* const none = &arena.SharedNull();
                const auto orNone = [none](PSParseNode* in_node) { return (nullptr == in_node) ? none : in_node; };
                PSParseNode* const children[] = {
                    none, none, in_list, orNone(in_from), orNone(in_where), orNone(in_groupBy), orNone(in_having)};
                return PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_SELECT_STATEMENT, children, static_cast<std::uint32_t>(std::size(children)));
            }

            /// Predicates joined by AND and OR, each perhaps under NOT; the token after it must
            /// start a clause or end the statement.
            PSParseNode* Condition()
            {
                return Joined<&Reader::Term>(T_OR, PS_NT_OR);
            }

            /// Predicates joined by AND (which binds before OR).
            PSParseNode* Term()
            {
                return Joined<&Reader::Factor>(T_AND, PS_NT_AND);
            }

            /// Operands joined by the connective, left to right, as the grammar's
            /// left-recursive rule joins them.
            template <PSParseNode* (Reader::*Operand)()>
            PSParseNode* Joined(int in_connective, std::int32_t in_kind)
            {
                PSParseNode* joined = (this->*Operand)();
                while ((nullptr != joined) && (in_connective == m_token))
                {
                    Next();
                    PSParseNode* const next = (this->*Operand)();
                    joined = (nullptr == next) ? nullptr : Node(in_kind, {joined, next});
                }
                return joined;
            }

            /// A predicate, or NOT and a predicate.
            PSParseNode* Factor()
            {
                if (T_NOT != m_token)
                {
                    return Predicate();
                }
                Next();
                PSParseNode* const predicate = Predicate();
                return (nullptr == predicate) ? nullptr : Node(PS_NT_NOT, {predicate});
            }

            /// Two values and the comparison between them, or a value and IS [NOT] NULL;
            /// followed by AND, OR, a clause or the statement's end.
            PSParseNode* Predicate()
            {
                PSParseNode* const left = Value();
                if (nullptr == left)
                {
                    return nullptr;
                }
                if (T_IS == m_token)
                {
                    return NullPredicate(left);
                }
                if ((T_LIKE == m_token) || (T_NOTLIKE == m_token))
                {
                    return LikePredicate(left);
                }
                if ((T_IN == m_token) || (T_BETWEEN == m_token) || (T_NOT == m_token))
                {
                    return RangePredicate(left);
                }
                const std::int32_t kind = ComparisonKind(m_token);
                if (kind < 0)
                {
                    return nullptr;
                }
                Next();
                PSParseNode* const right = Value();
                if ((nullptr == right) || !IsAfterPredicate(m_token))
                {
                    return nullptr;
                }
                return Comparison(kind, left, right);
            }

            /// The comparison's node of the kind over the two values' rows. The grammar makes the
            /// comparison's node empty and gives it both rows: the same node as one made with
            /// them. The three nodes take one test of the arena's room.
            PSParseNode* Comparison(std::int32_t in_kind, PSParseNode* in_left, PSParseNode* in_right)
            {
                constexpr std::size_t NODE_BYTES = PSNodeArena::NodeBytes<PSNonTerminalParseNode>();
                PSNodeArena& arena = m_builder->GetArena();
                char* const room = static_cast<char*>(arena.AllocateBytes(3 * NODE_BYTES));
                PSParseNode* const rows[] = {PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_ROW_VALUE_LIST, &in_left, 1),
                                             PSNonTerminalParseNode::MakeAt(arena, room + NODE_BYTES, PS_NT_ROW_VALUE_LIST, &in_right, 1)};
                return PSNonTerminalParseNode::MakeAt(arena, room + (2 * NODE_BYTES), in_kind, rows, 2);
            }

            /// [NOT] LIKE and the pattern after the value, without an escape character.
            [[gnu::noinline, gnu::cold]] PSParseNode* LikePredicate(PSParseNode* in_value)
            {
                const std::int32_t flag = (T_NOTLIKE == m_token) ? PS_FLAG_NOT : PS_FLAG_IS;
                Next();
                PSParseNode* const pattern = Value();
                if ((nullptr == pattern) || !IsAfterPredicate(m_token))
                {
                    return nullptr;
                }
                PSParseNode* const prefix = PSGFlag(m_builder, PS_NT_IS_OR_IS_NOT, flag);
                // No ESCAPE: the grammar's empty clause.
                PSParseNode* const escape = (nullptr == prefix) ? nullptr : PSGNull(m_builder);
                return (nullptr == escape) ? nullptr : Node(PS_NT_LIKE, {in_value, prefix, pattern, escape});
            }

            /// [NOT] IN and a list of values, or [NOT] BETWEEN two values, after the value.
            [[gnu::noinline, gnu::cold]] PSParseNode* RangePredicate(PSParseNode* in_value)
            {
                const bool isNegated = (T_NOT == m_token);
                if (isNegated)
                {
                    Next();
                }
                const std::int32_t flag = isNegated ? PS_FLAG_NOT : PS_FLAG_IS;
                if (T_BETWEEN == m_token)
                {
                    Next();
                    PSParseNode* const low = Value();
                    if ((nullptr == low) || (T_AND != m_token))
                    {
                        return nullptr;
                    }
                    Next();
                    PSParseNode* const high = Value();
                    if ((nullptr == high) || !IsAfterPredicate(m_token))
                    {
                        return nullptr;
                    }
                    PSParseNode* const row = Node(PS_NT_ROW_VALUE_LIST, {in_value});
                    PSParseNode* const lowRow = (nullptr == row) ? nullptr : Node(PS_NT_ROW_VALUE_LIST, {low});
                    PSParseNode* const highRow = (nullptr == lowRow) ? nullptr : Node(PS_NT_ROW_VALUE_LIST, {high});
                    return (nullptr == highRow) ? nullptr : PSGBetween(m_builder, row, flag, lowRow, highRow);
                }
                if (T_IN != m_token)
                {
                    return nullptr;
                }
                Next();
                if (!Expect('('))
                {
                    return nullptr;
                }
                PSParseNode* const list = ValueList(PS_NT_VALUE_LIST);
                if ((nullptr == list) || (')' != m_token))
                {
                    return nullptr;
                }
                Next();
                if (!IsAfterPredicate(m_token))
                {
                    return nullptr;
                }
                PSParseNode* const row = Node(PS_NT_ROW_VALUE_LIST, {in_value});
                PSParseNode* const isOrIsNot = (nullptr == row) ? nullptr : PSGFlag(m_builder, PS_NT_IS_OR_IS_NOT, flag);
                return (nullptr == isOrIsNot) ? nullptr : Node(PS_NT_IN, {row, isOrIsNot, list});
            }

            /// IS [NOT] NULL after the value.
            [[gnu::noinline, gnu::cold]] PSParseNode* NullPredicate(PSParseNode* in_value)
            {
                Next();
                const bool isNegated = (T_NOT == m_token);
                if (isNegated)
                {
                    Next();
                }
                if (T_NULL != m_token)
                {
                    return nullptr;
                }
                Next();
                if (!IsAfterPredicate(m_token))
                {
                    return nullptr;
                }
                PSParseNode* const row = Node(PS_NT_ROW_VALUE_LIST, {in_value});
                PSParseNode* const flag = (nullptr == row) ? nullptr : PSGFlag(m_builder, PS_NT_IS_OR_IS_NOT, isNegated ? PS_FLAG_NOT : PS_FLAG_IS);
                return (nullptr == flag) ? nullptr : Node(PS_NT_NULL, {row, flag});
            }

            /// The sort keys, each with its ordering, up to the statement's end.
            PSParseNode* SortList()
            {
                PSParseNode* list = nullptr;
                for (;;)
                {
                    PSParseNode* const key = Value();
                    if (nullptr == key)
                    {
                        return nullptr;
                    }
                    PSParseNode* ordering = nullptr;
                    if ((T_ASC == m_token) || (T_DESC == m_token))
                    {
                        ordering = PSGFlag(m_builder, PS_NT_ORDERING_SPECIFICATION_OPT, (T_ASC == m_token) ? PS_FLAG_ASC : PS_FLAG_DESC);
                        Next();
                    }
                    else
                    {
                        ordering = PSGNull(m_builder);
                    }
                    if ((nullptr == ordering) || ((',' != m_token) && (T_LIMIT != m_token) && !EndsStatement(m_token)))
                    {
                        return nullptr;
                    }
                    // What the grammar's action makes of the key: counted, and its node.
                    m_builder->GetLimitChecker().CountOrderByColumn();
                    PSParseNode* const specification = Node(PS_NT_SORT_SPECIFICATION, {key, ordering});
                    if (nullptr == specification)
                    {
                        return nullptr;
                    }
                    list = (nullptr == list) ? Node(PS_NT_SORT_SPECIFICATION_LIST, {specification})
                                             : Append(list, specification);
                    if ((nullptr == list) || (',' != m_token))
                    {
                        return list;
                    }
                    Next();
                }
            }

            /// A name, a literal, a marker or a function escape; the caller checks the token
            /// after it.
            PSParseNode* Value()
            {
                const int token = m_token;
                const char* const text = m_value.m_text;
                switch (token)
                {
                    case T_IDENTIFIER:
                    case T_QIDENTIFIER:
                    {
                        const std::size_t wordLength = (T_IDENTIFIER == token) ? m_wordLength : 0;
                        const bool isUnlisted = m_isUnlisted;
                        Next();
                        return NameValue(text, wordLength, T_QIDENTIFIER == token, isUnlisted);
                    }
                    case T_USINT_LIT:
                    {
                        const std::size_t numberLength = m_wordLength;
                        Next();
                        return Number(text, numberLength);
                    }
                    case T_DECNUM_LIT:
                        Next();
                        return Literal(text, PS_LITERAL_DECIMAL);
                    case T_APPROX_NUM_LIT:
                        Next();
                        return Literal(text, PS_LITERAL_APPROXNUM);
                    case T_CHAR_STR_LIT:
                        Next();
                        return Literal(text, PS_LITERAL_CHARSTR);
                    case '?':
                        Next();
                        return PSGParameter(m_builder);
                    case '{':
                        return FunctionEscape();
                    default:
                        return nullptr;
                }
            }

            /// What a name is after its token was read past (in_wordLength, when not 0, the bytes
            /// of a word cut here, in_isUnlisted then its m_isUnlisted): table.column, or the
            /// column alone.
            [[gnu::always_inline]] PSParseNode* NameValue(const char* in_text, std::size_t in_wordLength, bool in_isQuoted, bool in_isUnlisted)
            {
                if ('.' == m_token)
                {
                    return QualifiedColumn(in_text, in_isQuoted);
                }
                return (0 != in_wordLength) ? PSGWordColumnReference(m_builder, std::string_view(in_text, in_wordLength), in_isUnlisted)
                                            : PSGUnqualifiedColumnReference(m_builder, in_text, in_isQuoted);
            }

            /// table.column after the table's name, as the grammar makes it; out of line, as the
            /// escape is.
            [[gnu::noinline, gnu::cold]] PSParseNode* QualifiedColumn(const char* in_table, bool in_isTableQuoted)
            {
                Next();
                if (!IsName(m_token))
                {
                    return nullptr;
                }
                const char* const column = m_value.m_text;
                const bool isColumnQuoted = (T_QIDENTIFIER == m_token);
                Next();
                if ('.' == m_token)
                {
                    return nullptr;
                }
                PSParseNode* const table = PSGIdentifier(m_builder, in_table, in_isTableQuoted);
                PSParseNode* const name = (nullptr == table) ? nullptr : PSGIdentifier(m_builder, column, isColumnQuoted);
                PSParseNode* const columnName = (nullptr == name) ? nullptr : PSGColumnName(m_builder, name);
                return (nullptr == columnName) ? nullptr : PSGColumnReference(m_builder, nullptr, nullptr, table, columnName);
            }

            /// {fn name(arguments)}, its arguments values as Value reads them. Out of line: the
            /// far more frequent values read by Value then cost no saving of its registers.
            [[gnu::noinline]] PSParseNode* FunctionEscape()
            {
                if (m_nestedEscapes == MOST_NESTED_ESCAPES)
                {
                    return nullptr;
                }
                Next();
                if (!Expect(T_FN) || (T_IDENTIFIER != m_token))
                {
                    return nullptr;
                }
                const char* const name = m_value.m_text;
                Next();
                if (!Expect('('))
                {
                    return nullptr;
                }
                PSParseNode* arguments = nullptr;
                if (')' == m_token)
                {
                    arguments = PSGNull(m_builder);
                }
                else
                {
                    ++m_nestedEscapes;
                    arguments = ValueList(PS_NT_PARAMETER_LIST);
                    --m_nestedEscapes;
                }
                if ((nullptr == arguments) || !Expect(')') || !Expect('}'))
                {
                    return nullptr;
                }
                // The function's node of its name and arguments, as the grammar's action makes it.
                PSParseNode* const functionName = m_builder->BuildScalarOrAggrFnNode(name);
                PSParseNode* const function = (nullptr == functionName) ? nullptr : Node(PS_NT_FUNC, {functionName, arguments});
                if (nullptr == function)
                {
                    return nullptr;
                }
                static_cast<PSScalarOrAggrFnParseNode*>(functionName)->SetEscaped();
                return Node(PS_NT_SCALAR_OR_AGGR_FN, {function});
            }

            /// Values separated by commas up to a closing parenthesis (a function's arguments, an
            /// IN list), as a node of the kind; the parenthesis is the token at hand after it.
            PSParseNode* ValueList(std::int32_t in_kind)
            {
                PSParseNode* list = nullptr;
                for (;;)
                {
                    PSParseNode* const value = Value();
                    if ((nullptr == value) || ((',' != m_token) && (')' != m_token)))
                    {
                        return nullptr;
                    }
                    list = (nullptr == list) ? Node(in_kind, {value}) : Append(list, value);
                    if ((nullptr == list) || (',' != m_token))
                    {
                        return list;
                    }
                    Next();
                }
            }

            /// Where the statement's first token, SELECT, ends.
            std::size_t m_selectEnd;
            PSAbstractParseTreeBuilder* m_builder;
            PSSTYPE m_value{};
            /// The text read (the builder's statement, or once the rules read a token the
            /// scanner's copy of it), where the next token's cut starts, and the text's end.
            char* m_textStart = nullptr;
            char* m_cursor = nullptr;
            /// While the token at hand is T_IDENTIFIER: the bytes of the plain word when it was cut
            /// here (its text is then the arena's); 0 when the scanner's rules read it. While it
            /// is T_USINT_LIT, the same for its digits: of a few (see TokenOfCut) their text is
            /// then the statement's, not followed by a NUL.
            std::size_t m_wordLength = 0;
            /// While such a word is the token at hand: whether it is no keyword and no listed word
            /// by its first letter and length (see PSLimitChecker::GetKeywordLengthsByLetter).
            bool m_isUnlisted = false;
            /// The checker's GetKeywordLengthsByLetter.
            const std::uint32_t* m_keywordLengths = nullptr;
            const char* m_textEnd = nullptr;
            int m_token = PSEOF;
            int m_nestedEscapes = 0;
            /// Whether the text read is the scanner's copy.
            bool m_isScannersCopy = false;
            /// The place the actions that may report an error are given. An error declines the
            /// statement, and the grammar then reports it at the place its own scanner gives:
            /// no place of the reader's is ever shown, so the scanner is not taken for one.
            PSLTYPE m_rulePlace{1, 1, 1, 1};
        };
    }

    bool PSCommonSelectParser::MayTake(std::string_view in_text) noexcept
    {
        return 0 != SelectWordEnd(in_text);
    }

    std::size_t PSCommonSelectParser::SelectWordEnd(std::string_view in_text) noexcept
    {
        const char* start = in_text.data();
        const char* const end = start + in_text.size();
        while ((start != end) && PSHasByteClass(start, PS_BYTE_SPACE))
        {
            ++start;
        }
        // The word's six bytes and the one after it, which must end the word as the scanner
        // ends words (SELECTED is a name): the bytes are upper-cased at once, which leaves no
        // other text equal.
        constexpr std::size_t WORD_BYTES = 6;
        if (static_cast<std::size_t>(end - start) <= WORD_BYTES)
        {
            return 0;
        }
        std::uint64_t word = 0;
        std::memcpy(&word, start, WORD_BYTES);
        std::uint64_t select = 0;
        std::memcpy(&select, "SELECT", WORD_BYTES);
        constexpr std::uint64_t CASE_BITS = 0x202020202020ULL;
        if ((word & ~CASE_BITS) != select)
        {
            return 0;
        }
        const bool isWordGoingOn = PSHasByteClass(start + WORD_BYTES, PS_BYTE_WORD);
        return isWordGoingOn ? 0 : static_cast<std::size_t>(start + WORD_BYTES - in_text.data());
    }

    bool PSCommonSelectParser::Parse(PSAbstractParseTreeBuilder& io_builder, std::size_t in_selectEnd) noexcept
    {
        try
        {
            return nullptr != Reader(io_builder, in_selectEnd).Statement();
        }
        catch (...)
        {
            // Whatever failed is the grammar's to find and report, from the statement's start.
            return false;
        }
    }
}
