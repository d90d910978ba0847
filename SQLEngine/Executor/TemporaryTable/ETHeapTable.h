#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class ETRelationalExpr;

    /// The first N rows of a sort (ORDER BY with a row limit) in a bounded heap in memory,
    /// read back in order as a forward-only temporary table.
    class ETHeapTable : public DSI::ITemporaryTable
    {
    public:
        /// Heap size in_heapSize rows (the limit, or the operand's row count when
        /// in_isLimitFromRowCount). Columns, provider and source are not owned; the columns
        /// must not include a LOB.
        ETHeapTable(
            DSI::IColumns* in_columns,
            const DSIExtCustomBehaviorProvider* in_provider,
            const std::vector<SESortSpec>& in_sortSpecs,
            std::uint32_t in_nullCollation,
            ETRelationalExpr* in_source,
            std::uint64_t in_heapSize,
            bool in_isLimitFromRowCount);

        ~ETHeapTable() override;

        /// Reads the open source and keeps its first rows in order. With the limit taken from
        /// the row count, more rows than announced raise SE_ERR_MAX_ROW_SIZE_EXCEEDED.
        void RetrieveAndSort();

        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;

        using ITemporaryTable::RetrieveData;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;

        using ITemporaryTable::GetRowCount;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        bool HasRowCount() override;
        DSI::IColumns* GetSelectColumns() override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;
        void AppendRow() override;
        bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, DSI::IResult* in_source) override;

        std::uint64_t GetCurrentRow() const;

        std::uint64_t GetSize() const
        {
            return m_size;
        }

    private:
        void CopySourceRow(std::uint8_t* io_row, std::vector<ETDataRequest>& io_requests);
        bool RowLess(const std::uint8_t* in_left, const std::uint8_t* in_right);

        std::uint64_t m_heapSize;
        std::uint64_t m_size = 0;
        bool m_isLimitFromRowCount;
        DSI::IColumns* m_columns;
        std::unique_ptr<ETKeySet> m_keySet;
        std::unique_ptr<DSI::RowProperties> m_rowProperties;
        std::unique_ptr<ETRowComparator> m_rowComparator;
        ETRelationalExpr* m_srcRelExpr;
        std::vector<std::uint8_t> m_rowStore;
        std::vector<std::uint8_t*> m_heap;
        bool m_started = false;
        std::uint64_t m_currentRow = 0;
    };
}
