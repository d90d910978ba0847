#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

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

    /// Builds a plain query specification, SELECT [DISTINCT] list [FROM tables], in its scope:
    /// the tables are registered in the scope (a SELECT without FROM reads one empty row), then
    /// the select list is built over them into a projection. A select list with aggregates
    /// reads an aggregation of the FROM result; DISTINCT removes repeated rows of the
    /// projection. TOP/LIMIT, WHERE, GROUP BY, HAVING and joins come with their builders and
    /// raise SEInvalidOperationException until then.
    class AEQuerySpecBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// Whether the set quantifier (or its absence) makes the level DISTINCT.
        static bool IsDistinct(const PSParseNode& in_quantifier);

        /// The select list in the select-list clause, over the aggregation's output when the
        /// level aggregates, every item named.
        static std::unique_ptr<AEValueList> ProcessSelectList(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The projection of the select list over the source, or over an aggregation of the
        /// source when the level aggregates (its proxy columns then read that aggregation).
        static AERelationalExprPtr BuildProjection(
            AERelationalExprPtr in_source,
            std::unique_ptr<AEValueList> in_selectList,
            const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Renames each unnamed item EXPR_1, EXPR_2, ... in the scope's order, or raises
        /// NoColumnNameSpecifiedRelationNameUnknown where names may not be made up.
        static std::unique_ptr<AEValueList> NameUnnamedExpressions(
            std::unique_ptr<AEValueList> in_selectList,
            const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the select list: derived columns (an aliased one renamed by an AERename) and
    /// stars expanded over the scope's tables in registration order.
    class AESelectListBuilder
    {
    public:
        static std::unique_ptr<AEValueList> Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// Appends the columns of one item; past SE_MAX_COLUMN_NUMBER columns the select list
        /// is too long (MaxColumnsInSelectExceeded).
        static void BuildSelListItem(
            PSParseNode* in_item,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AEValueList& io_list,
            std::size_t& io_count);

        /// The value of a derived column, renamed by its alias when it has one.
        static AEValueExprPtr BuildDerivedColumn(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        static void BuildStarColumns(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AEValueList& io_list,
            std::size_t& io_count);
    };

    /// Builds the FROM list: each named table is opened through the data engine and registered
    /// in the scope; several tables are crossed left to right. A derived table (a plain query in
    /// parentheses) is built in a child scope and registered under its correlation name, or a
    /// generated 30-character name when it has none; one sorted without TOP is refused.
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

    /// Opens the table a table-name node names (catalog and schema fitted to the connection);
    /// a table the data source does not have is TableOrViewNotFound.
    class AETableNameBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
