#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    class IBlockEncryption;
    class IEncryptedBlockIO;
    class ILogger;

    /// A byte-addressed file whose underlying file holds only whole 4096-byte blocks of
    /// AES-256 ciphertext under a key that lives in this object alone. The plaintext length
    /// (the logical size) is kept in memory: the file cannot be read once this object is
    /// gone. Reads stop at the logical size; a seek may go past it, and a write there leaves
    /// a gap that reads as zeros.
    ///
    /// Errors follow the underlying file's error mode: ERRORMODE_THROW throws, otherwise the
    /// error is logged and the operation returns -1 (false for ReOpen). One thread at a time.
    class EncryptedRandomAccessFile : public IFile
    {
    public:
        /// Takes the file over; a null file makes a new swap file in the temporary folder
        /// ($TMPDIR). The cipher draws a fresh random key.
        EncryptedRandomAccessFile(std::unique_ptr<IFile> in_file, ILogger* in_logger);

        /// With a given cipher (known-answer tests).
        EncryptedRandomAccessFile(std::unique_ptr<IFile> in_file, std::unique_ptr<IBlockEncryption> in_encryption, ILogger* in_logger);

        /// A modified cached block is not written back.
        ~EncryptedRandomAccessFile() override;

        EncryptedRandomAccessFile(const EncryptedRandomAccessFile&) = delete;
        EncryptedRandomAccessFile& operator=(const EncryptedRandomAccessFile&) = delete;

        using IFile::Read;
        using IFile::ReadFully;
        using IFile::Write;

        bool IsOpen() const override;
        void Flush() override;
        ErrorMode GetErrorMode() const override;
        const kelvo_wstring& GetName() const override;
        std::int64_t GetPosition() override;

        /// Up to the view's size, never past the logical size: 0 at or past it.
        std::int64_t Read(ByteSpan in_readBuffer) override;

        /// Forgets the content, then reopens the underlying file.
        bool ReOpen(OpenMode in_mode) override;

        /// From the logical position or, for DIRECTION_FROM_END, the logical size.
        std::int64_t Seek(std::int64_t in_offset, SeekDirection in_direction) override;

        void SetErrorMode(ErrorMode in_mode) override;
        std::int64_t Write(ConstByteSpan in_writeBuffer) override;

        /// Grows the logical size by writing a zero as the new last byte.
        std::int64_t Extend(std::int64_t in_size) override;

        /// Forgets the content (size and position 0) and empties the underlying file.
        void Clear() override;

        /// Writes the cached block and closes the underlying file; the size is kept.
        void Close() override;

        std::int64_t GetLogicalSize() const
        {
            return m_logicalFileSize;
        }

    private:
        /// Logs the exception being handled and returns -1, or rethrows in ERRORMODE_THROW.
        std::int64_t FailCurrentOperation(const char* in_operation);

        std::int64_t DoRead(ByteSpan in_readBuffer);
        std::int64_t DoWrite(ConstByteSpan in_writeBuffer);

        std::unique_ptr<IFile> m_file;
        std::unique_ptr<IBlockEncryption> m_encryption;
        std::unique_ptr<IEncryptedBlockIO> m_blockIO;
        std::int64_t m_logicalFileSize = 0;
        std::int64_t m_logicalPosition = 0;
        std::int64_t m_blockSize = 0;
        std::vector<std::uint8_t> m_blockBuffer;
        ILogger* m_logger;
    };
}
