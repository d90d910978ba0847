#pragma once

// The proleptic Gregorian date of a day count since 1970-01-01, written out as a plain loop
// would, for the benchmarks' reference loops.

#include <cstdint>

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
}
