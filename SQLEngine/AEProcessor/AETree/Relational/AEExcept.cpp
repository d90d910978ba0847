#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/DSIExt/SESqlError.h"

namespace Kelvo::SQLEngine
{
    AEExcept::AEExcept(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll)
        : AESetOperation(in_handler, std::move(in_left), std::move(in_right), in_isAll, AE_LTC_EXCEPT, SE_ERR_INCOMP_EXCEPT_COLUMN_TYPES)
    {
    }

    void AEExcept::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitExcept(this);
    }

    AENode* AEExcept::Clone() const
    {
        return new AEExcept(*this);
    }

    AENodeType AEExcept::GetNodeType() const
    {
        return AE_NT_RX_EXCEPT;
    }

    Support::kelvo_wstring AEExcept::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
