#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* CROSS_JOIN_UNIT = "AECrossJoin";
    }

    AECrossJoin::AECrossJoin(AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AEBinaryRelationalExpr(std::move(in_left), std::move(in_right))
    {
    }

    void AECrossJoin::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCrossJoin(this);
    }

    AENode* AECrossJoin::Clone() const
    {
        return new AECrossJoin(*this);
    }

    Support::kelvo_wstring AECrossJoin::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_CROSSJOIN));
    }

    std::uint16_t AECrossJoin::GetColumnCount() const
    {
        return GetSideBySideColumnCount(CROSS_JOIN_UNIT);
    }

    DSI::IColumn* AECrossJoin::GetColumn(std::uint16_t in_column) const
    {
        return GetSideBySideColumn(in_column, CROSS_JOIN_UNIT);
    }

    bool AECrossJoin::FindQColumn(const AEQColumnName& in_name, bool in_plain, bool in_quoted, AEColumnInfo& io_columnInfo) const
    {
        return FindSideBySideQColumn(in_name, in_plain, in_quoted, io_columnInfo, CROSS_JOIN_UNIT);
    }

    void AECrossJoin::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        SetSideBySideDataNeeded(in_column, in_isNeeded, CROSS_JOIN_UNIT);
    }

    void AECrossJoin::MarkRescannedOperands()
    {
        RequireOperands(CROSS_JOIN_UNIT, __LINE__);
        m_right->SetIsRescanned(true);
    }
}
