#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class kelvo_wstring;

    /// The process's string converter: decodes bytes of any EncodingType into a
    /// kelvo_wstring and encodes UTF-16 code units into bytes. Byte lengths are bytes;
    /// unit counts are UTF-16 code units. Malformed input is substituted, never an error;
    /// truncation is reported through a flag. Failures to open a converter throw
    /// "ICUCreateUConverterErr", conversion failures "ICUConvError".
    class IWStringConverter
    {
    public:
        virtual ~IWStringConverter() = default;

        /// Decodes in_byteLength bytes (or KELVO_NTS) into out_string; a null buffer makes it
        /// NULL, a length of 0 empty.
        virtual void ConvertToWString(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding,
            kelvo_wstring& out_string) = 0;

        /// A byte count that the encoded text never exceeds.
        virtual std::int32_t GetUpperBoundLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) = 0;

        virtual std::int32_t GetUpperBoundLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) = 0;

        /// The exact byte length of the encoded text (without terminator).
        virtual std::int32_t GetLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) = 0;

        virtual std::int32_t GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) = 0;

        /// Encodes into the buffer and returns the bytes written, never more than
        /// in_bufferLength. When the text did not fit, *out_truncated is set and the buffer
        /// holds the first bytes of the encoded text; *out_neededLength (when given) receives
        /// the length of the whole encoded text, which a buffer needs to take it uncut. A NUL
        /// is written only when it fits behind the text, and is not counted.
        virtual std::int32_t ConvertFromWString(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated,
            std::int32_t* out_neededLength = nullptr) = 0;

        virtual std::int32_t ConvertFromWString(
            const kelvo_wstring& in_string,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated,
            std::int32_t* out_neededLength = nullptr) = 0;

        /// Byte length of the text before its NUL character.
        virtual std::int32_t GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding) = 0;

        /// Widens ASCII text into the code units of the target encoding (optionally with a NUL
        /// unit); false, with the whole target zeroed, when it does not fit.
        virtual bool ConvertFromASCIIString(
            const char* in_ascii,
            std::int32_t in_length,
            void* out_target,
            std::int32_t in_targetLength,
            EncodingType in_targetEncoding,
            bool in_addNul) = 0;

        /// Narrows code units holding ASCII into a NUL-terminated byte string; false when the
        /// target is too small (nothing written) or a unit is not a single byte.
        virtual bool ConvertToASCIIString(
            const void* in_source,
            std::int32_t in_byteLength,
            EncodingType in_sourceEncoding,
            char* out_target,
            std::int32_t in_targetLength) = 0;
    };
}
