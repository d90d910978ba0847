#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/Common/SESqlError.h"

namespace Kelvo::SQLEngine
{
    AEExcept::AEExcept(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll)
        : AESetOperation(in_handler, std::move(in_left), std::move(in_right), in_isAll, AE_LTC_EXCEPT, SE_ERR_INCOMP_EXCEPT_COLUMN_TYPES)
    {
        InitializeMetadata();
    }

    AEExcept::AEExcept(const AEExcept& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AESetOperation(in_pattern, std::move(in_left), std::move(in_right))
    {
        InitializeMetadata();
    }

    void AEExcept::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitExcept(this);
    }

    AESetOperation* AEExcept::MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const
    {
        return new AEExcept(*this, std::move(in_left), std::move(in_right));
    }

    Support::kelvo_wstring AEExcept::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
