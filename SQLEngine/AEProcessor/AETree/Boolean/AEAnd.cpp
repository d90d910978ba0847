/*
 * Implements the AND node of the expression tree: the base class takes over both operands, double
 * dispatch leads a visitor to VisitAnd, and Clone hands back a raw pointer the caller must own.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AEAnd::AEAnd(AEBooleanExprPtr in_left, AEBooleanExprPtr in_right)
        : AEBinaryBooleanExpr(std::move(in_left), std::move(in_right))
    {
    }

    void AEAnd::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitAnd(this);
    }

    AENode* AEAnd::Clone() const
    {
        return new AEAnd(*this);
    }

    Support::kelvo_wstring AEAnd::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
