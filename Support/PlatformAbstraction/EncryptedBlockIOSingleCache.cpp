#include "Support/PlatformAbstraction/EncryptedBlockIOSingleCache.h"

#include <cstring>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/BCryptAes256BlockEncryption.h"
#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::int64_t BLOCK = static_cast<std::int64_t>(EncryptedBlockIOSingleCache::BLOCK_SIZE);
    }

    SingleBufferCache::SingleBufferCache(std::int64_t in_blockSize) : m_blockSize(in_blockSize)
    {
        KELVO_ASSERT(0 <= m_blockSize);
        m_buffer.assign(static_cast<std::size_t>(m_blockSize), 0);
    }

    void SingleBufferCache::Store(std::int64_t in_index, const std::uint8_t* in_data)
    {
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
        WriteCachedBlock();
        m_cache.Store(in_index, in_data);
    }

    void EncryptedBlockIOSingleCache::UpdateBlock(std::int64_t in_index, const std::uint8_t* in_data, std::uint64_t in_offset, std::uint64_t in_size)
    {
        if (in_index < 0)
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::UpdateBlock", "Invalid negative block index");
        }
        if ((in_offset > BLOCK_SIZE) || (in_size > BLOCK_SIZE - in_offset))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::UpdateBlock",
                                  "Invalid offset or size or trying to update past a block boundaries");
        }
        if (in_index != m_cache.GetBlockIndex())
        {
            WriteCachedBlock();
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
        if (BLOCK != m_file.Read(ByteSpan(m_encryptedBuffer.data(), static_cast<std::uint32_t>(BLOCK_SIZE))))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Disk read error");
        }
        if (BLOCK_SIZE != m_encryption.DecryptBlock(static_cast<std::uint64_t>(offset), m_encryptedBuffer.data(), BLOCK_SIZE, out_block, BLOCK_SIZE))
        {
            ThrowSwapEncryptError("EncryptedBlockIOSingleCache::DoReadBlock", "Unexpected decrypted size");
        }
    }

    void EncryptedBlockIOSingleCache::DoWriteBlock(std::int64_t in_index, const std::uint8_t* in_data)
    {
        KELVO_ASSERT(in_index <= INT64_MAX / BLOCK);
        // The file is written contiguously: the blocks in between go first, the cached one
        // as it stands, others as zeros.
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
