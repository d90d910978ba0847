#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class IntervalParser;
    struct IntervalData;

    /// Owns the interval literal parser of one converter, made on the first text that holds
    /// an apostrophe and kept for the converter's life. One thread at a time.
    class IntervalParserHolder
    {
    public:
        IntervalParserHolder();
        ~IntervalParserHolder();

        IntervalParserHolder(IntervalParserHolder&&) noexcept;
        IntervalParserHolder& operator=(IntervalParserHolder&&) = delete;

        /// Whether the text is one interval literal (out_data then holds its parts).
        bool Parse(const char* in_text, std::int32_t in_length, IntervalData& out_data);

    private:
        std::unique_ptr<IntervalParser> m_parser;
    };

    /// Character data into the interval C types: the text (plain, or an interval literal)
    /// is read with the kind of the target, folded into its fields, checked against the
    /// leading precision and the field ranges, its fraction brought to the seconds
    /// precision, and written as SQL_INTERVAL_STRUCT. Totals are formed in 64 bits, so a
    /// leading field too large for 32 bits is an interval field overflow, never a wrap.
    class CharToIntervalConversion
    {
    public:
        /// The status codes of interval reading (as ConversionUtilities reports them).
        enum Status : std::int32_t
        {
            STATUS_OK = 0,
            STATUS_INVALID = 1,
            STATUS_FRACTION_TOO_LONG = 2,
            STATUS_LEADING_NEGATIVE = 3,
            STATUS_LEADING_POSITIVE = 4,
            STATUS_CUT_NEGATIVE = 5,
            STATUS_CUT_POSITIVE = 6
        };

        /// What interval text held: day, hour, minute, second (or year, month in the first
        /// two), the fraction as written with its digit count, the sign, the fields read and
        /// what a literal named.
        struct Record
        {
            std::uint32_t m_fields[4] = {};
            std::uint32_t m_fraction = 0;
            std::int32_t m_fractionDigits = 0;
            bool m_isNegative = false;
            std::int32_t m_mask = 0;
            bool m_isSingleNumber = false;
            std::int32_t m_leadingPrecision = 0;
            bool m_leadingPrecisionGiven = false;
            std::int16_t m_secondsPrecision = 0;
            bool m_secondsPrecisionGiven = false;
        };

        /// Reads day-time (kinds 3 to 6 and 7 to 12 of the literal numbering) or year-month
        /// (kinds 0 to 2) text; returns a Status.
        static std::int32_t ReadInterval(
            const char* in_text,
            std::int32_t in_length,
            std::int32_t in_kind,
            IntervalParserHolder* io_holder,
            Record& out_record);

        /// Drops the digits of a fraction beyond its first in_precision: 0 when nothing was
        /// dropped (a zero fraction, or one of at most in_precision digits), else 5 for a
        /// negative and 6 for a non-negative value.
        static std::int32_t ReduceIntervalFraction(std::uint32_t& io_fraction, bool in_isNegative, std::int16_t in_precision) noexcept;

        /// The whole conversion of narrow text into the interval C type.
        static void FitIntervalText(
            TDWType in_cType,
            const char* in_text,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            IConversionListener& in_listener,
            IntervalParserHolder* io_holder);
    };
}
