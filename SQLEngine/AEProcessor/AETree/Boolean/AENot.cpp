/*
 * Implements the negation node as a thin layer over the unary base, which owns the operand;
 * visiting dispatches to VisitNot, and cloning goes through the copy constructor.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AENot::AENot(AEBooleanExprPtr in_operand) : AENotBase(std::move(in_operand))
    {
    }

    void AENot::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNot(this);
    }

    AENode* AENot::Clone() const
    {
        return new AENot(*this);
    }

    Support::kelvo_wstring AENot::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
