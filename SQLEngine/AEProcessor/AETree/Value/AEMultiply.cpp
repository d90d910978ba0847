/*
 * Builds the tree node for a product and types it under AE_LTC_MULTIPLY, once when the node is
 * made and again through UpdateMetadata; both places must name the same constant, or a refresh
 * would type the node as another operation.
 */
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
        // Only the operands are compared here, so without the kind check above a*b would also
        // match a+b.
        return HasEquivalentOperandsInEitherOrder(in_another);
    }

    void AEMultiply::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        RefreshMetadata(AE_LTC_MULTIPLY);
    }
}
