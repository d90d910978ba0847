/*
 * Turns text into raw byte strings by shifting and masking each code unit, so the byte order
 * doesn't depend on the host.
 */
#pragma once

#include <string>

namespace KelvoTest
{
    /// The UTF-16 bytes of in_text, little-endian unless asked otherwise.
    inline std::string Utf16(const std::u16string& in_text, bool in_littleEndian = true)
    {
        std::string bytes;
        for (char16_t unit : in_text)
        {
            // U+20AC gives low AC and high 20, so little-endian output is AC 20.
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += in_littleEndian ? low : high;
            bytes += in_littleEndian ? high : low;
        }
        return bytes;
    }

    /// The UTF-32LE bytes of in_text.
    inline std::string Utf32(const std::u32string& in_text)
    {
        std::string bytes;
        for (char32_t unit : in_text)
        {
            for (int i = 0; i < 4; ++i)
            {
                // Lowest byte first: U+1F600 becomes 00 F6 01 00.
                bytes += static_cast<char>((unit >> (8 * i)) & 0xFF);
            }
        }
        return bytes;
    }
}
