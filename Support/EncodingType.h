#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// The number of a character encoding. Each valid value (0 to ENC_MAX) names one ICU
    /// converter (ICUUtils::GetEncoding); ENC_INVALID marks the absence of an encoding.
    enum EncodingType : std::int32_t
    {
        ENC_INVALID = -1,
        ENC_UTF8 = 0,
        ENC_UTF16_LE = 1,
        ENC_UTF16_BE = 2,
        ENC_UTF32_LE = 3,
        ENC_UTF32_BE = 4,
        ENC_LATIN1 = 5,
        ENC_CP1252 = 6,
        ENC_US_ASCII = 7,
        ENC_IBM_5348 = 96, ///< A Windows-1252 variant; transcoded as ENC_CP1252.
        ENC_CESU8 = 140,
        ENC_MAX = 140
    };

    /// Number of encodings in the encoding table.
    inline constexpr std::int32_t ENC_COUNT = ENC_MAX + 1;

    /// Length value meaning "the buffer ends with a NUL character of its encoding; measure it".
    inline constexpr std::int32_t KELVO_NTS = -3;

    /// The largest byte length a string buffer may have (lengths are signed 32-bit values).
    inline constexpr std::int32_t KELVO_INT32_MAX = 2147483647;
}
