#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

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
    class ETHeapTable;
    class ETSortedTemporaryTable;

    /// The sort operator's table: a heap table when the rows to keep fit 2 MiB (a row limit,
    /// or an operand that announces few rows), else a sorted temporary table over swap
    /// storage. Opened, filled and sorted, read, closed, once per execution.
    class SortedTemporaryTableWrapper
    {
    public:
        /// Heap tables hold at most this many bytes of rows.
        static constexpr std::uint64_t HEAP_TABLE_BYTES = 2097152;
        static constexpr std::uint64_t BLOCK_SIZE = 65536;
        static constexpr std::uint32_t MAX_BLOCKS = 256;

        /// Nothing is opened. The operand, columns, flag and provider are not owned.
        SortedTemporaryTableWrapper(
            DSI::IMemoryContext* in_memoryRequester,
            ETRelationalExpr& in_operand,
            DSI::IColumns* in_columns,
            const std::vector<SESortSpec>& in_sortSpecs,
            const std::atomic<bool>* in_isCanceled,
            const DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr);

        ~SortedTemporaryTableWrapper();

        /// Chooses and creates the table; the operand must be open.
        void Open(const ETRelationalExpr::Context& in_context);

        /// Fills the table from the operand and sorts it.
        void Sort();

        bool Move(std::int32_t in_direction, std::int64_t in_offset);
        void SetCursorType(std::uint32_t in_cursorType);
        std::uint64_t GetCurrentRow() const;
        std::uint64_t GetRowCount() const;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);
        void Close();

        bool IsHeapTable() const
        {
            return m_useHeapTable;
        }

        bool IsLimitFromRowCount() const
        {
            return m_isLimitFromRowCount;
        }

    private:
        std::unique_ptr<DSI::ITemporaryTable> m_table;
        DSI::IMemoryContext* m_memoryRequester;
        ETRelationalExpr& m_operand;
        DSI::IColumns* m_columns;
        std::vector<SESortSpec> m_sortSpecs;
        const std::atomic<bool>* m_isCanceled;
        const DSIExtCustomBehaviorProvider* m_provider;
        std::uint32_t m_nullCollation;
        bool m_useCompression;
        DSI::MemoryManager* m_memoryManager;
        bool m_isLimitFromRowCount = false;
        bool m_useHeapTable = false;
        bool m_IsTableOpened = false;
    };
}
