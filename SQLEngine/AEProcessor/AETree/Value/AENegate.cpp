/*
 * Makes the unary minus node, which takes over its operand's parameter flag.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AENegate::AENegate(AEValueExprPtr in_operand) : AEUnaryValueExpr(std::move(in_operand))
    {
        // Reads m_operand because in_operand has already been moved into the base class by now.
        SetContainsParameter(m_operand->ContainsParameter());
    }

    void AENegate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNegate(this);
    }

    AENode* AENegate::Clone() const
    {
        return new AENegate(*this);
    }

    Support::kelvo_wstring AENegate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
