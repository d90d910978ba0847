/*
 * Resolves the column names of a query while its tree is built, and gathers the query's grouping
 * and aggregate expressions. A look-up starts in the scope of the clause being built and climbs
 * through the parents until a table or the current join has the column; the current clause decides
 * what is visible, so it must be set before names are resolved. Grouping expressions and then
 * aggregates go into one list in AEQuerySpecInfo, and the tree refers to them through proxy
 * columns that carry the list index. Scopes and proxies refer to each other, so a registry holds
 * the statement's scopes and breaks those links when it is destroyed.
 */
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* SCOPE_UNIT = "AEQueryScope.cpp";

        [[noreturn]] void ThrowNameError(std::int32_t in_error, const kelvo_wstring& in_param)
        {
            SETHROW_SQL_ERROR(SESqlError(static_cast<SESqlErrorType>(in_error)), AEMakeTextParams({in_param}));
        }

        // With in_caseSensitive false and in_quotedCaseSensitive true, a delimited "Id" is
        // compared exactly while a plain Id is compared without regard to case.
        bool ColumnCaseSensitive(const AEQColumnName& in_name, bool in_caseSensitive, bool in_quotedCaseSensitive)
        {
            return in_name.m_isColumnDelimited ? in_quotedCaseSensitive : in_caseSensitive;
        }
    }

    // Both checks come before the append, so a refused table leaves the list unchanged. The table
    // is kept as a plain pointer and has to outlive its use here; the order of the calls is the
    // order in which a star lists the columns.
    void AETableSymbols::AddTable(AENamedRelationalExpr* in_table)
    {
        if (nullptr == in_table)
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        // Correlation names are compared exactly as soon as either rule is case sensitive: T and t
        // can then stand side by side, and clash only when both rules ignore case.
        const bool caseSensitive = m_caseSensitive || m_quotedCaseSensitive;
        for (const AENamedRelationalExpr* table : m_tables)
        {
            if (AEUtils::NamesEqual(table->GetCorrelationName(), in_table->GetCorrelationName(), caseSensitive))
            {
                ThrowNameError(SE_ERR_TABLE_OR_COR_NAME_NOT_UNIQUE, in_table->GetCorrelationName());
            }
        }
        // The index is left to the first name look-up: a star query makes none.
        const std::optional<std::uint16_t> unnamed = in_table->GetFirstUnnamedColumn();
        // The position found is zero-based and the message counts from one: position 0 is reported
        // as column 1.
        if (unnamed)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_NO_COL_NAME_SPECIFIED),
                AEMakeTextParams({kelvo_wstring(std::to_string(*unnamed + 1)), in_table->GetCorrelationName()}));
        }
        m_tables.push_back(in_table);
    }

    // Goes on after a hit, because a second hit makes the name ambiguous: with A(id) and B(id), id
    // is an error while A.id is found. False means that no table here has the name, which lets the
    // caller try an outer scope; out_columnInfo is then untouched.
    bool AETableSymbols::FindUniqueColumn(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo) const
    {
        // A catalog or schema without a table name cannot pick out a table, so such a name is
        // refused before the search.
        const bool qualified = (0 < in_name.m_table.GetLength());
        if (!qualified && ((0 < in_name.m_catalog.GetLength()) || (0 < in_name.m_schema.GetLength())))
        {
            ThrowNameError(SE_ERR_MULTI_PART_COL_NOT_BOUND, AEUtils::GetQColString(in_name));
        }
        // This rule is for the column part alone; MatchName gets both flags, as the parts of the
        // qualifier are compared by it.
        const bool caseSensitive = ColumnCaseSensitive(in_name, m_caseSensitive, m_quotedCaseSensitive);
        bool found = false;
        for (AENamedRelationalExpr* table : m_tables)
        {
            if (qualified && !table->MatchName(in_name, m_caseSensitive, m_quotedCaseSensitive))
            {
                continue;
            }
            std::uint16_t column = 0;
            if (table->FindColumn(in_name.m_column, column, caseSensitive))
            {
                if (found)
                {
                    ThrowNameError(SE_ERR_NON_UNIQUE_COL_REF, AEUtils::GetQColString(in_name));
                }
                found = true;
                out_columnInfo.SetNamedRelationalExpr(table);
                out_columnInfo.SetColumnNumberInNamedRelationalExpr(column);
            }
            else if (qualified)
            {
                // The qualifier names this table: an outer table of the same name is hidden.
                ThrowNameError(SE_ERR_MULTI_PART_COL_NOT_BOUND, AEUtils::GetQColString(in_name));
            }
        }
        return found;
    }

    // A quick search through the tables' name indexes. False does not mean that the column is
    // absent: it also stands for a table without an index and for an ambiguous name, so the full
    // search has to decide. The out values count only when the result is true, since out_column
    // may already hold the first of two hits.
    template <typename TName>
    bool AETableSymbols::FindAmongTables(
        TName in_name,
        bool in_caseSensitive,
        AENamedRelationalExpr*& out_table,
        std::uint16_t& out_column) const
    {
        AENamedRelationalExpr* found = nullptr;
        for (AENamedRelationalExpr* table : m_tables)
        {
            const AEColumnNameIndex* const index = table->GetColumnNameIndex();
            // Without this table's index a hit elsewhere could not be known to be unique, so the
            // quick search gives up, even after a hit.
            if (nullptr == index)
            {
                return false;
            }
            if ((1 == m_tables.size()) && (AE_NT_RX_TABLE == table->GetNodeType()))
            {
                // A lone base table's columns and their names are set before it is registered
                // and stay so while the statement is built (renaming rewrites come later): its
                // index is kept for the look-ups after this one.
                m_indexedTable = table;
                m_indexedTableIndex = index;
            }
            std::uint16_t column = 0;
            if (FindIn(*index, in_name, in_caseSensitive, column))
            {
                if (nullptr != found)
                {
                    // Ambiguous: the full search says so in its own words.
                    return false;
                }
                found = table;
                out_column = column;
            }
        }
        out_table = found;
        return nullptr != found;
    }

    // The template's body is in this source file, so the two name forms that callers elsewhere use
    // are instantiated here; a further form needs a line of its own to link.
    template bool AETableSymbols::FindAmongTables(std::u16string_view, bool, AENamedRelationalExpr*&, std::uint16_t&) const;
    template bool AETableSymbols::FindAmongTables(std::string_view, bool, AENamedRelationalExpr*&, std::uint16_t&) const;

    // An empty table list is refused, so asking for the columns of a scope without tables throws
    // here. Leading tables without columns are passed over at once, which makes HasMore right
    // before the first Next.
    AEColumnIterator::AEColumnIterator(std::vector<AENamedRelationalExpr*> in_tables) : m_tables(std::move(in_tables))
    {
        if (m_tables.empty())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        SkipEmptyTables();
    }

    // Keeps the rule the other methods rely on: either m_curTable is past the end, or
    // m_curColIndex is a column of the current table. The loop is needed because several tables
    // without columns may follow each other.
    void AEColumnIterator::SkipEmptyTables()
    {
        while ((m_curTable < m_tables.size()) && (m_curColIndex >= m_tables[m_curTable]->GetColumnCount()))
        {
            ++m_curTable;
            m_curColIndex = 0;
        }
    }

    bool AEColumnIterator::HasMore() const
    {
        return m_curTable < m_tables.size();
    }

    // Counts the current table in full and then takes off the columns already returned: tables of
    // 3 and 2 columns after one Next give 3 + 2 - 1 = 4.
    std::size_t AEColumnIterator::GetRemainingCount() const
    {
        std::size_t count = 0;
        for (std::size_t table = m_curTable; table < m_tables.size(); ++table)
        {
            count += m_tables[table]->GetColumnCount();
        }
        return (m_curTable < m_tables.size()) ? (count - m_curColIndex) : 0;
    }

    // The result is made before the position moves, as the skip may already step to the next
    // table.
    AEColumnInfo AEColumnIterator::Next()
    {
        if (!HasMore())
        {
            PS_THROW_INVALID_OPR("Next", SCOPE_UNIT);
        }
        AENamedRelationalExpr* table = m_tables[m_curTable];
        KELVO_ASSERT(m_curColIndex < table->GetColumnCount());
        AEColumnInfo info(table, m_curColIndex);
        ++m_curColIndex;
        SkipEmptyTables();
        return info;
    }

    // Sets no engine, parent or case rules; Clone starts from this bare scope and fills in the
    // rest.
    AEQueryScope::AEQueryScope(DSIExtDataEngineContext* in_context, std::int32_t in_scopeKind)
        : m_context(in_context), m_scopeKind(in_scopeKind), m_tableSymbols(false, false)
    {
    }

    // Makes a scope without a parent, where the climb of a name look-up ends.
    AEQueryScope::AEQueryScope(DSIExtDataEngineFrame& in_dataEngine)
        : m_dataEngine(&in_dataEngine), m_currentClause(AE_QS_FROM), m_tableSymbols(false, false)
    {
        const SharedPtr<DSIExtDataEngineContext> context = in_dataEngine.GetContext();
        KELVO_ASSERT_MSG(!context.IsNull(), "%s", "in_ctx");
        // Just the plain pointer is kept after the local shared pointer goes, so the engine has to
        // keep the context alive as long as the scope is used.
        m_context = context.Get();
        m_caseSensitive = m_context->IsIdentifierCaseSensitive();
        m_quotedCaseSensitive = m_context->IsQuotedIdentifierCaseSensitive();
    }

    // A child takes over the parent's case rules, engine, context and naming flags, but none of
    // its tables: those are reached by climbing through m_parent during a look-up.
    AEQueryScope::AEQueryScope(const SharedPtr<AEQueryScope>& in_parent)
        : m_tableSymbols(false, false)
    {
        if (in_parent.IsNull())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        m_caseSensitive = in_parent->m_caseSensitive;
        m_quotedCaseSensitive = in_parent->m_quotedCaseSensitive;
        m_dataEngine = in_parent->m_dataEngine;
        m_context = in_parent->m_context;
        m_parent = in_parent;
        m_currentClause = AE_QS_FROM;
        m_tableSymbols = AETableSymbols(m_caseSensitive, m_quotedCaseSensitive);
        // Carries over the answer if the parent has already read the property; otherwise the child
        // reads it when first asked.
        m_coalesceGroupBy = in_parent->m_coalesceGroupBy;
        m_generateNames = in_parent->m_generateNames;
        // Being in the parent's registry is what gets this scope's links broken at the end of the
        // statement; a parent outside any registry leaves the child outside too.
        if (nullptr != in_parent->m_registry)
        {
            // The caller's pointer is not made yet: the registry's keeps this scope alive.
            AEQueryScopeRegistry::Register(in_parent->m_registry, SharedPtr<AEQueryScope>(this));
        }
    }

    AEQueryScope::~AEQueryScope() = default;

    // Moves the source's state into a new scope instead of duplicating it. The caller's pointer is
    // emptied, but another holder, such as the registry, still has the old object, now without its
    // tables, sort specifications and aggregates.
    SharedPtr<AEQueryScope> AEQueryScope::Clone(SharedPtr<AEQueryScope>& io_source)
    {
        if (io_source.IsNull())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        SharedPtr<AEQueryScope> copy(new AEQueryScope(io_source->m_context, io_source->m_scopeKind));
        AEQueryScope& source = *io_source;
        copy->m_caseSensitive = source.m_caseSensitive;
        copy->m_quotedCaseSensitive = source.m_quotedCaseSensitive;
        copy->m_dataEngine = source.m_dataEngine;
        copy->m_parent = std::move(source.m_parent);
        copy->m_tableOpenType = source.m_tableOpenType;
        // Plain pointers are exchanged for null, as moving one would leave the source still
        // pointing at the same object.
        copy->m_currentJoin = std::exchange(source.m_currentJoin, nullptr);
        copy->m_withClause = std::exchange(source.m_withClause, nullptr);
        copy->m_currentClause = source.m_currentClause;
        copy->m_tableSymbols = std::move(source.m_tableSymbols);
        copy->m_ptSortSpecList = std::exchange(source.m_ptSortSpecList, nullptr);
        copy->m_nameCounter = source.m_nameCounter;
        copy->m_hasOuterReference = source.m_hasOuterReference;
        copy->m_coalesceGroupBy = source.m_coalesceGroupBy;
        copy->m_generateNames = source.m_generateNames;
        copy->m_hasOrderBy = source.m_hasOrderBy;
        copy->m_sortSpecs = std::move(source.m_sortSpecs);
        copy->m_hasSortSpecs = std::exchange(source.m_hasSortSpecs, false);
        copy->m_setOperationOrderBy = source.m_setOperationOrderBy;
        copy->m_hasHaving = source.m_hasHaving;
        copy->m_upsertCondition = source.m_upsertCondition;
        copy->m_querySpecInfo = std::move(source.m_querySpecInfo);
        copy->m_proxyColumns = std::move(source.m_proxyColumns);
        // Has to come before the reset below, which may free the source that the registry is read
        // from. Register also sets the copy's own m_registry, which is not copied above.
        AEQueryScopeRegistry::Register(source.m_registry, copy);
        // The source gave its members away: no caller may read it any more.
        io_source.Reset();
        return copy;
    }

    // The property is read at the first call and kept, so a later change of it does not reach this
    // scope. A scope without an engine answers false.
    bool AEQueryScope::IsCoalesceGroupBy() const
    {
        if (!m_coalesceGroupBy)
        {
            m_coalesceGroupBy =
                (nullptr != m_dataEngine) && AEUtils::IsYes(m_dataEngine->GetProperty(DEP_COALESCE_DUPLICATE_GROUP_BY)->GetWStringValue());
        }
        return *m_coalesceGroupBy;
    }

    // Does the whole search, not just the decision its name suggests: it looks in this scope, then
    // calls itself on the parent, and returns whether the column was found anywhere on the way.
    // Each scope applies its own current clause, so an outer scope still in its FROM shows an
    // inner query no more than its current join.
    bool AEQueryScope::ShouldSearchParent(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo)
    {
        bool found = false;
        if (AE_QS_FROM == m_currentClause)
        {
            // Within FROM only the operands of the join whose ON condition is built are seen.
            if (nullptr != m_currentJoin)
            {
                found = m_currentJoin->FindQColumn(in_name, m_caseSensitive, m_quotedCaseSensitive, out_columnInfo);
            }
        }
        else
        {
            found = m_tableSymbols.FindUniqueColumn(in_name, out_columnInfo);
        }
        if (found)
        {
            // Set by the scope that has the column, not the one first asked; ResolveColumn
            // compares the two to recognize an outer reference.
            out_columnInfo.SetQueryScope(SharedPtr<AEQueryScope>(this));
            return true;
        }
        if (m_parent.IsNull() || (AE_QS_GROUP_BY == m_currentClause))
        {
            // GROUP BY expressions never reach outer queries.
            return false;
        }
        // Reached by a subquery inside a GROUP BY expression when the name is not its own. A
        // subquery that finds its names in its own tables never gets here.
        if (AE_QS_GROUP_BY == m_parent->m_currentClause)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_AGGR_FN_AND_SQ_IN_GROUP_BY));
        }
        return m_parent->ShouldSearchParent(in_name, out_columnInfo);
    }

    // Turns a failed search into the error for the user and records outer references. For scopes A
    // in B in C, a name asked in A and found in C marks A and B as having an outer reference, but
    // not C.
    void AEQueryScope::ResolveColumn(const AEQColumnName& in_name, AEColumnInfo& io_columnInfo)
    {
        if (!ShouldSearchParent(in_name, io_columnInfo))
        {
            ThrowNameError(
                (0 == in_name.m_table.GetLength()) ? SE_ERR_COLUMN_NOT_FOUND : SE_ERR_MULTI_PART_COL_NOT_BOUND,
                AEUtils::GetQColString(in_name));
        }
        const SharedPtr<AEQueryScope> resolved = io_columnInfo.GetQueryScopeResolved();
        KELVO_ASSERT(!resolved.IsNull());
        KELVO_ASSERT(nullptr != io_columnInfo.GetNamedRelationalExpr());
        KELVO_ASSERT(io_columnInfo.IsValid());
        // Does not run at all when the column is the scope's own. Scopes in between are marked
        // too, since they also depend on a row from further out; the flag is not cleared here, so
        // one such name is enough.
        for (AEQueryScope* scope = this; scope != resolved.Get(); scope = scope->m_parent.Get())
        {
            KELVO_ASSERT_MSG(nullptr != scope, "%s", "queryScope");
            scope->m_hasOuterReference = true;
        }
        io_columnInfo.SetOuterReference(resolved.Get() != this);
    }

    // Serves a qualified star such as T.*. Only this scope's tables are looked at, so a table of
    // an outer query is an invalid prefix here.
    AEColumnIterator AEQueryScope::GetColumns(const AEQColumnName& in_tableName) const
    {
        std::vector<AENamedRelationalExpr*> matches;
        for (AENamedRelationalExpr* table : m_tableSymbols.GetTables())
        {
            if (table->MatchName(in_tableName, m_caseSensitive, m_quotedCaseSensitive))
            {
                matches.push_back(table);
            }
        }
        if (matches.empty())
        {
            ThrowNameError(SE_ERR_INVALID_COL_PREFIX, in_tableName.m_table);
        }
        // More than one match is raised as an internal logic error, not as a mistake in the query.
        if (1 != matches.size())
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(SCOPE_UNIT, __LINE__)));
        }
        return AEColumnIterator(std::move(matches));
    }

    // The iterator gets its own copy of the table list, so a table registered later does not
    // appear in an iteration already begun.
    AEColumnIterator AEQueryScope::GetAllColumns() const
    {
        return AEColumnIterator(m_tableSymbols.GetTables());
    }

    namespace
    {
        /// "EXPR_" and the number, made as UTF-16 directly: a conversion of the number's text
        /// would cost more than the rest of naming the expression.
        kelvo_wstring MakeExprName(std::uint16_t in_number)
        {
            // Five letters and at most five digits (65535) take 10 of the 16 places, and the 8
            // characters for the digits hold them too, so to_chars cannot run out of room. The
            // number 12 gives EXPR_12; the length is passed along, so no terminator is needed.
            char16_t text[16] = {u'E', u'X', u'P', u'R', u'_'};
            std::int32_t length = 5;
            char digits[8];
            const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), in_number);
            for (const char* digit = digits; digit != written.ptr; ++digit)
            {
                text[length++] = static_cast<char16_t>(*digit);
            }
            return kelvo_wstring(text, length);
        }
    }

    kelvo_wstring AEQueryScope::GenerateExprName()
    {
        // The first names are made once for the process and handed out as copies, which hold
        // the same text: a statement names its first unnamed items with them, and a new text
        // for each was most of the naming's cost.
        constexpr std::uint16_t KEPT_NAMES = 16;
        struct KeptNames
        {
            kelvo_wstring m_names[KEPT_NAMES];
        };
        // Never destroyed: names may outlive the statics of the process at exit.
        static const KeptNames* const s_kept = [] {
            auto* const kept = new KeptNames();
            for (std::uint16_t i = 0; i < KEPT_NAMES; ++i)
            {
                kept->m_names[i] = MakeExprName(static_cast<std::uint16_t>(i + 1));
            }
            return kept;
        }();
        // The counter belongs to this scope and a child does not inherit it, so names are distinct
        // within a scope, not across the statement. Number 3 takes m_names[2], which is EXPR_3; 17
        // is made anew, and so is 0, which would otherwise index before the array.
        const std::uint16_t number = m_nameCounter++;
        return ((0 < number) && (number <= KEPT_NAMES)) ? s_kept->m_names[number - 1] : MakeExprName(number);
    }

    // One name object per scope, made at the first call and reused. It comes back with whatever
    // the last user left in it, and the next user overwrites it, so a caller must fill it first
    // and not hold on to the reference.
    AEQColumnName& AEQueryScope::GetReadColumnName()
    {
        if (!m_readColumnName)
        {
            m_readColumnName.reset(new AEQColumnName());
        }
        return *m_readColumnName;
    }

    // Called by the smart pointer only when a name was made; noinline keeps the name's destruction
    // out of the code that destroys a scope.
    [[gnu::noinline]] void AEQueryScope::ReadColumnNameDeleter::operator()(AEQColumnName* in_name) const noexcept
    {
        delete in_name;
    }

    void AEQueryScope::SetPtSortSpecList(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        // The node is borrowed: the parse tree has to live until the list has been built from it.
        m_ptSortSpecList = in_node;
    }

    // A hand-over with room for one list: each SetSortSpec needs a TakeSortSpec before the next.
    // The separate flag lets an empty list count as set, which the vector alone could not show.
    void AEQueryScope::SetSortSpec(std::vector<AESortSpec> in_sortSpecs)
    {
        if (m_hasSortSpecs)
        {
            PS_THROW_INVALID_OPR("SetSortSpec", SCOPE_UNIT);
        }
        m_sortSpecs = std::move(in_sortSpecs);
        m_hasSortSpecs = true;
    }

    std::vector<AESortSpec> AEQueryScope::TakeSortSpec()
    {
        if (!m_hasSortSpecs)
        {
            PS_THROW_INVALID_OPR("TakeSortSpec", SCOPE_UNIT);
        }
        m_hasSortSpecs = false;
        // Exchanging rather than moving leaves the member definitely empty for the next
        // SetSortSpec.
        return std::exchange(m_sortSpecs, std::vector<AESortSpec>());
    }

    // Each use of an aggregate gets its own proxy, but equivalent ones share a list entry: SUM(x)
    // in HAVING and again in ORDER BY gives two proxies with the same index, and the sum is listed
    // once.
    SharedPtr<AEProxyColumn> AEQueryScope::AddAggrFunction(const SharedPtr<AEValueExpr>& in_aggrFn)
    {
        KELVO_ASSERT(!in_aggrFn.IsNull());
        KELVO_ASSERT(AE_QS_GROUP_BY != m_currentClause);
        SharedPtr<AEValueExpr> entry;
        // For a repeated aggregate, entry is the equivalent expression already listed, not
        // in_aggrFn; the proxy is made on entry so that it refers to what the list holds.
        const std::uint16_t index = m_querySpecInfo.AddAggrFunctionIfNotFound(in_aggrFn, m_currentClause, entry);
        // The aggregation node does not exist yet: the proxy gets it once it is made.
        SharedPtr<AEProxyColumn> proxy(new AEProxyColumn(entry, SharedPtr<AEQueryScope>(this), nullptr, index));
        RegisterProxyColumn(proxy);
        return proxy;
    }

    // A null result is no failure: it says that an equivalent expression is already grouped and
    // duplicates are merged. GROUP BY a, a then leaves one entry; without merging it leaves two,
    // each with its proxy.
    SharedPtr<AEProxyColumn> AEQueryScope::AddGroupingExpr(const SharedPtr<AEValueExpr>& in_grpExpr)
    {
        KELVO_ASSERT(!in_grpExpr.IsNull());
        KELVO_ASSERT((AE_QS_GROUP_BY == m_currentClause) || (AE_QS_PIVOT == m_currentClause));
        std::uint16_t index = 0;
        if (IsCoalesceGroupBy() && m_querySpecInfo.FindInAggrList(in_grpExpr.Get(), 0, m_querySpecInfo.GetGroupingCount(), index))
        {
            return SharedPtr<AEProxyColumn>();
        }
        index = m_querySpecInfo.AddGroupingExpr(in_grpExpr);
        SharedPtr<AEProxyColumn> proxy(new AEProxyColumn(in_grpExpr, SharedPtr<AEQueryScope>(this), nullptr, index));
        RegisterProxyColumn(proxy);
        return proxy;
    }

    // Lets an expression equivalent to a grouping expression use that one's value. Null means that
    // there is none. The search stops at the grouping count, so an aggregate is never matched, and
    // of duplicate entries the first is taken.
    SharedPtr<AEProxyColumn> AEQueryScope::ProxyGroupingExpr(const AEValueExpr& in_grpExpr)
    {
        std::uint16_t index = 0;
        if (!m_querySpecInfo.FindInAggrList(&in_grpExpr, 0, m_querySpecInfo.GetGroupingCount(), index))
        {
            return SharedPtr<AEProxyColumn>();
        }
        const SharedPtr<AEValueExpr> entry(m_querySpecInfo.GetAggrEntry(index));
        KELVO_ASSERT(!entry.IsNull());
        SharedPtr<AEProxyColumn> proxy(new AEProxyColumn(entry, SharedPtr<AEQueryScope>(this), nullptr, index));
        RegisterProxyColumn(proxy);
        return proxy;
    }

    // The scope keeps a reference to each proxy until ReleaseLinks, so the proxies can still be
    // reached when the aggregation node exists.
    void AEQueryScope::RegisterProxyColumn(const SharedPtr<AEProxyColumn>& in_proxyColumn)
    {
        KELVO_ASSERT(!in_proxyColumn.IsNull());
        m_proxyColumns.push_back(in_proxyColumn);
    }

    // HAVING alone makes a query an aggregation, even with no grouping and no aggregate. Ask
    // before TakeAggrList: with the list gone its size counts as 0 and just the HAVING flag is
    // left.
    bool AEQueryScope::HasAggregation() const
    {
        return (0 < m_querySpecInfo.GetAggrListSize()) || m_hasHaving;
    }

    std::unique_ptr<AEValueList> AEQueryScope::TakeAggrList()
    {
        return m_querySpecInfo.TakeAggrList();
    }

    // The caller must hold a reference of its own: the proxies were made with a pointer to this
    // scope, so clearing them could otherwise free it halfway. Afterwards the scope has no parent
    // to search and no aggregates.
    void AEQueryScope::ReleaseLinks()
    {
        ClearParseTreeLinks();
        m_proxyColumns.clear();
        m_querySpecInfo.ClearAggrList();
        m_parent.Reset();
    }

    // Defaulted here, where AEValueList is a complete type, as the unique_ptr that owns the list
    // needs for its destruction.
    AEQuerySpecInfo::AEQuerySpecInfo() = default;
    AEQuerySpecInfo::~AEQuerySpecInfo() = default;
    AEQuerySpecInfo::AEQuerySpecInfo(AEQuerySpecInfo&&) noexcept = default;
    AEQuerySpecInfo& AEQuerySpecInfo::operator=(AEQuerySpecInfo&&) noexcept = default;

    std::size_t AEQuerySpecInfo::GetAggrListSize() const
    {
        return m_aggrList ? m_aggrList->GetSize() : 0;
    }

    // Searches from in_from up to but not including in_end, which is how callers keep to the
    // grouping part or the aggregate part. While there is no list the range must be empty, so the
    // missing list is not read. On false, out_index is untouched.
    bool AEQuerySpecInfo::FindInAggrList(const AEValueExpr* in_valExpr, std::size_t in_from, std::size_t in_end, std::uint16_t& out_index) const
    {
        KELVO_ASSERT(in_valExpr);
        KELVO_ASSERT(in_end <= GetAggrListSize());
        for (std::size_t i = in_from; i < in_end; ++i)
        {
            if (m_aggrList->GetElement(i)->IsEquivalent(in_valExpr))
            {
                out_index = static_cast<std::uint16_t>(i);
                return true;
            }
        }
        return false;
    }

    std::uint16_t AEQuerySpecInfo::AddAggrFunctionIfNotFound(
        const SharedPtr<AEValueExpr>& in_aggrFn,
        std::int32_t in_clause,
        SharedPtr<AEValueExpr>& out_entry)
    {
        KELVO_ASSERT(in_aggrFn);
        const AENodeType type = in_aggrFn->GetNodeType();
        KELVO_ASSERT_MSG(
            (AE_NT_VX_AGGR_FN == type) || (AE_NT_VX_COUNTSTAR == type) || (AE_NT_VX_CUSTOM_AGGR_FN == type),
            "%s",
            "AE_NT_VX_AGGR_FN, AE_NT_VX_COUNTSTAR or AE_NT_VX_CUSTOM_AGGR_FN");
        // Clauses are compared as numbers, so the order of their constants matters: once an
        // aggregate of a later clause has been added, one of an earlier clause is a logic error.
        if ((in_clause < m_lastAggrClause) || (AE_QS_GROUP_BY == in_clause))
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(SCOPE_UNIT, __LINE__)));
        }
        std::uint16_t index = 0;
        // The search starts behind the grouping expressions, so the index returned is always that
        // of an aggregate.
        if (FindInAggrList(in_aggrFn.Get(), m_groupingCount, GetAggrListSize(), index))
        {
            out_entry = SharedPtr<AEValueExpr>(m_aggrList->GetElement(index));
            // Moves on for a repeat as well, so the order check above and the one in
            // AddGroupingExpr also count clauses that added nothing new.
            m_lastAggrClause = in_clause;
            return index;
        }
        if ((in_clause < AE_QS_HAVING) || (in_clause > AE_QS_ORDER_BY))
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        // Grouping expressions and aggregates share this limit, as they share the list. It is
        // checked before the append, so the list never grows past SE_MAX_COLUMN_NUMBER.
        if (GetAggrListSize() >= SE_MAX_COLUMN_NUMBER)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED));
        }
        if (!m_aggrList)
        {
            m_aggrList = std::make_unique<AEValueList>();
        }
        index = static_cast<std::uint16_t>(m_aggrList->AddValue(in_aggrFn));
        // Set just for an aggregate that first appears in ORDER BY; a repeat of one from an
        // earlier clause has already returned above.
        if (AE_QS_ORDER_BY == in_clause)
        {
            m_projectionNeeded = true;
        }
        m_lastAggrClause = in_clause;
        out_entry = in_aggrFn;
        return index;
    }

    std::uint16_t AEQuerySpecInfo::AddGroupingExpr(const SharedPtr<AEValueExpr>& in_grpExpr)
    {
        KELVO_ASSERT(in_grpExpr);
        if (AE_QS_GROUP_BY != m_lastAggrClause)
        {
            // Grouping expressions lead the aggregation's output: none after an aggregate.
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(SCOPE_UNIT, __LINE__)));
        }
        if (GetAggrListSize() >= SE_MAX_COLUMN_NUMBER)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_GROUP_BY_EXCEEDED));
        }
        if (!m_aggrList)
        {
            m_aggrList = std::make_unique<AEValueList>();
        }
        // Since no aggregate is in the list yet, the entries from 0 to m_groupingCount - 1 are the
        // grouping expressions. After GROUP BY a, b they have indexes 0 and 1, the count is 2, and
        // the first aggregate gets index 2.
        const auto index = static_cast<std::uint16_t>(m_aggrList->AddValue(in_grpExpr));
        ++m_groupingCount;
        return index;
    }

    // The pointer is borrowed from the list; a caller that keeps the entry has to take a
    // reference, as ProxyGroupingExpr does.
    AEValueExpr* AEQuerySpecInfo::GetAggrEntry(std::uint16_t in_index) const
    {
        KELVO_ASSERT(in_index < GetAggrListSize());
        return m_aggrList->GetElement(in_index);
    }

    // Never returns null: with nothing gathered the caller gets an empty list. The grouping count
    // stays, so ProxyGroupingExpr must not be called for a grouped query after this; its range
    // would no longer fit the list.
    std::unique_ptr<AEValueList> AEQuerySpecInfo::TakeAggrList()
    {
        std::unique_ptr<AEValueList> list = std::move(m_aggrList);
        return list ? std::move(list) : std::make_unique<AEValueList>();
    }

    void AEQuerySpecInfo::ClearAggrList()
    {
        m_aggrList.reset();
    }

    void AEQuerySpecInfo::SetHasDistinct(bool in_hasDistinct)
    {
        // Once DISTINCT is recorded, a further call is an assertion failure, even one that passes
        // false.
        KELVO_ASSERT(!m_hasDistinct);
        m_hasDistinct = in_hasDistinct;
    }

    AEQueryScopeRegistry::~AEQueryScopeRegistry()
    {
        if (m_first.IsNull())
        {
            return;
        }
        // A scope may outlive the registry, and a child or clone made from it would register
        // through this pointer, so it is cleared first.
        m_first->m_registry = nullptr;
        if (m_more.empty() && (1 == m_first->GetRefCount()))
        {
            // The usual statement: one scope, held by nothing else now that its nodes are
            // gone, so no link through it is left to break; it is freed at once.
            m_first.Reset();
            return;
        }
        m_first->ReleaseLinks();
        for (const SharedPtr<AEQueryScope>& scope : m_more)
        {
            // m_more still holds every scope in it during the loop, so breaking the links of one
            // cannot free another before its turn; these references go after the destructor's
            // body.
            scope->m_registry = nullptr;
            scope->ReleaseLinks();
        }
        // Let go in the order the scopes came, the first one first.
        m_first.Reset();
    }

    void AEQueryScopeRegistry::Register(const std::shared_ptr<AEQueryScopeRegistry>& in_registry, const SharedPtr<AEQueryScope>& in_scope)
    {
        Register(in_registry.get(), in_scope);
    }

    // Adds the scope to the statement's list and points it back at the registry. That pointer is
    // not owning; the registry's destructor clears it.
    void AEQueryScopeRegistry::Register(AEQueryScopeRegistry* in_registry, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        if (nullptr == in_registry)
        {
            // A scope outside any statement (a test's, a standalone check's).
            return;
        }
        // The first scope has a member of its own, so a statement with a single scope needs no
        // vector storage.
        if (in_registry->m_first.IsNull())
        {
            in_registry->m_first = in_scope;
        }
        else
        {
            in_registry->m_more.push_back(in_scope);
        }
        // From here on, children and clones of this scope join the same registry by themselves.
        in_scope->m_registry = in_registry;
    }
}
