/*
 * Sets up what the sort tests run on and moves single cells in and out of it. Budget configures a
 * memory manager, MakeSwapManager builds a swap manager on it, AppendRow writes rows of Cell
 * values through the row block the manager returns, and ReadCell fetches one value back by its row
 * number in the table. KeyInfos describes the sort keys over the same columns for the comparing
 * code. A NULL cell is a null pointer on the way in and on the way out, which keeps it apart from
 * an empty string.
 */
#pragma once

// Columns, key sets and swap managers of the sort tests.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sqlext.h>

#include "../../../DSI/MemoryTestSupport.h"
#include "../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/ICollator.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"

namespace Kelvo::SQLEngine::SortTesting
{
    using DSI::RowBlockTesting::ColumnSpec;
    using DSI::RowBlockTesting::MakeColumns;

    /// A memory manager of in_limitMiB MiB that swaps to disk.
    inline DSI::MemoryManagerSettings Budget(std::uint32_t in_limitMiB)
    {
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = 100;
        return settings;
    }

    /// Key infos over columns; every key ascending unless told.
    inline std::vector<ETColumnKeyInfo> KeyInfos(const DSI::IColumns& in_columns, const std::vector<std::pair<std::uint16_t, bool>>& in_keys)
    {
        // The order of in_keys is kept and is the order of the keys: {{1, true}, {0, false}} gives
        // column 1 ascending, then column 0 descending. Every key gets the default collation.
        std::vector<ETColumnKeyInfo> infos;
        for (const auto& [column, ascending] : in_keys)
        {
            ETColumnKeyInfo info;
            info.m_column = column;
            info.m_metadata = in_columns.GetColumn(column)->GetMetadata();
            info.m_collation = DSI::DSIDefaultCollation::Get();
            info.m_isAscending = ascending;
            infos.push_back(info);
        }
        return infos;
    }

    /// A swap manager over the columns under the engine's swap policy.
    inline std::unique_ptr<DSI::SwapManager> MakeSwapManager(
        DSI::IMemoryContext* in_context,
        DSI::MemoryManager& in_memory,
        const DSI::IColumns* in_columns,
        std::uint64_t in_blockSize,
        bool in_compressed = false)
    {
        // The swap assistant and the manager are given the same memory manager, so both work
        // against one budget; it must outlive the result.
        return std::make_unique<DSI::SwapManager>(in_context, in_blockSize, in_columns, nullptr, 256, 3,
                                                  std::make_unique<ETMSSwapAssistant>(0, &in_memory), in_compressed, &in_memory);
    }

    /// Appends a row of cells (nullopt: NULL) of trivially copyable values or byte strings.
    struct Cell
    {
        // Without a value the cell is NULL; an empty vector is an empty string.
        std::optional<std::vector<std::uint8_t>> m_bytes;

        template <typename T>
        static Cell Of(T in_value)
        {
            // The bytes are those of T itself, so T must have the column's width: Of(5) gives the
            // 4 bytes of an int, and an 8-byte column needs Of(std::int64_t(5)).
            std::vector<std::uint8_t> bytes(sizeof(T));
            std::memcpy(bytes.data(), &in_value, sizeof(T));
            return Cell{bytes};
        }

        static Cell Bytes(const std::string& in_text)
        {
            return Cell{std::vector<std::uint8_t>(in_text.begin(), in_text.end())};
        }

        static Cell Null()
        {
            return Cell{std::nullopt};
        }
    };

    // Cell i goes to column i. The block is used only for this row, since the next append may
    // return another one.
    inline void AppendRow(DSI::SwapManager& io_manager, const std::vector<Cell>& in_cells)
    {
        DSI::RowBlock* block = io_manager.AppendRow();
        for (std::uint16_t column = 0; column < in_cells.size(); ++column)
        {
            const Cell& cell = in_cells[column];
            if (cell.m_bytes)
            {
                // A null pointer means NULL to WriteData here, and an empty vector's data() may be
                // null. The address of this byte keeps an empty string from being stored as NULL.
                static const std::uint8_t empty = 0;
                block->WriteData(column, cell.m_bytes->empty() ? &empty : cell.m_bytes->data(),
                                 static_cast<std::uint32_t>(cell.m_bytes->size()));
            }
            else
            {
                block->WriteData(column, nullptr, 0);
            }
        }
    }

    /// The cell of a table row, moving the manager's read block.
    template <typename T>
    std::optional<T> ReadCell(DSI::SwapManager& io_manager, DSI::RowBlock*& io_block, std::uint64_t in_row, std::uint16_t in_column)
    {
        // io_block is passed by reference so that the manager can change it to the block holding
        // the row; the caller hands the same pointer in again for the next read.
        io_manager.MoveToRow(io_block, in_row, true);
        std::uint32_t length = 0;
        // The block counts rows from its own start: table row 130 in a block starting at row 100
        // is its row 30.
        const std::uint8_t* cell = io_block->GetCellBuffer(in_column, in_row - io_block->GetStartRowNum(), length);
        if (nullptr == cell)
        {
            return std::nullopt;
        }
        T value;
        // Copied rather than cast, as the cell need not be aligned for T. The length is not
        // consulted, so T must match the type stored in the column.
        std::memcpy(&value, cell, sizeof(T));
        return value;
    }
}
