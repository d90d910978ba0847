#pragma once

#include <cstdint>
#include <vector>

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::DSI
{
    class MemoryFileBlock;
    class MemoryManager;

    /// A file that lives entirely in memory, in fixed-size blocks lent by the memory manager,
    /// so that swap storage written through IFile stays in memory and counts against the
    /// memory budget (the memory-only strategy). It never touches the disk: when the manager
    /// refuses a block, writing fails.
    ///
    /// Blocks come into being on the first write into their range and go back to the
    /// manager only when the file is emptied or destroyed. Ranges that were skipped by a seek
    /// or an extension hold no data; reading them fails. The file belongs to one owner at a
    /// time and takes no lock. Its name is "MemoryFile".
    class MemoryFile : public Support::IFile
    {
    public:
        /// An empty file of in_blockSize-byte blocks (0 fails the assertion
        /// "0 < in_blockSize") taken from in_manager, or from the process-wide manager when
        /// none is given. The manager must outlive the file.
        explicit MemoryFile(std::uint32_t in_blockSize, MemoryManager* in_manager = nullptr);

        /// Gives every block back to the manager.
        ~MemoryFile() override;

        /// Always true.
        bool IsOpen() const override;

        /// Nothing to flush.
        void Flush() override;

        Support::ErrorMode GetErrorMode() const override;

        /// "MemoryFile".
        const Support::kelvo_wstring& GetName() const override;

        std::int64_t GetPosition() override;

        /// Copies up to the view's size from the position: the count copied (short when a
        /// block after the first is missing), 0 at the end, -1 (or "SwapReadError" when
        /// throwing) when the first block holds no data.
        std::int64_t Read(Support::ByteSpan in_readBuffer) override;
        using IFile::Read;

        /// The _NEW modes empty the file; the others keep it. Always true.
        bool ReOpen(Support::OpenMode in_mode) override;

        /// A position past the end extends the file. Failures: -1, or "MemFileSeekError"
        /// when throwing; position and length are then unchanged.
        std::int64_t Seek(std::int64_t in_offset, Support::SeekDirection in_direction) override;

        /// ERRORMODE_RETURN or ERRORMODE_THROW; any other value is an invalid argument.
        void SetErrorMode(Support::ErrorMode in_mode) override;

        /// Writes at the position, taking blocks from the manager as needed: the count
        /// written. A refused block: -1 (or "DSIMemAllocErr" when throwing) before anything
        /// was written, else the count written so far; bytes written stay.
        std::int64_t Write(Support::ConstByteSpan in_writeBuffer) override;
        using IFile::Write;

        /// Grows the length (no block is allocated, the position stays). A negative or
        /// smaller length fails: -1, or "BinaryFileNegSize" / "BinaryFileExtendTooSmall".
        std::int64_t Extend(std::int64_t in_size) override;

        /// Empties the whole file whatever the position: every block goes back to the
        /// manager (last first); position and length become 0.
        void Clear() override;

        /// Nothing to close.
        void Close() override;

        std::int64_t GetLength() const
        {
            return m_fileLength;
        }

        std::uint32_t GetBlockSize() const
        {
            return m_blockSize;
        }

        /// Blocks that hold storage.
        std::size_t GetAllocatedBlockCount() const;

    private:
        /// Raises the exception in ERRORMODE_THROW (after tracing the throw site) and returns
        /// -1 otherwise.
        std::int64_t FailReadMissingBlock();

        std::int64_t FailWriteRefused();

        MemoryManager& m_manager;
        std::vector<MemoryFileBlock*> m_blocks;
        std::int64_t m_filePosition = 0;
        std::int64_t m_fileLength = 0;
        const std::uint32_t m_blockSize;
        Support::ErrorMode m_errorMode = Support::ERRORMODE_RETURN;
    };
}
