/*
 * Implements the constant TRUE node, which has no operands: visitors reach it through
 * VisitBooleanTrue, and its log text comes from the node type alone.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    void AEBooleanTrue::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitBooleanTrue(this);
    }

    AENode* AEBooleanTrue::Clone() const
    {
        return new AEBooleanTrue(*this);
    }

    Support::kelvo_wstring AEBooleanTrue::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
