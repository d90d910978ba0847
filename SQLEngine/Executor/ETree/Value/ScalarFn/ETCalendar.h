#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine::ETCalendar
{
    /// Timestamp arithmetic in the proleptic Gregorian calendar. Years are as written (no
    /// year 0: 1 BC is -1). Every count is checked: a product or sum beyond 64 bits, or a
    /// result year outside -9999..9999, raises 22003 rather than wrapping.

    /// Days since 1970-01-01 of a date.
    std::int64_t DayNumber(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day);

    /// 0 Sunday .. 6 Saturday.
    std::int32_t DayOfWeek(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day);

    /// 1 .. 366.
    std::int32_t DayOfYear(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day);

    /// Week of the year, weeks beginning on Sunday, week 1 holding 1 January.
    std::int32_t Week(const Support::TDWTimestamp& in_value);

    /// ISO 8601 week number.
    std::int32_t WeekIso(const Support::TDWTimestamp& in_value);

    /// The interval of TIMESTAMPADD and TIMESTAMPDIFF from its keyword (any case); -1 when
    /// the keyword names none.
    enum Interval : std::int32_t
    {
        FRAC_SECOND, SECOND, MINUTE, HOUR, DAY, WEEK, MONTH, QUARTER, YEAR
    };
    std::int32_t IntervalOf(const std::uint8_t* in_text, std::uint32_t in_length, bool in_wide);

    Support::TDWTimestamp Add(Interval in_interval, std::int64_t in_count, const Support::TDWTimestamp& in_value);

    /// TIMESTAMPDIFF as the server computes the text the driver sends it: DAY and WEEK from
    /// the calendar days between the dates; SECOND, MINUTE and HOUR from the whole seconds
    /// between the instants, truncated toward zero; MONTH, QUARTER and YEAR from
    /// MonthsBetween, truncated toward zero; FRAC_SECOND in nanoseconds.
    std::int64_t Diff(Interval in_interval, const Support::TDWTimestamp& in_from, const Support::TDWTimestamp& in_to);

    /// The server's months_between(end, start): whole months when the days of the month are
    /// equal or both the last of their months, else the months plus the difference of days
    /// and seconds of day in months of 31 days, rounded to 8 decimals.
    double MonthsBetween(const Support::TDWTimestamp& in_end, const Support::TDWTimestamp& in_start);
}
