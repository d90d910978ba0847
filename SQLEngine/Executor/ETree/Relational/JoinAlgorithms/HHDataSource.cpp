#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "DSI/DSIHasherFactory.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/LongDataCache.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlError.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IndexRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A request ready for the next value: not NULL, length 0, the whole value.
        void ResetRequest(ETDataRequest& io_request)
        {
            io_request.SetOffset(0);
            io_request.SetMaxSize(-1);
            io_request.GetSqlData()->SetNull(false);
            io_request.GetSqlData()->SetLength(0);
        }

        [[noreturn]] void ThrowRightTruncation()
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_RIGHT_DATA_TRUNCATION));
        }
    }

    HHDataSource::HHDataSource(const std::vector<std::int16_t>* in_columnMap, std::uint16_t in_mappedColumnCount,
                               JoinLongDataCache* in_longDataCache, Support::SharedPtr<PartitionFile> in_partitionFile) :
        m_columnMap(in_columnMap),
        m_mappedColumnCount(in_mappedColumnCount),
        m_longDataCache(in_longDataCache),
        m_partitionFile(std::move(in_partitionFile))
    {
        KELVO_ASSERT(m_columnMap && !m_columnMap->empty());
    }

    HHDataSource::HHDataSource(const HHDataSource& in_other) :
        StoredHashRowView(in_other),
        ETRelationalExpr(),
        m_columnMap(in_other.m_columnMap),
        m_mappedColumnCount(in_other.m_mappedColumnCount),
        m_longDataCache(in_other.m_longDataCache),
        m_markerType(in_other.m_markerType ? in_other.m_markerType->Clone() : nullptr),
        m_longDataFlags(in_other.m_longDataFlags),
        m_isOpen(in_other.m_isOpen),
        m_partitionFile(in_other.m_partitionFile)
    {
    }

    HHDataSource::~HHDataSource() = default;

    void HHDataSource::TypeRequests(const DSI::IColumns& in_columns)
    {
        m_dataRequests.clear();
        m_dataRequests.resize(m_mappedColumnCount);
        m_longDataFlags.clear();
        const std::uint16_t count = in_columns.GetColumnCount();
        for (std::uint16_t column = 0; (column < count) && (column + 1u < m_columnMap->size()); ++column)
        {
            const std::int16_t cell = (*m_columnMap)[column];
            if (cell < 0)
            {
                continue;
            }
            KELVO_ASSERT(cell < m_mappedColumnCount);
            Support::SqlTypeMetadata* type = in_columns.GetColumn(column)->GetMetadata();
            const bool isLong = type->IsLOBType();
            m_longDataFlags.push_back(isLong);
            if (isLong)
            {
                KELVO_ASSERT_MSG(m_longDataCache, "m_longDataCache");
                if (!m_markerType)
                {
                    m_markerType = Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()
                                       ->CreateNewSqlTypeMetadata(SQL_BINARY);
                    m_markerType->SetLength(DSI::LongDataCache::INDICATOR_SIZE);
                }
                type = m_markerType.get();
            }
            m_dataRequests[static_cast<std::size_t>(cell)].SetMetadata(type, false);
        }
        m_longDataFlags.push_back(false);
        const std::int16_t hashCell = m_columnMap->back();
        KELVO_ASSERT((hashCell >= 0) && (hashCell < m_mappedColumnCount));
        m_dataRequests[static_cast<std::size_t>(hashCell)].SetMetadata(HashRowView::GetMetadata(), false);
    }

    std::int16_t HHDataSource::CellOf(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < m_columnMap->size(), "in_column <= GetColumnCount()");
        return (*m_columnMap)[in_column];
    }

    bool HHDataSource::GetDataNeeded(std::uint16_t in_column) const
    {
        return CellOf(in_column) >= 0;
    }

    void HHDataSource::SetCache(MemBlock* in_block)
    {
        if (nullptr != m_memblock)
        {
            SETHROW_INVALID_OPR("SetCache");
        }
        m_memblock = in_block;
    }

    MemBlock* HHDataSource::ReleaseCache()
    {
        MemBlock* block = m_memblock;
        if (nullptr != block)
        {
            block->Clear();
        }
        m_memblock = nullptr;
        return block;
    }

    std::uint64_t HHDataSource::ReadRowHash()
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        return ReadHashCell(m_memblock->RetrieveDataPtr(static_cast<std::uint16_t>(m_columnMap->back()), CurrentRow()));
    }

    std::uint64_t HHDataSource::AppendStoredCells(MemBlock& io_block) const
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        // The hash cell is the row's last: every stored row is written in column order.
        KELVO_ASSERT(m_columnMap->back() + 1 == m_mappedColumnCount);
        return io_block.AppendCells(*m_memblock, CurrentRow(), static_cast<std::uint16_t>(m_mappedColumnCount - 1));
    }

    std::uint64_t HHDataSource::GetStoredRowSize() const
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        return m_memblock->GetRowSize(CurrentRow()) + 8u * m_mappedColumnCount;
    }

    void HHDataSource::UpdateInfoColumn(const void* in_data, std::int32_t in_length)
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        const std::int16_t mappedCol = m_columnMap->back();
        KELVO_ASSERT_MSG(mappedCol >= 0, "mappedCol >= 0");
        m_memblock->UpdateColumn(static_cast<std::uint16_t>(mappedCol), CurrentRow(), in_data, in_length);
    }

    void HHDataSource::AcceptVisitor(ETNodeVisitor* /*in_visitor*/)
    {
        SETHROW_INVALID_OPR("AcceptVisitor");
    }

    ETNodeType HHDataSource::GetNodeType() const
    {
        SETHROW_INVALID_OPR("GetNodeType");
    }

    ETNode* HHDataSource::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    std::uint32_t HHDataSource::GetBookmarkSize()
    {
        SETHROW_INVALID_OPR("GetBookmarkSize");
    }

    const void* HHDataSource::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool HHDataSource::GotoBookmark(const void* /*in_bookmark*/)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }

    // ---- the input relation ----

    HHRelationalDataSource::HHRelationalDataSource(ETRelationalExpr* in_relation, JoinLongDataCache* in_longDataCache,
                                                   const std::vector<std::int16_t>* in_columnMap,
                                                   std::uint16_t in_mappedColumnCount,
                                                   Support::SharedPtr<PartitionFile> in_partitionFile) :
        HHDataSource(in_columnMap, in_mappedColumnCount, in_longDataCache, std::move(in_partitionFile)),
        m_relation(in_relation)
    {
        KELVO_ASSERT(m_relation);
        TypeRequests(*m_relation->GetColumns());
        m_longDataRequests.resize(m_relation->GetColumnCount());
    }

    HHDataSource* HHRelationalDataSource::Clone() const
    {
        HHRelationalDataSource* copy = new HHRelationalDataSource(m_relation, m_longDataCache, m_columnMap,
                                                                  m_mappedColumnCount, m_partitionFile);
        copy->m_hashFromRow = m_hashFromRow;
        copy->m_hashValue = m_hashValue;
        copy->m_isOpen = m_isOpen;
        return copy;
    }

    bool HHRelationalDataSource::LoadBlock(MemBlock& /*io_block*/)
    {
        SETHROW_INVALID_OPR("LoadBlock");
    }

    void HHRelationalDataSource::WriteBlock(MemBlock& /*in_block*/)
    {
        SETHROW_INVALID_OPR("WriteBlock");
    }

    DSI::IColumn* HHRelationalDataSource::GetColumn(std::uint16_t in_column) const
    {
        return m_relation->GetColumn(in_column);
    }

    DSI::IColumns* HHRelationalDataSource::GetColumns() const
    {
        return m_relation->GetColumns();
    }

    std::uint16_t HHRelationalDataSource::GetColumnCount() const
    {
        return m_relation->GetColumnCount();
    }

    const void* HHRelationalDataSource::GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length)
    {
        const std::int16_t cell = (in_column < m_columnMap->size()) ? (*m_columnMap)[in_column] : -1;
        KELVO_ASSERT_MSG((cell >= 0) && m_memblock, "m_dataNeeded[in_columnNum] >= 0 && m_memblock");
        const CellSpan span = m_memblock->RetrieveDataPtr(static_cast<std::uint16_t>(cell), m_stagedRow);
        out_length = span.second;
        return span.first;
    }

    void HHRelationalDataSource::Open(const Context& /*in_context*/)
    {
        m_isOpen = true;
        m_stagedRow = 0;
        m_stagedCount = 0;
        m_relationDone = false;
    }

    void HHRelationalDataSource::Close()
    {
        m_isOpen = false;
    }

    void HHRelationalDataSource::Reset()
    {
        m_relation->Reset();
        m_stagedRow = 0;
        m_stagedCount = 0;
        m_relationDone = false;
    }

    bool HHRelationalDataSource::GetRowCount(std::uint64_t& out_count)
    {
        return m_relation->GetRowCount(out_count);
    }

    bool HHRelationalDataSource::IsOffsetSupported() const
    {
        return m_relation->IsOffsetSupported();
    }

    bool HHRelationalDataSource::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (1 == m_readAhead)
        {
            return m_relation->RetrieveData(in_column, io_request);
        }
        // The relation is ahead: the current row is the staged one.
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        const std::int16_t cell = CellOf(in_column);
        KELVO_ASSERT_MSG(cell >= 0, "m_dataNeeded[in_column] >= 0");
        return m_memblock->RetrieveData(static_cast<std::uint16_t>(cell), m_stagedRow, io_request);
    }

    bool HHRelationalDataSource::MarkCell(std::uint16_t in_column)
    {
        return (1 == m_readAhead) && m_relation->MarkCell(in_column);
    }

    bool HHRelationalDataSource::SetReadAhead(std::uint32_t in_rows)
    {
        const bool hasLongColumn = std::find(m_longDataFlags.begin(), m_longDataFlags.end(), true) != m_longDataFlags.end();
        m_readAhead = (hasLongColumn || (0 == in_rows)) ? 1 : in_rows;
        return !hasLongColumn;
    }

    void HHRelationalDataSource::SelectStagedRow(std::uint32_t in_row)
    {
        KELVO_ASSERT_MSG(in_row < m_stagedCount, "in_row < m_stagedCount");
        m_stagedRow = in_row;
    }

    bool HHRelationalDataSource::DoMove(const ETMoveRequest& in_request)
    {
        m_hashFromRow = true;
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        if (1 == m_readAhead)
        {
            if (!m_relation->Move(in_request))
            {
                return false;
            }
            m_memblock->Clear();
            StageRow();
            m_stagedCount = 1;
            return true;
        }
        if (m_stagedRow + 1 < m_stagedCount)
        {
            ++m_stagedRow;
            return true;
        }
        m_memblock->Clear();
        m_stagedRow = 0;
        m_stagedCount = 0;
        while (!m_relationDone && (m_stagedCount < m_readAhead) && m_memblock->CanAppendRow(true))
        {
            if (!m_relation->Move(in_request))
            {
                m_relationDone = true;
                break;
            }
            StageRow();
            ++m_stagedCount;
        }
        return 0 != m_stagedCount;
    }

    void HHRelationalDataSource::StageRow()
    {
        KELVO_ASSERT_MSG(m_memblock->CanAppendRow(true), "m_memblock->CanAppendRow(true)");
        const std::uint16_t count = m_relation->GetColumnCount();
        for (std::uint16_t column = 0; (column < count) && (column + 1u < m_columnMap->size()); ++column)
        {
            const std::int16_t cell = (*m_columnMap)[column];
            if (cell < 0)
            {
                continue;
            }
            ETDataRequest& cellRequest = m_dataRequests[static_cast<std::size_t>(cell)];
            if (cellRequest.GetMetadata() == m_markerType.get())
            {
                std::unique_ptr<ETDataRequest>& request = m_longDataRequests[column];
                if (!request)
                {
                    request.reset(new ETDataRequest(m_relation->GetColumn(column)->GetMetadata(), false));
                }
                ResetRequest(*request);
                // A few bytes (whole characters of any width) tell NULL from a value; the
                // cache pulls the value itself in chunks.
                request->SetMaxSize(4);
                m_relation->RetrieveData(column, *request);
                if (request->GetSqlData()->IsNull())
                {
                    m_memblock->WriteData(nullptr, -1);
                    continue;
                }
                m_longDataCache->SetSourceRelation(m_relation);
                m_memblock->WriteData(m_longDataCache->CacheValue(column, request->GetSqlData()));
                continue;
            }
            ResetRequest(cellRequest);
            // The whole value, whatever length its column declares (a server's text is
            // declared shorter than it may be): a block grows to hold it.
            if (m_relation->RetrieveData(column, cellRequest))
            {
                ThrowRightTruncation();
            }
            m_memblock->WriteData(cellRequest.GetSqlData());
        }
        ETDataRequest& hashRequest = m_dataRequests[static_cast<std::size_t>(m_columnMap->back())];
        hashRequest.GetSqlData()->SetNull(false);
        m_memblock->WriteData(hashRequest.GetSqlData()->GetBuffer(), DSI::DSIHasherFactory::LENGTH_OF_HASH_VALUE);
    }

    // ---- a partition in the partition file ----

    HHFileDataSource::HHFileDataSource(const HHDataSource& in_source, std::uint64_t in_partitionNumber) :
        HHDataSource(in_source),
        m_partitionNumber(in_partitionNumber),
        m_columns(const_cast<HHDataSource&>(in_source).GetColumns())
    {
        m_hashValue = 0;
        m_isOpen = false;
        TypeRequests(*m_columns);
    }

    HHDataSource* HHFileDataSource::Clone() const
    {
        HHFileDataSource* copy = new HHFileDataSource(*this, m_partitionNumber);
        copy->m_hashValue = m_hashValue;
        copy->m_isOpen = m_isOpen;
        copy->m_hasMoreBlocks = m_hasMoreBlocks;
        copy->m_currentRow = m_currentRow;
        copy->m_rowCount = m_rowCount;
        copy->m_isWriting = m_isWriting;
        return copy;
    }

    bool HHFileDataSource::LoadBlock(MemBlock& io_block)
    {
        return m_partitionFile->LoadPartition(m_partitionNumber, io_block);
    }

    void HHFileDataSource::WriteBlock(MemBlock& in_block)
    {
        KELVO_ASSERT_MSG(m_isWriting, "m_isWriting");
        m_rowCount += in_block.GetNumRows();
        m_partitionFile->WriteBlock(m_partitionNumber, in_block);
    }

    DSI::IColumn* HHFileDataSource::GetColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < GetColumnCount(), "in_column < GetColumnCount()");
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* HHFileDataSource::GetColumns() const
    {
        return m_columns;
    }

    std::uint16_t HHFileDataSource::GetColumnCount() const
    {
        return m_columns->GetColumnCount();
    }

    std::uint32_t HHFileDataSource::CurrentRow() const
    {
        KELVO_ASSERT_MSG(m_currentRow >= 0, "m_currentRow >= 0");
        return static_cast<std::uint32_t>(m_currentRow);
    }

    const void* HHFileDataSource::GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length)
    {
        if (nullptr == m_memblock)
        {
            SETHROW_INVALID_OPR("GetColumn");
        }
        const std::int16_t cell = (in_column < m_columnMap->size()) ? (*m_columnMap)[in_column] : -1;
        KELVO_ASSERT_MSG(cell >= 0, "m_dataNeeded[in_columnNum] >= 0");
        const ETDataRequest& request = m_dataRequests[static_cast<std::size_t>(cell)];
        const std::uint64_t maximum =
            (request.GetMaxSize() < 0) ? MemBlock::RETRIEVE_ALL_DATA : static_cast<std::uint64_t>(request.GetMaxSize());
        bool more = false;
        const CellSpan span = m_memblock->RetrieveDataPtr(static_cast<std::uint16_t>(cell), CurrentRow(),
                                                          static_cast<std::uint64_t>(std::max<std::int64_t>(0, request.GetOffset())),
                                                          (0 == maximum) ? MemBlock::RETRIEVE_ALL_DATA : maximum, more);
        out_length = span.second;
        return span.first;
    }

    void HHFileDataSource::Open(const Context& /*in_context*/)
    {
        m_isOpen = true;
        m_currentRow = -1;
        m_hasMoreBlocks = true;
    }

    void HHFileDataSource::Reset()
    {
        m_partitionFile->Reset(m_partitionNumber);
        m_currentRow = -1;
        m_hasMoreBlocks = true;
        m_isWriting = false;
    }

    bool HHFileDataSource::GetRowCount(std::uint64_t& out_count)
    {
        if (m_isWriting)
        {
            return false;
        }
        out_count = m_rowCount;
        return true;
    }

    bool HHFileDataSource::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        const std::int16_t cell = (in_column < m_columnMap->size()) ? (*m_columnMap)[in_column] : -1;
        KELVO_ASSERT_MSG(cell >= 0, "m_dataNeeded[in_column] >= 0");
        const std::uint16_t mappedCol = static_cast<std::uint16_t>(cell);
        const std::int64_t offset = std::max<std::int64_t>(0, io_request.GetOffset());
        const std::int64_t maxSize = io_request.GetMaxSize();
        ETDataRequest& cellRequest = m_dataRequests[mappedCol];
        if (cellRequest.GetMetadata() != m_markerType.get() || !m_markerType)
        {
            return m_memblock->RetrieveData(mappedCol, CurrentRow(), io_request);
        }
        // A long value: the marker, then the value from the long-data cache.
        const bool markerCut = m_memblock->RetrieveData(mappedCol, CurrentRow(), cellRequest, 0, MemBlock::RETRIEVE_ALL_DATA);
        KELVO_ASSERT_MSG(!markerCut, "!m_memblock->RetrieveData( mappedCol, m_currentRow, fileMarker, 0, RETRIEVE_ALL_DATA)");
        if (cellRequest.GetSqlData()->IsNull())
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        KELVO_ASSERT(m_longDataCache);
        return m_longDataCache->RetrieveData(cellRequest.GetSqlData(), io_request.GetSqlData(), offset,
                                             (maxSize <= 0) ? -1 : maxSize);
    }

    bool HHFileDataSource::DoMove(const ETMoveRequest& /*in_request*/)
    {
        KELVO_ASSERT_MSG(m_memblock, "m_memblock");
        m_isWriting = false;
        m_hashFromRow = true;
        for (;;)
        {
            ++m_currentRow;
            if (0 == m_currentRow)
            {
                m_memblock->Clear();
                m_hasMoreBlocks = m_partitionFile->LoadPartition(m_partitionNumber, *m_memblock);
            }
            if (static_cast<std::uint32_t>(m_currentRow) < m_memblock->GetNumRows())
            {
                return true;
            }
            m_currentRow = -1;
            if (!m_hasMoreBlocks)
            {
                return false;
            }
        }
    }
}
