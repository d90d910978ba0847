#pragma once

// Dates and timestamps as a plain loop would read them, for the benchmarks' reference
// loops: the proleptic Gregorian date of a day count since 1970-01-01, and a timestamp of the
// fixed text form read field by field.

#include <charconv>
#include <cstdint>
#include <string_view>

#include <sql.h>

namespace KelvoBench
{
    inline void CivilFromDays(std::int64_t in_days, int& out_year, unsigned& out_month, unsigned& out_day)
    {
        const std::int64_t z = in_days + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const auto doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        out_day = doy - (153 * mp + 2) / 5 + 1;
        out_month = mp < 10 ? mp + 3 : mp - 9;
        out_year = static_cast<int>(yoe + era * 400) + (out_month <= 2 ? 1 : 0);
    }

    /// "YYYY-MM-DD HH:MM:SS[.f...]" read field by field with std::from_chars, the fraction
    /// scaled to nanoseconds.
    inline SQL_TIMESTAMP_STRUCT TimestampFromFixedText(std::string_view in_text)
    {
        const char* p = in_text.data();
        const auto field = [p](std::size_t in_at, std::size_t in_size) {
            unsigned number = 0;
            std::from_chars(p + in_at, p + in_at + in_size, number);
            return number;
        };
        SQL_TIMESTAMP_STRUCT timestamp{};
        timestamp.year = static_cast<SQLSMALLINT>(field(0, 4));
        timestamp.month = static_cast<SQLUSMALLINT>(field(5, 2));
        timestamp.day = static_cast<SQLUSMALLINT>(field(8, 2));
        timestamp.hour = static_cast<SQLUSMALLINT>(field(11, 2));
        timestamp.minute = static_cast<SQLUSMALLINT>(field(14, 2));
        timestamp.second = static_cast<SQLUSMALLINT>(field(17, 2));
        if (in_text.size() > 20)
        {
            SQLUINTEGER fraction = field(20, in_text.size() - 20);
            for (std::size_t digits = in_text.size() - 20; digits < 9; ++digits)
            {
                fraction *= 10;
            }
            timestamp.fraction = fraction;
        }
        return timestamp;
    }
}
