#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    /// Measures of the encodings, used to size buffers.
    class EncodingInfo
    {
    public:
        /// 2 for UTF-16, 4 for UTF-32, 1 for every other value (invalid ones included).
        static std::uint8_t GetNumBytesInCodeUnit(EncodingType in_encoding);

        /// The most code units one character takes (1, 2, 3, 4, 6 or 8).
        static std::uint8_t GetMaxCodeUnitsPerCharacter(EncodingType in_encoding);

        /// Code-unit width times the most code units per character.
        static std::uint8_t GetMaxBytesPerCharacter(EncodingType in_encoding);

        /// An upper bound of the byte length of in_byteCount bytes of source text once
        /// converted into the target; UINT64_MAX when the bound does not fit.
        static std::uint64_t GetMaxBytesAfterConversion(
            std::uint64_t in_byteCount,
            EncodingType in_source,
            EncodingType in_target);

        /// Byte length of the text before its NUL character (a zero code unit of the
        /// encoding's width).
        static std::int32_t GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding);

        /// Text in the source encoding reads the same in the target one, so it can be copied
        /// byte for byte: the same encoding, the two numbers of Windows-1252 (cp1252 and
        /// ibm-5348), or US-ASCII into an encoding whose bytes below 0x80 are ASCII. Not
        /// symmetric: ASCII-compatible text is no US-ASCII text.
        static bool IsCopyCompatible(EncodingType in_source, EncodingType in_target);
    };

    /// True for encodings whose bytes below 0x80 are ASCII.
    bool IsAsciiCompatibleEncoding(EncodingType in_encoding);
}
