#include "Support/TypedDataWrapper/BulkNullBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"

namespace Kelvo::Support
{
    std::uint64_t BulkNullBitmap::NullWord(std::uint32_t in_index) const noexcept
    {
        const std::uint64_t bit = m_firstBit + in_index;
        const std::uint64_t first = bit / 8;
        const unsigned shift = static_cast<unsigned>(bit % 8);
        // Bytes past the end read as all values in either sense.
        const unsigned char fill = m_isValidity ? 0xFF : 0x00;
        std::uint64_t word = 0;
        unsigned char high = fill;
        if (first + 9 <= m_size)
        {
            std::memcpy(&word, m_bytes + first, sizeof(word));
            high = m_bytes[first + 8];
        }
        else
        {
            unsigned char bytes[8];
            for (std::size_t i = 0; i < sizeof(bytes); ++i)
            {
                bytes[i] = (first + i < m_size) ? m_bytes[first + i] : fill;
            }
            std::memcpy(&word, bytes, sizeof(word));
            if (first + 8 < m_size)
            {
                high = m_bytes[first + 8];
            }
        }
        static_assert(std::endian::native == std::endian::little, "the bitmap's bytes are read as one little-endian word");
        if (0 != shift)
        {
            word = (word >> shift) | (static_cast<std::uint64_t>(high) << (64 - shift));
        }
        return m_isValidity ? ~word : word;
    }

    void BulkNullBitmap::FillLengths(std::int32_t* out_lengths, std::uint32_t in_rowCount, std::int32_t in_valueLength) const noexcept
    {
        if ((nullptr == m_bytes) || (0 == m_size))
        {
            std::fill_n(out_lengths, in_rowCount, in_valueLength);
            return;
        }
        for (std::uint32_t first = 0; first < in_rowCount; first += 64)
        {
            const std::uint32_t count = std::min<std::uint32_t>(64, in_rowCount - first);
            std::uint64_t nulls = NullWord(first);
            if (count < 64)
            {
                nulls &= (std::uint64_t{1} << count) - 1;
            }
            std::int32_t* lengths = out_lengths + first;
            if (((count < 64) ? ((std::uint64_t{1} << count) - 1) : ~std::uint64_t{0}) == nulls)
            {
                std::fill_n(lengths, count, BULK_NULL_LENGTH);
                continue;
            }
            // Values first, then each NULL by its bit: NULLs are mostly few.
            std::fill_n(lengths, count, in_valueLength);
            for (; 0 != nulls; nulls &= nulls - 1)
            {
                lengths[std::countr_zero(nulls)] = BULK_NULL_LENGTH;
            }
        }
    }
}
