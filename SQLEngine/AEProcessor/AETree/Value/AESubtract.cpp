/*
 * Expression node for subtraction; the constructor sets up the result metadata and UpdateMetadata
 * refreshes it, both under the same operation code so that the two agree.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AESubtract.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"

namespace Kelvo::SQLEngine
{
    AESubtract::AESubtract(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right)
        : AEBinaryValueExpr(in_coercionHandler, std::move(in_left), std::move(in_right))
    {
        InitializeMetadata(AE_LTC_SUBTRACT);
    }

    void AESubtract::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSubtract(this);
    }

    AENode* AESubtract::Clone() const
    {
        // The copy constructor runs here, not the constructor above, so InitializeMetadata is not
        // called again for the copy.
        return new AESubtract(*this);
    }

    Support::kelvo_wstring AESubtract::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    void AESubtract::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        RefreshMetadata(AE_LTC_SUBTRACT);
    }
}
