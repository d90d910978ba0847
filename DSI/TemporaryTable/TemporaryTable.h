#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    class IColumns;
    class IMemoryContext;
    class ISwapAssistant;
    class RowBlock;
    class SwapManager;
    class TemporaryTableInfo;

    /// The SQL engine's local table: rows in row blocks of a swap manager that keeps them
    /// within the memory manager's budget. This is its construction, its teardown and its
    /// row-append step; reading it as a result and writing cells come with the swap
    /// storage's cell layer.
    ///
    /// A table belongs to one statement's execution and serves one thread at a time.
    class TemporaryTable
    {
    public:
        /// The number of bytes of a long value that a row keeps.
        static constexpr std::uint32_t s_maxCachedLOBSize = 256;

        /// Takes the column description and builds the swap manager over its columns and
        /// bookmark column, which reserves the minimum pool at once: construction can wait
        /// for memory, and fail with "DSIMemAllocErr" or "OperationCanceled". On failure
        /// everything built so far is destroyed, the description included. The memory
        /// context is the statement's; engine callers pass 256 as the long-data width.
        TemporaryTable(
            IMemoryContext* in_memoryContext,
            std::unique_ptr<TemporaryTableInfo> in_info,
            std::uint32_t in_longDataWidth,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression);

        TemporaryTable(const TemporaryTable&) = delete;
        TemporaryTable& operator=(const TemporaryTable&) = delete;

        /// Destroys the swap manager (its token and blocks go back), then the description.
        virtual ~TemporaryTable();

        /// Opens a new row: its block becomes the current one, the row the current row; the
        /// full flag tells whether that block reached its quota. A long-data cache table of
        /// the description appends a row too, so both keep the same row numbers.
        virtual void AppendRow();

        /// 256.
        static std::uint32_t GetMaxCachedLOBSize()
        {
            return s_maxCachedLOBSize;
        }

        /// The rows appended.
        std::uint64_t GetNumRows() const;

        /// The number of the current row (the last appended).
        std::uint64_t GetCurrentRow() const
        {
            return m_currentRow;
        }

        /// The block of the current row; null before the first row.
        RowBlock* GetCurrentBlock() const
        {
            return m_currentBlock;
        }

        /// Whether the block that took the last row has reached its quota.
        bool IsLastBlockFull() const
        {
            return m_isLastBlockFull;
        }

        /// The table's columns.
        IColumns* GetSelectColumns() const;

        TemporaryTableInfo& GetInfo() const
        {
            return *m_info;
        }

        SwapManager& GetSwapManager() const
        {
            return *m_swapManager;
        }

    private:
        std::unique_ptr<TemporaryTableInfo> m_info;
        std::unique_ptr<SwapManager> m_swapManager;
        RowBlock* m_currentBlock = nullptr;
        std::uint64_t m_currentRow = 0;
        bool m_isLastBlockFull = false;
    };
}
