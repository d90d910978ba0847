#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEColumnInfo;
    class AEProxyColumn;
    class AEQueryScope;
    class AEValueExpr;
    class AEValueList;
    class AEJoin;
    class AENamedRelationalExpr;
    class AEWithClause;
    struct AEQColumnName;
    struct AESortSpec;
    class DSIExtDataEngineContext;
    class DSIExtDataEngineFrame;
    class PSParseNode;

    /// The most columns a select list, and an aggregation's output, may have.
    inline constexpr std::uint16_t SE_MAX_COLUMN_NUMBER = 0xFFFE;

    /// The clause a query scope is building.
    enum AEQueryScopeClause : std::int32_t
    {
        AE_QS_NONE = 0,
        AE_QS_FROM = 1,
        AE_QS_UNPIVOT = 2,
        AE_QS_WHERE = 3,
        AE_QS_GROUP_BY = 4,
        AE_QS_HAVING = 5,
        AE_QS_PIVOT = 6,
        AE_QS_SELECT_LIST = 7,
        AE_QS_ORDER_BY = 8
    };

    /// The FROM tables of one query level, in the order the FROM clause registered them (not
    /// owned: the tree owns them), with the case rules of the connection.
    class AETableSymbols
    {
    public:
        AETableSymbols(bool in_caseSensitive, bool in_quotedCaseSensitive)
            : m_caseSensitive(in_caseSensitive), m_quotedCaseSensitive(in_quotedCaseSensitive)
        {
        }

        /// The case rules, as the scope read them from the connection.
        void SetCaseRules(bool in_caseSensitive, bool in_quotedCaseSensitive)
        {
            m_caseSensitive = in_caseSensitive;
            m_quotedCaseSensitive = in_quotedCaseSensitive;
        }

        /// A null table is SEInvalidArgumentException; a correlation name already registered
        /// is TableOrCorNameNotUnique; an unnamed column is NoColNameSpecified.
        void AddTable(AENamedRelationalExpr* in_table);

        /// Finds the column among the tables; false when none has it. Ambiguity is
        /// NonUniqueColRef; a qualifier naming a table without the column (or catalog and
        /// schema without a table) is MultiPartColNotBound, so an inner table hides an outer
        /// one of the same name.
        bool FindUniqueColumn(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo) const;

        /// The one table with a column of the unqualified name and that column, compared as
        /// FindUniqueColumn compares it; false when it has more to tell (no table or two with
        /// the name, a table whose columns are still being made).
        bool FindSoleColumn(std::u16string_view in_name, bool in_caseSensitive, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            return FindSoleColumnOf(in_name, in_caseSensitive, out_table, out_column);
        }

        /// As FindSoleColumn, for the name's bytes as lexed (UTF-8): false too for a name that
        /// is not all ASCII.
        bool FindSoleColumn(std::string_view in_name, bool in_caseSensitive, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            return FindSoleColumnOf(in_name, in_caseSensitive, out_table, out_column);
        }

        const std::vector<AENamedRelationalExpr*>& GetTables() const
        {
            return m_tables;
        }

        /// The index the look-ups so far kept for the table, when it is the level's lone base
        /// table; null otherwise (none kept yet, or not the one table).
        const AEColumnNameIndex* GetKeptIndexOf(const AENamedRelationalExpr* in_table) const
        {
            return ((1 == m_tables.size()) && (m_tables.front() == in_table) && (m_indexedTable == in_table)) ? m_indexedTableIndex : nullptr;
        }

        /// The kept index of the level's lone base table, and that table, when FindSoleColumn
        /// answers from it; null otherwise.
        const AEColumnNameIndex* GetKeptSoleIndex(AENamedRelationalExpr*& out_table) const
        {
            if ((1 != m_tables.size()) || (m_tables.front() != m_indexedTable))
            {
                return nullptr;
            }
            out_table = m_tables.front();
            return m_indexedTableIndex;
        }

    private:
        /// The index's answer for a name of units, or of bytes (false for a byte not ASCII).
        static bool FindIn(const AEColumnNameIndex& in_index, std::u16string_view in_name, bool in_caseSensitive, std::uint16_t& out_column)
        {
            return in_index.Find(in_name, out_column, in_caseSensitive);
        }

        static bool FindIn(const AEColumnNameIndex& in_index, std::string_view in_name, bool in_caseSensitive, std::uint16_t& out_column)
        {
            return in_index.FindAscii(in_name, out_column, in_caseSensitive);
        }

        template <typename TName>
        bool FindSoleColumnOf(TName in_name, bool in_caseSensitive, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            // Most levels read one base table: its kept index answers in line.
            if ((1 == m_tables.size()) && (m_tables.front() == m_indexedTable))
            {
                if (!FindIn(*m_indexedTableIndex, in_name, in_caseSensitive, out_column))
                {
                    return false;
                }
                out_table = m_tables.front();
                return true;
            }
            return FindAmongTables(in_name, in_caseSensitive, out_table, out_column);
        }

        /// FindSoleColumn without a kept index: each table is asked for its index (a derived
        /// table's columns may still change); the index of a lone base table is kept.
        template <typename TName>
        bool FindAmongTables(TName in_name, bool in_caseSensitive, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const;

        std::vector<AENamedRelationalExpr*> m_tables;
        bool m_caseSensitive;
        bool m_quotedCaseSensitive;
        // The lone base table the kept index belongs to (null when none is kept): asking the
        // table for its index per reference cost as much as the probe.
        mutable const AENamedRelationalExpr* m_indexedTable = nullptr;
        mutable const AEColumnNameIndex* m_indexedTableIndex = nullptr;
    };

    /// A cursor over the columns of a run of FROM tables.
    class AEColumnIterator
    {
    public:
        /// An empty run is SEInvalidArgumentException.
        explicit AEColumnIterator(std::vector<AENamedRelationalExpr*> in_tables);

        bool HasMore() const;

        /// The number of columns Next has still to give.
        std::size_t GetRemainingCount() const;

        /// The next column; past the end SEInvalidOperationException ("Next").
        AEColumnInfo Next();

    private:
        void SkipEmptyTables();

        std::vector<AENamedRelationalExpr*> m_tables;
        std::size_t m_curTable = 0;
        std::uint16_t m_curColIndex = 0;
    };

    /// What one query level has met so far: its aggregation's output (grouping expressions
    /// first, then aggregate functions), and the DISTINCT, ORDER BY and projection state.
    class AEQuerySpecInfo
    {
    public:
        AEQuerySpecInfo();
        ~AEQuerySpecInfo();

        AEQuerySpecInfo(AEQuerySpecInfo&&) noexcept;
        AEQuerySpecInfo& operator=(AEQuerySpecInfo&&) noexcept;

        /// Registers an aggregate function met in the clause, or finds an equivalent one
        /// registered before, and gives its index in the aggregation's output and the entry.
        /// Aggregates come clause by clause (HAVING, PIVOT, select list, ORDER BY): an earlier
        /// clause, or GROUP BY, is SELogicErrorException; another clause SEInvalidArgumentException;
        /// past SE_MAX_COLUMN_NUMBER outputs MaxColumnsInSelectExceeded.
        std::uint16_t AddAggrFunctionIfNotFound(
            const Support::SharedPtr<AEValueExpr>& in_aggrFn,
            std::int32_t in_clause,
            Support::SharedPtr<AEValueExpr>& out_entry);

        /// Appends a grouping expression and gives its index; only before any aggregate is
        /// registered (else SELogicErrorException); past SE_MAX_COLUMN_NUMBER outputs
        /// MaxColumnsInGroupByExceeded.
        std::uint16_t AddGroupingExpr(const Support::SharedPtr<AEValueExpr>& in_grpExpr);

        /// The first index in [in_from, in_end) whose entry is equivalent to the value; false
        /// when none is.
        bool FindInAggrList(const AEValueExpr* in_valExpr, std::size_t in_from, std::size_t in_end, std::uint16_t& out_index) const;

        /// The registered output at the index (assertion: below the size).
        AEValueExpr* GetAggrEntry(std::uint16_t in_index) const;

        /// The number of entries of the aggregation's output registered so far.
        std::size_t GetAggrListSize() const;

        std::uint16_t GetGroupingCount() const
        {
            return m_groupingCount;
        }

        /// Hands over the aggregation's output; an empty list afterwards.
        std::unique_ptr<AEValueList> TakeAggrList();

        /// Drops the registered outputs (their columns hold the scope).
        void ClearAggrList();

        /// Accepted once: a level is made DISTINCT (or sorted) by one clause.
        void SetHasDistinct(bool in_hasDistinct);

        bool HasDistinct() const
        {
            return m_hasDistinct;
        }

        void SetRestrictedColumnCount(std::uint16_t in_count)
        {
            m_restrictedColumnCount = in_count;
        }

        std::uint16_t GetRestrictedColumnCount() const
        {
            return m_restrictedColumnCount;
        }

        void SetProjectionNeeded()
        {
            m_projectionNeeded = true;
        }

        bool IsProjectionNeeded() const
        {
            return m_projectionNeeded;
        }

    private:
        std::unique_ptr<AEValueList> m_aggrList;
        std::int32_t m_lastAggrClause = AE_QS_GROUP_BY;
        std::uint16_t m_groupingCount = 0;
        std::uint16_t m_restrictedColumnCount = 0;
        bool m_hasDistinct = false;
        bool m_projectionNeeded = false;
    };

    /// Every query scope of one statement. Scopes and the proxy columns they hand out hold each
    /// other; the statement keeps the registry, and when the last holder lets it go the
    /// registry breaks those links, so every scope, aggregate and table of the statement is
    /// freed with it.
    class AEQueryScopeRegistry
    {
    public:
        AEQueryScopeRegistry() = default;
        ~AEQueryScopeRegistry();

        AEQueryScopeRegistry(const AEQueryScopeRegistry&) = delete;
        AEQueryScopeRegistry& operator=(const AEQueryScopeRegistry&) = delete;

        /// Adds a scope (null: SEInvalidArgumentException); the scopes made from it afterwards
        /// (child scopes, copies) join by themselves.
        static void Register(const std::shared_ptr<AEQueryScopeRegistry>& in_registry, const Support::SharedPtr<AEQueryScope>& in_scope);

        std::size_t GetScopeCount() const
        {
            return (m_first.IsNull() ? 0 : 1) + m_more.size();
        }

    private:
        /// Register for the registry a scope already names (null: none, the scope is left alone).
        static void Register(AEQueryScopeRegistry* in_registry, const Support::SharedPtr<AEQueryScope>& in_scope);

        // Most statements make one scope: it is kept without a list, whose block would be
        // made and freed for that one scope alone.
        Support::SharedPtr<AEQueryScope> m_first;
        std::vector<Support::SharedPtr<AEQueryScope>> m_more;

        friend class AEQueryScope;
    };

    /// The name scope of one query level: the tables its FROM clause introduced, the clause
    /// being built and the enclosing scope, through which subqueries reach outer columns.
    /// Names compare by the connection's identifier-case rules, folding case the same way
    /// under every locale.
    class AEQueryScope : public Support::UnsafeSharedObject
    {
    public:
        // Every statement makes at least one and frees it with its nodes, and a node may
        // hold it past the builder: cut where the nodes are, not a heap block of its own.
        KELVO_AE_NODE_ALLOCATION

        /// A bare scope over a context (or none), compared by identity; it resolves nothing
        /// until tables are added, and compares names without regard to case.
        explicit AEQueryScope(DSIExtDataEngineContext* in_context = nullptr, std::int32_t in_scopeKind = 0);

        /// A root scope of a statement: the case rules come from the connection, the GROUP BY
        /// coalescing from the data engine's property.
        explicit AEQueryScope(DSIExtDataEngineFrame& in_dataEngine);

        /// A child scope: the case rules, the data engine and the naming flags of the parent.
        explicit AEQueryScope(const Support::SharedPtr<AEQueryScope>& in_parent);

        ~AEQueryScope() override;

        AEQueryScope(const AEQueryScope&) = delete;
        AEQueryScope& operator=(const AEQueryScope&) = delete;

        /// A new scope that takes over every member of the source; the caller's pointer is
        /// emptied, so nothing reads the scope that gave its members away. A null source is
        /// SEInvalidArgumentException.
        static Support::SharedPtr<AEQueryScope> Clone(Support::SharedPtr<AEQueryScope>& io_source);

        std::int32_t GetCurrentClause() const
        {
            return m_currentClause;
        }

        void SetCurrentClause(std::int32_t in_clause)
        {
            m_currentClause = in_clause;
        }

        std::int32_t GetScopeKind() const
        {
            return m_scopeKind;
        }

        DSIExtDataEngineContext* GetDataEngineContext() const
        {
            return m_context;
        }

        DSIExtDataEngineFrame* GetDataEngine() const
        {
            return m_dataEngine;
        }

        const Support::SharedPtr<AEQueryScope>& GetParent() const
        {
            return m_parent;
        }

        void AddTable(AENamedRelationalExpr* in_table)
        {
            // The tables are compared and searched by the connection's case rules.
            m_tableSymbols.SetCaseRules(m_caseSensitive, m_quotedCaseSensitive);
            m_tableSymbols.AddTable(in_table);
        }

        const AETableSymbols& GetTableSymbols() const
        {
            return m_tableSymbols;
        }

        /// Binds a column reference here or in an enclosing scope; ColumnNotFound (or
        /// MultiPartColNotBound for a qualified reference) when nothing has it. Every scope
        /// between this one and the resolving one is marked as having an outer reference.
        virtual void ResolveColumn(const AEQColumnName& in_name, AEColumnInfo& io_columnInfo);

        /// The column of one table of this level that an unqualified name (delimited or not)
        /// denotes, when this level alone decides the reference as ResolveColumn would, with no
        /// outer reference: false whenever ResolveColumn has more to do (the FROM clause's join
        /// operands, no table or two with the name), which then resolves the name in full.
        bool FindOwnColumn(std::u16string_view in_name, bool in_delimited, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            return FindOwnColumnOf(in_name, in_delimited, out_table, out_column);
        }

        /// As FindOwnColumn, for the name's bytes as lexed (UTF-8), as the builders have it:
        /// false too for a name that is not all ASCII.
        bool FindOwnColumn(std::string_view in_name, bool in_delimited, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            return FindOwnColumnOf(in_name, in_delimited, out_table, out_column);
        }

        /// For a caller that looks many plain names up in a row: the index of the level's lone
        /// base table an earlier look-up kept, and that table. FindOwnColumn of a lexed name is
        /// then that table and the index's answer under OwnCaseRule. Null, FindOwnColumn to be
        /// asked, while none is kept, the level has other tables or its FROM is being built.
        const AEColumnNameIndex* GetKeptOwnIndex(AENamedRelationalExpr*& out_table) const
        {
            return (AE_QS_FROM == m_currentClause) ? nullptr : m_tableSymbols.GetKeptSoleIndex(out_table);
        }

        /// Whether FindOwnColumn compares a name, delimited or not, case-sensitively.
        bool OwnCaseRule(bool in_delimited) const
        {
            return in_delimited ? m_quotedCaseSensitive : m_caseSensitive;
        }

        /// The search of ResolveColumn: whether this scope or an allowed ancestor has it.
        bool ShouldSearchParent(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo);

        /// The columns of the one table of this level the name denotes (table part of the
        /// name); InvalidColPrefix when none does.
        AEColumnIterator GetColumns(const AEQColumnName& in_tableName) const;

        /// The columns of every table of this level, in registration order.
        AEColumnIterator GetAllColumns() const;

        /// "EXPR_" and the counter of this scope, which then grows.
        Support::kelvo_wstring GenerateExprName();

        /// The name the references of this scope are read into before they are resolved: one
        /// name kept for the scope's life, so that the storage of its parts is reused by each
        /// reference instead of made and freed for every one. Valid until the next reference
        /// is read.
        AEQColumnName& GetReadColumnName();

        void SetCurrentJoin(AEJoin* in_join)
        {
            m_currentJoin = in_join;
        }

        void SetWithClause(AEWithClause* in_withClause)
        {
            m_withClause = in_withClause;
        }

        AEWithClause* GetWithClause() const
        {
            return m_withClause;
        }

        /// A null node is SEInvalidArgumentException.
        void SetPtSortSpecList(PSParseNode* in_node);

        PSParseNode* GetPtSortSpecList() const
        {
            return m_ptSortSpecList;
        }

        /// Drops the links into the parse tree (sort list, current join, WITH clause): the
        /// tree goes when the statement is built, the scope lives on in column nodes. (In line:
        /// every statement's root scope is cleared so, and the call cost a code line of its own.)
        void ClearParseTreeLinks()
        {
            m_ptSortSpecList = nullptr;
            m_currentJoin = nullptr;
            m_withClause = nullptr;
        }

        void SetTableOpenType(std::int32_t in_openType)
        {
            m_tableOpenType = in_openType;
        }

        std::int32_t GetTableOpenType() const
        {
            return m_tableOpenType;
        }

        bool HasOuterReference() const
        {
            return m_hasOuterReference;
        }

        bool IsIdentifierCaseSensitive() const
        {
            return m_caseSensitive;
        }

        bool IsQuotedIdentifierCaseSensitive() const
        {
            return m_quotedCaseSensitive;
        }

        /// Whether GROUP BY merges equal grouping expressions: the data engine's property,
        /// read when a level first groups (never for a bare scope).
        bool IsCoalesceGroupBy() const;

        void SetGenerateNames(bool in_generate)
        {
            m_generateNames = in_generate;
        }

        bool GetGenerateNames() const
        {
            return m_generateNames;
        }

        void SetHasOrderBy(bool in_hasOrderBy)
        {
            m_hasOrderBy = in_hasOrderBy;
        }

        bool HasOrderBy() const
        {
            return m_hasOrderBy;
        }

        /// Keeps the resolved ORDER BY keys of this level for the sort above it; a second call
        /// while keys are kept is SEInvalidOperationException ("SetSortSpec").
        void SetSortSpec(std::vector<AESortSpec> in_sortSpecs);

        /// Hands the kept keys over; none kept is SEInvalidOperationException ("TakeSortSpec").
        std::vector<AESortSpec> TakeSortSpec();

        /// Whether ORDER BY keys are kept.
        bool HasSortSpec() const
        {
            return m_hasSortSpecs;
        }

        /// While no keys are kept: the room the keys are resolved into in place, kept by
        /// KeepSortSpec as SetSortSpec keeps them, without a vector handed over.
        std::vector<AESortSpec>& SortSpecRoom()
        {
            KELVO_ASSERT(!m_hasSortSpecs);
            return m_sortSpecs;
        }

        void KeepSortSpec()
        {
            KELVO_ASSERT(!m_hasSortSpecs);
            m_hasSortSpecs = true;
        }

        /// The ORDER BY of this scope sorts a set operation built in it: its keys must then
        /// be columns of the select list.
        void SetSetOperationOrderBy(bool in_isSetOperationOrderBy)
        {
            m_setOperationOrderBy = in_isSetOperationOrderBy;
        }

        bool IsSetOperationOrderBy() const
        {
            return m_setOperationOrderBy;
        }

        /// Registers an aggregate function of this level (see AEQuerySpecInfo) and gives the
        /// proxy column that stands for it. A null function, or a call while GROUP BY is
        /// built, is an assertion failure.
        Support::SharedPtr<AEProxyColumn> AddAggrFunction(const Support::SharedPtr<AEValueExpr>& in_aggrFn);

        /// Registers a grouping expression (GROUP BY or PIVOT being built) and gives its proxy
        /// column; null when coalescing is on and an equivalent one is registered already.
        Support::SharedPtr<AEProxyColumn> AddGroupingExpr(const Support::SharedPtr<AEValueExpr>& in_grpExpr);

        /// A new proxy column for the registered grouping expression equivalent to the value;
        /// null when none is.
        Support::SharedPtr<AEProxyColumn> ProxyGroupingExpr(const AEValueExpr& in_grpExpr);

        /// A null column is an assertion failure.
        void RegisterProxyColumn(const Support::SharedPtr<AEProxyColumn>& in_proxyColumn);

        const std::vector<Support::SharedPtr<AEProxyColumn>>& GetProxyColumns() const
        {
            return m_proxyColumns;
        }

        /// Whether the level aggregates: it registered grouping expressions or aggregate
        /// functions, or it has a HAVING clause.
        bool HasAggregation() const;

        /// Hands over the aggregation's output.
        std::unique_ptr<AEValueList> TakeAggrList();

        AEQuerySpecInfo& GetQuerySpecInfo()
        {
            return m_querySpecInfo;
        }

        void SetHasDistinct(bool in_hasDistinct)
        {
            m_querySpecInfo.SetHasDistinct(in_hasDistinct);
        }

        bool HasDistinct() const
        {
            return m_querySpecInfo.HasDistinct();
        }

        void SetRestrictedColumnCount(std::uint16_t in_count)
        {
            m_querySpecInfo.SetRestrictedColumnCount(in_count);
        }

        std::uint16_t GetRestrictedColumnCount() const
        {
            return m_querySpecInfo.GetRestrictedColumnCount();
        }

        void SetProjectionNeeded()
        {
            m_querySpecInfo.SetProjectionNeeded();
        }

        bool IsProjectionNeeded() const
        {
            return m_querySpecInfo.IsProjectionNeeded();
        }

        void SetHasHaving()
        {
            m_hasHaving = true;
        }

        bool HasHaving() const
        {
            return m_hasHaving;
        }

        /// Raised while an UPSERT's condition is built.
        void SetUpsertCondition(bool in_isUpsertCondition)
        {
            m_upsertCondition = in_isUpsertCondition;
        }

        bool IsUpsertCondition() const
        {
            return m_upsertCondition;
        }

        /// Drops what this scope holds of the statement's nodes and of other scopes (proxy
        /// columns, unclaimed aggregates, the parent, the parse-tree links), ending every cycle
        /// through it. Only for a statement that goes.
        void ReleaseLinks();

    private:
        template <typename TName>
        bool FindOwnColumnOf(TName in_name, bool in_delimited, AENamedRelationalExpr*& out_table, std::uint16_t& out_column) const
        {
            if (AE_QS_FROM == m_currentClause)
            {
                return false;
            }
            return m_tableSymbols.FindSoleColumn(in_name, OwnCaseRule(in_delimited), out_table, out_column);
        }

        // The connection's case rules for names, as its context read them with the connection.
        bool m_caseSensitive = false;
        bool m_quotedCaseSensitive = false;
        DSIExtDataEngineFrame* m_dataEngine = nullptr;
        DSIExtDataEngineContext* m_context = nullptr;
        Support::SharedPtr<AEQueryScope> m_parent;
        std::int32_t m_scopeKind = 0;
        std::int32_t m_tableOpenType = 0;
        AEJoin* m_currentJoin = nullptr;
        AEWithClause* m_withClause = nullptr;
        std::int32_t m_currentClause = AE_QS_NONE;
        AETableSymbols m_tableSymbols;
        PSParseNode* m_ptSortSpecList = nullptr;
        std::uint16_t m_nameCounter = 1;
        bool m_hasOuterReference = false;
        /// Read late: most statements group nowhere (see IsCoalesceGroupBy).
        mutable std::optional<bool> m_coalesceGroupBy;
        bool m_generateNames = true;
        bool m_hasOrderBy = false;
        // Kept in place, not in a block of their own: they are handed on within the statement.
        std::vector<AESortSpec> m_sortSpecs;
        bool m_hasSortSpecs = false;
        bool m_setOperationOrderBy = false;
        bool m_hasHaving = false;
        bool m_upsertCondition = false;
        AEQuerySpecInfo m_querySpecInfo;
        std::vector<Support::SharedPtr<AEProxyColumn>> m_proxyColumns;
        // The registry the scope is in, for the scopes made from it; the registry clears it
        // before it goes, so it never points past it. Held without a count: a weak reference
        // cost every scope a count taken and dropped.
        AEQueryScopeRegistry* m_registry = nullptr;
        /// Frees a read name out of line: in line, its strings' teardown sat in every scope's
        /// destructor, which seldom has one to free.
        struct ReadColumnNameDeleter
        {
            void operator()(AEQColumnName* in_name) const noexcept;
        };
        std::unique_ptr<AEQColumnName, ReadColumnNameDeleter> m_readColumnName;

        friend class AEQueryScopeRegistry;
    };
}
