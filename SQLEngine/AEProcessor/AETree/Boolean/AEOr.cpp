/*
 * Implements the disjunction node; the binary base owns both conditions and keeps them in the
 * order given, which cloning preserves and visitors reach through VisitOr.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AEOr::AEOr(AEBooleanExprPtr in_left, AEBooleanExprPtr in_right)
        : AEBinaryBooleanExpr(std::move(in_left), std::move(in_right))
    {
    }

    void AEOr::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitOr(this);
    }

    AENode* AEOr::Clone() const
    {
        return new AEOr(*this);
    }

    Support::kelvo_wstring AEOr::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
