#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// Conversions of SQL interval values (type index 65 to 77) into text, integers,
    /// SQL_C_NUMERIC and the interval C types; also used by the C-to-SQL and SQL-to-SQL
    /// conversions of intervals.
    ///
    /// Text is built in a fixed stack scratch: a leading field of more digits than its
    /// precision is written whole. Text with seconds is cut only inside its fraction
    /// (fractional truncation); a buffer that cannot keep the text up to its point posts
    /// numeric value out of range kind 2, and so does any cut of text without seconds.
    class IntervalToOtherTypesConversion
    {
    public:
        /// Longest text and its NUL: "-4294967295 23:59:59.999999999".
        static constexpr std::int32_t TEXT_SCRATCH = 32;

        /// The unit of a field: year and month for year-month intervals, day to second for
        /// day-time ones.
        enum Unit : std::int32_t
        {
            UNIT_YEAR = 0,
            UNIT_MONTH = 1,
            UNIT_DAY = 0,
            UNIT_HOUR = 1,
            UNIT_MINUTE = 2,
            UNIT_SECOND = 3
        };

        /// An interval value of any shape: its fields by unit, the fraction in units of
        /// 10^-precision seconds, and its sign.
        struct Value
        {
            bool m_isYearMonth = false;
            std::int32_t m_leadingUnit = 0;
            std::int32_t m_finestUnit = 0;
            bool m_hasFraction = false;
            std::uint32_t m_fields[4] = {};
            std::uint32_t m_fraction = 0;
            bool m_isNegative = false;
        };

        /// The source's fields regrouped into the shape's units (totals in 64 bits, the
        /// leading field unbounded); out_dropped when a part finer than the shape's finest
        /// field was not zero (the fraction not counted).
        static void Regroup(const Value& in_source, const Value& in_shape, std::uint64_t (&out_fields)[4], bool& out_dropped) noexcept;

        /// Writes SQL_INTERVAL_STRUCT of the C interval type (28 bytes; nothing for a null
        /// target): its code, the sign, the shape's fields (low 32 bits) and the fraction.
        static void WriteStruct(
            TDWType in_cType,
            bool in_isNegative,
            const std::uint64_t (&in_fields)[4],
            std::uint32_t in_fraction,
            void* in_target) noexcept;

        /// The value of an SQL interval source (read unaligned-safe); a negative zero reads as
        /// zero.
        static Value Read(TDWType in_sourceType, const void* in_source) noexcept;

        /// The shape of an interval C type, without fields.
        static Value ShapeOfCType(TDWType in_cType) noexcept;

        /// Writes the text (no NUL) into the scratch and returns where it starts; out_length
        /// its length, out_pointIndex the index of "." in it (-1 without one).
        static const char* FormatText(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            bool in_pad,
            char (&out_scratch)[TEXT_SCRATCH],
            std::int32_t& out_length,
            std::int32_t& out_pointIndex);

        /// SQL_C_CHAR and SQL_C_WCHAR (in_encoding ENC_INVALID: narrow). The length out is
        /// the whole text's.
        static void ConvertToChar(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            bool in_pad,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// An integer C type from a single-field interval or INTERVAL SECOND: out of the type's
        /// range posts numeric value out of range (a negative interval, zero included, is
        /// below every unsigned type); a dropped fraction posts fractional truncation.
        template <typename T>
        static void ConvertToInteger(
            const Value& in_value,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// SQL_C_NUMERIC of the C precision and scale (128-bit magnitude): the seconds'
        /// fraction of INTERVAL SECOND (precision in_secondsPrecision) kept to the scale.
        static void ConvertToNumeric(
            const Value& in_value,
            std::int16_t in_secondsPrecision,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Another interval of the same family: fields regrouped into the target's units,
        /// dropped parts post fractional truncation, the fraction rescaled from
        /// in_sourcePrecision to in_targetPrecision, a leading field beyond the target's
        /// leading precision (or 32 bits) posts interval field overflow.
        static void ConvertToInterval(
            const Value& in_value,
            TDWType in_cType,
            std::int16_t in_sourcePrecision,
            std::int32_t in_targetLeadingPrecision,
            std::int16_t in_targetPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
    };
}
