#include "tools/Buffer.h"

#include <bit>
#include <cstdlib>
#include <new>

#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    Buffer::~Buffer()
    {
        std::free(m_data);
    }

    void Buffer::AllowHelper(std::uint32_t in_byteCount)
    {
        const bool mustMove = (0 != m_getMark) || (m_capacity - m_putMark < in_byteCount);
        KELVO_TRACE(4, "Allowing %u on buffer %p%s", in_byteCount, static_cast<const void*>(this),
                    mustMove ? "; requires REALLOC or move" : "");

        if ((m_getMark > 0) && (m_getMark < m_putMark))
        {
            kelvo_memmove(m_data, m_capacity, m_data + m_getMark, m_putMark - m_getMark);
            m_putMark -= m_getMark;
            m_getMark = 0;
        }
        else if (m_getMark == m_putMark)
        {
            // Everything was consumed: start over at the front, or a buffer that is filled
            // and drained in turns would grow without end.
            m_getMark = 0;
            m_putMark = 0;
        }
        if (m_capacity - m_putMark >= in_byteCount)
        {
            return;
        }

        const std::uint64_t needed = static_cast<std::uint64_t>(m_putMark) + in_byteCount;
        if (needed > (std::uint64_t{1} << 31))
        {
            KELVO_TRACE(1, "newCapacity= %u in_byteCount=%u m_capacity=%u m_putMark=%u", 0u, in_byteCount, m_capacity,
                        m_putMark);
            KELVO_THROW(std::bad_alloc());
        }
        const std::uint64_t newCapacity = std::bit_ceil(((needed - 1) | 7u) + 1);
        void* storage = m_data;
        REALLOC(storage, static_cast<std::size_t>(newCapacity), false);
        m_data = static_cast<std::uint8_t*>(storage);
        m_capacity = static_cast<std::uint32_t>(newCapacity);
    }

    void Buffer::Put(const void* in_data, std::uint32_t in_length)
    {
        if (0 == in_length)
        {
            return;
        }
        Allow(in_length);
        kelvo_memcpy(m_data + m_putMark, m_capacity - m_putMark, in_data, in_length);
        m_putMark += in_length;
    }

    void Buffer::Consume(std::uint32_t in_length) noexcept
    {
        const std::uint32_t inUse = m_putMark - m_getMark;
        m_getMark += (in_length < inUse) ? in_length : inUse;
    }
}
