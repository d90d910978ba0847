/*
 * Moves fixed-size blocks between callers and an encrypted file, with one decrypted block held
 * back in memory. Single-block calls look at that cached block first and otherwise go through
 * DoReadBlock and DoWriteBlock; UpdateBlock loads its block into the cache and patches it there.
 * The run calls transfer past the cache and reconcile with it separately. Reads at or past
 * m_diskBlocks give zeros without touching the file, and writes past it fill the gap first.
 * m_encryptedBuffer is scratch space shared by the transfers, so its content does not survive a
 * nested write.
 */
#include "Support/PlatformAbstraction/EncryptedBlockIOSingleCache.h"

#include <algorithm>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/BCryptAes256BlockEncryption.h"
#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::int64_t BLOCK = static_cast<std::int64_t>(EncryptedBlockIOSingleCache::BLOCK_SIZE);

        /// Blocks moved by one read or write of a run.
        constexpr std::int64_t RUN_BLOCKS = 64;
    }

    void IEncryptedBlockIO::ReadBlocks(std::int64_t in_first, std::int64_t in_count, std::uint8_t* out_blocks)
    {
        const std::uint64_t size = GetBlockSize();
        for (std::int64_t i = 0; i < in_count; ++i)
        {
            ReadBlock(in_first + i, out_blocks + std::uint64_t(i) * size);
        }
    }

    void IEncryptedBlockIO::WriteBlocks(std::int64_t in_first, std::int64_t in_count, const std::uint8_t* in_blocks)
    {
        const std::uint64_t size = GetBlockSize();
        for (std::int64_t i = 0; i < in_count; ++i)
        {
            // The false asks for the block to stay out of the cache, so that a long run does not
            // displace what is cached.
            WriteBlock(in_first + i, in_blocks + std::uint64_t(i) * size, false);
        }
    }

    SingleBufferCache::SingleBufferCache(std::int64_t in_blockSize) : m_blockSize(in_blockSize)
    {
        KELVO_ASSERT(0 <= m_blockSize);
        m_buffer.assign(static_cast<std::size_t>(m_blockSize), 0);
    }

    void SingleBufferCache::Store(std::int64_t in_index, const std::uint8_t* in_data)
    {
        // A caller may have filled the buffer in place through Get. The data is then already
        // there, and memcpy between overlapping ranges would be undefined.
        if (in_data != m_buffer.data())
        {
            std::memcpy(m_buffer.data(), in_data, m_buffer.size());
        }
        m_index = in_index;
        m_isModified = true;
    }

    void SingleBufferCache::SetClean(std::int64_t in_index)
    {
        m_index = in_index;
        m_isModified = false;
    }

    EncryptedBlockIOSingleCache::EncryptedBlockIOSingleCache(IFile& io_file, IBlockEncryption& in_encryption) :
        m_file(io_file),
        m_encryption(in_encryption),
        m_cache(BLOCK)
    {
        m_encryptedBuffer.assign(BLOCK_SIZE, 0);
        // The encrypted size of a single byte is taken as the cipher's unit. 4096 must be a whole
        // number of units, 256 of them for a unit of 16 bytes, so that a block's ciphertext takes
        // exactly the block's place in the file.
        KELVO_ASSERT(0 == (BLOCK_SIZE % m_encryption.ComputeEncryptedSize(1)));
    }

    std::uint64_t EncryptedBlockIOSingleCache::GetBlockSize()
    {
        return BLOCK_SIZE;
    }

    void EncryptedBlockIOSingleCache::ReadBlock(std::int64_t in_index, std::uint8_t* out_block)
    {
        if (in_index < 0)
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::ReadBlock", "Invalid negative block index");
        }
        // An empty cache has index -1, which cannot match here because negative indexes were
        // refused above. The cached copy has to win, as it may hold changes the disk lacks.
        if (in_index == m_cache.GetBlockIndex())
        {
            std::memcpy(out_block, m_cache.Get(), BLOCK_SIZE);
            return;
        }
        DoReadBlock(in_index, out_block);
    }

    void EncryptedBlockIOSingleCache::WriteBlock(std::int64_t in_index, const std::uint8_t* in_data, bool in_cache)
    {
        if (in_index < 0)
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::WriteBlock", "Invalid negative block index");
        }
        // A cached block is replaced in the cache even when in_cache is false; writing past it
        // would leave a stale copy for later reads to return.
        if (in_index == m_cache.GetBlockIndex())
        {
            m_cache.Store(in_index, in_data);
            return;
        }
        if (!in_cache)
        {
            DoWriteBlock(in_index, in_data);
            return;
        }
        // The old block goes out before the buffer is overwritten. If that write throws, it is
        // still cached and still modified.
        WriteCachedBlock();
        m_cache.Store(in_index, in_data);
    }

    void EncryptedBlockIOSingleCache::UpdateBlock(std::int64_t in_index, const std::uint8_t* in_data, std::uint64_t in_offset, std::uint64_t in_size)
    {
        if (in_index < 0)
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::UpdateBlock", "Invalid negative block index");
        }
        // Written as a subtraction so that a huge in_size cannot wrap: offset 4000 leaves 96
        // bytes, and a size of 97 is refused.
        if ((in_offset > BLOCK_SIZE) || (in_size > BLOCK_SIZE - in_offset))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::UpdateBlock",
                                  "Invalid offset or size or trying to update past a block boundaries");
        }
        if (in_index != m_cache.GetBlockIndex())
        {
            WriteCachedBlock();
            // The read below decrypts into the cache's own buffer. With the index emptied first, a
            // read that throws leaves an empty cache instead of doubtful bytes under the old
            // block's index.
            m_cache.Empty();
            DoReadBlock(in_index, m_cache.Get());
            m_cache.SetClean(in_index);
        }
        if (0 != in_size)
        {
            std::memcpy(m_cache.Get() + in_offset, in_data, in_size);
        }
        m_cache.MarkModified();
    }

    void EncryptedBlockIOSingleCache::ReadBlocks(std::int64_t in_first, std::int64_t in_count, std::uint8_t* out_blocks)
    {
        // The last test keeps (in_first + in_count) x 4096 within 64 bits; a very large in_count
        // makes its right side negative and is refused too.
        if ((in_first < 0) || (in_count < 0) || (in_first > INT64_MAX / BLOCK - in_count))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::ReadBlock", "Invalid negative block index");
        }
        // Blocks of the run that the file already holds. With 8 on disk, a run of 10 from block 6
        // gives 2, and the other 8 are zeroed below; a run from block 9 gives -1, clamped to 0.
        const std::int64_t onDisk = std::clamp<std::int64_t>(m_diskBlocks - in_first, 0, in_count);
        for (std::int64_t done = 0; done < onDisk;)
        {
            const std::int64_t run = std::min(onDisk - done, RUN_BLOCKS);
            const std::int64_t offset = (in_first + done) * BLOCK;
            std::uint8_t* const out = out_blocks + done * BLOCK;
            if (offset != m_file.Seek(offset, DIRECTION_FROM_START))
            {
                ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Disk seek error");
            }
            if (run * BLOCK != m_file.Read(ByteSpan(out, static_cast<std::uint32_t>(run * BLOCK))))
            {
                ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Disk read error");
            }
            for (std::int64_t i = 0; i < run; ++i)
            {
                std::uint8_t* const block = out + i * BLOCK;
                // The seed is the block's own byte offset, not that of the run: block 3 uses 12288
                // whether it is read alone or among others.
                if (BLOCK_SIZE != m_encryption.DecryptBlock(static_cast<std::uint64_t>(offset + i * BLOCK), block, BLOCK_SIZE, block, BLOCK_SIZE))
                {
                    ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Unexpected decrypted size");
                }
            }
            done += run;
        }
        if (onDisk < in_count)
        {
            std::memset(out_blocks + onDisk * BLOCK, 0, static_cast<std::size_t>((in_count - onDisk) * BLOCK));
        }
        // The cached block may be newer than its copy on disk.
        const std::int64_t cached = m_cache.GetBlockIndex();
        // Has to follow the zero fill as well as the reads, since a cached block past the blocks
        // on disk would otherwise come back as zeros.
        if ((cached >= in_first) && (cached < in_first + in_count))
        {
            std::memcpy(out_blocks + (cached - in_first) * BLOCK, m_cache.Get(), BLOCK_SIZE);
        }
    }

    void EncryptedBlockIOSingleCache::WriteBlocks(std::int64_t in_first, std::int64_t in_count, const std::uint8_t* in_blocks)
    {
        if ((in_first < 0) || (in_count < 0) || (in_first > INT64_MAX / BLOCK - in_count))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::WriteBlock", "Invalid negative block index");
        }
        if (0 == in_count)
        {
            return;
        }
        const std::int64_t cached = m_cache.GetBlockIndex();
        if ((cached >= in_first) && (cached < in_first + in_count))
        {
            // Replaced by the run: its old content need not reach the disk.
            m_cache.Empty();
        }
        // Has to precede the encryption below, as filling the gap uses m_encryptedBuffer for its
        // own blocks.
        FillGapTo(in_first);
        // Grown on the first run to 64 x 4096 = 262144 bytes and kept; single blocks go on using
        // its first 4096.
        if (m_encryptedBuffer.size() < std::size_t(RUN_BLOCKS * BLOCK))
        {
            m_encryptedBuffer.assign(static_cast<std::size_t>(RUN_BLOCKS * BLOCK), 0);
        }
        for (std::int64_t done = 0; done < in_count;)
        {
            const std::int64_t run = std::min(in_count - done, RUN_BLOCKS);
            const std::int64_t offset = (in_first + done) * BLOCK;
            for (std::int64_t i = 0; i < run; ++i)
            {
                if (BLOCK_SIZE != m_encryption.EncryptBlock(static_cast<std::uint64_t>(offset + i * BLOCK), in_blocks + (done + i) * BLOCK,
                                                            BLOCK_SIZE, m_encryptedBuffer.data() + i * BLOCK, BLOCK_SIZE))
                {
                    ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Unexpected encrypted size");
                }
            }
            if (offset != m_file.Seek(offset, DIRECTION_FROM_START))
            {
                ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Disk seek error");
            }
            if (run * BLOCK != m_file.Write(ConstByteSpan(m_encryptedBuffer.data(), static_cast<std::uint32_t>(run * BLOCK))))
            {
                ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Disk write error");
            }
            done += run;
            // Counted once the write has succeeded, so that a failure part-way leaves the finished
            // rounds readable. The maximum keeps the count from shrinking when earlier blocks are
            // overwritten.
            m_diskBlocks = std::max(m_diskBlocks, in_first + done);
        }
    }

    void EncryptedBlockIOSingleCache::Flush()
    {
        WriteCachedBlock();
        m_file.Flush();
    }

    void EncryptedBlockIOSingleCache::Clear()
    {
        m_cache.Empty();
        KELVO_ASSERT((0 > m_cache.GetBlockIndex()) && !m_cache.IsModified());
        m_file.Clear();
        // Without this, reads would look in the emptied file for blocks it no longer holds instead
        // of giving zeros.
        m_diskBlocks = 0;
    }

    void EncryptedBlockIOSingleCache::WriteCachedBlock()
    {
        if (!m_cache.IsModified())
        {
            return;
        }
        KELVO_ASSERT(0 <= m_cache.GetBlockIndex() && (NULL != m_cache.Get()));
        DoWriteBlock(m_cache.GetBlockIndex(), m_cache.Get());
        // The block stays cached and readable; it merely needs no further write until it changes
        // again.
        m_cache.MarkWritten();
    }

    void EncryptedBlockIOSingleCache::DoReadBlock(std::int64_t in_index, std::uint8_t* out_block)
    {
        if (in_index >= m_diskBlocks)
        {
            // Never written: a hole left by a seek or an extension past the end.
            std::memset(out_block, 0, BLOCK_SIZE);
            return;
        }
        KELVO_ASSERT(in_index <= INT64_MAX / BLOCK);
        const std::int64_t offset = in_index * BLOCK;
        if (offset != m_file.Seek(offset, DIRECTION_FROM_START))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Disk seek error");
        }
        // The ciphertext goes to the scratch buffer, so a failed seek or read leaves out_block as
        // it was.
        if (BLOCK != m_file.Read(ByteSpan(m_encryptedBuffer.data(), static_cast<std::uint32_t>(BLOCK_SIZE))))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Disk read error");
        }
        if (BLOCK_SIZE != m_encryption.DecryptBlock(static_cast<std::uint64_t>(offset), m_encryptedBuffer.data(), BLOCK_SIZE, out_block, BLOCK_SIZE))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Unexpected decrypted size");
        }
    }

    void EncryptedBlockIOSingleCache::FillGapTo(std::int64_t in_index)
    {
        // DoWriteBlock calls this method in turn, but for the block equal to m_diskBlocks there is
        // no gap, so the nesting ends there and the count grows by one a round. With 2 blocks on
        // disk and block 3 cached, a write of block 5 puts zeros at 2, the cached block at 3 and
        // zeros at 4.
        while (m_diskBlocks < in_index)
        {
            const std::int64_t gap = m_diskBlocks;
            if (gap == m_cache.GetBlockIndex())
            {
                DoWriteBlock(gap, m_cache.Get());
                m_cache.MarkWritten();
                continue;
            }
            if (m_zeroBlock.empty())
            {
                m_zeroBlock.assign(BLOCK_SIZE, 0);
            }
            DoWriteBlock(gap, m_zeroBlock.data());
        }
    }

    void EncryptedBlockIOSingleCache::DoWriteBlock(std::int64_t in_index, const std::uint8_t* in_data)
    {
        KELVO_ASSERT(in_index <= INT64_MAX / BLOCK);
        // The file is written contiguously: the blocks in between go first.
        FillGapTo(in_index);
        const std::int64_t offset = in_index * BLOCK;
        if (BLOCK_SIZE != m_encryption.EncryptBlock(static_cast<std::uint64_t>(offset), in_data, BLOCK_SIZE, m_encryptedBuffer.data(), BLOCK_SIZE))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Unexpected encrypted size");
        }
        if (offset != m_file.Seek(offset, DIRECTION_FROM_START))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Disk seek error");
        }
        if (BLOCK != m_file.Write(ConstByteSpan(m_encryptedBuffer.data(), static_cast<std::uint32_t>(BLOCK_SIZE))))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoWriteBlock", "Disk write error");
        }
        if (in_index >= m_diskBlocks)
        {
            m_diskBlocks = in_index + 1;
        }
    }
}
