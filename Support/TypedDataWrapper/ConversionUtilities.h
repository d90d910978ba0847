#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class ConversionResult;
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
    };
}
