/*
 * Implements the node shared by + and ||, leaving the result type to the base class, which derives
 * it under the addition lookup code. What this code adds is the comparison rule: operand order is
 * ignored for sums but counts for concatenations.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    AEAdd::AEAdd(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right)
        : AEBinaryValueExpr(in_coercionHandler, std::move(in_left), std::move(in_right))
    {
        InitializeMetadata(AE_LTC_ADD);
    }

    void AEAdd::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitAdd(this);
    }

    AENode* AEAdd::Clone() const
    {
        return new AEAdd(*this);
    }

    Support::kelvo_wstring AEAdd::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    bool AEAdd::IsEquivalent(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        // The flag must match too: a + b and a || b differ even over the same operands.
        if ((GetNodeType() != in_another->GetNodeType()) ||
            (m_isConcatenation != static_cast<const AEAdd*>(in_another)->m_isConcatenation))
        {
            return false;
        }
        // Concatenation is not commutative.
        if (m_isConcatenation || GetMetadata()->IsAnyCharacterType())
        {
            // A character result compares in order even when written with +.
            return AENode::IsEquivalent(in_another);
        }
        return HasEquivalentOperandsInEitherOrder(in_another);
    }

    void AEAdd::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        RefreshMetadata(AE_LTC_ADD);
    }
}
