/*
 * Allocates and frees the zero-filled bytes of one memory-file block.
 */
#include "DSI/MemoryFileBlock.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    std::uint32_t MemoryFileBlock::CheckBlockSize(std::uint32_t in_blockSize)
    {
        KELVO_ASSERT(0 < in_blockSize);
        return in_blockSize;
    }

    // CheckBlockSize runs inside the first initializer, before the array is allocated.
    MemoryFileBlock::MemoryFileBlock(std::uint32_t in_blockSize) :
        m_data(new std::uint8_t[CheckBlockSize(in_blockSize)]()),
        m_size(in_blockSize)
    {
    }

    MemoryFileBlock::~MemoryFileBlock() = default;
}
