#pragma once
// The null bitmap of a typed column of a row set: row i is NULL when bit (i mod 8) of
// byte (i div 8) is set, the least significant bit standing for the lowest row. Servers
// may send a bitmap shorter than the column: rows beyond its end are not NULL, so an
// empty bitmap means no NULL at all.
#include <cstdint>
#include <string>

namespace Kelvo::Tolva
{
    class TolvaNullBitmap
    {
    public:
        // Whether row in_row (counted from 0 within the row set) is NULL in in_nulls.
        static bool IsNull(const std::string& in_nulls, std::uint64_t in_row) noexcept
        {
            const std::uint64_t byteIndex = in_row / 8;
            if (byteIndex >= in_nulls.size())
            {
                return false;
            }
            const auto byte = static_cast<unsigned char>(in_nulls[byteIndex]);
            return ((byte >> (in_row % 8)) & 1U) != 0;
        }

        /// The same test for a bitmap of either sense: with in_isValidityBitmap a set bit
        /// marks a value (Arrow's sense) and a clear one NULL. Rows past the end are values
        /// in both senses.
        static bool IsNullInSense(const std::string& in_nulls, std::uint64_t in_row, bool in_isValidityBitmap) noexcept
        {
            const std::uint64_t byteIndex = in_row / 8;
            if (byteIndex >= in_nulls.size())
            {
                return false;
            }
            const bool isSet = (((static_cast<unsigned char>(in_nulls[byteIndex]) >> (in_row % 8)) & 1U) != 0);
            return isSet != in_isValidityBitmap;
        }
    };
}
