#pragma once

#include <cstdint>
#include <memory>

#include "DSI/TemporaryTable/ITemporaryTable.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IMemoryContext;
    class ISwapAssistant;
    class MemoryManager;
    class RowBlock;
    class SwapManager;
    class TemporaryTableInfo;

    /// The data-source interface's writable temporary table: rows in row blocks of a swap
    /// manager that keeps them within the memory budget, swapping blocks out to a swap file
    /// when memory runs out. Rows are appended and their cells written, then the table is
    /// read back through the result interface (row movement, RetrieveData, row count).
    ///
    /// A long (LOB) column keeps only its first 256 bytes in the row; when the description
    /// has a long-data cache table, the whole value lies there and is read through the
    /// bookmark column, so that a caller reading in pieces sees one continuous value.
    ///
    /// A table belongs to one statement's execution and serves one thread at a time.
    class TemporaryTable : public ITemporaryTable
    {
    public:
        /// The number of bytes of a long value that a row keeps.
        static constexpr std::uint32_t s_maxCachedLOBSize = 256;

        /// Takes the column description and builds the swap manager over its columns and
        /// bookmark column, which reserves the minimum pool at once: construction can wait
        /// for memory, and fail with "DSIMemAllocErr" or "OperationCanceled". On failure
        /// everything built so far is destroyed, the description included. The memory
        /// manager is the process-wide one unless another is given.
        TemporaryTable(
            IMemoryContext* in_memoryContext,
            std::unique_ptr<TemporaryTableInfo> in_info,
            std::uint32_t in_longDataWidth,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            MemoryManager* in_memoryManager = nullptr);

        TemporaryTable(const TemporaryTable&) = delete;
        TemporaryTable& operator=(const TemporaryTable&) = delete;

        /// Destroys the swap manager (its token and blocks go back), then the description.
        ~TemporaryTable() override;

        // IResult ---------------------------------------------------------------------


        /// Empties the table: no rows, surplus blocks given back.
        void CloseCursor() override;


        using IResult::RetrieveData;

        /// A cell of the current row from the offset on, at most in_maxSize bytes (-1: all);
        /// true when more remains. Before any row: "CannotAccessDataWithCursor".
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;


        using IResult::GetRowCount;
        bool GetRowCount(std::uint64_t& out_rowCount) override;

        IColumns* GetSelectColumns() override;

        /// Positions on a row (directions of TemporaryTableDirection); false when no row is
        /// current then. The first movement starts before the first row.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        // ITemporaryTable ---------------------------------------------------------------

        /// Opens a new row: its block becomes the current one, the row the current row; the
        /// full flag tells whether that block reached its quota. A long-data cache table of
        /// the description appends a row too, so both keep the same row numbers.
        void AppendRow() override;

        /// Writes a cell of the row just appended. A cached long column keeps its first 256
        /// bytes in the row and the whole value goes to the cache (WriteDataToCacheFromSource);
        /// any other column takes the holder's value, and a source for it is refused
        /// (InvalidArgumentException). After a Move the rows are being read, and writing is
        /// refused (InvalidOperationException "TemporaryTable::WriteData") until the next
        /// AppendRow: the block that held the row may be read-only or swapped out. Always false.
        bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, IResult* in_source) override;

        /// Whether the block that took the last row has reached its quota.
        virtual bool IsLastBlockFull() const
        {
            return m_isLastBlockFull;
        }

        /// The long value of a column that is not in the row, from the table's source. Here:
        /// InvalidOperationException ("RetrieveDataFromSource", file, line).
        virtual bool RetrieveDataFromSource(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

        /// Stores the whole long value of a cell in the long-data cache. Here:
        /// InvalidOperationException ("WriteDataToCacheFromSource", file, line).
        virtual bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, IResult* in_source);

        // Table -------------------------------------------------------------------------

        /// 256.
        static std::uint32_t GetMaxCachedLOBSize()
        {
            return s_maxCachedLOBSize;
        }

        /// The rows appended.
        std::uint64_t GetNumRows() const;

        /// The next Move starts again before the first row.
        void ResetPosition();

        std::uint64_t GetCurrentRow() const
        {
            return m_currentRow;
        }

        /// The block of the current row; null when not positioned.
        RowBlock* GetCurrentBlock() const
        {
            return m_currentBlock;
        }

        TemporaryTableInfo& GetInfo() const
        {
            return *m_info;
        }

        SwapManager& GetSwapManager() const
        {
            return *m_swapManager;
        }

    private:
        void CheckColumn(std::uint16_t in_column) const;
        bool IsCachedLongColumn(std::uint16_t in_column) const;
        bool RetrieveCachedLongData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

    protected:
        // The engine's sorted table hands the swap manager to its merge sort and steps
        // through the rows itself.
        std::unique_ptr<TemporaryTableInfo> m_info;
        std::unique_ptr<SwapManager> m_swapManager;
        RowBlock* m_currentBlock = nullptr;
        std::uint64_t m_currentRow = 0;
        bool m_isLastBlockFull = false;
        bool m_hasMoved = false;
        /// The current row is the one just appended, still open for its cells.
        bool m_isAppending = false;
    };
}
