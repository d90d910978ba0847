/*
 * Keeps the first N rows of a sorted result without storing the whole input. RetrieveAndSort must
 * run first, on an open source: it fills N row slots, then lets each further row compete with the
 * worst row kept, and finally sorts the row pointers. Move and RetrieveData then walk those
 * pointers. Rows stay where they were written in one fixed buffer, and only pointers change order.
 * Operations that would write rows or fetch in bulk raise errors.
 */
#include "SQLEngine/Executor/TemporaryTable/ETHeapTable.h"

#include <algorithm>
#include <string>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// DSI_FORWARD_ONLY.
        constexpr std::uint32_t FORWARD_ONLY_CURSOR = 0;

        std::unique_ptr<ETKeySet> MakeKeySet(
            const std::vector<SESortSpec>& in_sortSpecs,
            const DSI::IColumns& in_columns,
            const DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation)
        {
            // Without a sort key there would be no order by which to choose the rows to keep.
            KELVO_ASSERT(!in_sortSpecs.empty());
            const std::vector<ETColumnKeyInfo> keys = ETMakeKeyInfos(in_sortSpecs, in_columns);
            return std::make_unique<ETKeySet>(keys, in_provider, in_nullCollation);
        }
    }

    ETHeapTable::ETHeapTable(
        DSI::IColumns* in_columns,
        const DSIExtCustomBehaviorProvider* in_provider,
        const std::vector<SESortSpec>& in_sortSpecs,
        std::uint32_t in_nullCollation,
        ETRelationalExpr* in_source,
        std::uint64_t in_heapSize,
        bool in_isLimitFromRowCount) :
        m_heapSize(in_heapSize),
        m_isLimitFromRowCount(in_isLimitFromRowCount),
        m_columns(in_columns),
        m_keySet(MakeKeySet(in_sortSpecs, *in_columns, in_provider, in_nullCollation)),
        m_rowProperties(std::make_unique<DSI::RowProperties>(in_columns, nullptr, 0, false)),
        m_srcRelExpr(in_source)
    {
        // The comparator works with plain pointers to the row properties and the key set. Both are
        // declared before it in the class, so they are destroyed after it.
        m_rowComparator = std::make_unique<ETRowComparator>(m_rowProperties.get());
        m_rowComparator->SetCellComparators(m_keySet.get());
        // One slot more than the heap holds: the last is the spare for an incoming row. With a
        // limit of 10 and rows of up to 64 bytes this is 704 bytes. The buffer must not be resized
        // later, as m_heap points into it.
        m_rowStore.assign((m_heapSize + 1) * m_rowProperties->GetMaxRowSize(), 0);
    }

    ETHeapTable::~ETHeapTable() = default;

    bool ETHeapTable::RowLess(const std::uint8_t* in_left, const std::uint8_t* in_right)
    {
        // True when the left row sorts before the right one. The heap and sort calls all use this
        // order, so the front of the heap is the row that sorts last.
        return (*m_rowComparator)(in_left, in_right);
    }

    void ETHeapTable::CopySourceRow(std::uint8_t* io_row, std::vector<ETDataRequest>& io_requests)
    {
        for (std::uint16_t column = 0; column < io_requests.size(); ++column)
        {
            ETDataRequest& request = io_requests[column];
            // The requests are reused for every source row, so the value and offset of the
            // previous row are cleared first.
            ClearRequestValue(request);
            request.SetOffset(0);
            m_srcRelExpr->RetrieveData(column, request);
            const Support::SqlData* data = request.GetSqlData();
            // An empty value may come without a buffer: it is written as no bytes, not as NULL.
            m_rowProperties->WriteData(column, DSI::RowProperties::CellData(*data), data->IsNull() ? 0 : data->GetLength(), io_row);
        }
    }

    void ETHeapTable::RetrieveAndSort()
    {
        KELVO_ASSERT(m_srcRelExpr && m_srcRelExpr->IsOpen());
        // Reset before any early return or error, so that the table then reads as empty.
        m_heap.clear();
        m_size = 0;
        m_started = false;
        m_currentRow = 0;
        std::uint64_t announced = 0;
        // A limit of 0 has to stop here, because the replacement loop below reads the front of the
        // heap. A source that announces no rows is not read at all.
        if ((0 == m_heapSize) || (m_srcRelExpr->GetRowCount(announced) && (0 == announced)))
        {
            return;
        }
        std::vector<ETDataRequest> requests;
        for (std::uint16_t column = 0; column < m_columns->GetColumnCount(); ++column)
        {
            Support::SqlTypeMetadata* metadata = m_columns->GetColumn(column)->GetMetadata();
            KELVO_ASSERT(!metadata->IsLOBType());
            requests.emplace_back(metadata, false);
            requests.back().SetMaxSize(-1);
        }
        const std::uint64_t rowSize = m_rowProperties->GetMaxRowSize();
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        bool sourceHasMore = true;
        while (m_heap.size() < m_heapSize)
        {
            if (!m_srcRelExpr->Move(next))
            {
                // Remembered so that the source is not moved again after it has reported its end.
                sourceHasMore = false;
                break;
            }
            std::uint8_t* row = m_rowStore.data() + m_heap.size() * rowSize;
            CopySourceRow(row, requests);
            m_heap.push_back(row);
        }
        if (m_isLimitFromRowCount && (m_heap.size() < m_heapSize))
        {
            KELVO_TRACE(2, "Kelvo::SQLEngine ETHeapTable RetrieveAndSort: Expecting %zd rows, but only get %zd rows.",
                        static_cast<std::ptrdiff_t>(m_heapSize), static_cast<std::ptrdiff_t>(m_heap.size()));
        }
        const auto less = [this](const std::uint8_t* in_left, const std::uint8_t* in_right) { return RowLess(in_left, in_right); };
        // Looks for a row beyond the limit. This Move has already positioned the source on that
        // row, so the loop below copies first and moves afterwards.
        if (sourceHasMore && m_srcRelExpr->Move(next))
        {
            if (m_isLimitFromRowCount)
            {
                // The limit was meant to cover the whole operand, so dropping rows would lose
                // data. With 100 rows announced, the 101st raises this error.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_ROW_SIZE_EXCEEDED),
                                  {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(m_heapSize)))});
            }
            std::make_heap(m_heap.begin(), m_heap.end(), less);
            std::uint8_t* spare = m_rowStore.data() + m_heapSize * rowSize;
            do
            {
                CopySourceRow(spare, requests);
                // For N = 3 in ascending order with 2, 5, 9 kept: 7 arrives, 9 is not less than 7,
                // so 9 is replaced; 8 then arrives, 7 is less than 8, and 8 is dropped.
                if (!RowLess(m_heap.front(), spare))
                {
                    // The top sorts last; the new row takes its place (also when equal).
                    std::pop_heap(m_heap.begin(), m_heap.end(), less);
                    // Only the pointers are exchanged: the new row enters the heap where it lies,
                    // and the slot of the evicted row receives the next source row.
                    std::swap(m_heap.back(), spare);
                    std::push_heap(m_heap.begin(), m_heap.end(), less);
                }
            } while (m_srcRelExpr->Move(next));
            // Relies on the heap order kept by the loop above.
            std::sort_heap(m_heap.begin(), m_heap.end(), less);
        }
        else
        {
            // The rows all fitted, so no heap was built and an ordinary sort is used. Neither this
            // sort nor the heap keeps the source order of rows with equal keys.
            std::sort(m_heap.begin(), m_heap.end(), less);
        }
        // Set only after sorting has succeeded; an exception before this point leaves the size at
        // 0.
        m_size = m_heap.size();
    }

    std::uint64_t ETHeapTable::BulkFetch(const DSI::BulkFetchRequest& /*in_request*/)
    {
        SETHROW_INVALID_OPR("BulkFetch");
    }

    void ETHeapTable::CloseCursor()
    {
        m_currentRow = 0;
        // The rows are no longer readable and the row count becomes 0; another RetrieveAndSort is
        // needed to read again.
        m_size = 0;
        m_started = false;
    }

    void ETHeapTable::SetDataNeeded(std::uint16_t /*in_column*/, bool /*in_dataNeeded*/)
    {
        SETHROW_INVALID_OPR("SetDataNeeded");
    }

    bool ETHeapTable::GetDataNeeded(std::uint16_t /*in_column*/)
    {
        SETHROW_INVALID_OPR("GetDataNeeded");
    }

    std::uint64_t ETHeapTable::GetCurrentRow() const
    {
        // Fails for an empty or closed table, which guards the index into m_heap in RetrieveData.
        KELVO_ASSERT(m_currentRow < m_size);
        return m_currentRow;
    }

    bool ETHeapTable::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        // Goes through m_heap because the slots in m_rowStore are not in sorted order.
        const std::uint8_t* row = m_heap[GetCurrentRow()];
        std::uint32_t length = 0;
        const std::uint8_t* cell = m_rowProperties->RetrieveData(in_column, row, length);
        return m_rowProperties->WriteSqlData(in_column, cell, length, io_data, in_offset, in_maxSize);
    }

    bool ETHeapTable::GetRowCount(std::uint64_t& out_rowCount)
    {
        out_rowCount = m_size;
        return true;
    }

    bool ETHeapTable::HasRowCount()
    {
        return true;
    }

    DSI::IColumns* ETHeapTable::GetSelectColumns()
    {
        return m_columns;
    }

    void ETHeapTable::SetCursorType(std::uint32_t in_cursorType)
    {
        KELVO_ASSERT(in_cursorType == FORWARD_ONLY_CURSOR);
    }

    void ETHeapTable::SetFetchRowsetSize(std::uint64_t /*in_rowsetSize*/)
    {
    }

    bool ETHeapTable::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        // Before the first move the cursor stands ahead of row 0, but m_currentRow cannot express
        // that. A first NEXT therefore becomes FIRST, as it would otherwise skip row 0, and a
        // first relative move of 3 becomes 2 counted from row 0, which is row 2. Other directions
        // pass unchanged.
        if (!m_started)
        {
            m_started = true;
            m_currentRow = 0;
            if (DSI::TEMP_TABLE_NEXT == in_direction)
            {
                in_direction = DSI::TEMP_TABLE_FIRST;
            }
            else if (DSI::TEMP_TABLE_RELATIVE == in_direction)
            {
                --in_offset;
            }
        }
        return MoveRow(in_direction, in_offset, m_size, m_currentRow);
    }

    void ETHeapTable::AppendRow()
    {
        // Rows enter the table only through RetrieveAndSort.
        DSI::ThrowTemporaryTableError(Support::MessageKeys::FuncNotSupported);
    }

    bool ETHeapTable::WriteData(std::uint16_t /*in_column*/, Support::SqlData* /*in_sqlData*/, DSI::IResult* /*in_source*/)
    {
        SETHROW_INVALID_OPR("WriteData");
    }
}
