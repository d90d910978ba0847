#pragma once

#include <cstdint>
#include <string>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine::ETText
{
    /// Character text as code points. Narrow text is UTF-8, wide text UTF-16 (or UTF-32 when
    /// the holder says so). A byte that starts no valid UTF-8 sequence is kept as one unit
    /// of its own (above the Unicode range) and written back unchanged, so nothing is lost
    /// and no character is ever cut.
    std::u32string Decode(const std::uint8_t* in_bytes, std::uint32_t in_length, Support::EncodingType in_encoding);

    std::string Encode(const std::u32string& in_text, Support::EncodingType in_encoding);

    /// The encoding of a holder's text: UTF-16 or UTF-32 for the wide types, UTF-8 otherwise.
    Support::EncodingType EncodingOf(const Support::SqlTypeMetadata& in_metadata);

    bool IsWide(Support::EncodingType in_encoding);

    /// True for a unit that stands for an undecodable byte.
    inline bool IsRawByte(char32_t in_unit)
    {
        return in_unit > 0x10FFFF;
    }

    /// The text upper- or lower-cased under the default locale (raw bytes unchanged).
    std::u32string ChangeCase(const std::u32string& in_text, bool in_toUpper);
}
