#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvo::Support
{
    /// The interval kinds an interval literal's qualifier names.
    enum IntervalLiteralType : std::int32_t
    {
        INTERVAL_LITERAL_INVALID = -1,
        INTERVAL_LITERAL_MONTH = 0,
        INTERVAL_LITERAL_YEAR = 1,
        INTERVAL_LITERAL_YEAR_TO_MONTH = 2,
        INTERVAL_LITERAL_DAY = 3,
        INTERVAL_LITERAL_HOUR = 4,
        INTERVAL_LITERAL_MINUTE = 5,
        INTERVAL_LITERAL_SECOND = 6,
        INTERVAL_LITERAL_DAY_TO_HOUR = 7,
        INTERVAL_LITERAL_DAY_TO_MINUTE = 8,
        INTERVAL_LITERAL_DAY_TO_SECOND = 9,
        INTERVAL_LITERAL_HOUR_TO_MINUTE = 10,
        INTERVAL_LITERAL_HOUR_TO_SECOND = 11,
        INTERVAL_LITERAL_MINUTE_TO_SECOND = 12
    };

    /// The parts of one interval literal, owned by the caller of IntervalParser::Parse.
    struct IntervalData
    {
        /// An IntervalLiteralType; -1 when the qualifier names no valid kind.
        std::int32_t m_intervalType = INTERVAL_LITERAL_INVALID;

        /// The value text between the quotes (doubled quotes kept); it points into the
        /// parser and stays valid until its next Parse or its destruction.
        std::optional<std::string_view> m_intervalString;

        /// A "-" stood between INTERVAL and the quoted text.
        bool m_isNegative = false;

        std::int32_t m_leadingPrecision = 2;
        /// As written in the literal; a number above 32767 is kept as 32767.
        std::int16_t m_fractionalPrecision = 6;
        bool m_isLeadingPrecisionSet = false;
        bool m_isFractionalPrecisionSet = false;
    };
}
