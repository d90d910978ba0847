/*
 * Fills temporary tables from a relational operator and builds the table objects that hold such
 * rows. RetrieveAll prepares one reusable request per column, then alternates between moving the
 * operand forward and copying its current row, until the operand runs out or the cancel flag stops
 * it. The factory functions only construct: they gather settings, build the column information and
 * return the new table to the caller as its owner, without a call to the copying functions here.
 * The sorted factory that takes a context reads its settings from there and delegates to the one
 * with explicit settings.
 */
#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"

#include "DSI/IColumn.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/TemporaryTable/ETHeapTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "DSI/MemoryManager.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    // Requests are made in column order, so a request's index is its column number; CopyCurrentRow
    // relies on this for both reading and writing. The vector is emptied first, so one that was
    // used before can be passed again.
    void ETRelationalRetriever::InitDataRequests(const DSI::IColumns& in_columns, std::vector<ETDataRequest>& out_requests)
    {
        out_requests.clear();
        out_requests.reserve(in_columns.GetColumnCount());
        for (std::uint16_t column = 0; column < in_columns.GetColumnCount(); ++column)
        {
            out_requests.emplace_back(in_columns.GetColumn(column)->GetMetadata(), false);
            // CopyCurrentRow asks for each column once and does not loop for a remainder, so a
            // size limit here would leave long values incomplete.
            out_requests.back().SetMaxSize(-1);
        }
    }

    // The operand must already stand on a row, as after a successful Move. With no requests the
    // table still gains a row, just one without any values written.
    void ETRelationalRetriever::CopyCurrentRow(ETRelationalExpr& io_operand, DSI::ITemporaryTable& io_table, std::vector<ETDataRequest>& io_requests)
    {
        // The row must exist before the loop, because WriteData names only a column and fills the
        // row appended last.
        io_table.AppendRow();
        for (std::uint16_t column = 0; column < io_requests.size(); ++column)
        {
            ETDataRequest& request = io_requests[column];
            // The same requests serve every row, so the value and offset left by the previous row
            // are reset before each read.
            ClearRequestValue(request);
            request.SetOffset(0);
            // A long value is read whole: the table keeps what its layout allows.
            io_operand.RetrieveData(column, request);
            io_table.WriteData(column, request.GetSqlData(), nullptr);
        }
    }

    // Starts with a Move, so a row the operand already stands on is not copied; copying begins
    // with the row after it. Rows appended before a cancellation stay in the table.
    void ETRelationalRetriever::RetrieveAll(
        const DSI::IColumns& in_columns,
        ETRelationalExpr& io_operand,
        DSI::ITemporaryTable& io_table,
        const std::atomic<bool>* in_isCanceled)
    {
        std::vector<ETDataRequest> requests;
        InitDataRequests(in_columns, requests);
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        while (true)
        {
            // A null flag means the copy cannot be cancelled. The check comes before Move, so a
            // flag set in advance raises the error before the operand is touched.
            if (nullptr != in_isCanceled)
            {
                CheckAndThrowIfCanceled(*in_isCanceled);
            }
            if (!io_operand.Move(next))
            {
                return;
            }
            CopyCurrentRow(io_operand, io_table, requests);
        }
    }

    std::unique_ptr<ETTemporaryTable> ETRelationalRetriever::CreateTable(
        DSI::IMemoryContext* in_memoryRequester,
        DSI::IColumns* in_columns,
        ETRelationalExpr* in_operand,
        bool in_useCompression,
        std::uint64_t in_blockSize,
        std::uint32_t in_swapBudgetCount,
        bool in_forceLongDataCache,
        DSI::MemoryManager* in_memoryManager)
    {
        // The fallback instance is used here only to compute the block limit. The table, its
        // column information and the swap assistant receive the caller's pointer unchanged, which
        // may be null.
        DSI::MemoryManager& memory = (nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance();
        return std::make_unique<ETTemporaryTable>(
            in_memoryRequester,
            std::make_unique<ETTemporaryTableInfo>(in_columns, in_operand, in_forceLongDataCache, in_memoryRequester, in_useCompression, in_memoryManager),
            in_operand, in_blockSize, 3,
            std::make_unique<ETMSSwapAssistant>(memory.GetInMemoryBlockLimit(in_swapBudgetCount), in_memoryManager),
            in_useCompression, in_memoryManager);
    }

    std::unique_ptr<ETSortedTemporaryTable> ETRelationalRetriever::CreateTable(
        DSI::IMemoryContext* in_memoryRequester,
        const std::vector<SESortSpec>& in_sortSpecs,
        DSI::IColumns* in_columns,
        ETRelationalExpr* in_operand,
        std::uint64_t in_blockSize,
        std::uint32_t in_maxBlocks,
        const std::atomic<bool>* in_isCanceled,
        DSIExtDataEngineContext* in_context)
    {
        // The context is dereferenced for each setting below, so it must be present.
        KELVO_ASSERT(in_context);
        const bool useCompression = 0 != in_context->GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
        const std::uint32_t nullCollation = in_context->GetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value();
        return CreateTable(
            in_memoryRequester, in_sortSpecs, in_columns, in_operand, in_blockSize, in_maxBlocks, in_isCanceled,
            in_context->GetCustomBehaviorProvider(), nullCollation, useCompression, nullptr);
    }

    std::unique_ptr<ETSortedTemporaryTable> ETRelationalRetriever::CreateTable(
        DSI::IMemoryContext* in_memoryRequester,
        const std::vector<SESortSpec>& in_sortSpecs,
        DSI::IColumns* in_columns,
        ETRelationalExpr* in_operand,
        std::uint64_t in_blockSize,
        std::uint32_t in_maxBlocks,
        const std::atomic<bool>* in_isCanceled,
        const DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager)
    {
        const bool forceCache = (nullptr != in_isCanceled) && in_isCanceled->load();
        return std::make_unique<ETSortedTemporaryTable>(
            in_memoryRequester, in_sortSpecs,
            std::make_unique<ETTemporaryTableInfo>(in_columns, in_operand, forceCache, in_memoryRequester, in_useCompression, in_memoryManager),
            in_operand, in_blockSize, in_maxBlocks, in_isCanceled, in_provider, in_nullCollation, in_useCompression, in_memoryManager);
    }

    // Takes no block size, cancel flag or memory manager, unlike the sorted tables, and does not
    // consult the compression setting. The row limit and its origin flag are passed on unchanged.
    std::unique_ptr<ETHeapTable> ETRelationalRetriever::CreateHeapTable(
        const std::vector<SESortSpec>& in_sortSpecs,
        DSI::IColumns* in_columns,
        ETRelationalExpr* in_operand,
        std::uint32_t in_rowLimit,
        bool in_isLimitFromRowCount,
        DSIExtDataEngineContext* in_context)
    {
        KELVO_ASSERT(in_context);
        const std::uint32_t nullCollation = in_context->GetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value();
        return std::make_unique<ETHeapTable>(
            in_columns, in_context->GetCustomBehaviorProvider(), in_sortSpecs, nullCollation, in_operand, in_rowLimit, in_isLimitFromRowCount);
    }
}
