/*
 * Supplies the row sources a join steps through: rows copied into a memory block, rows streamed
 * from an open relation, and rows of a cached table read block by block. All of them keep a cursor
 * that starts before the first row, and a row must be current before its data is retrieved. The
 * in-memory and streaming units can also record which rows found a partner, so that an outer join
 * can return the rest later. Memory is granted from outside, and each unit that takes some reports
 * how much it used.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinUnits.h"

#include <sqlext.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"
#include "SQLEngine/Executor/TemporaryTable/ETTableInRowlist.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The bytes a full outer join's matched-row tracker keeps in memory.
        constexpr std::uint64_t TRACKER_PAGE_SIZE = 4096;

        /// The move that reads a relation's next row: offset 0 only for the first move.
        ETMoveRequest NextMove(bool in_isFirst)
        {
            return ETMoveRequest{DSI::DSI_DIR_NEXT, in_isFirst ? 0 : 1};
        }
    }

    // ---- DummyMemBlock ----

    DummyMemBlock::DummyMemBlock(std::uint16_t in_columnCount) : MemBlock(0, 0), m_columnCount(in_columnCount)
    {
    }

    // Derives the row count from the cells written, since no data is kept. With 3 columns, 6 cells
    // make 2 rows, and 7 cells mean a half-written row and throw.
    std::uint32_t DummyMemBlock::GetNumRows() const
    {
        // Without columns the division below would be by zero.
        if (0 == m_columnCount)
        {
            return static_cast<std::uint32_t>(m_cellCount);
        }
        if (0 != (m_cellCount % m_columnCount))
        {
            SETHROW_INVALID_OPR("GetNumRows");
        }
        return static_cast<std::uint32_t>(m_cellCount / m_columnCount);
    }

    // ---- InMemJoinUnit ----

    InMemJoinUnit::InMemJoinUnit(ETRelationalExpr* in_relation)
    {
        KELVO_ASSERT(in_relation);
        std::uint64_t maxRowSize = 0;
        bool hasLongData = false;
        const std::uint16_t count = in_relation->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            // Columns nobody needs take no space in the block. The needed ones get consecutive
            // indexes: if columns 0 and 2 of three are needed, the map is 0 to 0 and 2 to 1. The
            // same index addresses the request, the long-data flag and the block cell.
            if (!in_relation->GetDataNeeded(column))
            {
                continue;
            }
            DSI::IColumn* description = in_relation->GetColumn(column);
            KELVO_ASSERT(description);
            Support::SqlTypeMetadata* type = description->GetMetadata();
            m_columnIndexMap.emplace(column, static_cast<std::uint16_t>(m_requests.size()));
            m_requests.push_back(std::make_unique<ETDataRequest>(type, false));
            const bool isLong = type->IsLOBType();
            m_isLongData.push_back(isLong);
            hasLongData = hasLongData || isLong;
            // A long column adds a bounded width here, because its row keeps a marker and not the
            // value.
            maxRowSize += DSI::RowProperties::GetMaxColumnWidth(description, JOIN_LONG_DATA_WIDTH);
        }
        if (m_columnIndexMap.empty())
        {
            // The rows still have to be counted when no column is needed, as each of them can
            // join.
            m_memBlock = std::make_unique<DummyMemBlock>(count);
        }
        else
        {
            m_memBlock = std::make_unique<MemBlock>(static_cast<std::uint16_t>(m_columnIndexMap.size()), maxRowSize);
        }
        if (hasLongData)
        {
            m_longDataCache = std::make_unique<JoinLongDataCache>();
            m_markerType = Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()
                               ->CreateNewSqlTypeMetadata(SQL_BINARY);
            m_markerType->SetLength(DSI::LongDataCache::INDICATOR_SIZE);
            m_fileMarkerData =
                Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance()->CreateNewSqlData(m_markerType.get());
            // The cache's chunk buffer is booked as a debt, which AddMemory pays off before the
            // block gets any capacity.
            m_memoryBalance = -static_cast<std::int64_t>(LongDataReserve());
        }
    }

    InMemJoinUnit::~InMemJoinUnit() = default;

    std::uint64_t InMemJoinUnit::LongDataReserve() const
    {
        return m_longDataCache ? m_longDataCache->GetChunkSize() : 0;
    }

    void InMemJoinUnit::AppendRow(ETRelationalExpr& in_relation)
    {
        // Callers have to make sure there is room before appending; a full block is an error here
        // and not a signal to stop.
        if (!m_memBlock->CanAppendRow(false))
        {
            SETHROW_INVALID_OPR("AppendRow");
        }
        ++m_numOfRows;
        if (m_columnIndexMap.empty())
        {
            for (std::uint16_t column = 0; column < in_relation.GetColumnCount(); ++column)
            {
                // One NULL cell per relation column keeps the cell count a multiple of the column
                // count, as DummyMemBlock::GetNumRows requires.
                m_memBlock->WriteData(nullptr, -1);
            }
            return;
        }
        // WriteData is given no cell number, so cells land in the order of this loop, which has to
        // agree with the indexes handed out in the constructor.
        for (const auto& [column, index] : m_columnIndexMap)
        {
            ETDataRequest& request = *m_requests[index];
            // Requests are reused from row to row, so the previous value and the size limit of 4
            // set for long columns must be undone first.
            ClearRequestValue(request);
            request.SetMaxSize(-1);
            if (m_isLongData[index])
            {
                // A few bytes tell NULL from a value; the cache pulls the value in chunks.
                request.SetMaxSize(4);
                in_relation.RetrieveData(column, request);
                if (request.GetSqlData()->IsNull())
                {
                    m_memBlock->WriteData(nullptr, -1);
                    continue;
                }
                // Set for each value, because Reset replaces the cache with a new one that has no
                // source relation yet.
                m_longDataCache->SetSourceRelation(&in_relation);
                m_memBlock->WriteData(m_longDataCache->CacheValue(column, request.GetSqlData()));
                continue;
            }
            in_relation.RetrieveData(column, request);
            m_memBlock->WriteData(request.GetSqlData());
        }
    }

    bool InMemJoinUnit::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        // The cursor is -1 before the first move and equals the row count once the unmatched rows
        // run out; neither is a readable row.
        KELVO_ASSERT_MSG((m_currentRow >= 0) && (m_currentRow < static_cast<std::int64_t>(m_numOfRows)),
                         "m_currentRow >= 0 && m_currentRow < kelvo_int64(m_numOfRows)");
        if (m_columnIndexMap.empty())
        {
            // No column is needed: whoever asks gets NULL.
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        const auto iter = m_columnIndexMap.find(in_column);
        KELVO_ASSERT_MSG(iter != m_columnIndexMap.end(), "m_columnIndexMap.find(in_column) != m_columnIndexMap.end()");
        const auto row = static_cast<std::uint32_t>(m_currentRow);
        // A maximum of 0 or less asks for the whole value.
        const std::int64_t maxSize = io_request.GetMaxSize();
        if (!m_isLongData[iter->second])
        {
            return m_memBlock->RetrieveData(iter->second, row, io_request);
        }
        const CellSpan marker = m_memBlock->RetrieveDataPtr(iter->second, row);
        // A NULL long value was stored without a marker, so there is nothing to look up in the
        // cache.
        if (nullptr == marker.first)
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        KELVO_ASSERT_MSG(marker.second == DSI::LongDataCache::INDICATOR_SIZE,
                         "!m_memBlock->RetrieveData( iter->second, m_currentRow, m_fileMarkerData.Get(), 0, RETRIEVE_ALL_DATA)");
        m_fileMarkerData->SetNull(false);
        m_fileMarkerData->SetLength(marker.second);
        // The cache takes its marker as SqlData, so the raw bytes from the block are copied into
        // one holder that is reused for each lookup.
        std::memcpy(m_fileMarkerData->GetBuffer(), marker.first, marker.second);
        return m_longDataCache->RetrieveData(m_fileMarkerData.get(), io_request.GetSqlData(), io_request.GetOffset(),
                                             (maxSize <= 0) ? -1 : maxSize);
    }

    // Drops the rows but leaves the cursor, the match flags and the long-data cache alone; Reset
    // clears those as well.
    void InMemJoinUnit::Release()
    {
        m_numOfRows = 0;
        m_memBlock->Clear();
    }

    bool InMemJoinUnit::MoveToNextRow()
    {
        // At the end the cursor stays on the last row, so repeated calls keep returning false.
        if (static_cast<std::uint64_t>(m_currentRow + 1) >= m_numOfRows)
        {
            return false;
        }
        ++m_currentRow;
        return true;
    }

    void InMemJoinUnit::Match()
    {
        KELVO_ASSERT_MSG(m_currentRow >= 0, "m_currentRow >= 0");
        const auto row = static_cast<std::size_t>(m_currentRow);
        // The flags grow only as far as the highest matched row. Rows past the end of the vector
        // count as unmatched.
        if (m_matched.size() <= row)
        {
            m_matched.resize(row + 1, false);
        }
        m_matched[row] = true;
    }

    // Finds the first unmatched row at or after in_from. With 5 rows of which 0 and 2 matched, the
    // flags are {true, false, true}: from 0 the answer is 1, from 2 it is 3, and from 5 it is 5.
    // The result can lie past the last row, so callers compare it with m_numOfRows.
    std::uint64_t InMemJoinUnit::NextUnmatchedRow(std::uint64_t in_from) const
    {
        if (in_from >= m_matched.size())
        {
            return in_from;
        }
        const auto found = std::find(m_matched.begin() + static_cast<std::ptrdiff_t>(in_from), m_matched.end(), false);
        return static_cast<std::uint64_t>(found - m_matched.begin());
    }

    bool InMemJoinUnit::HasUnmatchedRow()
    {
        return NextUnmatchedRow(0) < m_numOfRows;
    }

    bool InMemJoinUnit::MoveToNextUnmatchedRow()
    {
        const std::uint64_t next = NextUnmatchedRow(static_cast<std::uint64_t>(m_currentRow + 1));
        if (next >= m_numOfRows)
        {
            // Parking the cursor behind the last row makes further calls return false too, and
            // RetrieveData then asserts.
            m_currentRow = static_cast<std::int32_t>(m_numOfRows);
            return false;
        }
        m_currentRow = static_cast<std::int32_t>(next);
        return true;
    }

    void InMemJoinUnit::Reset()
    {
        m_currentRow = -1;
        m_numOfRows = 0;
        m_matched.clear();
        // The block keeps its capacity and gives back its allocations.
        m_memBlock->Reset();
        if (m_longDataCache)
        {
            // The new cache needs its chunk buffer as well, but the debt is not booked again, so
            // it must have been paid in full by now.
            KELVO_ASSERT_MSG(m_memoryBalance >= 0, "m_memoryBalance >= 0");
            m_longDataCache = std::make_unique<JoinLongDataCache>();
        }
    }

    // Returns how many of the offered bytes were used. With 100 bytes owed and 150 offered, 50 go
    // to the block and 150 is returned; if the block has room for only 20, the result is 120.
    std::uint64_t InMemJoinUnit::AddMemory(std::uint64_t in_bytes)
    {
        std::uint64_t forBlock = in_bytes;
        if (m_memoryBalance < 0)
        {
            const auto owed = static_cast<std::uint64_t>(-m_memoryBalance);
            // The whole offer goes into the debt, so the block does not grow, yet all bytes count
            // as used.
            if (in_bytes <= owed)
            {
                m_memoryBalance += static_cast<std::int64_t>(in_bytes);
                return in_bytes;
            }
            forBlock = in_bytes - owed;
            m_memoryBalance = 0;
        }
        // A block holds at most INT32_MAX bytes; the rest goes back to the caller.
        const std::uint64_t room = (m_memBlock->GetCapacity() < static_cast<std::uint64_t>(INT32_MAX))
                                       ? static_cast<std::uint64_t>(INT32_MAX) - m_memBlock->GetCapacity()
                                       : 0;
        const std::uint64_t added = std::min(forBlock, room);
        m_memBlock->AddCapacity(added);
        return in_bytes - (forBlock - added);
    }

    std::uint64_t InMemJoinUnit::GetMemoryUsage() const
    {
        // The chunk buffer lives outside the block and has to be added to the block's own need.
        return LongDataReserve() + m_memBlock->GetRequiredMemory();
    }

    // ---- RelationWrapperJoinUnit ----

    RelationWrapperJoinUnit::RelationWrapperJoinUnit(ETRelationalExpr* in_relation, bool in_trackUnmatched,
                                                     const std::atomic<bool>* in_isCanceled) :
        m_relation(in_relation),
        m_trackUnmatched(in_trackUnmatched),
        m_bytesRequested(in_trackUnmatched ? TRACKER_PAGE_SIZE : 0),
        m_isCanceled(in_isCanceled)
    {
        KELVO_ASSERT(m_relation && m_isCanceled);
    }

    RelationWrapperJoinUnit::~RelationWrapperJoinUnit() = default;

    void RelationWrapperJoinUnit::Open()
    {
        CheckAndThrowIfCanceled(*m_isCanceled);
        ETRelationalExpr::Context context;
        // Rows are read in one direction; another pass goes through Reset on the relation and not
        // through a backward move.
        context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
        m_relation->Open(context);
        if (m_trackUnmatched)
        {
            if (m_tracker)
            {
                // A reopened unit starts with a new tracker, so the old one's file is dropped
                // before the object is replaced.
                m_tracker->DropFile();
            }
            m_tracker = std::make_unique<PagedBitSet>(TRACKER_PAGE_SIZE);
        }
        m_currentRow = -1;
        m_isFirstMove = true;
    }

    void RelationWrapperJoinUnit::Close()
    {
        // Both parts are checked first, so closing a unit twice, or one that was not opened, does
        // no harm to either.
        if (m_relation->IsOpen())
        {
            m_relation->Close();
        }
        if (m_tracker)
        {
            m_tracker->DropFile();
            m_tracker.reset();
        }
    }

    bool RelationWrapperJoinUnit::MoveToNextRow()
    {
        KELVO_ASSERT_MSG(m_relation->IsOpen(), "m_relation.IsOpen()");
        const bool moved = m_relation->Move(NextMove(m_isFirstMove));
        m_isFirstMove = false;
        if (moved)
        {
            // Counts only the rows actually reached, since this number is the row's bit in the
            // tracker.
            ++m_currentRow;
        }
        return moved;
    }

    bool RelationWrapperJoinUnit::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return m_relation->RetrieveData(in_column, io_request);
    }

    void RelationWrapperJoinUnit::Match()
    {
        // Without tracking there is no bit set, and matches are simply not recorded.
        if (m_tracker)
        {
            m_tracker->SetBit(static_cast<std::uint64_t>(m_currentRow));
        }
    }

    bool RelationWrapperJoinUnit::IsCurRowUnmatched()
    {
        // Without a tracker the question has no answer, and returning either value would add or
        // lose outer rows.
        if (!m_trackUnmatched || !m_tracker)
        {
            SETHROW_INVALID_OPR("IsCurRowUnmatched");
        }
        return !m_tracker->TestBit(static_cast<std::uint64_t>(m_currentRow));
    }

    // Starts another pass but keeps the tracker, so matches from earlier passes remain known. Row
    // numbers begin again at 0, which means the relation has to return its rows in the same order
    // for the bits to fit.
    void RelationWrapperJoinUnit::ResetRelation()
    {
        KELVO_ASSERT_MSG(m_relation->IsOpen(), "m_relation.IsOpen()");
        m_relation->Reset();
        m_currentRow = -1;
        m_isFirstMove = true;
    }

    void RelationWrapperJoinUnit::Reset()
    {
        ResetRelation();
        if (m_trackUnmatched)
        {
            KELVO_ASSERT_MSG(m_tracker, "!m_tracker.IsNull()");
            // Unlike ResetRelation, a full reset also forgets the matches, as the rows that follow
            // may be different ones.
            m_tracker->Clear();
        }
    }

    std::uint64_t RelationWrapperJoinUnit::TakeMemory(std::uint64_t in_bytes)
    {
        // The request is 4096 bytes with tracking and 0 without. Offered 1000 and then 5000, the
        // unit takes 1000, then 3096, and nothing after that.
        if (m_bytesAssigned >= m_bytesRequested)
        {
            return 0;
        }
        // What is taken is recorded, so that a reopened join does not claim it again.
        const std::uint64_t taken = std::min(in_bytes, m_bytesRequested - m_bytesAssigned);
        m_bytesAssigned += taken;
        return taken;
    }

    // ---- BlockJoinUnit ----

    BlockJoinUnit::BlockJoinUnit(ETTableInRowlist* in_table) : m_table(in_table)
    {
        KELVO_ASSERT(m_table);
    }

    bool BlockJoinUnit::LoadBlock(std::uint64_t in_block)
    {
        const std::int64_t rows = m_table->MoveToBlock(in_block);
        m_block = in_block;
        m_isPositioned = false;
        m_currentRow = 0;
        if (rows <= 0)
        {
            // Zero rows differs from the -1 of an unloaded unit: MoveToNextRow then returns false
            // instead of throwing.
            m_rowCount = 0;
            return false;
        }
        KELVO_ASSERT(rows <= INT32_MAX);
        // The table serves a block only when every block before it has been cached, and the
        // unit has loaded each of them (once at least) on the way.
        KELVO_ASSERT_MSG(in_block < m_blockStarts.size(), "in_block < m_blockStarts.size()");
        // Only the first load of the newest block appends the start of the next one; loading a
        // block again must not. Blocks of 100 and 80 rows, starting from 0, give the starts 0, 100
        // and 180.
        if (in_block + 1 == m_blockStarts.size())
        {
            m_blockStarts.push_back(m_blockStarts.back() + rows);
        }
        m_blockStart = m_blockStarts[in_block];
        m_rowCount = static_cast<std::int32_t>(rows);
        return true;
    }

    void BlockJoinUnit::Unload()
    {
        // A negative count marks the unit as having no block, and moving or retrieving throws
        // until LoadBlock runs.
        m_rowCount = -1;
        m_isPositioned = false;
        m_currentRow = 0;
    }

    bool BlockJoinUnit::MoveToNextRow()
    {
        if (m_rowCount < 0)
        {
            SETHROW_INVALID_OPR("MoveToNextRow");
        }
        // m_currentRow is 0 both before the first row and on it, so the flag tells the two apart.
        const std::int32_t next = m_isPositioned ? m_currentRow + 1 : 0;
        m_isPositioned = true;
        if (next >= m_rowCount)
        {
            // This puts the cursor past the block, where RetrieveData refuses to read and another
            // move returns false again.
            m_currentRow = m_rowCount;
            return false;
        }
        // The table counts rows across all blocks: row 5 of a block that starts at 100 is table
        // row 105.
        if (!m_table->Move(DSI::TEMP_TABLE_ABSOLUTE, m_blockStart + next))
        {
            SETHROW_INVALID_OPR("MoveToNextRow");
        }
        m_currentRow = next;
        return true;
    }

    bool BlockJoinUnit::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if ((m_rowCount < 0) || !m_isPositioned || (m_currentRow >= m_rowCount))
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        const std::int64_t maxSize = io_request.GetMaxSize();
        // A size of 0 or less, or one beyond 32 bits, asks for the whole value.
        return m_table->RetrieveData(in_column, io_request.GetSqlData(), static_cast<std::int32_t>(io_request.GetOffset()),
                                     ((maxSize <= 0) || (maxSize > INT32_MAX)) ? -1 : static_cast<std::int32_t>(maxSize));
    }
}
