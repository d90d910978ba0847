#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class RowBlock;

    /// Where a stored block lies among the table's rows.
    struct SwapBlockInfo
    {
        std::uint64_t m_startRow = 0;
        std::uint32_t m_rowCount = 0;
    };

    /// Storage for the row blocks a swap manager gives up.
    class ISwapDevice
    {
    public:
        virtual ~ISwapDevice() = default;

        /// Makes sure the block's rows are stored on the device.
        virtual void FlushBlock(RowBlock* in_block) = 0;

        /// Loads the stored block that holds the row into the given block; returns its rows.
        virtual SwapBlockInfo ReadBlock(std::uint64_t in_row, RowBlock* io_block) = 0;

        /// Forgets everything stored.
        virtual void Reset() = 0;
    };
}
