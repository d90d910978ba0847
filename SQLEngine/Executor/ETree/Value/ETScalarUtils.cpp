#include "SQLEngine/Executor/ETree/Value/ETScalarUtils.h"

#include <array>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::array<std::uint16_t, 12> DAYS_BEFORE_MONTH{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

        bool IsLeapYear(std::int64_t in_year)
        {
            return ((0 == in_year % 4) && (0 != in_year % 100)) || (0 == in_year % 400);
        }

        /// Floor division, so that years before 1 count their leap days like the others.
        std::int64_t FloorDiv(std::int64_t in_value, std::int64_t in_divisor)
        {
            const std::int64_t quotient = in_value / in_divisor;
            return ((in_value % in_divisor) < 0) ? quotient - 1 : quotient;
        }
    }

    std::uint16_t ETScalarUtils::CalculateDayOfYear(std::uint16_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        KELVO_ASSERT((1 <= in_month) && (in_month <= 12));
        const std::int64_t year = static_cast<std::int16_t>(in_year);
        std::uint16_t dayOfYear = static_cast<std::uint16_t>(in_day + DAYS_BEFORE_MONTH[in_month - 1U]);
        if ((in_month > 2) && IsLeapYear(year))
        {
            ++dayOfYear;
        }
        return dayOfYear;
    }

    std::uint16_t ETScalarUtils::CalculateDayOfWeek(std::uint16_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        // Days from 0001-01-01 (a Monday) to 1 January of the year, counted with floor
        // division so that the count stays right for year 1 (no days before it) and for
        // years at or below 0; the weekday is then a non-negative remainder.
        const std::int64_t y = static_cast<std::int64_t>(static_cast<std::int16_t>(in_year)) - 1;
        const std::int64_t daysBeforeYear = 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
        const std::int64_t days = daysBeforeYear + CalculateDayOfYear(in_year, in_month, in_day);
        // days == 1 is Monday 0001-01-01.
        return static_cast<std::uint16_t>(((days % 7) + 7) % 7);
    }
}
