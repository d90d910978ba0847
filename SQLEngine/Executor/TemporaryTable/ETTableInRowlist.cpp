/*
 * Fills a row-list table from an operand expression one block at a time and serves blocks it has
 * already read from the row list. Open opens the operand, MoveToBlock either views a cached block
 * or has CacheBlock read the next one, and Close drops the rows and closes the operand. Callers
 * name cells by operand column; m_columnMap turns that into the table column, and m_mappedColumns
 * leads back.
 */
#include "SQLEngine/Executor/TemporaryTable/ETTableInRowlist.h"

#include <limits>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::uint16_t NOT_MAPPED = std::numeric_limits<std::uint16_t>::max();
    }

    ETTableInRowlist::ETTableInRowlist(
        ETRelationalExpr* in_operand,
        DSI::IColumns* in_columns,
        std::uint64_t in_viewSize,
        const Support::kelvo_wstring& in_folder,
        DSI::IMemoryContext* in_memoryRequester) :
        // Long values go whole to the long-data cache: the row keeps only their first bytes.
        // A row list's cells are as long as their values: a text stays whole in its row.
        DSI::TableInRowlist(std::make_unique<ETTemporaryTableInfo>(in_columns, in_memoryRequester, false, nullptr, false), in_viewSize, false, in_folder),
        m_operand(in_operand)
    {
        KELVO_ASSERT(m_operand);
        // For an operand of 4 columns that needs only 1 and 3, m_columnMap becomes 65535, 0,
        // 65535, 1 and m_mappedColumns becomes 1, 3. The two must stay inverse to each other:
        // CacheBlock fills cells by one and RetrieveData finds them by the other.
        m_columnMap.assign(in_columns->GetColumnCount(), NOT_MAPPED);
        for (std::uint16_t column = 0; column < in_columns->GetColumnCount(); ++column)
        {
            if (m_operand->GetDataNeeded(column))
            {
                m_columnMap[column] = static_cast<std::uint16_t>(m_mappedColumns.size());
                m_mappedColumns.push_back(column);
            }
        }
        InitializeColumns(m_mappedColumns);
    }

    ETTableInRowlist::~ETTableInRowlist() = default;

    void ETTableInRowlist::Open(const ETRelationalExpr::Context& in_context)
    {
        KELVO_ASSERT(!m_isOpen);
        m_operand->Open(in_context);
        // Set only after the operand has opened: if that throws, a later Close does nothing.
        m_isOpen = true;
    }

    void ETTableInRowlist::Close()
    {
        if (!m_isOpen)
        {
            return;
        }
        // Reset together with the rows, so after another Open the first block to read is 0 again.
        m_cachedBlocks = 0;
        CloseCursor();
        m_operand->Close();
        m_isOpen = false;
    }

    std::int64_t ETTableInRowlist::MoveToBlock(std::uint64_t in_block)
    {
        KELVO_ASSERT(m_isOpen);
        // With 3 cached blocks, 0 to 2 are viewed at once, 3 is read from the operand, and 4 is
        // refused by CacheBlock.
        if ((in_block >= m_cachedBlocks) && !CacheBlock(in_block))
        {
            return -1;
        }
        return View(in_block);
    }

    bool ETTableInRowlist::CacheBlock(std::uint64_t in_block)
    {
        if (in_block != m_cachedBlocks)
        {
            KELVO_TRACE(2, "Move to block#: %llu cached blocks: %llu", static_cast<unsigned long long>(in_block),
                        static_cast<unsigned long long>(m_cachedBlocks));
            SETHROW_LOGIC_ERROR();
        }
        DSI::IColumns* columns = GetInfo().m_columns;
        // Built at the first block and reused for every later row; entry k belongs to table column
        // k, not to operand column k.
        if (m_dataRequests.empty())
        {
            for (const std::uint16_t column : m_mappedColumns)
            {
                m_dataRequests.emplace_back(columns->GetColumn(column)->GetMetadata(), false);
                m_dataRequests.back().SetMaxSize(-1);
            }
        }
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        bool isFull = false;
        std::uint64_t added = 0;
        // The full flag is tested before the operand moves. The other way round, a row would be
        // taken from the operand after the block had filled and be lost, since the next block
        // starts with another move.
        while (!isFull && m_operand->Move(next))
        {
            AppendRow();
            for (std::uint16_t k = 0; k < m_mappedColumns.size(); ++k)
            {
                ETDataRequest& request = m_dataRequests[k];
                ClearRequestValue(request);
                request.SetOffset(0);
                m_operand->RetrieveData(m_mappedColumns[k], request);
                WriteData(k, request.GetSqlData(), nullptr);
            }
            isFull = CommitRow();
            ++added;
        }
        if (0 == added)
        {
            return false;
        }
        // The operand ran out before the block filled, so the rows still pending are flushed for
        // View to read.
        if (!isFull)
        {
            FlushRows();
        }
        m_cachedBlocks = in_block + 1;
        return true;
    }

    bool ETTableInRowlist::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        // A column the operand did not mark as needed has no cell in the row, so asking for it
        // fails here.
        KELVO_ASSERT(in_column < m_columnMap.size() && (NOT_MAPPED != m_columnMap[in_column]));
        return DSI::TableInRowlist::RetrieveData(m_columnMap[in_column], io_data, in_offset, in_maxSize);
    }

    bool ETTableInRowlist::WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, DSI::IResult* in_source)
    {
        WriteLongData(in_column, in_sourceColumn, in_sqlData, nullptr != in_source);
        return false;
    }

    void ETTableInRowlist::WriteLongData(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, bool in_isBookmarkOnly)
    {
        KELVO_ASSERT(in_sqlData);
        DSI::TemporaryTableInfo& info = GetInfo();
        if (!info.m_longDataCacheTable || in_isBookmarkOnly)
        {
            // The row's bookmark is taken when the row is appended and stored when it is committed.
            return;
        }
        // Both numbers are operand columns: the cache is laid out over the operand columns.
        static_cast<ETLongDataCacheTable&>(*info.m_longDataCacheTable).CacheValue(in_column, in_sourceColumn, in_sqlData);
    }
}
