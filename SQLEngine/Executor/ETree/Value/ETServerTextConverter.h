#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// Text into a number, a truth value, a date or a timestamp read as the server reads it
    /// (the readers of SEServerTextReader): what the server refuses is an invalid character
    /// value for a cast (22018), a decimal beyond its precision is out of range (22003), and
    /// rounding to the scale posts nothing, as on the server. Text and binary values convert
    /// as the server's CAST does: text to its UTF-8 bytes, bytes read as UTF-8 text.
    class ETServerTextConverter final : public Support::ISqlToSqlConverter
    {
    public:
        /// Whether the server's reading applies from the source type to the target type: a
        /// narrow or wide text into a signed integer, a floating type, NUMERIC, DECIMAL, BIT,
        /// DATE or TIMESTAMP; a text into a binary type and a binary value into a text.
        static bool Applies(const Support::SqlTypeMetadata& in_source, const Support::SqlTypeMetadata& in_target);

        std::unique_ptr<Support::ConversionResult> Convert(Support::SqlData& in_source, Support::SqlData& in_target) override;
    };

    /// Bytes written out as the server writes its text: valid UTF-8 as it is; each invalid
    /// sequence one U+FFFD as many times as the server counts it (a surrogate or a code
    /// point beyond U+10FFFF written in full, a lead byte with the continuation bytes that
    /// could still belong to it, and a sequence cut short once each; any other byte once).
    std::string ETServerTextOfBytes(const std::uint8_t* in_bytes, std::size_t in_length);

    /// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate, code point
    /// beyond U+10FFFF or sequence cut short), which ETServerTextOfBytes gives back as they
    /// are: checked in place, without a copy.
    bool ETIsWellFormedUtf8(const std::uint8_t* in_bytes, std::size_t in_length);

    /// Bytes read as UTF-8 as the server's string functions that change characters (UPPER,
    /// LOWER) read them: as ETServerTextOfBytes, but for a surrogate, whose every byte is
    /// one U+FFFD.
    std::u32string ETReadBytesAsServerStrings(const std::uint8_t* in_bytes, std::size_t in_length);
}
