/*
 * Implements the IS NULL test node over a value list that the unary base owns.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AENullPredicate::AENullPredicate(std::unique_ptr<AEValueList> in_operand) : AENullPredicateBase(std::move(in_operand))
    {
    }

    void AENullPredicate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNullPredicate(this);
    }

    AENode* AENullPredicate::Clone() const
    {
        return new AENullPredicate(*this);
    }

    Support::kelvo_wstring AENullPredicate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    const Support::SqlTypeMetadata* AENullPredicate::GetCoercedMetadata() const
    {
        // The type is read from the list on each call and not stored, so it follows changes to the
        // operand. The null check comes before the size is read.
        if (!m_operand || (0 == m_operand->GetSize()))
        {
            return nullptr;
        }
        return m_operand->GetElement(0)->GetMetadata();
    }
}
