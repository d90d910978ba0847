#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// Builds a plain query specification, SELECT list FROM tables, in its scope: the tables
    /// are registered in the scope, then the select list is built over them into a projection.
    /// DISTINCT, TOP/LIMIT, WHERE, GROUP BY, HAVING, joins, derived tables and a SELECT
    /// without FROM come with their builders and raise SEInvalidOperationException until then.
    class AEQuerySpecBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the select list: derived columns (with their AS names) and stars expanded over
    /// the scope's tables in registration order.
    class AESelectListBuilder
    {
    public:
        static std::unique_ptr<AEValueList> Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the FROM list: each named table is opened through the data engine and registered
    /// in the scope; several tables are crossed left to right.
    class AETableRefListBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Opens the table a table-name node names (catalog and schema fitted to the connection);
    /// a table the data source does not have is TableOrViewNotFound.
    class AETableNameBuilder
    {
    public:
        static AERelationalExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
