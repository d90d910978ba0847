#pragma once
// The proleptic Gregorian date of a day count since 1970-01-01, inline: the bulk fetch
// turns a count into a date per row.

#include <cstdint>

namespace Kelvo::Support
{
    struct CivilDate
    {
        std::int64_t m_year;   // astronomical
        std::uint16_t m_month;
        std::uint16_t m_day;
    };

    inline CivilDate CivilFromDays(std::int64_t in_days)
    {
        const std::int64_t days = in_days + 719468;
        const std::int64_t era = ((days >= 0) ? days : days - 146096) / 146097;
        // Within an era every field is small and not negative: 32-bit unsigned arithmetic,
        // whose divisions by constants are the cheapest (bulk fetches run this per row).
        const auto dayOfEra = static_cast<std::uint32_t>(days - era * 146097);
        const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::uint32_t shiftedMonth = (5 * dayOfYear + 2) / 153;
        const std::uint32_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
        const std::uint32_t month = (shiftedMonth < 10) ? shiftedMonth + 3 : shiftedMonth - 9;
        return CivilDate{static_cast<std::int64_t>(yearOfEra) + era * 400 + ((month <= 2) ? 1 : 0),
                         static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(day)};
    }
}
