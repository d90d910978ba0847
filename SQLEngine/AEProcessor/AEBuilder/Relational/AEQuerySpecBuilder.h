#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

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

    /// Builds a plain query specification, SELECT list FROM tables, in its scope: the tables
    /// are registered in the scope, then the select list is built over them into a projection,
    /// the scope's ORDER BY resolved against it, and TOP/LIMIT put above it. DISTINCT, WHERE,
    /// GROUP BY, HAVING, joins and a SELECT without FROM come with their builders and raise
    /// SEInvalidOperationException until then.
    class AEQuerySpecBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Resolves the scope's ORDER BY keys against the select list and keeps them in the
        /// scope; a key that is no select-list column is appended as a hidden column, or
        /// refused: OrderByExprNotInSelectDistinct under DISTINCT, OrderByExprNotInSelectList
        /// when the ORDER BY sorts a set operation.
        static void ProcessOrderBy(
            PSParseNode& in_sortSpecList,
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
    };

    /// Builds the select list: derived columns (an aliased one renamed by an AERename) and
    /// stars expanded over the scope's tables in registration order.
    class AESelectListBuilder
    {
    public:
        static std::unique_ptr<AEValueList> Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the FROM list: each named table (a WITH definition, or a table opened through the
    /// data engine) is registered in the scope under its correlation name or its own name;
    /// several tables are crossed left to right. A derived table (any query in parentheses) is
    /// built in a child scope and registered under its correlation name, or a generated
    /// 30-character name when it has none. A column list after a correlation name renames
    /// the columns.
    class AETableRefListBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        static AERelationalExprPtr BuildDerivedTable(
            const PSParseNode& in_query,
            const Support::kelvo_wstring& in_correlation,
            const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// An unqualified name of a WITH definition in reach refers to it; any other name opens the
    /// table (catalog and schema fitted to the connection); a table the data source does not
    /// have is TableOrViewNotFound.
    class AETableNameBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
