/*
 * Keeps a file's bytes in fixed-size blocks borrowed from a MemoryManager and listed by block
 * number in m_blocks, where null marks a range without storage. Write maps the position to a block
 * and borrows those that are absent, Read walks the same table, and Seek and Extend change only
 * the position and length. The position never passes the length. Failed reads, writes, seeks and
 * extensions end in -1 or an exception, as m_errorMode says. Clear and the destructor give the
 * blocks back.
 */
#include "DSI/MemoryFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DSI/DSIException.h"
#include "DSI/MemoryFileBlock.h"
#include "DSI/MemoryManager.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        constexpr std::int64_t INT64_MAXIMUM = std::numeric_limits<std::int64_t>::max();

        // Turns the optional pointer into a reference, so the class needs no null check later;
        // GetInstance runs only when no manager was given.
        MemoryManager& ChooseManager(MemoryManager* in_manager)
        {
            return (nullptr != in_manager) ? *in_manager : MemoryManager::GetInstance();
        }

        const kelvo_wstring& FileName()
        {
            // Allocated once and not freed, so the reference stays valid even for code that runs
            // during static destruction.
            static const kelvo_wstring* const s_name = new kelvo_wstring(u"MemoryFile");
            return *s_name;
        }
    }

    // Read and Write divide by m_blockSize, which is why 0 has to be caught here.
    MemoryFile::MemoryFile(std::uint32_t in_blockSize, MemoryManager* in_manager) :
        m_manager(ChooseManager(in_manager)),
        m_blockSize(MemoryFileBlock::CheckBlockSize(in_blockSize))
    {
    }

    MemoryFile::~MemoryFile()
    {
        // The table may hold null entries; ReleaseMemoryFileBlock accepts them.
        for (MemoryFileBlock* block : m_blocks)
        {
            m_manager.ReleaseMemoryFileBlock(block);
        }
    }

    bool MemoryFile::IsOpen() const
    {
        return true;
    }

    void MemoryFile::Flush()
    {
    }

    ErrorMode MemoryFile::GetErrorMode() const
    {
        return m_errorMode;
    }

    const kelvo_wstring& MemoryFile::GetName() const
    {
        return FileName();
    }

    std::int64_t MemoryFile::GetPosition()
    {
        return m_filePosition;
    }

    // Counts instead of taking m_blocks.size(), since the table also has null entries for ranges
    // that were skipped.
    std::size_t MemoryFile::GetAllocatedBlockCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_blocks.begin(), m_blocks.end(), [](const MemoryFileBlock* in_block) { return nullptr != in_block; }));
    }

    std::int64_t MemoryFile::FailReadMissingBlock()
    {
        KELVO_TRACE(1, "%s", "Trying to read non-existent data (should never happen in normal use)");
        if (ERRORMODE_THROW == m_errorMode)
        {
            KELVO_THROW(DSIException(DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::SwapReadError)));
        }
        return -1;
    }

    std::int64_t MemoryFile::FailWriteRefused()
    {
        KELVO_TRACE(1, "Failed to allocate %zu bytes", static_cast<std::size_t>(m_blockSize));
        if (ERRORMODE_THROW == m_errorMode)
        {
            KELVO_THROW(DSIException(DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::DSIMemAllocErr)));
        }
        return -1;
    }

    std::int64_t MemoryFile::Read(ByteSpan in_readBuffer)
    {
        std::uint8_t* buffer = static_cast<std::uint8_t*>(in_readBuffer.data());
        if (nullptr == buffer)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
            }
            return -1;
        }
        // Being at the end is no error, unlike a null buffer.
        if ((0 == in_readBuffer.size()) || (m_filePosition >= m_fileLength))
        {
            return 0;
        }
        // With length 100, position 90 and a 50-byte buffer, 10 bytes are read.
        const std::int64_t size = std::min<std::int64_t>(in_readBuffer.size(), m_fileLength - m_filePosition);
        const std::int64_t blockSize = m_blockSize;

        std::int64_t copied = 0;
        while (copied < size)
        {
            // With 4096-byte blocks, position 10000 is offset 1808 in block 2.
            const std::int64_t blockNumber = m_filePosition / blockSize;
            const std::int64_t offset = m_filePosition % blockSize;
            // Seek and Extend raise the length without touching m_blocks, so a position inside the
            // file can lie beyond the table or on a null entry.
            if ((blockNumber >= static_cast<std::int64_t>(m_blocks.size())) ||
                (nullptr == m_blocks[static_cast<std::size_t>(blockNumber)]))
            {
                if (0 == copied)
                {
                    return FailReadMissingBlock();
                }
                // A later block is missing: what was copied so far.
                KELVO_TRACE(1, "%s", "Trying to read non-existent data (should never happen in normal use)");
                return copied;
            }
            // The smaller of what is left in this block and what is left to copy: 5000 bytes from
            // position 10000 come as 2288 from block 2 and 2712 from block 3.
            const std::int64_t count = std::min(blockSize - offset, size - copied);
            std::memcpy(buffer + copied,
                        m_blocks[static_cast<std::size_t>(blockNumber)]->GetData() + offset,
                        static_cast<std::size_t>(count));
            copied += count;
            // Advanced piece by piece, so a short read leaves the position at the range without
            // data, and the next Read fails there.
            m_filePosition += count;
        }
        return copied;
    }

    std::int64_t MemoryFile::Write(ConstByteSpan in_writeBuffer)
    {
        const std::uint8_t* buffer = static_cast<const std::uint8_t*>(in_writeBuffer.data());
        if (nullptr == buffer)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
            }
            return -1;
        }
        const std::int64_t size = in_writeBuffer.size();
        if (0 == size)
        {
            return 0;
        }
        // Compared by subtraction, because the sum itself could overflow.
        if (m_filePosition > INT64_MAXIMUM - size)
        {
            KELVO_TRACE(1, "%s", "Too much data, would cause overflow of file position.");
            if (ERRORMODE_THROW == m_errorMode)
            {
                TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
            }
            return -1;
        }
        const std::int64_t blockSize = m_blockSize;
        // A write ending exactly on a block boundary adds one entry more than it fills: 4096 bytes
        // at position 0 give lastBlock 1, and entry 1 stays null.
        const std::size_t lastBlock = static_cast<std::size_t>((m_filePosition + size) / blockSize);
        if (m_blocks.size() <= lastBlock)
        {
            m_blocks.resize(lastBlock + 1, nullptr);
        }

        std::int64_t written = 0;
        while (written < size)
        {
            const std::size_t blockNumber = static_cast<std::size_t>(m_filePosition / blockSize);
            const std::int64_t offset = m_filePosition % blockSize;
            // A reference to the table entry, so that a new block is stored in m_blocks directly.
            // The table was resized before the loop, so the reference stays valid.
            MemoryFileBlock*& block = m_blocks[blockNumber];
            if (nullptr == block)
            {
                // New blocks are zero-filled: skipped bytes inside a written block read as 0,
                // while a wholly skipped block cannot be read.
                block = m_manager.AllocateMemoryFileBlock(m_blockSize);
                if (nullptr == block)
                {
                    // Bytes written so far stay; the length covers them.
                    m_fileLength = std::max(m_fileLength, m_filePosition);
                    // This call may throw, so position and length have to be settled before it.
                    const std::int64_t failure = FailWriteRefused();
                    return (0 == written) ? failure : written;
                }
            }
            const std::int64_t count = std::min(blockSize - offset, size - written);
            std::memcpy(block->GetData() + offset, buffer + written, static_cast<std::size_t>(count));
            written += count;
            m_filePosition += count;
        }
        m_fileLength = std::max(m_fileLength, m_filePosition);
        return written;
    }

    bool MemoryFile::ReOpen(OpenMode in_mode)
    {
        if ((OPENMODE_WRITE_NEW == in_mode) || (OPENMODE_READWRITE_NEW == in_mode))
        {
            Clear();
        }
        return true;
    }

    std::int64_t MemoryFile::Seek(std::int64_t in_offset, SeekDirection in_direction)
    {
        // The target is worked out in a local, so a failed seek leaves the members as they were.
        std::int64_t position = 0;
        bool failed = false;
        const char* directionName = "DIRECTION_FORWARD";
        switch (in_direction)
        {
            case DIRECTION_FORWARD:
                failed = __builtin_add_overflow(m_filePosition, in_offset, &position);
                break;
            case DIRECTION_BACKWARD:
                directionName = "DIRECTION_BACKWARD";
                // Going back 150 from position 100 gives -50 without any overflow; the second test
                // catches that.
                failed = __builtin_sub_overflow(m_filePosition, in_offset, &position) || (m_filePosition < in_offset);
                break;
            case DIRECTION_FROM_START:
                position = in_offset;
                break;
            case DIRECTION_FROM_END:
                directionName = "DIRECTION_BACKWARD";
                // The offset counts back from the end: 100 in a file of 1000 bytes leads to
                // position 900.
                failed = __builtin_sub_overflow(m_fileLength, in_offset, &position) || (m_fileLength < in_offset);
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_direction));
        }
        if (failed)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::MemFileSeekError,
                                 {FileError::Decimal(in_offset), kelvo_wstring(directionName), FileError::Decimal(m_filePosition)});
            }
            return -1;
        }
        KELVO_ASSERT_MSG(position >= 0, "%s", "m_filePosition >= 0");
        m_filePosition = position;
        // Only the length grows. Seeking an empty file to 1000000 gives that length and still no
        // block.
        m_fileLength = std::max(m_fileLength, m_filePosition);
        return m_filePosition;
    }

    void MemoryFile::SetErrorMode(ErrorMode in_mode)
    {
        // Thrown whatever the current mode is, and before the mode changes.
        if ((ERRORMODE_RETURN != in_mode) && (ERRORMODE_THROW != in_mode))
        {
            TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
        }
        m_errorMode = in_mode;
    }

    std::int64_t MemoryFile::Extend(std::int64_t in_size)
    {
        if (in_size < 0)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileNegSize,
                                 {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"BinaryFile"), kelvo_wstring(u"Extend"),
                                  FileName(), FileError::Decimal(in_size)});
            }
            return -1;
        }
        // The length never shrinks here; asking for the present length succeeds and changes
        // nothing.
        if (in_size < m_fileLength)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileExtendTooSmall,
                                 {kelvo_wstring(u"Kelvo::DSI::MemoryFile"), FileError::Decimal(in_size), FileName(),
                                  FileError::Decimal(m_fileLength)});
            }
            return -1;
        }
        m_fileLength = in_size;
        return m_fileLength;
    }

    void MemoryFile::Clear()
    {
        while (!m_blocks.empty())
        {
            // Each entry leaves the table right after its release, so no pointer to a destroyed
            // block is kept.
            m_manager.ReleaseMemoryFileBlock(m_blocks.back());
            m_blocks.pop_back();
        }
        m_filePosition = 0;
        m_fileLength = 0;
    }

    void MemoryFile::Close()
    {
    }
}
