#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class ConversionResult;
    class kelvo_wstring;
    class IConversionListener;
    class IWarningListener;
    class TDWExactNumericType;

    /// Helpers around conversion outcomes: checking results against a handle's listener,
    /// checked narrowing of exact numerics, the leading field of interval text and sign
    /// parsing.
    class ConversionUtilities
    {
    public:
        /// Checks the result with errors thrown (ConversionResult::Check with the throw flag
        /// set) and returns its answer. Both pointers are required (assertion failures
        /// "in_warningListener", "in_conversionResult"); the result stays the caller's.
        static bool CheckConversionResultUnsafe(
            IWarningListener* in_warningListener,
            const ConversionResult* in_conversionResult,
            std::int16_t in_columnNumber,
            std::int32_t in_rowNumber);

        /// As CheckConversionResultUnsafe for an owned result, which is deleted afterwards,
        /// also when the check throws.
        static bool CheckConversionResult(
            IWarningListener* in_warningListener,
            std::unique_ptr<ConversionResult> in_conversionResult,
            std::int16_t in_columnNumber,
            std::int32_t in_rowNumber);

        /// The integer part of the value into out_value and true; when it does not fit, the
        /// shared NumericValOutOfRange result (0 for a non-negative value, 1 for a negative
        /// one) goes to the listener, out_value is left alone and the answer is false.
        static bool ConvertExactNumericToInt32(
            const TDWExactNumericType& in_value,
            IConversionListener& in_listener,
            std::int32_t& out_value);

        static bool ConvertExactNumericToUInt32(
            const TDWExactNumericType& in_value,
            IConversionListener& in_listener,
            std::uint32_t& out_value);

        /// Writes the decimal text of the leading field of an interval right-aligned into the
        /// buffer, NUL-terminated at its last byte, and returns where the text starts: "-"
        /// for a negative value, then with in_pad zeros up to in_leadingPrecision digits. A
        /// value with more digits than the precision is written whole. The buffer must hold
        /// the text and its NUL (assertion failure otherwise); nothing is written outside it.
        static char* GetLeadingIntervalField(
            std::uint32_t in_value,
            bool in_isNegative,
            std::int32_t in_leadingPrecision,
            char* in_buffer,
            std::size_t in_bufferLength,
            bool in_pad);

        /// Skips leading spaces and one sign: false after a "-", true after a "+", for any
        /// other character and for an empty or all-space input. The cursor and the remaining
        /// length follow what was consumed.
        static bool ParseSign(const char*& io_cursor, std::size_t& io_length);
        static bool ParseSign(const char16_t*& io_cursor, std::size_t& io_length);

        // Helpers of the SQL-to-C conversion bodies --------------------------------------
        // Lengths are signed 32-bit byte counts. The six values from INT32_MIN up are
        // markers that count as 0 (a NULL in bulk layouts, a total that overflowed); any
        // other negative -N means N bytes of a value that goes on beyond them.

        /// The smallest of the reserved length markers above INT32_MIN: a total length that
        /// overflowed while it was counted.
        static constexpr std::int32_t LENGTH_OVERFLOW_MARKER = -2147483647 - 1 + 5;

        /// A length as a plain byte count: x for x >= 0, 0 for the reserved markers, -x
        /// otherwise.
        static std::int32_t NormalizeTargetLength(std::int32_t in_length) noexcept
        {
            if (in_length >= 0)
            {
                return in_length;
            }
            return (in_length <= LENGTH_OVERFLOW_MARKER) ? 0 : -in_length;
        }

        /// A 64-bit length handed to a conversion body: negative lengths as they are (markers
        /// included), the others saturated at INT32_MAX.
        static std::int32_t SaturateLength(std::int64_t in_length) noexcept
        {
            constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
            if (in_length > largest)
            {
                return static_cast<std::int32_t>(largest);
            }
            if (in_length < 0)
            {
                // A negative SQLLEN is a marker or "more follows"; anything beyond 32 bits counts
                // as 0 like the markers do.
                return (in_length < std::numeric_limits<std::int32_t>::min()) ? std::numeric_limits<std::int32_t>::min()
                                                                               : static_cast<std::int32_t>(in_length);
            }
            return static_cast<std::int32_t>(in_length);
        }

        /// Copies narrow text whole or not at all: io_targetLength becomes the text's length;
        /// when the text (and its NUL with in_nullTerminate) does not fit the incoming
        /// length, NumericValOutOfRange kind 2 is posted and nothing is written. A null target
        /// only receives the length.
        static void CopyCharData(
            const char* in_text,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_nullTerminate);

        /// As CopyCharData for wide text written in the target encoding (the texts handled
        /// are ASCII, so the length is the code units times the code-unit size).
        static void CopyCharDataToEncoding(
            const kelvo_wstring& in_text,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            IConversionListener& in_listener,
            bool in_nullTerminate);

        /// Widens ASCII text into the code units of the encoding. io_targetLength becomes the
        /// text's encoded length whether or not it fits. True when it did NOT fit: the whole
        /// target (its incoming length) is then zero-filled. A null target answers false.
        static bool ConvertIntegerTextToWChar(
            const char* in_text,
            std::int32_t in_count,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            bool in_nullTerminate);

        /// Narrow ASCII text read from encoded text, NUL-terminated; empty (no buffer, size 0)
        /// when a code unit is not a single ASCII byte.
        struct EncodedBuffer
        {
            std::unique_ptr<char[]> m_buffer;
            std::size_t m_size = 0;
        };

        static EncodedBuffer AllocateEncodedBuffer(
            const void* in_bytes,
            std::int32_t in_byteLength,
            EncodingType in_encoding);

        /// Post the outcome of an interval fit status (0 success, 1 not an interval of the
        /// form, 2 a fraction of more than nine digits, 3/4 a leading field too long for a
        /// negative/non-negative value, 5/6 fraction digits dropped for a negative/non-negative
        /// value): the field form reports a dropped fraction as a field overflow, the fit form
        /// as a fractional truncation.
        static void ReportIntervalFieldResult(std::int32_t in_status, IConversionListener& in_listener);
        static void ReportIntervalFitResult(std::int32_t in_status, IConversionListener& in_listener);
    };
}
