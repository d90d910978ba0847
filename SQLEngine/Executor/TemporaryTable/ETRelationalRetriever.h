#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IMemoryContext;
    class ITemporaryTable;
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtDataEngineContext;
    class ETHeapTable;
    class ETRelationalExpr;
    class ETSortedTemporaryTable;
    class ETTemporaryTable;

    /// Copies an operator's rows into a temporary table.
    class ETRelationalRetriever
    {
    public:
        /// One request per column, each with a holder of the column's type and no size limit.
        static void InitDataRequests(const DSI::IColumns& in_columns, std::vector<ETDataRequest>& out_requests);

        /// Appends every remaining row of the operand to the table, polling the cancel flag
        /// before each row ("OperationCanceled").
        static void RetrieveAll(
            const DSI::IColumns& in_columns,
            ETRelationalExpr& io_operand,
            DSI::ITemporaryTable& io_table,
            const std::atomic<bool>* in_isCanceled);

        /// Copies the operand's current row into the row just appended to the table.
        static void CopyCurrentRow(
            ETRelationalExpr& io_operand,
            DSI::ITemporaryTable& io_table,
            std::vector<ETDataRequest>& io_requests);

        /// A plain table of the columns over the operand, filled by the caller (a cache of
        /// a relation): blocks of in_blockSize bytes, at most as many resident as the memory
        /// manager grants for in_swapBudgetCount, the rest in swap files. Long values are
        /// cached whole in a table of their own when in_forceLongDataCache is set or the
        /// operand has no bookmarks.
        static std::unique_ptr<ETTemporaryTable> CreateTable(
            DSI::IMemoryContext* in_memoryRequester,
            DSI::IColumns* in_columns,
            ETRelationalExpr* in_operand,
            bool in_useCompression,
            std::uint64_t in_blockSize,
            std::uint32_t in_swapBudgetCount,
            bool in_forceLongDataCache,
            DSI::MemoryManager* in_memoryManager = nullptr);

        /// A sorted table over the operand, with the compression and null collation of the
        /// context's connection and the context's custom behaviours. Long values are cached
        /// by the table when the cancel flag is already set (assertion "in_context").
        static std::unique_ptr<ETSortedTemporaryTable> CreateTable(
            DSI::IMemoryContext* in_memoryRequester,
            const std::vector<SESortSpec>& in_sortSpecs,
            DSI::IColumns* in_columns,
            ETRelationalExpr* in_operand,
            std::uint64_t in_blockSize,
            std::uint32_t in_maxBlocks,
            const std::atomic<bool>* in_isCanceled,
            DSIExtDataEngineContext* in_context);

        /// The same with the settings given.
        static std::unique_ptr<ETSortedTemporaryTable> CreateTable(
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
            DSI::MemoryManager* in_memoryManager);

        /// The heap table keeping the first in_rowLimit rows of the operand in sort order, with
        /// the context's null collation and custom behaviours (assertion "in_context").
        static std::unique_ptr<ETHeapTable> CreateHeapTable(
            const std::vector<SESortSpec>& in_sortSpecs,
            DSI::IColumns* in_columns,
            ETRelationalExpr* in_operand,
            std::uint32_t in_rowLimit,
            bool in_isLimitFromRowCount,
            DSIExtDataEngineContext* in_context);
    };
}
