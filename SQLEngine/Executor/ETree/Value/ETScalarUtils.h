#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// Calendar helpers of the date functions, proleptic Gregorian over every year the date
    /// types hold (-32768 to 32767, year 0 included).
    class ETScalarUtils
    {
    public:
        /// 0 Sunday, 1 Monday, ... 6 Saturday. The year is the date's signed year, passed as
        /// its 16-bit pattern.
        static std::uint16_t CalculateDayOfWeek(std::uint16_t in_year, std::uint16_t in_month, std::uint16_t in_day);

        /// 1 to 366.
        static std::uint16_t CalculateDayOfYear(std::uint16_t in_year, std::uint16_t in_month, std::uint16_t in_day);
    };
}
