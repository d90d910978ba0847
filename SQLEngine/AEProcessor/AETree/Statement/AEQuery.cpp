/*
 * Wraps one query operation as a statement, passing visitors the node and leaving the description
 * of the result columns to the operand.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"

#include "DSI/DSIResultSetColumns.h"
#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AEQuery::AEQuery(std::unique_ptr<AEQueryOperation> in_operand) : AEQueryBase(std::move(in_operand))
    {
    }

    void AEQuery::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitQuery(this);
    }

    AENode* AEQuery::Clone() const
    {
        // The unique_ptr owns the copy during the strict check; release then makes the caller its
        // owner.
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEQuery>(new AEQuery(*this))).release();
    }

    Support::kelvo_wstring AEQuery::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_QUERY));
    }

    const DSI::DynamicFunction* AEQuery::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_SELECT_CURSOR);
    }

    std::unique_ptr<DSI::DSIResultSetColumns> AEQuery::CreateResultColumns() const
    {
        // Built anew by the operand on request; this node keeps no copy, and the caller owns the
        // result.
        return GetOperand()->CreateResultColumns();
    }
}
