#include "SQLEngine/AEProcessor/AETree/Value/AEMultiply.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AEMultiply::AEMultiply(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right)
        : AEBinaryValueExpr(in_coercionHandler, std::move(in_left), std::move(in_right))
    {
        InitializeMetadata(AE_LTC_MULTIPLY);
    }

    void AEMultiply::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitMultiply(this);
    }

    AENode* AEMultiply::Clone() const
    {
        return new AEMultiply(*this);
    }

    Support::kelvo_wstring AEMultiply::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    bool AEMultiply::IsEquivalent(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (GetNodeType() != in_another->GetNodeType())
        {
            return false;
        }
        const AENode* otherLeft = in_another->GetChild(0);
        const AENode* otherRight = in_another->GetChild(1);
        if (!m_left || !m_right || (nullptr == otherLeft) || (nullptr == otherRight))
        {
            return AENode::IsEquivalent(in_another);
        }
        return (m_left->IsEquivalent(otherLeft) && m_right->IsEquivalent(otherRight)) ||
               (m_left->IsEquivalent(otherRight) && m_right->IsEquivalent(otherLeft));
    }

    void AEMultiply::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        RefreshMetadata(AE_LTC_MULTIPLY);
    }
}
