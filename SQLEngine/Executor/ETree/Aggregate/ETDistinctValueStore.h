#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IMemoryContext;
    class MemoryManager;
}

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtExecutorContext;
    class ETSortedTemporaryTable;

    /// The values of one group of a DISTINCT aggregate: appended as they come (duplicates
    /// and all), sorted once by an external merge sort that spills to swap files, then
    /// walked in ascending order with repeats skipped.
    class ETDistinctValueStore
    {
    public:
        /// Where the store's table lives and how it compares and stores its rows.
        struct Environment
        {
            DSI::IMemoryContext* m_memoryContext = nullptr;
            /// Read at each move and during the sort; not owned; may be null.
            const std::atomic<bool>* m_cancelFlag = nullptr;
            const DSIExtCustomBehaviorProvider* m_provider = nullptr;
            std::uint32_t m_nullCollation = 0;
            bool m_useCompression = false;
            /// The process-wide manager when null.
            DSI::MemoryManager* m_memoryManager = nullptr;
        };

        /// The statement's environment: the executor context as memory context, its data
        /// engine's comparison provider, and the connection's compression and NULL
        /// collation properties.
        static Environment EnvironmentOf(DSIExtExecutorContext& in_context, const std::atomic<bool>* in_cancelFlag);

        /// One column of the argument's type (the metadata is cloned); in_blockSize and
        /// in_maxBlocks size the table's blocks.
        ETDistinctValueStore(
            Support::SqlTypeMetadata* in_argument,
            std::uint64_t in_blockSize,
            std::uint32_t in_maxBlocks,
            const Environment& in_environment);

        ETDistinctValueStore(const ETDistinctValueStore&) = delete;
        ETDistinctValueStore& operator=(const ETDistinctValueStore&) = delete;

        ~ETDistinctValueStore();

        /// Opens a new row for WriteData; the store is unsorted again.
        void AppendCell();

        /// Writes the value (or NULL) into the row AppendCell opened; without one,
        /// SEInvalidOperationException ("WriteData").
        void WriteData(Support::SqlData* in_value, std::int64_t in_offset);

        /// Sorts first when values were appended since the last sort, then moves to the next
        /// distinct value; false at the end. A set cancel flag raises "OperationCanceled".
        bool MoveToNext();

        /// Reads the current value into the request; before MoveToNext,
        /// SEInvalidOperationException ("RetrieveValue").
        void RetrieveValue(ETDataRequest& io_request);

        /// Discards every value.
        void Clear();

        /// Whether the table spilled to swap files.
        bool HasSpilled() const;

    private:
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::unique_ptr<ETSortedTemporaryTable> m_valuesTable;
        const std::atomic<bool>* m_cancelFlag;
        /// -1 nothing to read or write, 1 a row open for writing, 0 positioned for reading.
        std::int32_t m_position = -1;
        bool m_isSorted = false;
    };
}
