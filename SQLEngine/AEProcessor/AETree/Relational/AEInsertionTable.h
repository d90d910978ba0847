#pragma once

#include <memory>
#include <vector>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The VALUES rows of an INSERT as a relation: its columns are the INSERT's target
    /// columns, its children the rows, one value list each.
    class AEInsertionTable : public AERelationalExpr
    {
    public:
        /// Takes both; InvalidNumberInsertValues for a row whose width differs from the
        /// columns'. SEInvalidArgumentException for null columns or a null row.
        AEInsertionTable(std::unique_ptr<DSI::IColumns> in_targetColumns, std::vector<std::unique_ptr<AEValueList>> in_rows);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// The copy holds its own copy of the target columns, so it outlives the source.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_INSERTION_TABLE)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        AE_OVERRIDE_CAST(InsertionTable)

        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException past the columns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The rows are values, not fetched columns: nothing to mark.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

    private:
        AEInsertionTable(const AEInsertionTable& in_other);

        std::unique_ptr<DSI::IColumns> m_targetColumns;
        std::vector<std::unique_ptr<AEValueList>> m_rows;
    };
}
