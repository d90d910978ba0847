#include "Support/Security/TokenBuffer.h"

#include <cstdint>
#include <utility>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    TokenBuffer::TokenBuffer(const void* in_bytes, std::uint32_t in_length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(in_bytes);
        if ((nullptr != bytes) && (0 != in_length))
        {
            m_bytes.assign(bytes, bytes + in_length);
        }
    }

    TokenBuffer::TokenBuffer(std::vector<std::uint8_t>&& in_bytes) noexcept :
        m_bytes(std::move(in_bytes))
    {
    }

    void TokenBuffer::Assign(const std::vector<std::uint8_t>& in_bytes)
    {
        // Token lengths travel as 32-bit numbers.
        KELVO_ASSERT(in_bytes.size() <= UINT32_MAX);
        m_bytes = in_bytes;
    }

    void TokenBuffer::Clear() noexcept
    {
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }
}
