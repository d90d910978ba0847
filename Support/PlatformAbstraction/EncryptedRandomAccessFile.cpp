/*
 * Presents a file of encrypted blocks as a plain byte-addressed file. Reads and writes cut the
 * byte range at block edges, pass stretches of whole blocks straight to the block layer and take
 * partial ones through the block buffer or a patch. The logical position and size are kept here,
 * since the underlying file grows by whole blocks and its position moves with the transfers.
 * Exceptions in reads, writes, seeks and reopening end in FailCurrentOperation, where the error
 * mode decides between rethrowing and -1. Flush or Close must precede destruction if the last
 * modified block is to be kept.
 */
#include "Support/PlatformAbstraction/EncryptedRandomAccessFile.h"

#include <algorithm>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableString.h"
#include "Support/PlatformAbstraction/BCryptAes256BlockEncryption.h"
#include "Support/PlatformAbstraction/BinaryFile.h"
#include "Support/PlatformAbstraction/EncryptedBlockIOSingleCache.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* ENCRYPTED_FILE_NAMESPACE_TEXT = "Kelvo::Support";
        constexpr const char* ENCRYPTED_FILE_CLASS_TEXT = "EncryptedRandomAccessFile";

        // Both constructors come through here: the second receives an existing file from the first
        // and passes it on, and gets a new swap file when it is called directly with null.
        std::unique_ptr<IFile> FileOrNewSwapFile(std::unique_ptr<IFile> in_file, ILogger* in_logger)
        {
            if (in_file)
            {
                return in_file;
            }
            // An empty folder places the swap file in the temporary folder, never in ".".
            return std::make_unique<SwapFile>(kelvo_wstring(), in_logger);
        }

        std::unique_ptr<IBlockEncryption> CreateBlockEncryptor()
        {
            std::unique_ptr<IBlockEncryption> encryption = std::make_unique<BCryptAes256BlockEncryption>();
            if (!encryption)
            {
                ThrowSwapEncryptError("EncryptedRandomAccessFile::EncryptedRandomAccessFile",
                                      "No instance of default block encryption returned by factory");
            }
            return encryption;
        }
    }

    EncryptedRandomAccessFile::EncryptedRandomAccessFile(std::unique_ptr<IFile> in_file, ILogger* in_logger) :
        EncryptedRandomAccessFile(FileOrNewSwapFile(std::move(in_file), in_logger), CreateBlockEncryptor(), in_logger)
    {
    }

    EncryptedRandomAccessFile::EncryptedRandomAccessFile(
        std::unique_ptr<IFile> in_file,
        std::unique_ptr<IBlockEncryption> in_encryption,
        ILogger* in_logger) :
        m_file(FileOrNewSwapFile(std::move(in_file), in_logger)),
        m_encryption(std::move(in_encryption)),
        m_logger(in_logger)
    {
        KELVO_ASSERT(m_encryption);
        // Built after the file and the cipher because it keeps references to both.
        m_blockIO = std::make_unique<EncryptedBlockIOSingleCache>(*m_file, *m_encryption);
        m_blockSize = static_cast<std::int64_t>(m_blockIO->GetBlockSize());
        m_blockBuffer.assign(static_cast<std::size_t>(m_blockSize), 0);
    }

    EncryptedRandomAccessFile::~EncryptedRandomAccessFile()
    {
        m_blockBuffer.clear();
        // The block layer goes before the cipher and the file it refers to.
        m_blockIO.reset();
        m_encryption.reset();
        m_file.reset();
    }

    bool EncryptedRandomAccessFile::IsOpen() const
    {
        return m_file->IsOpen();
    }

    void EncryptedRandomAccessFile::Flush()
    {
        // No catch here: a failed block write reaches the caller as an exception in either error
        // mode.
        m_blockIO->Flush();
    }

    ErrorMode EncryptedRandomAccessFile::GetErrorMode() const
    {
        return m_file->GetErrorMode();
    }

    const kelvo_wstring& EncryptedRandomAccessFile::GetName() const
    {
        return m_file->GetName();
    }

    std::int64_t EncryptedRandomAccessFile::GetPosition()
    {
        return m_logicalPosition;
    }

    void EncryptedRandomAccessFile::SetErrorMode(ErrorMode in_mode)
    {
        // This class keeps no mode of its own; FailCurrentOperation and Extend ask the underlying
        // file for it.
        m_file->SetErrorMode(in_mode);
    }

    // Must be called from a catch block, as both the rethrow and the logging work on the exception
    // in flight. When the mode is not the throwing one, the result is -1.
    std::int64_t EncryptedRandomAccessFile::FailCurrentOperation(const char* in_operation)
    {
        if (ERRORMODE_THROW == GetErrorMode())
        {
            KELVO_RETHROW();
        }
        LogCurrentException(m_logger, __FILE__, ENCRYPTED_FILE_NAMESPACE_TEXT, ENCRYPTED_FILE_CLASS_TEXT, in_operation, __LINE__);
        return -1;
    }

    std::int64_t EncryptedRandomAccessFile::Read(ByteSpan in_readBuffer)
    {
        try
        {
            return DoRead(in_readBuffer);
        }
        catch (...)
        {
            return FailCurrentOperation("Read");
        }
    }

    std::int64_t EncryptedRandomAccessFile::DoRead(ByteSpan in_readBuffer)
    {
        KELVO_ASSERT(0 <= m_logicalPosition);
        KELVO_ASSERT(0 <= m_logicalFileSize);
        if (!BinaryFile::DoRWParamChecks(*this, m_logger, in_readBuffer.data(), in_readBuffer.size(), true, false, ENCRYPTED_FILE_NAMESPACE_TEXT, ENCRYPTED_FILE_CLASS_TEXT))
        {
            return -1;
        }
        const std::int64_t size = in_readBuffer.size();
        // A seek may have left the position past the end; reading there is the normal end of file,
        // so the answer is 0 and not -1.
        if ((0 == size) || (m_logicalPosition >= m_logicalFileSize))
        {
            return 0;
        }
        // What the file holds from the position on, not what was asked for.
        std::int64_t bytesAvailable = m_logicalFileSize - m_logicalPosition;
        const std::int64_t initialPosition = m_logicalPosition;
        const std::int64_t firstBlockIndex = m_logicalPosition / m_blockSize;
        // For 10000 bytes from position 4000 the blocks are 0 to 3, as 13999 / 4096 is 3. In a
        // long enough file, block 0 gives 96 bytes, blocks 1 and 2 come as one run of 8192, and
        // block 3 gives the last 1712.
        const std::int64_t lastBlockIndex = (m_logicalPosition + size - 1) / m_blockSize;
        KELVO_ASSERT(firstBlockIndex <= lastBlockIndex);
        std::uint8_t* destination = static_cast<std::uint8_t*>(in_readBuffer.data());
        std::int64_t requested = size;
        for (std::int64_t index = firstBlockIndex; (index <= lastBlockIndex) && (bytesAvailable > 0); ++index)
        {
            const std::int64_t blockFileOffset = index * m_blockSize;
            KELVO_ASSERT(blockFileOffset <= m_logicalPosition);
            const std::int64_t inBlockOffset = m_logicalPosition - blockFileOffset;
            KELVO_ASSERT((0 <= inBlockOffset) && (inBlockOffset < m_blockSize));
            // The smallest of three limits: what is still wanted, what this block has left and
            // what the file has left. With 5000 bytes in the file, a read of 3000 from 4096 copies
            // 904.
            std::int64_t bytesToCopy = std::min({requested, m_blockSize - inBlockOffset, bytesAvailable});
            // Equal only when the offset in the block is 0 and a full block is both wanted and
            // present.
            if (bytesToCopy == m_blockSize)
            {
                // A run of whole blocks decrypts straight into the caller's buffer.
                const std::int64_t blocks = std::min(requested, bytesAvailable) / m_blockSize;
                m_blockIO->ReadBlocks(index, blocks, destination);
                bytesToCopy = blocks * m_blockSize;
                // The loop's own increment accounts for the last block of the run.
                index += blocks - 1;
            }
            else
            {
                m_blockIO->ReadBlock(index, m_blockBuffer.data());
                std::memcpy(destination, m_blockBuffer.data() + inBlockOffset, static_cast<std::size_t>(bytesToCopy));
            }
            m_logicalPosition += bytesToCopy;
            destination += bytesToCopy;
            requested -= bytesToCopy;
            bytesAvailable -= bytesToCopy;
            KELVO_ASSERT(m_logicalPosition <= m_logicalFileSize);
        }
        KELVO_ASSERT(0 <= m_logicalPosition && initialPosition <= m_logicalPosition);
        return m_logicalPosition - initialPosition;
    }

    std::int64_t EncryptedRandomAccessFile::Write(ConstByteSpan in_writeBuffer)
    {
        try
        {
            return DoWrite(in_writeBuffer);
        }
        catch (...)
        {
            return FailCurrentOperation("Write");
        }
    }

    std::int64_t EncryptedRandomAccessFile::DoWrite(ConstByteSpan in_writeBuffer)
    {
        KELVO_ASSERT(0 <= m_logicalPosition);
        KELVO_ASSERT(0 <= m_logicalFileSize);
        if (!BinaryFile::DoRWParamChecks(*this, m_logger, in_writeBuffer.data(), in_writeBuffer.size(), false, false, ENCRYPTED_FILE_NAMESPACE_TEXT, ENCRYPTED_FILE_CLASS_TEXT))
        {
            return -1;
        }
        const std::int64_t size = in_writeBuffer.size();
        if (0 == size)
        {
            return 0;
        }
        KELVO_ASSERT(m_logicalPosition <= INT64_MAX - size);
        const std::int64_t initialPosition = m_logicalPosition;
        const std::int64_t firstBlockIndex = m_logicalPosition / m_blockSize;
        const std::int64_t lastBlockIndex = (m_logicalPosition + size - 1) / m_blockSize;
        KELVO_ASSERT(firstBlockIndex <= lastBlockIndex);
        const std::uint8_t* source = static_cast<const std::uint8_t*>(in_writeBuffer.data());
        std::int64_t remaining = size;
        for (std::int64_t index = firstBlockIndex; index <= lastBlockIndex; ++index)
        {
            const std::int64_t blockFileOffset = index * m_blockSize;
            KELVO_ASSERT(blockFileOffset <= m_logicalPosition);
            const std::int64_t inBlockOffset = m_logicalPosition - blockFileOffset;
            KELVO_ASSERT((0 <= inBlockOffset) && (inBlockOffset < m_blockSize));
            std::int64_t bytesToCopy = std::min(remaining, m_blockSize - inBlockOffset);
            if (bytesToCopy == m_blockSize)
            {
                // A run of whole blocks is encrypted straight from the caller's buffer.
                const std::int64_t blocks = remaining / m_blockSize;
                m_blockIO->WriteBlocks(index, blocks, source);
                bytesToCopy = blocks * m_blockSize;
                index += blocks - 1;
            }
            else if (blockFileOffset < m_logicalFileSize)
            {
                // The block already holds file content, which the patch must keep: writing 5000
                // bytes at 0 into a file of 6000 patches the first 904 bytes of block 1 and leaves
                // bytes 5000 to 5999 as they were.
                m_blockIO->UpdateBlock(index, source, static_cast<std::uint64_t>(inBlockOffset), static_cast<std::uint64_t>(bytesToCopy));
            }
            else
            {
                // A new last block: the rest of it is filler and it stays in the cache.
                std::memset(m_blockBuffer.data(), 0, m_blockBuffer.size());
                // The buffer may still hold an earlier read, and the bytes before the offset can
                // be a hole left by a seek, so both sides of the new data have to be zero.
                std::memcpy(m_blockBuffer.data() + inBlockOffset, source, static_cast<std::size_t>(bytesToCopy));
                // Appends that follow find this block in the cache: after 1000 bytes written to an
                // empty file, the next 1000 go to UpdateBlock and need no disk access.
                m_blockIO->WriteBlock(index, m_blockBuffer.data(), true);
            }
            m_logicalPosition += bytesToCopy;
            source += bytesToCopy;
            remaining -= bytesToCopy;
            // Updated a step at a time: if a later block fails, the position and the size still
            // cover the steps that were finished.
            m_logicalFileSize = std::max(m_logicalFileSize, m_logicalPosition);
        }
        KELVO_ASSERT(0 <= m_logicalPosition && initialPosition <= m_logicalPosition);
        return m_logicalPosition - initialPosition;
    }

    bool EncryptedRandomAccessFile::ReOpen(OpenMode in_mode)
    {
        try
        {
            m_blockIO->Flush();
            m_logicalFileSize = 0;
            m_logicalPosition = 0;
            return m_file->ReOpen(in_mode);
        }
        catch (...)
        {
            // Becomes false, as the result is -1 unless the exception is thrown on.
            return FailCurrentOperation("ReOpen") >= 0;
        }
    }

    std::int64_t EncryptedRandomAccessFile::Seek(std::int64_t in_offset, SeekDirection in_direction)
    {
        try
        {
            m_blockIO->Flush();
            std::int64_t position = 0;
            if (DIRECTION_FROM_END == in_direction)
            {
                // The underlying file holds whole blocks, so its own end is of no use: with 5000
                // logical bytes flushed it holds 8192. It is placed at the logical end instead,
                // and the offset is then counted forward from there.
                position = m_file->Seek(m_logicalFileSize, DIRECTION_FROM_START);
                in_direction = DIRECTION_FORWARD;
            }
            else
            {
                // The underlying file works out directions relative to the current position, but
                // block transfers have moved it, so it is first put where the caller believes it
                // is. The block layer seeks before its own transfers and is not disturbed by this.
                position = m_file->Seek(m_logicalPosition, DIRECTION_FROM_START);
            }
            if (position < 0)
            {
                return position;
            }
            position = m_file->Seek(in_offset, in_direction);
            if (position >= 0)
            {
                m_logicalPosition = position;
            }
            return position;
        }
        catch (...)
        {
            return FailCurrentOperation("Seek");
        }
    }

    std::int64_t EncryptedRandomAccessFile::Extend(std::int64_t in_size)
    {
        if (in_size < 0)
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                FileError::Throw(MessageKeys::BinaryFileNegSize, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"EncryptedRandomAccessFile"),
                                                        kelvo_wstring(u"Extend"), GetName(), FileError::Decimal(in_size)});
            }
            return -1;
        }
        if (in_size < m_logicalFileSize)
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                FileError::Throw(MessageKeys::BinaryFileExtendTooSmall, {kelvo_wstring(u"Kelvo::Support::EncryptedRandomAccessFile"),
                                                               FileError::Decimal(in_size), GetName(), FileError::Decimal(m_logicalFileSize)});
            }
            return -1;
        }
        // Settles the empty file too: with in_size 0 the code below would seek to -1.
        if (in_size == m_logicalFileSize)
        {
            return in_size;
        }
        try
        {
            const std::uint8_t zero = 0;
            // Writing the last byte is enough to move the size. From 5000 to 10000, the zero lands
            // at offset 1807 of block 2. The position ends at the new size, not where it was
            // before.
            if ((in_size - 1 == Seek(in_size - 1, DIRECTION_FROM_START)) && (1 == Write(ConstByteSpan(&zero, 1))))
            {
                return in_size;
            }
            return -1;
        }
        catch (...)
        {
            // Reached in the throwing mode, since otherwise Seek and Write turn their failures
            // into -1. The caught message becomes the detail of a swap encryption error.
            KELVO_THROW(SupportException(SupportError(KV_ERR_SWAP_ENCRYPT),
                                         {LocalizableString(kelvo_wstring(u"EncryptedRandomAccessFile::Extend")),
                                          LocalizableString(GetCurrentExceptionMessageForApplication())}));
        }
    }

    void EncryptedRandomAccessFile::Clear()
    {
        m_logicalFileSize = 0;
        m_logicalPosition = 0;
        m_blockIO->Clear();
    }

    void EncryptedRandomAccessFile::Close()
    {
        // Comes before the close, while the file can still take the modified block. The logical
        // size is kept; the position is not.
        m_blockIO->Flush();
        m_logicalPosition = 0;
        m_file->Close();
    }
}
