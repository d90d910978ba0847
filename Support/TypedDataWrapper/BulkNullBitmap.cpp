/*
 * Turns a NULL bitmap into row lengths, 64 rows at a time. FillLengths takes each group's flags
 * from NullWord, which falls back to TailWord when fewer than nine bytes remain to be read.
 */
#include "Support/TypedDataWrapper/BulkNullBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"

namespace Kelvo::Support
{
    std::uint64_t BulkNullBitmap::TailWord(std::uint64_t in_first, unsigned in_shift) const noexcept
    {
        // Bytes past the end read as all values in either sense.
        const unsigned char fill = m_isValidity ? 0xFF : 0x00;
        unsigned char bytes[8];
        for (std::size_t i = 0; i < sizeof(bytes); ++i)
        {
            // The fill byte becomes all clear bits after the inversion at the end, so missing rows
            // count as values in both senses.
            bytes[i] = (in_first + i < m_size) ? m_bytes[in_first + i] : fill;
        }
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof(word));
        const unsigned char high = (in_first + 8 < m_size) ? m_bytes[in_first + 8] : fill;
        if (0 != in_shift)
        {
            // With a shift of 3, the top three bits come from the ninth byte. A shift of 0 must
            // skip this, as shifting a 64-bit word by 64 is undefined.
            word = (word >> in_shift) | (static_cast<std::uint64_t>(high) << (64 - in_shift));
        }
        return m_isValidity ? ~word : word;
    }

    void BulkNullBitmap::FillLengths(std::int32_t* out_lengths, std::uint32_t in_rowCount, std::int32_t in_valueLength) const noexcept
    {
        if ((nullptr == m_bytes) || (0 == m_size))
        {
            FillBulkRows(out_lengths, in_rowCount, in_valueLength);
            return;
        }
        for (std::uint32_t first = 0; first < in_rowCount; first += 64)
        {
            const std::uint32_t count = std::min<std::uint32_t>(64, in_rowCount - first);
            std::uint64_t nulls = NullWord(first);
            if (count < 64)
            {
                // Clears the flags of rows beyond the last one, which would otherwise make the
                // loop below write past the caller's array.
                nulls &= (std::uint64_t{1} << count) - 1;
            }
            std::int32_t* lengths = out_lengths + first;
            if (((count < 64) ? ((std::uint64_t{1} << count) - 1) : ~std::uint64_t{0}) == nulls)
            {
                FillBulkRows(lengths, count, BULK_NULL_LENGTH);
                continue;
            }
            // Values first, then each NULL by its bit: NULLs are mostly few.
            FillBulkRows(lengths, count, in_valueLength);
            // Each pass clears the lowest set bit, so the loop runs once per NULL row.
            for (; 0 != nulls; nulls &= nulls - 1)
            {
                lengths[std::countr_zero(nulls)] = BULK_NULL_LENGTH;
            }
        }
    }
}
