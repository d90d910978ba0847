#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    class AEValueList;
    class ETMaterializer;

    /// The rows of a VALUES list, read forward only: its cells row after row in one list.
    class ETTableConstructor : public ETRelationalExpr
    {
    public:
        /// Takes the column list; a list without columns is an assertion failure.
        explicit ETTableConstructor(std::unique_ptr<DSI::IColumns> in_columns);

        ~ETTableConstructor() override;

        /// Appends one row: each value materialized and, unless it is DEFAULT or NULL,
        /// converted to its column's type. A row of another width is an assertion failure.
        void AddRow(AEValueList& in_row, ETMaterializer& in_materializer);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE_CONSTRUCTOR;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETTableConstructor");
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        /// 0 the list of cells; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        /// Only a forward-only cursor (type 0): another raises SEInvalidArgumentException.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;
        bool GetDataNeeded(std::uint16_t in_column) const override;
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        /// The 1-based row number as 8 bytes; a bookmark of 0 or past the last row is refused.
        std::uint32_t GetBookmarkSize() override;
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        /// The next row, whatever the request.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        std::uint64_t RowCount() const;
        std::size_t CellOf(std::uint16_t in_column) const;

        std::unique_ptr<DSI::IColumns> m_columns;
        ETValueListPtr m_cells;
        std::uint64_t m_currentRow = 0;
        std::uint16_t m_numColumns;
        bool m_isOpen = false;
    };
}
