#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// Helpers with which data sources hand column values to the SDK: binary, narrow and wide
    /// values are copied into a value holder piece by piece, from a byte offset (in the
    /// holder's encoding) and up to a most number of bytes, converting the character encoding
    /// where value and holder differ; also hexadecimal text of bytes and back.
    ///
    /// Each piece is what one SQLGetData-style call delivers; the caller advances the offset by
    /// the bytes it received. The holder must own its buffer (TDW_BUFFER_OWNED) so that its
    /// length can be set freely.
    class DSITypeUtilities
    {
    public:
        DSITypeUtilities() = delete;

        /// The maximum size that sets no limit.
        static constexpr std::int32_t RETRIEVE_ALL_DATA = -1;

        /// The length result stating that more data remains while its total is not given
        /// (SQL_NO_TOTAL).
        static constexpr std::int64_t NO_TOTAL = -4;

        /// Two upper-case hexadecimal digits per byte, high nibble first, into out_buffer
        /// (2 * in_length characters, no NUL).
        static void BinaryToHexString(const std::uint8_t* in_buffer, std::uint32_t in_length, char* out_buffer);

        /// The bytes of hexadecimal text (digits in either case) into out_buffer
        /// (in_length / 2 bytes). An odd length is an assertion failure; any other character
        /// raises DSIException "DSIHexToBinaryConversionInvalidCharacterError" naming it, after
        /// the bytes before it have been written.
        static void HexStringToBinary(const char* in_hexString, std::size_t in_length, std::uint8_t* out_buffer);

        /// Delivers binary data from the offset, at most in_maxSize bytes (or
        /// RETRIEVE_ALL_DATA); a null value makes the holder NULL. True when the value did not
        /// fit: more remains after this piece. A negative offset raises "NumberCastError".
        static bool OutputVarBinaryData(
            const void* in_value,
            std::uint32_t in_length,
            Support::SqlData* in_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// Delivers the bytes of a narrow string as they are (no conversion, no code-unit
        /// alignment); as OutputVarBinaryData otherwise.
        static bool OutputVarCharStringData(
            const kelvo_string& in_value,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// Delivers a wide string converted to the holder's encoding (OutputConvertedStringData);
        /// a NULL string makes the holder NULL. True when more remains.
        static bool OutputWVarCharStringData(
            const kelvo_wstring& in_value,
            Support::SqlData* in_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// Delivers character data of the source encoding into a character holder, converted
        /// to the holder's encoding. in_offset counts bytes of the converted value. The result
        /// is the length: the bytes delivered when the whole rest fit, NO_TOTAL when a
        /// converted piece was cut, or (same encoding) the bytes remaining from the offset,
        /// more than the holder then holds; 0 for a null value. A cut piece ends on a whole
        /// code point (converted) or a code-unit boundary of the value (same encoding).
        static std::int64_t OutputConvertedStringData(
            const void* in_value,
            std::uint32_t in_length,
            Support::EncodingType in_sourceEnc,
            Support::SqlData& out_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize);

    private:
        /// The whole value converted into io_target (in_targetSize bytes, sized with the upper
        /// bound of the converted length); the bytes written.
        static std::uint32_t ConvertWholeValue(
            const void* in_value,
            std::uint32_t in_length,
            Support::EncodingType in_sourceEnc,
            void* io_target,
            std::uint32_t in_targetSize,
            Support::EncodingType in_targetEnc);

        /// The piece of a converted value that starts at in_offset.
        static std::int64_t StreamConvertedPiece(
            const void* in_value,
            std::uint32_t in_length,
            Support::EncodingType in_sourceEnc,
            Support::SqlData& out_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize,
            std::uint32_t in_lengthUpperBound);

        /// True when the result of a delivery means more remains than the holder got.
        static bool IsCut(std::int64_t in_result, const Support::SqlData& in_data);
    };
}
