#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"

#include <typeinfo>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void AEDummyTable::operator delete(AEDummyTable* in_table, std::destroying_delete_t, std::size_t in_size)
    {
        // A delete never reaches here with null (it needs the table's class to get here).
        if (nullptr == in_table)
        {
            __builtin_unreachable();
        }
        // The class's own type record, by address: a table of a derived class (or one whose
        // record is told apart by name only) runs the destructors, which is always right.
        if ((&typeid(*in_table) == &typeid(AEDummyTable)) && in_table->HoldsNothingToRelease()) [[likely]]
        {
            AENodeBlocks::Free(in_table, sizeof(AEDummyTable));
            return;
        }
        DestroyAndFree(in_table, in_size);
    }

    void AEDummyTable::DestroyAndFree(AEDummyTable* in_table, std::size_t in_size) noexcept
    {
        in_table->~AEDummyTable();
        AENodeBlocks::Free(in_table, in_size);
    }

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
