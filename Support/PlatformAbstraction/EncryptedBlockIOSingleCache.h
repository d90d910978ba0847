#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::Support
{
    class IBlockEncryption;
    class IFile;

    /// Whole encrypted blocks of an underlying file.
    class IEncryptedBlockIO
    {
    public:
        virtual ~IEncryptedBlockIO() = default;

        virtual std::uint64_t GetBlockSize() = 0;

        /// Writes a whole block; with in_cache it stays in memory until another block takes
        /// its place or the file is flushed.
        virtual void WriteBlock(std::int64_t in_index, const std::uint8_t* in_data, bool in_cache) = 0;

        /// Patches part of a block, which is brought into the cache first.
        virtual void UpdateBlock(std::int64_t in_index, const std::uint8_t* in_data, std::uint64_t in_offset, std::uint64_t in_size) = 0;

        /// Reads a whole block.
        virtual void ReadBlock(std::int64_t in_index, std::uint8_t* out_block) = 0;

        /// Reads consecutive whole blocks (as ReadBlock on each).
        virtual void ReadBlocks(std::int64_t in_first, std::int64_t in_count, std::uint8_t* out_blocks);

        /// Writes consecutive whole blocks past the cache (as WriteBlock on each, the cached
        /// block among them replaced).
        virtual void WriteBlocks(std::int64_t in_first, std::int64_t in_count, const std::uint8_t* in_blocks);

        /// Writes a modified cached block, then flushes the file.
        virtual void Flush() = 0;

        /// Drops the cached block unwritten and empties the file.
        virtual void Clear() = 0;
    };

    /// The one plaintext block an encrypted file keeps in memory.
    class SingleBufferCache
    {
    public:
        explicit SingleBufferCache(std::int64_t in_blockSize);

        std::int64_t GetBlockIndex() const
        {
            return m_index;
        }

        bool IsModified() const
        {
            return m_isModified;
        }

        std::uint8_t* Get()
        {
            return m_buffer.data();
        }

        /// Copies a whole block in: it becomes the cached, modified block.
        void Store(std::int64_t in_index, const std::uint8_t* in_data);

        /// The buffer now holds the block as stored on disk.
        void SetClean(std::int64_t in_index);

        void MarkModified()
        {
            m_isModified = true;
        }

        void MarkWritten()
        {
            m_isModified = false;
        }

        void Empty()
        {
            m_index = -1;
            m_isModified = false;
        }

    private:
        std::int64_t m_blockSize;
        std::int64_t m_index = -1;
        bool m_isModified = false;
        std::vector<std::uint8_t> m_buffer;
    };

    /// Reads, decrypts, encrypts and writes 4096-byte blocks of an underlying file (block i
    /// at byte offset i x 4096, encrypted with the offset as its seed) and keeps one plaintext
    /// block as a write-back cache. A modified block reaches the disk when another block
    /// takes its place or on Flush, never on Clear or destruction.
    ///
    /// The underlying file is only ever written contiguously: a block written past the blocks
    /// on disk first brings the blocks in between (the cached one, or zeros) to disk, and a
    /// block never written reads as zeros.
    class EncryptedBlockIOSingleCache : public IEncryptedBlockIO
    {
    public:
        static constexpr std::uint64_t BLOCK_SIZE = 4096;

        /// Neither the file nor the cipher is owned.
        EncryptedBlockIOSingleCache(IFile& io_file, IBlockEncryption& in_encryption);

        std::uint64_t GetBlockSize() override;
        void WriteBlock(std::int64_t in_index, const std::uint8_t* in_data, bool in_cache) override;
        void UpdateBlock(std::int64_t in_index, const std::uint8_t* in_data, std::uint64_t in_offset, std::uint64_t in_size) override;
        void ReadBlock(std::int64_t in_index, std::uint8_t* out_block) override;

        /// One seek and one read a run of blocks on disk, decrypted in place.
        void ReadBlocks(std::int64_t in_first, std::int64_t in_count, std::uint8_t* out_blocks) override;

        /// One seek and one write a run of blocks, encrypted into the scratch buffer.
        void WriteBlocks(std::int64_t in_first, std::int64_t in_count, const std::uint8_t* in_blocks) override;

        void Flush() override;
        void Clear() override;

    private:
        void DoReadBlock(std::int64_t in_index, std::uint8_t* out_block);
        void DoWriteBlock(std::int64_t in_index, const std::uint8_t* in_data);
        void WriteCachedBlock();

        /// Brings the blocks before in_index to disk (the cached one as it stands, others as
        /// zeros), so that the file is written contiguously.
        void FillGapTo(std::int64_t in_index);

        IFile& m_file;
        IBlockEncryption& m_encryption;
        SingleBufferCache m_cache;
        std::vector<std::uint8_t> m_encryptedBuffer;
        std::vector<std::uint8_t> m_zeroBlock;
        /// Blocks the underlying file holds.
        std::int64_t m_diskBlocks = 0;
    };
}
