#pragma once
// The NULL rows of a block of a result column as a bitmap, as columnar batches send them.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kelvo::Support
{
    /// The NULL rows of a block as a bitmap: the block's row i is bit m_firstBit + i of
    /// m_bytes, the least significant bit of a byte first. A set bit marks NULL, or with
    /// m_isValidity a value (a clear one NULL). Rows past the m_size bytes are values in
    /// either sense, so no bytes at all means no NULL. Also a row predicate, for the writers
    /// that take one.
    struct BulkNullBitmap
    {
        bool operator()(std::uint32_t in_index) const noexcept
        {
            const std::uint64_t bit = m_firstBit + in_index;
            if (bit / 8 >= m_size)
            {
                return false;
            }
            return (0 != ((m_bytes[bit / 8] >> (bit % 8)) & 1U)) != m_isValidity;
        }

        /// The NULL flags of the 64 rows from row in_index, as set bits (rows past the bytes
        /// clear). Inline: the block writers call it once per 64 rows.
        std::uint64_t NullWord(std::uint32_t in_index) const noexcept
        {
            const std::uint64_t bit = m_firstBit + in_index;
            const std::uint64_t first = bit / 8;
            const unsigned shift = static_cast<unsigned>(bit % 8);
            if (first + 9 > m_size)
            {
                return TailWord(first, shift);
            }
            std::uint64_t word = 0;
            std::memcpy(&word, m_bytes + first, sizeof(word));
            const unsigned char high = m_bytes[first + 8];
            static_assert(std::endian::native == std::endian::little, "the bitmap's bytes are read as one little-endian word");
            if (0 != shift)
            {
                word = (word >> shift) | (static_cast<std::uint64_t>(high) << (64 - shift));
            }
            return m_isValidity ? ~word : word;
        }

        /// Writes the lengths of in_rowCount rows from the first: the NULL length
        /// (BULK_NULL_LENGTH) for a NULL row, in_valueLength for the others; 64 rows a step.
        void FillLengths(std::int32_t* out_lengths, std::uint32_t in_rowCount, std::int32_t in_valueLength) const noexcept;

        const unsigned char* m_bytes = nullptr;
        std::size_t m_size = 0;
        std::uint64_t m_firstBit = 0;
        bool m_isValidity = false;

    private:
        /// NullWord near the end of the bytes, from byte in_first and bit in_shift.
        std::uint64_t TailWord(std::uint64_t in_first, unsigned in_shift) const noexcept;
    };

    /// Writes in_value into the in_count slots from out_slots, 64 at a time with a count
    /// known when compiling, which the compiler writes a vector at a time.
    template <typename T>
    inline void FillBulkRows(T* out_slots, std::uint32_t in_count, T in_value) noexcept
    {
        for (; in_count >= 64; in_count -= 64, out_slots += 64)
        {
            std::fill_n(out_slots, 64, in_value);
        }
        std::fill_n(out_slots, in_count, in_value);
    }
}
