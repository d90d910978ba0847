#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "DSI/DSIMessageSource.h"
#include "DSI/IConnection.h"
#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSCommonSelectParser.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSLexer.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "Support/Assertions.h"
#include "Support/MessageComponents.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::LocalizableString;

    namespace
    {
        constexpr const char* ERROR_MARKER = "<<< ??? >>>";

        /// Characters of the statement echoed on each side of the error marker.
        constexpr std::size_t ECHOED_CHARACTERS = 1000;

        /// The largest number a "?" marker gets; the next number is the default marker's.
        constexpr std::uint16_t LAST_PARAMETER_INDEX = PS_DEFAULT_PARAMETER_INDEX - 1;

        /// A function's name of its lexed bytes, decoded as UTF-8; std::bad_alloc when memory
        /// ran out.
        kelvo_wstring DecodedName(std::string_view in_bytes)
        {
            kelvo_wstring name;
            name.SetFromUTF8(in_bytes);
            return name;
        }

        /// The names of the functions a thread's statements called last, each decoded once:
        /// most statements call a few functions again and again, whose nodes then share the
        /// kept name (a string holds its text with a count) instead of each decoding it into
        /// memory of its own. Only short names are kept, in bytes that need no memory.
        class KeptFunctionNames
        {
        public:
            /// The name of the bytes, decoded as UTF-8; std::bad_alloc when memory ran out.
            kelvo_wstring NameOf(std::string_view in_bytes)
            {
                if (in_bytes.size() > LONGEST_KEPT)
                {
                    return DecodedName(in_bytes);
                }
                for (Entry& entry : m_entries)
                {
                    if (std::string_view(entry.m_bytes, entry.m_length) == in_bytes)
                    {
                        return entry.m_name;
                    }
                }
                Entry& entry = m_entries[m_nextEntry];
                m_nextEntry = (m_nextEntry + 1) % KEPT_NAMES;
                // Forgotten first, so a failed decoding leaves no entry of other bytes' name.
                entry.m_length = NOT_KEPT;
                entry.m_name = DecodedName(in_bytes);
                std::memcpy(entry.m_bytes, in_bytes.data(), in_bytes.size());
                entry.m_length = in_bytes.size();
                return entry.m_name;
            }

        private:
            static constexpr std::size_t KEPT_NAMES = 8;
            static constexpr std::size_t LONGEST_KEPT = 23;
            /// The length of an entry that holds no name: longer than any kept name.
            static constexpr std::size_t NOT_KEPT = LONGEST_KEPT + 1;

            struct Entry
            {
                char m_bytes[LONGEST_KEPT] = {};
                std::size_t m_length = NOT_KEPT;
                kelvo_wstring m_name;
            };

            Entry m_entries[KEPT_NAMES];
            std::size_t m_nextEntry = 0;
        };

        bool IsContinuationByte(char in_byte)
        {
            return 0x80 == (static_cast<unsigned char>(in_byte) & 0xC0);
        }

        /// Frees the builder's token buffers when a parse ends, however it ends.
        template <typename TCallback>
        class OnExit
        {
        public:
            explicit OnExit(TCallback in_callback) : m_callback(in_callback)
            {
            }

            ~OnExit()
            {
                m_callback();
            }

        private:
            TCallback m_callback;
        };

        /// The precision in a literal node, or the default without one. Values outside
        /// [in_minimum, 9] are the range error of the key.
        std::uint32_t ReadPrecision(
            const PSParseNode* in_node,
            std::uint32_t in_default,
            std::uint32_t in_minimum,
            const char16_t* in_rangeErrorKey,
            const PSParserErrorData& in_errorData)
        {
            if ((nullptr == in_node) || (PS_DT_LITERAL != in_node->GetDataType()))
            {
                return in_default;
            }
            std::uint32_t precision = 0;
            bool isValid = true;
            try
            {
                precision = Support::NumberConverter::ConvertWStringToUInt32(in_node->ToString(), true);
            }
            catch (const Support::ErrorException&)
            {
                isValid = false;
            }
            if (!isValid || (precision < in_minimum) || (precision > 9))
            {
                KELVO_THROW(PSParserException(in_errorData, kelvo_wstring(in_rangeErrorKey)));
            }
            return precision;
        }
    }

    PSAbstractParseTreeBuilder::PSAbstractParseTreeBuilder(
        DSI::IConnection* in_connection,
        PSLimitChecker& in_limitChecker,
        const kelvo_wstring& in_sqlText,
        std::string&& in_utf8Text) :
        m_connection(in_connection),
        m_limitChecker(&in_limitChecker),
        m_sqlText(std::move(in_utf8Text))
    {
        // Only an empty text has an empty UTF-8 form, so an empty one given is no form given.
        // The engine gives the form it has made: the conversion sits off that road.
        if (m_sqlText.empty()) [[unlikely]]
        {
            m_sqlText = in_sqlText.GetAsUTF8();
        }
        in_limitChecker.CheckStatementLengthOf(in_sqlText);
    }

    namespace
    {
        /// Out of line: a common SELECT never takes the scanner, so its builder's teardown
        /// runs past this.
        [[gnu::noinline]] void PSKeepLexer(std::unique_ptr<PSLexer>& io_lexer) noexcept
        {
            PSLexer::Keep(std::move(io_lexer));
        }
    }

    PSAbstractParseTreeBuilder::~PSAbstractParseTreeBuilder()
    {
        if (m_lexer) [[unlikely]]
        {
            PSKeepLexer(m_lexer);
        }
    }

    void PSAbstractParseTreeBuilder::TakeLexer()
    {
        m_lexer = PSLexer::Take();
    }

    void PSAbstractParseTreeBuilder::Parse()
    {
        ForgetParse();

        int result = 0;
        {
            const auto freeBuffers = [this] { m_tokenTexts.Clear(); };
            OnExit<decltype(freeBuffers)> onExit(freeBuffers);
            result = BuildTree();
        }

        if (m_badAlloc)
        {
            KELVO_THROW(std::bad_alloc());
        }
        if (m_errorData.m_hasError)
        {
            ThrowParsingFailure();
        }
        if (0 != result)
        {
            KELVO_THROW(PSParserLogicException(kelvo_wstring(u"UknownParsingFailure")));
        }
    }

    void PSAbstractParseTreeBuilder::StartScanner()
    {
        try
        {
            GetLexer().SetStringToParse(m_sqlText);
        }
        catch (...)
        {
            KELVO_THROW(PSParserLogicException(kelvo_wstring(u"LexerScannerInitFail")));
        }
    }

    int PSAbstractParseTreeBuilder::BuildTree()
    {
        m_tookCommonSelectRoad = false;
#if !PS_PARSER_TRACE
        // Only while the arena is untouched (never for a nested statement, whose arena is the
        // outer one's): a declined statement then leaves it as it was.
        const std::size_t selectEnd =
            (m_commonSelectRoad && (0 == GetArena().GetReservedBytes())) ? PSCommonSelectParser::SelectWordEnd(m_sqlText) : 0;
        if (0 != selectEnd)
        {
            GetArena().StartInKeptBlock();
            if (PSCommonSelectParser::Parse(*this, selectEnd))
            {
                m_tookCommonSelectRoad = true;
                return 0;
            }
        }
        return BuildTreeByGrammar(0 != selectEnd);
#else
        return BuildTreeByGrammar(false);
#endif
    }

    int PSAbstractParseTreeBuilder::BuildTreeByGrammar(bool in_isDeclined)
    {
        if (in_isDeclined)
        {
            // What the declined road made and read is forgotten: the grammar starts as if it
            // had never run.
            ForgetParse();
            m_tokenTexts.Clear();
            GetArena().Clear();
        }
        // Token values are NUL-terminated texts: a NUL inside the statement would cut a
        // literal or name short, so such a statement is refused before it is scanned. (The
        // common road cuts no NUL before the end: it leaves such a byte to the rules, and
        // declines before it gives the rules a text with one.)
        const std::string::size_type nul = m_sqlText.find('\0');
        if (std::string::npos != nul)
        {
            SetError(kelvo_wstring(u"NulCharacterInStatement"), static_cast<std::int32_t>(nul + 1));
            if (m_badAlloc)
            {
                KELVO_THROW(std::bad_alloc());
            }
            ThrowParsingFailure();
        }
        // The scanner gets the text only here: the common road reads the statement where it
        // lies, and hands it to the scanner only for a token it leaves to the rules.
        StartScanner();
        return psparse(this);
    }

    void PSAbstractParseTreeBuilder::ThrowParsingFailure() const
    {
        KELVO_THROW(PSParserException(
            m_errorData,
            kelvo_wstring(u"ParsingFailure"),
            {LocalizableString(m_errorData.m_message),
             LocalizableString(MarkErrorPosition(m_sqlText, m_errorData.m_errorPosition))}));
    }

    kelvo_wstring PSAbstractParseTreeBuilder::MarkErrorPosition(const std::string& in_sqlText, std::int32_t in_position)
    {
        std::size_t offset = (in_position > 0) ? static_cast<std::size_t>(in_position) - 1 : 0;
        offset = std::min(offset, in_sqlText.size());
        while ((offset > 0) && (offset < in_sqlText.size()) && IsContinuationByte(in_sqlText[offset]))
        {
            --offset;
        }

        // At most ECHOED_CHARACTERS characters on each side, cut at character starts.
        std::size_t begin = offset;
        for (std::size_t characters = 0; (begin > 0) && (characters < ECHOED_CHARACTERS); ++characters)
        {
            do
            {
                --begin;
            } while ((begin > 0) && IsContinuationByte(in_sqlText[begin]));
        }
        std::size_t end = offset;
        for (std::size_t characters = 0; (end < in_sqlText.size()) && (characters < ECHOED_CHARACTERS); ++characters)
        {
            do
            {
                ++end;
            } while ((end < in_sqlText.size()) && IsContinuationByte(in_sqlText[end]));
        }

        std::string marked;
        marked.reserve(end - begin + std::strlen(ERROR_MARKER) + 6);
        if (begin > 0)
        {
            marked += "...";
        }
        marked.append(in_sqlText, begin, offset - begin);
        marked += ERROR_MARKER;
        marked.append(in_sqlText, offset, end - offset);
        if (end < in_sqlText.size())
        {
            marked += "...";
        }
        // A NUL would end the message text for C clients: it is shown as U+FFFD.
        for (std::string::size_type nul = marked.find('\0'); std::string::npos != nul; nul = marked.find('\0', nul))
        {
            marked.replace(nul, 1, "\xEF\xBF\xBD");
        }
        return kelvo_wstring::CreateFromUTF8(marked);
    }

    void PSAbstractParseTreeBuilder::SetError(const kelvo_wstring& in_messageKey, std::int32_t in_position)
    {
        try
        {
            kelvo_wstring message = in_messageKey;
            try
            {
                if (nullptr != m_connection)
                {
                    const Support::SharedPtr<DSI::DSIMessageSource> source = m_connection->GetMessageSource();
                    if (source)
                    {
                        std::int32_t nativeError = 0;
                        kelvo_wstring loaded;
                        source->LoadMessage(
                            m_connection->GetLocale(), in_messageKey, Support::SQL_ENGINE_ERROR, loaded, nativeError);
                        if ((-1 != nativeError) && !loaded.IsNull())
                        {
                            message = loaded;
                        }
                    }
                }
            }
            catch (const std::bad_alloc&)
            {
                throw;
            }
            catch (...)
            {
                // The parser's own texts ("syntax error") are no message keys: they, and any
                // key whose lookup fails, stand as the message themselves.
                message = in_messageKey;
            }
            m_errorData.m_message = message;
            m_errorData.m_errorPosition = in_position;
            m_errorData.m_hasError = true;
            m_rootNode = nullptr;
        }
        catch (const std::bad_alloc&)
        {
            m_badAlloc = true;
        }
    }

    char* PSAbstractParseTreeBuilder::AllocateUTF8Buffer(std::size_t in_size) noexcept
    {
        try
        {
            return m_tokenTexts.AllocateZeroed(in_size);
        }
        catch (...)
        {
            // The lexer's callback cannot take an exception: null is its out-of-memory answer.
            KELVO_TRACE(::Kelvo::KELVO_TRACE_ERROR, "in_ptBuilder->AllocateUTF8Buffer(%zu) failed", in_size);
            return nullptr;
        }
    }

    template <typename TNode, typename... TArgs>
    TNode* PSAbstractParseTreeBuilder::MakeNode(TArgs&&... in_args)
    {
        try
        {
            return GetArena().Make<TNode>(std::forward<TArgs>(in_args)...);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildFlagNode(std::int32_t in_ntType, std::int32_t in_flagValue)
    {
        return MakeNode<PSFlagParseNode>(in_ntType, in_flagValue);
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildIdentifierNode(const char* in_identifier, bool in_isQuoted)
    {
        KELVO_ASSERT(nullptr != in_identifier);
        try
        {
            // The name keeps the lexed bytes where the tree lives (the scanner puts a word's
            // there already: only other texts are copied); its string is made only when
            // someone asks for it.
            PSNodeArena& arena = GetArena();
            const std::string_view name(in_identifier);
            return MakeNode<PSIdentifierParseNode>(arena.IsInNewestBlock(in_identifier) ? name : arena.CopyText(name), in_isQuoted);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildLiteralNode(const char* in_literal, std::int32_t in_literalType)
    {
        KELVO_ASSERT(nullptr != in_literal);
        try
        {
            return MakeNode<PSLiteralParseNode>(in_literal, in_literalType);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildParameterNode()
    {
        if (m_nextParamIndex > LAST_PARAMETER_INDEX)
        {
            KELVO_THROW(PSParserException(
                m_errorData,
                kelvo_wstring(u"TooManyParameterMarkers"),
                {LocalizableString(kelvo_wstring(std::to_string(LAST_PARAMETER_INDEX).c_str()))}));
        }
        PSParseNode* node = MakeNode<PSParameterParseNode>(m_nextParamIndex, false);
        if (nullptr != node)
        {
            ++m_nextParamIndex;
        }
        return node;
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildDefaultParameterNode()
    {
        return MakeNode<PSParameterParseNode>(PS_DEFAULT_PARAMETER_INDEX, true);
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildScalarOrAggrFnNode(const char* in_functionName)
    {
        KELVO_ASSERT(nullptr != in_functionName);
        try
        {
            // Decoded from the lexed bytes where they lie, and handed to the node; in a thread's
            // exit, once its kept names are gone, decoded for the node alone.
            const std::string_view bytes(in_functionName);
            KeptFunctionNames* const kept = Support::ThreadKept<KeptFunctionNames>::Get();
            return MakeNode<PSScalarOrAggrFnParseNode>((nullptr != kept) ? kept->NameOf(bytes) : DecodedName(bytes));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildIntervalDataTypeNode(
        std::int32_t in_intervalType,
        PSParseNode* in_leadingPrecisionNode,
        PSParseNode* in_fractionalSecondsPrecisionNode)
    {
        PSNonTerminalParseNode* dataType = BuildNonTerminalNode(PS_NT_DATA_TYPE);
        if (nullptr == dataType)
        {
            return nullptr;
        }
        const std::uint32_t leading =
            ReadPrecision(in_leadingPrecisionNode, 9, 1, u"LeadingPrecisionRangeError", m_errorData);
        const std::uint32_t fractional =
            ReadPrecision(in_fractionalSecondsPrecisionNode, 9, 0, u"FractionalPrecisionRangeError", m_errorData);
        PSParseNode* interval = MakeNode<PSIntervalDataTypeParseNode>(in_intervalType, leading, fractional);
        if (nullptr == interval)
        {
            return nullptr;
        }
        try
        {
            dataType->AddChild(interval);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        return dataType;
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildIntervalLiteralNode(
        std::int32_t in_literalType,
        PSParseNode* in_signNode,
        PSParseNode* in_stringNode,
        PSParseNode* in_leadingPrecisionNode,
        PSParseNode* in_fractionalSecondsPrecisionNode)
    {
        KELVO_ASSERT(IsIntervalLiteralType(in_literalType));
        KELVO_ASSERT(!in_fractionalSecondsPrecisionNode || IsIntervalLiteralTypeWithSecondsField(in_literalType));
        KELVO_ASSERT(nullptr != in_stringNode);
        try
        {
            // The character literal without its quotes, trimmed, after the sign.
            kelvo_wstring value = in_stringNode->ToString();
            if (value.GetLength() > 1)
            {
                value = value.Substr(1, value.GetLength() - 2);
                value.Trim();
            }
            if ((nullptr != in_signNode) && (PS_DT_LITERAL == in_signNode->GetDataType()))
            {
                value = in_signNode->ToString() + value;
            }
            const std::uint32_t leading =
                ReadPrecision(in_leadingPrecisionNode, 2, 1, u"LeadingPrecisionRangeError", m_errorData);
            const std::uint32_t fractional =
                IsIntervalLiteralTypeWithSecondsField(in_literalType)
                    ? ReadPrecision(in_fractionalSecondsPrecisionNode, 6, 0, u"FractionalPrecisionRangeError", m_errorData)
                    : 0;
            return MakeNode<PSIntervalLiteralParseNode>(
                in_literalType, value, static_cast<std::uint8_t>(leading), static_cast<std::uint8_t>(fractional));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    PSParseNode* PSAbstractParseTreeBuilder::BuildReturnEscapeNode(PSParseNode* in_columnNameListNode, PSParseNode* in_DMLQuery)
    {
        KELVO_ASSERT(in_columnNameListNode);
        KELVO_ASSERT(in_columnNameListNode->GetNonTerminalType() == PS_NT_COLUMN_NAME_LIST);
        KELVO_ASSERT(in_DMLQuery);
        if (IsNested())
        {
            KELVO_THROW(PSParserException(m_errorData, kelvo_wstring(u"ParsingFailure")));
        }
        PSNonTerminalParseNode* escape = BuildNonTerminalNode(PS_NT_RETURN_ESCAPE);
        if (nullptr == escape)
        {
            return nullptr;
        }
        try
        {
            const kelvo_wstring& quoted = in_DMLQuery->ToString();
            const std::int32_t length = quoted.GetLength();
            KELVO_ASSERT(length >= 2);
            const std::u16string units = quoted.GetAsPlatformWString();
            KELVO_ASSERT((u'\'' == units.front()) && (u'\'' == units.back()));
            const kelvo_wstring statement = quoted.Substr(1, length - 2);

            PSLimitChecker innerChecker(*m_limitChecker);
            PSNestedParseTreeBuilder inner(*this, m_connection, innerChecker, statement);
            inner.Parse();
            if (nullptr == inner.GetRootNode())
            {
                return nullptr;
            }
            escape->AddChild(in_columnNameListNode);
            escape->AddChild(inner.GetRootNode());
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        m_limitChecker->CheckReturnEscape(*escape);
        return escape;
    }

    void PSAbstractParseTreeBuilder::AppendDataTypeArguments(PSParseNode* in_target, PSParseNode* in_dataTypeNode)
    {
        KELVO_ASSERT(nullptr != in_target);
        KELVO_ASSERT(nullptr != in_dataTypeNode);
        PSParseNode* type = in_dataTypeNode->GetChild(0);
        if (PS_DT_INTERVAL_DATATYPE == type->GetDataType())
        {
            const auto& interval = static_cast<const PSIntervalDataTypeParseNode&>(*type);
            const auto appendLiteral = [this, in_target](const std::string& in_text, std::int32_t in_literalType)
            {
                PSParseNode* literal = BuildLiteralNode(in_text.c_str(), in_literalType);
                if (nullptr == literal)
                {
                    KELVO_THROW(std::bad_alloc());
                }
                in_target->AddChild(literal);
            };
            appendLiteral(interval.GetTypeName().GetAsUTF8(), PS_LITERAL_KEYWORD);
            appendLiteral(std::to_string(interval.GetLeadingPrecision()), PS_LITERAL_USINT);
            if (IsIntervalTypeEndingInSecond(interval.GetIntervalDataType()))
            {
                appendLiteral(std::to_string(interval.GetFractionalPrecision()), PS_LITERAL_USINT);
            }
            return;
        }
        in_target->AddChild(type);
        if (in_dataTypeNode->GetChildCount() > 1)
        {
            in_target->AddChildren(in_dataTypeNode->GetChild(1));
        }
    }
}

void pserror(PSLTYPE* in_yyllocp, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder, const char* in_errMsgKey)
{
    if (nullptr == in_ptBuilder)
    {
        KELVO_TRACE(::Kelvo::KELVO_TRACE_ERROR, "%s", "pserror called without a builder");
        return;
    }
    try
    {
        const char* key = (nullptr == in_errMsgKey) ? "syntax error" : in_errMsgKey;
        const std::int32_t position = (nullptr == in_yyllocp) ? 0 : in_yyllocp->last_column;
        in_ptBuilder->SetError(Kelvo::Support::kelvo_wstring::CreateFromUTF8(key), position);
    }
    catch (...)
    {
        // Nothing the report meets may stop the host process: an error that cannot be
        // recorded ends the parse as memory exhaustion.
        in_ptBuilder->SetBadAlloc();
    }
}
