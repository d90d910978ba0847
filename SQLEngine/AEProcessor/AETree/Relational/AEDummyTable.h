#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The source of a query without FROM: one row, no columns, no names.
    class AEDummyTable : public AETerminalExprT<AENamedRelationalExpr>
    {
    public:
        AEDummyTable() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_DUMMYTABLE)

        Support::kelvo_wstring GetLogString() const override;

        /// True for every dummy table.
        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(DummyTable)

        std::uint16_t GetColumnCount() const override
        {
            return 0;
        }

        /// A dummy table has no column to ask for (assertion).
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;

        /// The NULL name.
        void GetCatalogName(Support::kelvo_wstring& out_name) const override;
        void GetSchemaName(Support::kelvo_wstring& out_name) const override;
        void GetTableName(Support::kelvo_wstring& out_name) const override;

        void SetDataNeeded(std::uint16_t, bool) override
        {
        }

    private:
        AEDummyTable(const AEDummyTable& in_other) = default;
    };
}
