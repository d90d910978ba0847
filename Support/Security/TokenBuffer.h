#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::Support
{
    /// The bytes of one security token, owned. Tokens pass by value (moved), so whoever
    /// receives one owns its bytes. An empty token has length 0.
    class TokenBuffer
    {
    public:
        TokenBuffer() noexcept = default;

        /// A copy of in_length bytes.
        TokenBuffer(const void* in_bytes, std::uint32_t in_length);

        explicit TokenBuffer(std::vector<std::uint8_t>&& in_bytes) noexcept;

        TokenBuffer(TokenBuffer&& io_other) noexcept = default;
        TokenBuffer& operator=(TokenBuffer&& io_other) noexcept = default;
        TokenBuffer(const TokenBuffer&) = delete;
        TokenBuffer& operator=(const TokenBuffer&) = delete;

        std::uint32_t GetLength() const noexcept
        {
            return static_cast<std::uint32_t>(m_bytes.size());
        }

        /// Null for an empty token.
        const std::uint8_t* GetBytes() const noexcept
        {
            return m_bytes.empty() ? nullptr : m_bytes.data();
        }

        bool IsEmpty() const noexcept
        {
            return m_bytes.empty();
        }

        const std::vector<std::uint8_t>& GetByteVector() const noexcept
        {
            return m_bytes;
        }

        /// Replaces the bytes with a copy of in_bytes.
        void Assign(const std::vector<std::uint8_t>& in_bytes);

        void Clear() noexcept;

    private:
        std::vector<std::uint8_t> m_bytes;
    };
}
