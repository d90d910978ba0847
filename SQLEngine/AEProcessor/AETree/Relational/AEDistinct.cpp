#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* DISTINCT_UNIT = "AEDistinct";
    }

    AEDistinct::AEDistinct(AERelationalExprPtr in_operand) : AEUnaryRelationalExpr(std::move(in_operand))
    {
    }

    void AEDistinct::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDistinct(this);
    }

    AENode* AEDistinct::Clone() const
    {
        return new AEDistinct(*this);
    }

    Support::kelvo_wstring AEDistinct::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_DISTINCT));
    }

    std::uint16_t AEDistinct::GetColumnCount() const
    {
        return RequireOperand(DISTINCT_UNIT, __LINE__).GetColumnCount();
    }

    DSI::IColumn* AEDistinct::GetColumn(std::uint16_t in_column) const
    {
        return RequireOperand(DISTINCT_UNIT, __LINE__).GetColumn(in_column);
    }
}
