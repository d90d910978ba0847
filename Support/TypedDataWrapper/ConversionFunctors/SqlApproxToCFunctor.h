#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// The bodies of the approximate sources: SQL_REAL (in_isReal, a float widened exactly
    /// to double) and SQL_FLOAT and SQL_DOUBLE. NaN never reaches a cast: integer, bit,
    /// numeric and interval targets report it as numeric value out of range.
    class SqlApproxToCFunctor
    {
    public:
        /// Significant digits of the text of a REAL and of a FLOAT or DOUBLE.
        static constexpr std::uint16_t REAL_TEXT_DIGITS = 7;
        static constexpr std::uint16_t DOUBLE_TEXT_DIGITS = 15;

        /// Integer C type T: out of range (tested on the value before truncation, kind 0
        /// above, 1 below) writes nothing; a dropped fraction posts fractional truncation.
        template <typename T>
        static void ToInteger(double in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        static void ToBit(double in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        /// A double rounded to single precision; beyond the single range an infinity is
        /// written and numeric value out of range posted.
        static void ToFloat(double in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        static void ToNumeric(
            double in_value,
            bool in_isReal,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Text with in_digits significant digits and three-digit exponents; NaN and the
        /// infinities as "NaN", "INFINITY", "-INFINITY". Text in exponent form fits whole or
        /// not at all; a cut fraction posts fractional truncation. The length out is the
        /// whole text's.
        static void ToChar(
            double in_value,
            std::uint16_t in_digits,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        static void ToWChar(
            double in_value,
            std::uint16_t in_digits,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        static void ToInterval(
            double in_value,
            bool in_isReal,
            std::int32_t in_code,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The text of a finite value; returns its length, and in out_whole the characters
        /// that must fit for the value to show (all of them in exponent form).
        static std::int32_t FormatText(double in_value, std::uint16_t in_digits, char* out_text, std::int32_t& out_whole);
    };
}
