#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/BinaryFile.h"

namespace Kelvo::Support
{
    /// A temporary spill file whose size counts against one process-wide budget of disk
    /// space for all swap files together.
    ///
    /// The file is created exclusively for the current user alone (mode 0600) under a random
    /// name and its name is removed at once, so it is gone when it is closed. Every write,
    /// read or extension that would go past the bytes the file holds against the budget (its
    /// accounted size) first reserves the missing bytes, and fails with "SwapLimitErr" when
    /// the budget does not allow it; a failed operation leaves every count as it was.
    /// Closing, clearing and destruction give the bytes back. A swap file cannot be reopened.
    class SwapFile : public BinaryFile
    {
    public:
        /// Creates the file "<directory>/<random UUID>.tmp". An empty or NULL directory means
        /// $TMPDIR, or /tmp when that is not set. A failure to create it throws.
        SwapFile(const kelvo_wstring& in_swapDirectory, ILogger* in_log);

        /// Gives back the accounted size, then closes the file.
        ~SwapFile() override;

        SwapFile(const SwapFile&) = delete;
        SwapFile& operator=(const SwapFile&) = delete;

        using IFile::Read;
        using IFile::ReadFully;
        using IFile::Write;

        std::int64_t GetPosition() override;

        /// Reading past the accounted size logs a warning and needs free budget for the
        /// excess while the read runs; the accounted size never grows by reading.
        std::int64_t Read(ByteSpan in_readBuffer) override;

        /// Always refused: false, or "CannotReopenSwapFile" in ERRORMODE_THROW.
        bool ReOpen(OpenMode in_mode) override;

        std::int64_t Seek(std::int64_t in_offset, SeekDirection in_direction) override;

        /// Reserves what the write adds beyond the accounted size; a short write gives back
        /// what it did not use.
        std::int64_t Write(ConstByteSpan in_writeBuffer) override;

        /// Grows the file (and the accounted size) to in_size; the position becomes 0. A
        /// smaller size is refused: a swap file never shrinks by Extend.
        std::int64_t Extend(std::int64_t in_size) override;

        /// Empties the file and gives back its whole accounted size.
        void Clear() override;

        /// Closes the file (which removes it) and gives back its whole accounted size.
        void Close() override;

        /// Only closes: the file is gone once closed.
        void Delete() override;

        /// Brings the accounted size up to in_size, the size the file reached through a
        /// mapping of its descriptor (which grows it outside Write and Extend); a smaller
        /// size changes nothing. Past the budget "SwapLimitErr", the accounted size kept.
        void AccountGrowth(std::uint64_t in_size);

        /// The bytes this file holds against the budget.
        std::uint64_t GetAccountedSize() const
        {
            return m_fileSize;
        }

        /// Sets the process-wide limit in bytes; 0 removes it. A limit below the bytes in use
        /// (other than 0) throws InvalidArgumentException and the old limit stays.
        static void SetSwapFileLimit(std::uint64_t in_limit);

        /// The process-wide limit (0: none) and the bytes all swap files hold.
        static std::uint64_t GetSwapFileLimit();
        static std::uint64_t GetUsedSwapDiskSize();

    private:
        /// Adds in_size bytes to the accounted size and the bytes in use, or throws
        /// "SwapLimitErr" when the budget does not allow it.
        void ReserveSpace(std::int64_t in_size);

        /// Takes in_size bytes off the accounted size and the bytes in use.
        void FreeSpace(std::int64_t in_size);

        /// FreeSpace for a cleanup path, where a broken count must not hide the first error.
        void FreeSpaceNoThrow(std::int64_t in_size) noexcept;

        /// Takes the tracked position from the stream; a failure is logged.
        void RefreshPositionNoThrow() noexcept;

        /// Reserves for an operation: true when reserved; false (logged) when the budget
        /// refused and the file is in ERRORMODE_RETURN; throws in ERRORMODE_THROW.
        bool ReserveForOperation(std::int64_t in_size, const char* in_functionName);

        std::uint64_t m_fileSize;
        std::int64_t m_currentPosition;
    };
}
