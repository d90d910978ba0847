/*
 * Builds the name parts of SQL text by appending to a string the caller passes along, so a
 * statement grows in one buffer. Names held as UTF-16 are turned into UTF-8 first, by a
 * byte-for-unit copy when they are ASCII and by ICU otherwise, then quoted and appended. For a
 * node that some query level has already named, the reference methods decide from the clause on
 * top of m_clauses, the scope manager and the tree analyzer whether that name may stand in for the
 * node. Their false result means nothing was appended and the caller still has to write the node
 * in full. Alias and correlation names come from m_aliasManager, and a missing one leaves the text
 * as it was.
 */
#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerBaseDetail.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"

#include <unicode/unistr.h>

// SQLizerBase: quoting and appending names (identifiers, qualified columns, base tables, aliases,
// correlation names) and the UTF-8 text helpers.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
        constexpr char IDENTIFIER_QUOTE = '"';
    }

    void SQLizerBase::QuoteCorrIdentifier(std::string& io_name)
    {
        io_name.insert(io_name.begin(), IDENTIFIER_QUOTE);
        io_name += IDENTIFIER_QUOTE;
    }

    void SQLizerBase::QuoteIdentifier(std::string& io_name)
    {
        io_name.insert(io_name.begin(), IDENTIFIER_QUOTE);
        io_name += IDENTIFIER_QUOTE;
    }

    // Quoting changes its argument in place, so it works on a copy and the caller's name stays
    // unquoted. Aliases and correlation names go through here, columns through
    // AppendQuotedIdentifier, so the two quotings can be changed apart from each other.
    void SQLizerBase::AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text)
    {
        std::string quoted = in_name;
        QuoteCorrIdentifier(quoted);
        AppendText(io_text, quoted);
    }

    void SQLizerBase::AppendQuotedIdentifier(const std::string& in_name, std::string& io_text)
    {
        std::string quoted = in_name;
        QuoteIdentifier(quoted);
        AppendText(io_text, quoted);
    }

    // The qualifier goes out exactly as given, with nothing put between it and the column. It must
    // therefore arrive already quoted and with its separator: qualifier "T". and name C give
    // "T"."C".
    void SQLizerBase::AppendQualifiedColumnName(std::string_view in_qualifier, const AEValueExpr& in_expression, std::string& io_text)
    {
        AppendText(io_text, in_qualifier);
        AppendQuotedColumnName(in_expression, io_text);
    }

    // A null alias means the item has none, and the text then ends at the column name.
    void SQLizerBase::AppendQualifiedColumnItem(std::string_view in_qualifier,
                                                const AEValueExpr& in_expression,
                                                const std::string* in_alias,
                                                std::string& io_text)
    {
        AppendQualifiedColumnName(in_qualifier, in_expression, io_text);
        if (nullptr != in_alias)
        {
            AppendAliasClause(*in_alias, io_text);
        }
    }

    // Writes nothing here and returns null whatever the arguments; AppendQualifiedColumnItem is
    // the method that produces the item's text.
    char* SQLizerBase::WriteQualifiedColumnItem(std::string_view /* in_qualifier */,
                                                const AEValueExpr& /* in_expression */,
                                                const std::string* /* in_alias */,
                                                char* /* io_at */)
    {
        return nullptr;
    }

    void SQLizerBase::AppendQuotedColumnName(const AEValueExpr& in_expression, std::string& io_text)
    {
        std::string name;
        AppendNameUTF8(in_expression, name);
        AppendQuotedIdentifier(name, io_text);
    }

    void SQLizerBase::RectifyBaseTableName(std::string& /* io_name */)
    {
    }

    // When the texts are equal the member is not assigned, so its buffer stays in place and
    // in_text keeps its content. Only a differing text is moved from.
    void SQLizerBase::TakeTextIfChanged(std::string& io_member, std::string&& in_text)
    {
        if (io_member != in_text)
        {
            io_member = std::move(in_text);
        }
    }

    // Returns the number of bytes written, or one of the marks TOO_LONG and NOT_ASCII, which
    // callers must test before using the result as a length. No terminating zero is written. After
    // NOT_ASCII the buffer may already hold the units before the offending one, so its content
    // must be dropped.
    std::size_t SQLizerBase::CopyIfShortASCII(const Support::kelvo_wstring& in_text, char* out_bytes, std::size_t in_room)
    {
        const icu::UnicodeString* text = in_text.GetICUString();
        // A text without an ICU string counts as empty: zero bytes copied, which is a success and
        // not one of the marks.
        if (nullptr == text)
        {
            return 0;
        }
        const auto length = static_cast<std::size_t>(text->length());
        // Tested before any unit is read, so a long text gives TOO_LONG even if it is not ASCII. A
        // text that exactly fills the room is still copied.
        if (length > in_room)
        {
            return TOO_LONG;
        }
        const char16_t* units = text->getBuffer();
        for (std::size_t i = 0; i < length; ++i)
        {
            // Units below 0x80 are the same single byte in UTF-8, which is what makes the
            // narrowing cast correct. Surrogates are far above that limit, so they end up here
            // too.
            if (units[i] >= 0x80)
            {
                return NOT_ASCII;
            }
            out_bytes[i] = static_cast<char>(units[i]);
        }
        return length;
    }

    // True means the whole text was appended, false that io_text is untouched. AppendUTF8 relies
    // on this: a half-written prefix would appear twice once ICU appends the full text.
    bool SQLizerBase::AppendIfASCII(const Support::kelvo_wstring& in_text, std::string& io_text)
    {
        // A short text (names, numbers) goes through a buffer on the stack in one append:
        // growing the text first would fill it before it is written.
        char buffer[64];
        const std::size_t copied = CopyIfShortASCII(in_text, buffer, sizeof(buffer));
        if (NOT_ASCII == copied)
        {
            return false;
        }
        // Up to 64 units end here, including the empty text and the one without an ICU string.
        // Beyond this point the text has at least 65 units, so the pointer read next cannot be
        // null.
        if (TOO_LONG != copied)
        {
            io_text.append(buffer, copied);
            return true;
        }
        const icu::UnicodeString* text = in_text.GetICUString();
        const char16_t* units = text->getBuffer();
        const std::int32_t length = text->length();
        std::int32_t ascii = 0;
        // The whole text is scanned before io_text grows, so that a non-ASCII unit near the end
        // needs no undoing.
        while ((ascii < length) && (units[ascii] < 0x80))
        {
            ++ascii;
        }
        if (ascii != length)
        {
            return false;
        }
        const std::size_t start = io_text.size();
        io_text.resize(start + static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < length; ++i)
        {
            io_text[start + static_cast<std::size_t>(i)] = static_cast<char>(units[i]);
        }
        return true;
    }

    void SQLizerBase::AppendUTF8(const Support::kelvo_wstring& in_text, std::string& io_text)
    {
        // ICU writes straight into the text: the generic converter would be opened and
        // closed for every name and value. Names and numbers are mostly ASCII, whose code
        // units are their bytes.
        if (!AppendIfASCII(in_text, io_text))
        {
            // Reached only after a non-ASCII unit was found, which proves that the ICU string
            // exists. toUTF8String adds to the end of the string and keeps what is there.
            in_text.GetICUString()->toUTF8String(io_text);
        }
    }

    void SQLizerBase::AppendNameUTF8(const AEValueExpr& in_expression, std::string& io_text)
    {
        // A copy of the name is a text allocated and freed per column written.
        const Support::kelvo_wstring* kept = in_expression.GetKeptName();
        if (nullptr != kept)
        {
            AppendUTF8(*kept, io_text);
            return;
        }
        // Without a kept name the expression is asked for one, and the result lives just long
        // enough to be converted.
        AppendUTF8(in_expression.GetName(), io_text);
    }

    std::string SQLizerBase::ToUTF8(const Support::kelvo_wstring& in_text)
    {
        std::string text;
        AppendUTF8(in_text, text);
        return text;
    }

    void SQLizerBase::AppendSpace(std::string& io_text)
    {
        AppendText(io_text, ' ');
    }

    // Encloses the entire string, not just its latest part, so io_text must hold nothing but the
    // expression to be wrapped. SingleQuote has the same condition.
    void SQLizerBase::Parenthesize(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '(');
        AppendText(io_text, ')');
    }

    void SQLizerBase::SingleQuote(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '\'');
        AppendText(io_text, '\'');
    }

    // Has to be called before the node's own text is appended, since the prefix goes at the
    // current end. HandleNot mostly writes no NOT itself and counts on its operand to do so: for a
    // comparison under a NOT, the NOT comes from here and the parentheses follow from
    // HandleComparison.
    void SQLizerBase::PrefixNotIfNegated(const AENode* in_node, std::string& io_text)
    {
        if (HasParentOfKind(in_node, AE_NT_BX_NOT))
        {
            AppendText(io_text, "NOT ");
        }
    }

    // The search starts at the parent, so a node of the wanted kind does not count as its own
    // ancestor. in_node must not be null.
    bool SQLizerBase::HasAncestorOfKind(const AENode* in_node, AENodeType in_kind)
    {
        for (const AENode* ancestor = in_node->GetParent(); nullptr != ancestor; ancestor = ancestor->GetParent())
        {
            if (in_kind == ancestor->GetNodeType())
            {
                return true;
            }
        }
        return false;
    }

    bool SQLizerBase::MayBeNamedValue(const AENode* in_value, const SQLizerQueryScopeManager& in_scopes)
    {
        return MayBeNamedValue(in_value, in_value->GetNodeType(), in_scopes);
    }

    // A cheap test to run before the full search for a name. True only means that a name is
    // possible; TryGenerateValueReference may still refuse. in_kind must be the node type of
    // in_value, passed in to avoid asking again.
    bool SQLizerBase::MayBeNamedValue(const AENode* in_value,
                                      AENodeType in_kind,
                                      const SQLizerQueryScopeManager& in_scopes)
    {
        // A value is referred to by a name some level gave it, or (a column of a derived
        // table) by its item's name there: most values of a statement have neither, and need
        // none of the other questions.
        const AENode* key = (AE_NT_VX_PROXY_COLUMN == in_kind) ? SQLizerAliasManager::StripProxy(in_value) : in_value;
        // The kind is read anew only if a proxy was really stripped; otherwise in_kind already
        // describes the key.
        const AENodeType keyKind = (key == in_value) ? in_kind : key->GetNodeType();
        const AENode* relation =
            (AE_NT_VX_COLUMN == keyKind) ? static_cast<const AEColumn*>(key)->GetNamedRelationalExpr() : nullptr;
        // A column of a subquery passes without a lookup, because its name comes from the derived
        // table's item and need not be registered with the scopes.
        return ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType())) || in_scopes.HasName(key);
    }

    // The checks run from the clause to the node, and each one that fails leaves io_text
    // unchanged. Values and relations part ways in the middle, as different rules decide when each
    // may be replaced by its name.
    bool SQLizerBase::TryGenerateScopeReference(AENode* in_node, std::string& io_text)
    {
        const SQLizerClause clause = m_clauses.Top();
        // In GROUP BY no node is replaced by a name; each expression is written out.
        if (SQLIZER_CLAUSE_GROUP_BY == clause)
        {
            return false;
        }
        if (((SQLIZER_CLAUSE_SELECT_LIST == clause) || (SQLIZER_CLAUSE_EXPOSED_COLUMNS == clause)) &&
            m_scopeManager.IsSelectItemOfCurrentScope(in_node))
        {
            // An item of the select list being written is written, not referred to.
            return false;
        }
        if (in_node->IsValueExpr())
        {
            const AENodeType kind = in_node->GetNodeType();
            // The order matters for cost: the quick test rules out unnamed values before the
            // analyzer and the alias manager are asked.
            return MayBeNamedValue(in_node, kind, m_scopeManager) && TryGenerateValueReference(in_node, kind, io_text);
        }
        // A table or derived table is referred to only outside its own level's FROM clause.
        if (!m_scopeManager.IsRelationOfItsScope(in_node) ||
            (m_scopeManager.IsInCurrentScope(in_node) && (SQLIZER_CLAUSE_FROM_ITEM == clause)))
        {
            return false;
        }
        // ORDER BY is exempt from this exclusion, just as it is for values in
        // TryGenerateValueReference.
        if ((SQLIZER_CLAUSE_ORDER_BY != clause) && m_analyzer->IsColumnOfJoinedSyntheticScope(in_node))
        {
            return false;
        }
        return AppendReferenceName(in_node, io_text);
    }

    bool SQLizerBase::TryGenerateValueReference(AENode* in_value, AENodeType in_kind, std::string& io_text)
    {
        const SQLizerClause clause = m_clauses.Top();
        // Repeats the caller's GROUP BY check so that the method gives the same answer when called
        // directly.
        if (SQLIZER_CLAUSE_GROUP_BY == clause)
        {
            return false;
        }
        // In ORDER BY both exclusions below are skipped, so a column of this level's own table can
        // be written by its reference name there. In a WHERE the same column is refused here and
        // written as the table's column.
        if (SQLIZER_CLAUSE_ORDER_BY != clause)
        {
            if (AE_NT_VX_COLUMN == in_kind)
            {
                // A column of a table of this level is that table's column (see HandleColumn).
                const AENamedRelationalExpr* relation =
                    static_cast<const AEColumn*>(in_value)->GetNamedRelationalExpr();
                if ((nullptr != relation) && (m_scopeManager.GetScope(relation) == m_scopeManager.GetCurrentScope()))
                {
                    return false;
                }
            }
            if (m_analyzer->IsColumnOfJoinedSyntheticScope(in_value))
            {
                return false;
            }
        }
        return AppendReferenceName(in_value, io_text);
    }

    // The lookup comes first and the append second, so a node without a reference name leaves no
    // stray quotes behind.
    bool SQLizerBase::AppendReferenceName(const AENode* in_node, std::string& io_text)
    {
        std::string name;
        if (!m_aliasManager.FindReferenceName(in_node, name))
        {
            return false;
        }
        // Quoted as it is appended: no quoted copy of the name.
        AppendQuotedCorrIdentifier(name, io_text);
        return true;
    }

    // A rename gets an AS clause in every clause it is written in, while other nodes are subject
    // to the select list rule of ListedItemAlias.
    void SQLizerBase::AppendColumnAlias(AENode* in_node, std::string& io_text)
    {
        if (AE_NT_VX_RENAME != in_node->GetNodeType())
        {
            const std::string* alias = SelectItemAlias(in_node);
            if (nullptr != alias)
            {
                AppendAliasClause(*alias, io_text);
            }
            return;
        }
        // A rename is written with its alias, the generated one or else its own name.
        const std::string* alias = m_aliasManager.FindAliasName(in_node);
        if (nullptr != alias)
        {
            AppendAliasClause(*alias, io_text);
            return;
        }
        std::string name;
        AppendNameUTF8(*static_cast<const AERename*>(in_node), name);
        AppendAliasClause(name, io_text);
    }

    const std::string* SQLizerBase::SelectItemAlias(const AENode* in_node)
    {
        return ListedItemAlias(in_node, m_aliasManager.FindAliasName(in_node));
    }

    // Hands back in_alias itself or null, never a new string, so the result lives as long as the
    // string passed in. Taking the alias as a parameter lets a caller that has already looked it
    // up avoid a second search.
    const std::string* SQLizerBase::ListedItemAlias(const AENode* in_node, const std::string* in_alias)
    {
        if (nullptr == in_alias)
        {
            return nullptr;
        }
        // Outside the list of exposed columns an alias is written for an item of a select
        // list only.
        if (SQLIZER_CLAUSE_EXPOSED_COLUMNS == m_clauses.Top())
        {
            return in_alias;
        }
        // The shape required is item, then value list, then projection. An expression nested
        // deeper, such as b inside a + b, has another parent and gets no alias, which would
        // otherwise land in the middle of the expression.
        const AENode* parent = in_node->GetParent();
        const bool isSelectListItem = (nullptr != parent) && (AE_NT_VALUELIST == parent->GetNodeType()) &&
                                      (nullptr != parent->GetParent()) &&
                                      (AE_NT_RX_PROJECT == parent->GetParent()->GetNodeType());
        return isSelectListItem ? in_alias : nullptr;
    }

    void SQLizerBase::AppendAliasClause(const std::string& in_alias, std::string& io_text)
    {
        AppendText(io_text, std::string_view(" AS "));
        AppendQuotedCorrIdentifier(in_alias, io_text);
    }

    // Follows directly after the relation's text. For a derived table of rows named t with columns
    // a and b, and AS enabled for derived tables, it appends two spaces and then AS "t"("a", "b").
    void SQLizerBase::AppendCorrelationName(AENode* in_relation, std::string& io_text)
    {
        const std::string* name = m_aliasManager.FindAliasName(in_relation);
        // Leaves before the separating spaces are written, so a relation without an alias gains no
        // trailing blanks.
        if (nullptr == name)
        {
            return;
        }
        AppendText(io_text, std::string_view("  "));
        const AENodeType kind = in_relation->GetNodeType();
        // Each kind of relation has its own option, and a relation of another kind gets its name
        // without AS.
        if (((AE_NT_RX_SUBQUERY == kind) && m_options.IsEnabled(SQLIZER_OPT_AS_FOR_DERIVED_TABLE)) ||
            ((AE_NT_RX_TABLE == kind) && m_options.IsEnabled(SQLIZER_OPT_AS_FOR_TABLE)))
        {
            AppendText(io_text, "AS ");
        }
        AppendQuotedCorrIdentifier(*name, io_text);
        // The column list has to come after the name, since SQL attaches it to the correlation
        // name.
        if (IsDerivedTableOfRows(in_relation))
        {
            AppendRowColumnNames(static_cast<AENamedRelationalExpr*>(in_relation), io_text);
        }
    }

    void SQLizerBase::AppendRowColumnNames(AENamedRelationalExpr* in_relation, std::string& io_text)
    {
        // The names its columns are read by (HandleColumn): the values of a row name none.
        const std::uint16_t count = in_relation->GetColumnCount();
        AppendText(io_text, '(');
        for (std::uint16_t i = 0; i < count; ++i)
        {
            // The separator goes before each name but the first, so no comma is left before the
            // closing parenthesis.
            AppendText(io_text, std::string_view((0 == i) ? "" : ", "));
            AppendQuotedIdentifier(ToUTF8(in_relation->GetNamedColumn(i)->GetName()), io_text);
        }
        AppendText(io_text, ')');
    }
}
