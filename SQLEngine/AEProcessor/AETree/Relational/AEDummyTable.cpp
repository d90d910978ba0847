#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void AEDummyTable::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDummyTable(this);
    }

    AENode* AEDummyTable::Clone() const
    {
        return new AEDummyTable(*this);
    }

    Support::kelvo_wstring AEDummyTable::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_DUMMYTABLE));
    }

    bool AEDummyTable::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        return AE_NT_RX_DUMMYTABLE == in_another->GetNodeType();
    }

    DSI::IColumn* AEDummyTable::GetBaseColumn(std::uint16_t) const
    {
        KELVO_ASSERT_MSG(false, "Should never be called");
        return nullptr;
    }

    void AEDummyTable::GetCatalogName(Support::kelvo_wstring& out_name) const
    {
        out_name = Support::kelvo_wstring();
    }

    void AEDummyTable::GetSchemaName(Support::kelvo_wstring& out_name) const
    {
        out_name = Support::kelvo_wstring();
    }

    void AEDummyTable::GetTableName(Support::kelvo_wstring& out_name) const
    {
        out_name = Support::kelvo_wstring();
    }
}
