#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "DSI/TemporaryTable/ISwapDevice.h"
#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::DSI
{
    class MemoryManager;
    class SwapManager;

    /// Where one stored block lies in the swap file.
    struct SwapBlockLocation
    {
        std::int64_t m_offset = 0;
        std::uint32_t m_length = 0;
        std::uint64_t m_startRow = 0;
        std::uint32_t m_rowCount = 0;
    };

    /// The swap device of a swap manager: appends block images to one file (a plain
    /// concatenation, no header or framing) and keeps, in memory only, where each block lies
    /// and which rows it holds. A block is written once; its rows are found in the directory
    /// afterwards. One thread at a time.
    class DiskSwapDevice : public ISwapDevice
    {
    public:
        /// Over a file from FileFactory::Create.
        explicit DiskSwapDevice(SwapManager* in_swapManager);

        /// Over a given open file (tests, other owners).
        DiskSwapDevice(SwapManager* in_swapManager, std::unique_ptr<Support::IFile> in_file);

        /// Writes the block's image unless a stored block already holds its first row. A seek
        /// or write failure throws "SwapFileErr" (file, operation, cause) and leaves the
        /// device as it was.
        void FlushBlock(RowBlock* in_block) override;

        /// Reads the stored block holding the row into the block. A row no block holds throws
        /// InvalidOperationException; a read failure "SwapFileErr"; an image that does not fit
        /// the block "InvalidTemporaryTableData".
        SwapBlockInfo ReadBlock(std::uint64_t in_row, RowBlock* io_block) override;

        /// Empties the file and the directory; later blocks are written from offset 0.
        void Reset() override;

        Support::IFile& GetFile()
        {
            return *m_swapFile;
        }

        std::int64_t GetNextWritePosition() const
        {
            return m_nextWritePos;
        }

        /// The stored block holding the row, if any.
        const SwapBlockLocation* FindBlock(std::uint64_t in_row) const;

    private:
        void DoFlushBlock(RowBlock* in_block);

        SwapManager* m_swapManager;
        std::unique_ptr<Support::IFile> m_swapFile;
        std::int64_t m_nextWritePos = 0;
        std::map<std::uint64_t, SwapBlockLocation> m_blockDirectory;
    };

    /// Decides whether a swap manager gets a device.
    class SwapDeviceFactory
    {
    public:
        /// None under memory-manager strategy 1 (no swapping), else a DiskSwapDevice. A null
        /// swap manager throws "InvalidNullParam".
        static std::unique_ptr<ISwapDevice> CreateSwapDevice(SwapManager* in_swapManager);

        /// The same with the manager given.
        static std::unique_ptr<ISwapDevice> CreateSwapDevice(SwapManager* in_swapManager, MemoryManager& in_manager);
    };
}
