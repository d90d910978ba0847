#pragma once

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The rows of a query without FROM: exactly one row of no columns, delivered once per
    /// Open or Reset. It gives no bookmarks.
    class ETDummyTable : public ETRelationalExpr
    {
    public:
        ETDummyTable();
        ~ETDummyTable() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DUMMY_TABLE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDummyTable");
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// It has none: SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        /// Opening twice is an assertion failure.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;

        /// The row is delivered again by the next move.
        void Reset() override;

        /// SEInvalidArgumentException: there are no columns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;
        bool GetDataNeeded(std::uint16_t in_column) const override;
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;

        /// There is no cell to read: SEInvalidOperationException naming the operation.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

    protected:
        /// The next row: the one row the first time, then none; another direction raises
        /// SEInvalidArgumentException.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        bool m_isDelivered = false;
        bool m_isOpen = false;
    };
}
