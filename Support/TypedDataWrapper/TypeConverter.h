#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// Text of typed SQL values.
    class TypeConverter
    {
    public:
        /// Writes the in_count bytes as 2 * in_count upper-case hexadecimal digits (high
        /// nibble first) into out_chars, without prefix, separators or terminator; with
        /// in_reverse the bytes are taken from the last to the first, which prints a
        /// little-endian integer field as a number.
        static void ConvertBinaryToHex(
            const std::uint8_t* in_bytes,
            std::uint32_t in_count,
            char* out_chars,
            bool in_reverse = false);

        /// The same into UTF-16 code units.
        static void ConvertBinaryToHex(
            const std::uint8_t* in_bytes,
            std::uint32_t in_count,
            char16_t* out_chars,
            bool in_reverse = false);
    };
}
