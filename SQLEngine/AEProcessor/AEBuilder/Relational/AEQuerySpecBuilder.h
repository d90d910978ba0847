#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AENamedRelationalExpr;
    class AEQueryScope;
    class DSIExtDataEngineContext;
    class DSIExtResultSet;
    class PSNonTerminalParseNode;
    class PSParseNode;
    struct AESortSpec;
    struct AEUnresolvedSortKey;

    /// The WITH definition an unqualified table name denotes, searched from the scope outward;
    /// not found when no WITH clause in reach has it.
    AEWithClause::CTERef ResolveCommonTableExpression(
        const AEQueryScope& in_scope,
        const Support::kelvo_wstring& in_name,
        bool in_caseSensitive);

    /// Drops a scope's links into the parse tree when it goes, however the build ends: the scope
    /// outlives the parse tree in the column nodes.
    class AEScopeLinksGuard
    {
    public:
        explicit AEScopeLinksGuard(AEQueryScope& in_scope) : m_scope(in_scope)
        {
        }

        ~AEScopeLinksGuard();

        AEScopeLinksGuard(const AEScopeLinksGuard&) = delete;
        AEScopeLinksGuard& operator=(const AEScopeLinksGuard&) = delete;

    private:
        AEQueryScope& m_scope;
    };

    /// What an aggregating level puts between its rows and its select list: the grouping list
    /// of GROUP BY (null without one) with the select-list positions it took items from, and
    /// the HAVING condition (null without one), both over the aggregation's output.
    struct AEGroupingClauses
    {
        std::unique_ptr<AEValueList> m_groupingList;
        AEGroupingMap m_positionMap;
        AEBooleanExprPtr m_having;
    };

    /// What the items of a select list are, told by its builder: the clauses after the list
    /// ask it of every item otherwise.
    struct AESelectListShape
    {
        /// Every item is a column reference the builder made (a bare reference or a star's
        /// column); false says nothing about the items.
        bool m_everyItemIsReference = false;
        /// With every item a reference: the one relation every item is a column of, null when
        /// they are columns of several.
        const AENamedRelationalExpr* m_tableOfEveryItem = nullptr;
        /// Every item is a plain column of that one relation, none of whose columns says it is
        /// unnamed: no item as built needs a made-up name. False says nothing.
        bool m_everyItemNamed = false;
        /// Every item is a plain column of m_tableOfEveryItem (not null), as the list's loop
        /// made it; false says nothing.
        bool m_everyItemPlain = false;
    };

    /// Builds a plain query specification, SELECT [DISTINCT] list [FROM tables] [WHERE
    /// condition] [GROUP BY items] [HAVING condition], in its scope: the tables are registered
    /// in the scope (a SELECT without FROM reads one empty row), the WHERE condition selects
    /// from them, GROUP BY and HAVING are built in that order, then the select list is built
    /// into a projection. A level with GROUP BY, HAVING or aggregates reads an aggregation of
    /// the selected rows, HAVING selecting from its output; DISTINCT removes repeated rows of
    /// the projection. The scope's ORDER BY is resolved against the select list and TOP/LIMIT
    /// put above it.
    class AEQuerySpecBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Resolves the scope's ORDER BY keys against the select list and keeps them in the
        /// scope; a key that is no select-list column is appended as a hidden column, or
        /// refused: OrderByExprNotInSelectDistinct under DISTINCT, OrderByExprNotInSelectList
        /// when the ORDER BY sorts a set operation. The keys are matched against the select
        /// list as written: over an aggregation the hidden keys are then rewritten with the
        /// shown items, and an aggregate key alone makes the level aggregate.
        /// in_shape is what the select list's builder told of its items.
        static void ProcessOrderBy(
            PSParseNode& in_sortSpecList,
            AEValueList& io_selectList,
            const AESelectListShape& in_shape,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool in_isDistinct);

        /// ProcessOrderBy's resolution of the keys into out_specs, wherever they are kept, for
        /// the lists the short road over plain items leaves.
        [[gnu::noinline]] static void ResolveOrderBy(
            PSParseNode& in_sortSpecList,
            AEValueList& io_selectList,
            const AESelectListShape& in_shape,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool in_isDistinct,
            std::vector<AESortSpec>& out_specs);

        /// Matches the keys the sort list left unresolved against the select list, or appends
        /// them as ProcessOrderBy says, into their specifications.
        static void ResolveSortKeys(
            const std::vector<AEUnresolvedSortKey>& in_keys,
            std::vector<AESortSpec>& io_specs,
            AEValueList& io_selectList,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool in_isDistinct);

        /// The select-list position of an ORDER BY expression, appending it when allowed.
        static std::uint16_t ResolveSortSpec(
            const AEValueExprPtr& in_sortExpr,
            AEValueList& io_selectList,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool in_isDistinct);

        /// TOP or LIMIT over the relation, unless the sort above the level keeps its first rows.
        static AERelationalExprPtr ProcessSelectLimit(
            const PSParseNode& in_selLimitNode,
            AERelationalExprPtr in_relExpr,
            const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// Whether the set quantifier (or its absence) makes the level DISTINCT.
        static bool IsDistinct(const PSParseNode& in_quantifier);

        /// The select list in the select-list clause with the ORDER BY keys resolved against it,
        /// over the aggregation's output when the level aggregates, every shown item named.
        /// (Forced in line in Build, its one caller.)
        [[gnu::always_inline]] inline static std::unique_ptr<AEValueList> ProcessSelectList(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The aggregation of the source (under the HAVING selection) for a level that
        /// aggregates; the level's proxy columns in the select list, the grouping list and
        /// HAVING then read that aggregation. The grouping clauses are taken from where the
        /// caller holds them; null when the level has neither GROUP BY nor HAVING.
        static AERelationalExprPtr BuildAggregation(
            AERelationalExprPtr in_source,
            AEValueList& io_selectList,
            AEGroupingClauses* io_clauses,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// GROUP BY and HAVING in the scope, each in its own clause, in that order.
        static std::unique_ptr<AEGroupingClauses> ProcessGroupingClauses(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The source under the WHERE clause's condition. (Out of the common road's lines: a
        /// level without WHERE, SELECT 1's, jumped over it.)
        [[gnu::noinline]] static AERelationalExprPtr FilterByWhere(
            AERelationalExprPtr in_source,
            PSParseNode& in_where,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Renames each unnamed item EXPR_1, EXPR_2, ... in the scope's order, or raises
        /// NoColumnNameSpecifiedRelationNameUnknown where names may not be made up.
        static void NameUnnamedExpressions(AEValueList& io_selectList, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the select list: derived columns (an aliased one renamed by an AERename) and
    /// stars expanded over the scope's tables in registration order.
    class AESelectListBuilder
    {
    public:
        /// Past SE_MAX_COLUMN_NUMBER columns the select list is too long
        /// (MaxColumnsInSelectExceeded). out_shape tells what the items are.
        static std::unique_ptr<AEValueList> Build(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AESelectListShape& out_shape);

    private:
        /// The value of a derived column, renamed by its alias when it has one; out_isReference
        /// whether it is a bare column reference, made a column. (Kept out of Build's lines:
        /// the plain column items, the usual ones, are made there without it.)
        [[gnu::noinline]] static AEValueExprPtr BuildDerivedColumn(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool& out_isReference);

        /// Whether the derived column item is the usual one, a plain column name without alias that a column
        /// of the level's own tables answers as a reference to it would be answered; then
        /// out_table and out_column are that column. False for any other item, which is then
        /// built in full. io_keptIndex and io_keptTable keep, from the first plain name on,
        /// the scope's kept index of its lone table and that table (null while there is none):
        /// the names are looked up in it alone. (Forced in line in Build, its one caller.)
        [[gnu::always_inline]] inline static bool FindPlainColumnItem(
            const PSNonTerminalParseNode& in_item,
            const AEQueryScope& in_scope,
            const AEColumnNameIndex*& io_keptIndex,
            AENamedRelationalExpr*& io_keptTable,
            AENamedRelationalExpr*& out_table,
            std::uint16_t& out_column);

        static void BuildStarColumns(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AEValueList& io_list,
            std::size_t& io_count);
    };

    /// How the tables a scope names are opened: for reading, or for a statement that changes
    /// its target.
    inline constexpr std::int32_t TABLE_OPEN_READ_ONLY = 0;
    inline constexpr std::int32_t TABLE_OPEN_READ_WRITE = 1;

    /// The names of a column-name list in order. A missing or absent list is
    /// SEInvalidArgumentException, anything but identifiers SEInvalidParseTreeException.
    std::vector<Support::kelvo_wstring> GetRenamedColumnNames(const PSParseNode* in_node);

    /// Whether a table name is written with a catalog or a schema.
    bool IsQualifiedTableReference(const PSParseNode& in_node);

    /// Builds the FROM list: its items left to right (AETableRefBuilder), crossed.
    class AETableRefListBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds one FROM item and registers it in the scope under its correlation name or its
    /// own name (a joined table registers each of its operands): a named table (a WITH definition or a table of the data source) or a derived
    /// table (any query in parentheses, built in a child scope, named by its correlation name
    /// or a generated 30-character name), or a PIVOT or UNPIVOT (built by AEPivotBuilder or
    /// AEUnpivotBuilder). A column list after a correlation name renames the columns; without
    /// a correlation name it is SEInvalidParseTreeException.
    class AETableRefBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Gives the table the correlation name of the identifier and registers it.
        static void AddCorrName(AENamedRelationalExpr& io_table, const PSParseNode& in_identifier, AEQueryScope& io_scope);

    private:
        /// A joined table, a pivot or an unpivot; any other node is SEInvalidParseTreeException.
        static AERelationalExprPtr BuildOtherReference(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A table reference: a table name or a derived table, with its correlation name.
        static AERelationalExprPtr BuildTableReference(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// An unqualified name of a WITH definition in reach refers to it (DmlOnCteNotSupported
    /// when the scope opens its tables for change); any other name opens the table; a table
    /// the data source does not have is TableOrViewNotFound with the name as written.
    class AETableNameBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        // Out of Build's lines, which then run through the usual name, a table of the data
        // source, without passing over the others' code.

        /// The WITH definition in reach that the unqualified name names; null when none does.
        [[gnu::noinline]] static AERelationalExprPtr ReferenceToCommonTable(
            const PSParseNode& in_node,
            const Support::kelvo_wstring& in_name,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// TableOrViewNotFound, with the name as written.
        [[noreturn, gnu::noinline, gnu::cold]] static void RefuseUnknownTable(const PSParseNode& in_node, const AEQueryScope& in_scope);
    };
}
