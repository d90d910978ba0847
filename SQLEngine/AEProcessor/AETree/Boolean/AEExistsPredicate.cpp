/*
 * Implements the EXISTS node over one relational operand, which the base class takes over. The
 * node reports no dependencies, so a caller that collects them finds its vector unchanged and must
 * reach the subquery through the predicate.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AEExistsPredicate::AEExistsPredicate(AERelationalExprPtr in_operand) : AEExistsPredicateBase(std::move(in_operand))
    {
    }

    void AEExistsPredicate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitExistsPredicate(this);
    }

    AENode* AEExistsPredicate::Clone() const
    {
        return new AEExistsPredicate(*this);
    }

    Support::kelvo_wstring AEExistsPredicate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    void AEExistsPredicate::GetDependencies(std::vector<AENode*>& /* io_dependencies */)
    {
    }
}
