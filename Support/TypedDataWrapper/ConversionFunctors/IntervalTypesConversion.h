#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// The parameter side of intervals: an application's 28-byte interval structure read
    /// into the interval engine's value, and that value turned into text, an exact number,
    /// an integer or an SQL interval value. The fields are regrouped by the engine the
    /// fetch side uses; what differs here is what a parameter may not lose: a dropped field
    /// or fraction digit is an interval field overflow, never a silent cut.
    class IntervalTypesConversion
    {
    public:
        using Value = IntervalToOtherTypesConversion::Value;

        /// Size of the application's interval structure.
        static constexpr std::int32_t C_INTERVAL_SIZE = 28;

        /// The fields the C interval type reads, each at its own offset of the structure (the
        /// structure's type word is not read); negative only for a sign of exactly 1.
        static Value ReadCInterval(TDWType in_cType, const void* in_source) noexcept;

        /// Whether the value can become text: every field within its clock or calendar
        /// (leading fields and, with in_fractionalPrecision above 0, the fraction to
        /// 999,999,999; interval field overflow kind 2 otherwise) and a leading field of at
        /// most in_leadingPrecision digits (invalid leading precision otherwise).
        static bool CheckCInterval(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            IConversionListener& in_listener);

        /// The text of a checked value into the scratch (no NUL); returns where it starts.
        /// A fraction of more digits than in_fractionalPrecision posts invalid fractional
        /// precision and is written as zeros.
        static const char* FormatCInterval(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_pad,
            char (&out_scratch)[IntervalToOtherTypesConversion::TEXT_SCRATCH],
            std::int32_t& out_length,
            IConversionListener& in_listener);

        /// The longest text of the C interval type, plus one byte for a terminator.
        static std::int32_t GetCIntervalCharLength(TDWType in_cType, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision);

        /// Checks, formats and copies the text whole (no terminator): a text longer than
        /// io_targetLength bytes posts string right truncation (22001), writes nothing and
        /// leaves the length as it was.
        static void ConvertCIntervalToChar(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_pad,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// As ConvertCIntervalToChar, each character one code unit of the encoding.
        static void ConvertCIntervalToWChar(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_pad,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// A single-field value into NUMERIC or DECIMAL at scale 0: a non-zero field of more
        /// digits than in_integerDigits posts numeric value out of range kind 2.
        static void ConvertCIntervalToExactNumeric(
            const Value& in_value,
            std::int32_t in_integerDigits,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// INTERVAL SECOND into NUMERIC or DECIMAL at the target's scale: a fraction of more
        /// digits than in_fractionalPrecision is interval field overflow kind 2; seconds of
        /// more digits than the target's integer digits numeric value out of range kind 2;
        /// fraction digits beyond the scale that are not zero are cut with fractional
        /// truncation. A fraction counts by its significant digits (0.500 fits scale 1).
        static void ConvertCSecondIntervalToExactNumeric(
            const Value& in_value,
            std::int16_t in_fractionalPrecision,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Into the SQL interval in_sqlType of the same family: fields regrouped in 64 bits
        /// (a trailing field beyond its clock carries into the coarser one), the fraction
        /// rescaled exactly (a fraction of more digits than its precision is refused). A leading sum beyond 32 bits or, when coarser fields were
        /// folded in, beyond the target's leading precision stores 0 with interval field
        /// overflow kind 2; a dropped part that is not zero posts kind 2; a leading field
        /// beyond the leading precision otherwise posts kind 0 (kind 1 when negative) with
        /// the value written. The last post is the result.
        static void ConvertCIntervalToInterval(
            const Value& in_value,
            TDWType in_sqlType,
            std::int16_t in_sourcePrecision,
            std::int32_t in_targetLeadingPrecision,
            std::int16_t in_targetPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The fraction f of 10^-in_from seconds in 10^-in_to seconds, only when that is
        /// exact and fits 32 bits; otherwise interval field overflow kind 2 and 0.
        static std::uint32_t RescaleFraction(
            std::uint32_t in_fraction,
            std::int32_t in_from,
            std::int32_t in_to,
            IConversionListener& in_listener);

        /// Writes the SQL interval value of in_sqlType (fields by the engine's units, the
        /// fraction, the sign; a zero is never negative) and returns its size.
        static std::int32_t StoreSqlInterval(
            TDWType in_sqlType,
            const std::uint64_t (&in_fields)[4],
            std::uint32_t in_fraction,
            bool in_isNegative,
            void* in_target);
    };
}
