/*
 * Represents a division whose result type is derived from its two operands at construction and
 * checked again on UpdateMetadata.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEDivide.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"

namespace Kelvo::SQLEngine
{
    AEDivide::AEDivide(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right)
        : AEBinaryValueExpr(in_coercionHandler, std::move(in_left), std::move(in_right))
    {
        // Must name the same operation as UpdateMetadata, or a refresh could give the node another
        // type with its operands unchanged.
        InitializeMetadata(AE_LTC_DIVIDE);
    }

    void AEDivide::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDivide(this);
    }

    AENode* AEDivide::Clone() const
    {
        return new AEDivide(*this);
    }

    Support::kelvo_wstring AEDivide::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    void AEDivide::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        RefreshMetadata(AE_LTC_DIVIDE);
    }
}
