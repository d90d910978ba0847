#pragma once
// Timestamps held as counts of time units since 1970-01-01 00:00:00 UTC, as Arrow
// timestamp and time columns hold them.

#include <cstdint>
#include <limits>
#include <type_traits>

#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    /// The counts of one unit a timestamp can hold: those whose year fits its Year field.
    struct TimeCountRange
    {
        std::int64_t m_lowest;
        std::int64_t m_highest;

        constexpr bool Contains(std::int64_t in_count) const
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

    /// The unit of microseconds as a constant, for TimestampFromTimeCountIn.
    using MicrosecondUnits = std::integral_constant<std::int64_t, 1000000>;

    namespace TimeCounts
    {
        inline constexpr std::int64_t DAY_SECONDS = 86400;
        inline constexpr std::int64_t SECOND_NANOSECONDS = 1000000000;

        /// Days from 1970-01-01 to the first day of astronomical year -32768, and to the
        /// first day of year 32768 (the first the Year field cannot hold): 400-year cycles
        /// of 146,097 days from 2000-01-01 (day 10,957), then the years up to the bound.
        inline constexpr std::int64_t YEAR_FIELD_FIRST_DAY = 10957 - 87 * 146097 + (32 * 365 + 8);
        inline constexpr std::int64_t YEAR_FIELD_END_DAY = 10957 + 76 * 146097 + (368 * 365 + 89);
        static_assert((-12687794 == YEAR_FIELD_FIRST_DAY) && (11248738 == YEAR_FIELD_END_DAY));

        /// in_value = out_quotient × in_divisor + out_rest with 0 <= out_rest < in_divisor.
        inline void DivideDown(std::int64_t in_value, std::int64_t in_divisor, std::int64_t& out_quotient, std::int64_t& out_rest)
        {
            out_quotient = in_value / in_divisor;
            out_rest = in_value % in_divisor;
            if (out_rest < 0)
            {
                --out_quotient;
                out_rest += in_divisor;
            }
        }

        /// in_left × in_right, or the 64-bit bound on the product's side when it leaves the range.
        constexpr std::int64_t SaturatedProduct(std::int64_t in_left, std::int64_t in_right)
        {
            std::int64_t product = 0;
            if (__builtin_mul_overflow(in_left, in_right, &product))
            {
                return ((in_left < 0) != (in_right < 0)) ? std::numeric_limits<std::int64_t>::min()
                                                          : std::numeric_limits<std::int64_t>::max();
            }
            return product;
        }

        constexpr TimeCountRange RangeOf(std::int64_t in_unitsPerSecond)
        {
            if (in_unitsPerSecond <= 0)
            {
                return TimeCountRange{1, 0};
            }
            const std::int64_t end = SaturatedProduct(YEAR_FIELD_END_DAY * DAY_SECONDS, in_unitsPerSecond);
            return TimeCountRange{SaturatedProduct(YEAR_FIELD_FIRST_DAY * DAY_SECONDS, in_unitsPerSecond),
                                  (std::numeric_limits<std::int64_t>::max() == end) ? end : end - 1};
        }
    }

    /// TimestampFromTimeCount with the unit as TUnits gives it, inline: a constant unit
    /// (MicrosecondUnits) turns the divisions into multiplications and the range into two
    /// constants, for loops over many counts of one unit.
    template <typename TUnits>
    inline bool TimestampFromTimeCountIn(std::int64_t in_count, TUnits in_unitsPerSecond, TDWTimestamp& out_value)
    {
        using namespace TimeCounts;
        const std::int64_t units = in_unitsPerSecond;
        if (!RangeOf(units).Contains(in_count))
        {
            return false;
        }
        std::int64_t seconds = 0;
        std::int64_t rest = 0;
        DivideDown(in_count, units, seconds, rest);
        std::int64_t days = 0;
        std::int64_t secondOfDay = 0;
        DivideDown(seconds, DAY_SECONDS, days, secondOfDay);
        const CivilDate date = CivilFromDays(days);
        const auto second = static_cast<std::uint32_t>(secondOfDay);
        out_value.Year = static_cast<std::int16_t>(date.m_year);
        out_value.Month = date.m_month;
        out_value.Day = date.m_day;
        out_value.Hour = static_cast<std::uint16_t>(second / 3600);
        out_value.Minute = static_cast<std::uint16_t>((second % 3600) / 60);
        out_value.Second = static_cast<std::uint16_t>(second % 60);
        out_value.Fraction =
            static_cast<std::uint32_t>((units >= SECOND_NANOSECONDS) ? rest / (units / SECOND_NANOSECONDS) : rest * (SECOND_NANOSECONDS / units));
        return true;
    }
}
