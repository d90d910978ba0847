#pragma once
// The NULL rows of a block of a result column as a bitmap, as columnar batches send them.

#include <cstddef>
#include <cstdint>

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
        /// clear).
        std::uint64_t NullWord(std::uint32_t in_index) const noexcept;

        /// Writes the lengths of in_rowCount rows from the first: the NULL length
        /// (BULK_NULL_LENGTH) for a NULL row, in_valueLength for the others; 64 rows a step.
        void FillLengths(std::int32_t* out_lengths, std::uint32_t in_rowCount, std::int32_t in_valueLength) const noexcept;

        const unsigned char* m_bytes = nullptr;
        std::size_t m_size = 0;
        std::uint64_t m_firstBit = 0;
        bool m_isValidity = false;
    };
}
