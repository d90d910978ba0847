#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::SQLEngine
{
    using AEQueryBase = AEUnaryExprT<AEStatement, AEQueryOperation, std::unique_ptr<AEQueryOperation>>;

    /// The statement of a query: one query operation (a relation) that returns rows.
    class AEQuery : public AEQueryBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit AEQuery(std::unique_ptr<AEQueryOperation> in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone: every reference of the copy points into the copy.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_QUERY)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Query)

        /// "SELECT CURSOR", code 85.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        /// The result columns of the operand.
        std::unique_ptr<DSI::DSIResultSetColumns> CreateResultColumns() const;

    private:
        AEQuery(const AEQuery& in_other) = default;
    };
}
