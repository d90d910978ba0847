#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/Common/SESqlError.h"

namespace Kelvo::SQLEngine
{
    AEUnion::AEUnion(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll)
        : AESetOperation(in_handler, std::move(in_left), std::move(in_right), in_isAll, AE_LTC_UNION, SE_ERR_INCOMP_UNION_COLUMN_TYPES)
    {
        InitializeMetadata();
    }

    AEUnion::AEUnion(const AEUnion& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AESetOperation(in_pattern, std::move(in_left), std::move(in_right))
    {
        InitializeMetadata();
    }

    void AEUnion::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitUnion(this);
    }

    AESetOperation* AEUnion::MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const
    {
        return new AEUnion(*this, std::move(in_left), std::move(in_right));
    }

    Support::kelvo_wstring AEUnion::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
