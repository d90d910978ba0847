#pragma once
// Timestamps held as counts of time units since 1970-01-01 00:00:00 UTC, as Arrow
// timestamp and time columns hold them.

#include <cstdint>

#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    /// The counts of one unit a timestamp can hold: those whose year fits its Year field.
    struct TimeCountRange
    {
        std::int64_t m_lowest;
        std::int64_t m_highest;

        bool Contains(std::int64_t in_count) const
        {
            return (m_lowest <= in_count) && (in_count <= m_highest);
        }
    };

    /// The counts of in_unitsPerSecond (1, 1000, 1000000 or 1000000000; any positive
    /// number) that TimestampFromTimeCount takes: from the first unit of year -32768 to the
    /// last unit of year 32767 (astronomical years, 0 being 1 BC), cut to the 64-bit range.
    /// Empty for a unit that is not positive.
    TimeCountRange GetTimeCountRange(std::int64_t in_unitsPerSecond);

    /// The UTC timestamp of in_count units of in_unitsPerSecond since 1970-01-01 00:00:00:
    /// the proleptic Gregorian date with an astronomical year, the time of day, and the
    /// fraction in nanoseconds, never negative (-1 us is 1969-12-31 23:59:59.999999). False,
    /// nothing written, for a count outside GetTimeCountRange: its year would not fit.
    bool TimestampFromTimeCount(std::int64_t in_count, std::int64_t in_unitsPerSecond, TDWTimestamp& out_value);
}
