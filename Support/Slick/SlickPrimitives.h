#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvo::SlickPrimitives
{
    /// Appends to a caller buffer of fixed capacity; a write that does not fit marks the
    /// writer failed and writes nothing further.
    class Writer
    {
    public:
        Writer(std::uint8_t* out_buffer, std::size_t in_capacity) : m_begin(out_buffer), m_pos(out_buffer), m_end(out_buffer + in_capacity)
        {
        }

        bool Ok() const
        {
            return m_ok;
        }

        std::size_t Size() const
        {
            return static_cast<std::size_t>(m_pos - m_begin);
        }

        std::uint8_t* Position() const
        {
            return m_pos;
        }

        std::size_t Room() const
        {
            return m_ok ? static_cast<std::size_t>(m_end - m_pos) : 0;
        }

        /// Room for in_count bytes, or the writer fails.
        std::uint8_t* Reserve(std::size_t in_count);

        void PutByte(std::uint8_t in_byte);
        void PutBytes(const void* in_data, std::size_t in_count);

        /// Unsigned variable-length integer: 0 and 1 as themselves, 2..127 as 2n+1, larger
        /// values as 7-bit groups from the top, each doubled, the last with bit 0 set.
        void PutUlen(std::uint32_t in_value);

        /// A bit vector of in_bitCount bits: byte count (trailing zero bytes dropped), bytes.
        void PutBitvec(const std::uint8_t* in_bits, std::uint32_t in_bitCount);

        /// Count (> 0), minimum, width of (maximum - minimum), then the differences as
        /// fields of that width packed from bit 0.
        void PutUlenvec(const std::uint32_t* in_items, std::uint32_t in_count);

    private:
        std::uint8_t* m_begin;
        std::uint8_t* m_pos;
        std::uint8_t* m_end;
        bool m_ok = true;
    };

    /// Reads an untrusted image: every read is checked against the bytes left.
    class Reader
    {
    public:
        Reader(const std::uint8_t* in_data, std::size_t in_length) : m_pos(in_data), m_end(in_data + in_length)
        {
        }

        std::size_t Remaining() const
        {
            return static_cast<std::size_t>(m_end - m_pos);
        }

        const std::uint8_t* Position() const
        {
            return m_pos;
        }

        bool GetByte(std::uint8_t& out_byte);

        /// The next in_count bytes, or null when fewer are left.
        const std::uint8_t* Take(std::size_t in_count);

        /// False for a truncated value, more than 5 bytes or a value above 32 bits.
        bool GetUlen(std::uint32_t& out_value);

        /// A vector of in_bitCount bits into ceil(in_bitCount / 8) zero-filled bytes; false
        /// when more bytes are announced than the bits need or the input holds.
        bool GetBitvec(std::uint32_t in_bitCount, std::vector<std::uint8_t>& out_bits);

        /// A vector that must hold exactly in_expectedCount items; false (before allocating)
        /// for another count, a width above 32, too few bytes or an item beyond 32 bits.
        bool GetUlenvec(std::uint32_t in_expectedCount, std::vector<std::uint32_t>& out_items);

        /// Skips to a new position inside the input (used after an embedded stream).
        void SetPosition(const std::uint8_t* in_position)
        {
            m_pos = in_position;
        }

    private:
        const std::uint8_t* m_pos;
        const std::uint8_t* m_end;
    };

    /// Bits needed for the value (0 for 0).
    inline std::uint32_t BitLength(std::uint64_t in_value)
    {
        return (0 == in_value) ? 0u : static_cast<std::uint32_t>(64 - __builtin_clzll(in_value));
    }
}
