#pragma once

#include <cstdint>
#include <string>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class SqlDataTypeUtilities;
    class SqlTypeMetadata;

    /// The UTF-8 text of typed SQL values: decimal numbers, ISO-style dates and times,
    /// hexadecimal bytes, character data re-encoded. Stateless; the default wide-character
    /// encoding is the process-wide database one.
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

        /// The text of a value described by its metadata: in_length bytes at in_value (the
        /// contents of a value holder). A NULL value, or one of length 0, gives the empty
        /// text; character data in UTF-8 or US-ASCII is copied as it is, other character
        /// data decoded from the metadata's encoding; everything else goes through
        /// ConvertToString with a maximum of twice the length.
        static void ConvertToUTF8String(
            const SqlDataTypeUtilities& in_utilities,
            const SqlTypeMetadata& in_metadata,
            const void* in_value,
            std::uint32_t in_length,
            bool in_isNull,
            std::string& out_string);

        /// The text of the raw value of an ODBC SQL type: integers, floats and doubles as
        /// native values; exact numerics, dates, times, timestamps and GUIDs as their value
        /// classes; BIT as one byte; character and binary data as in_length bytes, of which
        /// at most in_maxLength are used (binary data: at most in_maxLength hex digits).
        /// in_encoding is the encoding of wide-character data (ENC_INVALID: the database
        /// wide-character encoding); in_precision is the fractional-seconds precision of
        /// times and timestamps; in_scale is not used. A null value gives the empty text; an
        /// SQL type without a text form raises InvalidArgumentException (InvalidArgumentParam,
        /// "in_sqlType").
        static std::string ConvertToString(
            const SqlDataTypeUtilities& in_utilities,
            const void* in_value,
            std::int16_t in_sqlType,
            std::uint32_t in_length,
            std::int64_t in_maxLength,
            std::int16_t in_precision,
            std::int16_t in_scale,
            bool in_isUnsigned,
            EncodingType in_encoding = ENC_INVALID);
    };
}
