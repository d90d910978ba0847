/*
 * Does timestamp arithmetic by turning a date into a count of days from 1970-01-01, working on
 * that integer and turning it back. Years arrive as written, where -1 is directly followed by 1,
 * and are shifted to a numbering with a year 0 before they are calculated with. Month, quarter and
 * year steps use a count of months instead, because months differ in length. Add builds its
 * results through Make, which enforces the year range, and its counts are multiplied and added
 * with overflow checks.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCalendar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"
#include "Support/LocalizableStringVecBuilder.h"

namespace Kelvo::SQLEngine::ETCalendar
{
    namespace
    {
        constexpr std::int64_t SECONDS_PER_DAY = 86400;
        constexpr std::int64_t NANOS = 1000000000;

        // Signed overflow is undefined in C++, so the builtin detects it and the error is raised
        // before a wrapped result can be used.
        std::int64_t CheckedMul(std::int64_t in_left, std::int64_t in_right)
        {
            std::int64_t result = 0;
            if (__builtin_mul_overflow(in_left, in_right, &result))
            {
                ThrowIntegerOverflow();
            }
            return result;
        }

        std::int64_t CheckedAdd(std::int64_t in_left, std::int64_t in_right)
        {
            std::int64_t result = 0;
            if (__builtin_add_overflow(in_left, in_right, &result))
            {
                ThrowIntegerOverflow();
            }
            return result;
        }

        // Rounds toward negative infinity, where plain division truncates toward zero: -1 / 7 is 0
        // with remainder -1, so the result is -1. This keeps dates before 1970 in the right day,
        // week and era. It holds for positive divisors only, which is what the callers pass.
        std::int64_t FloorDiv(std::int64_t in_value, std::int64_t in_divisor)
        {
            const std::int64_t q = in_value / in_divisor;
            return ((in_value % in_divisor) < 0) ? q - 1 : q;
        }

        /// Written year to astronomical (1 BC is 0) and back.
        std::int64_t Astro(std::int64_t in_year)
        {
            return (in_year > 0) ? in_year : in_year + 1;
        }

        // Year 0 becomes -1 and -3 becomes -4; positive years stay as they are.
        std::int64_t Written(std::int64_t in_astro)
        {
            return (in_astro > 0) ? in_astro : in_astro - 1;
        }

        // Counts years from March, so that a leap day falls at the end of the year and does not
        // shift the months before it. Gregorian rules apply to all years, in eras of 400 years or
        // 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
        // 146097 + 135080 - 719468 gives 0.
        std::int64_t DaysFromCivil(std::int64_t in_y, std::int64_t in_m, std::int64_t in_d)
        {
            const std::int64_t y = in_y - ((in_m <= 2) ? 1 : 0);
            const std::int64_t era = FloorDiv(y, 400);
            const std::int64_t yoe = y - era * 400;
            const std::int64_t doy = (153 * (in_m + ((in_m > 2) ? -3 : 9)) + 2) / 5 + in_d - 1;
            const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
            return era * 146097 + doe - 719468;
        }

        // The inverse of DaysFromCivil; the year it returns is astronomical, not written. Day 0
        // gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January, and so the year
        // 369 + 1600 + 1 = 1970.
        void CivilFromDays(std::int64_t in_days, std::int64_t& out_y, std::uint16_t& out_m, std::uint16_t& out_d)
        {
            const std::int64_t z = in_days + 719468;
            const std::int64_t era = FloorDiv(z, 146097);
            const std::int64_t doe = z - era * 146097;
            // Takes out the leap days gathered so far before dividing by 365. The last term
            // matters only on the final day of an era, 29 February, which would otherwise be
            // counted into the next year.
            const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const std::int64_t mp = (5 * doy + 2) / 153;
            out_d = static_cast<std::uint16_t>(doy - (153 * mp + 2) / 5 + 1);
            out_m = static_cast<std::uint16_t>((mp < 10) ? mp + 3 : mp - 9);
            // January and February belong to the March-based year before, so they get the 1 added
            // back.
            out_y = yoe + era * 400 + ((out_m <= 2) ? 1 : 0);
        }

        bool IsLeap(std::int64_t in_astro)
        {
            return ((in_astro % 4) == 0) && (((in_astro % 100) != 0) || ((in_astro % 400) == 0));
        }

        // The month must be 1 to 12, since it indexes the table directly. The year must be
        // astronomical, or leap years before year 1 would be misplaced.
        std::uint16_t DaysInMonth(std::int64_t in_astro, std::uint16_t in_month)
        {
            static constexpr std::array<std::uint16_t, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            return static_cast<std::uint16_t>(DAYS[in_month - 1] + (((2 == in_month) && IsLeap(in_astro)) ? 1 : 0));
        }

        // Takes an astronomical year and stores the written one. The range is checked before the
        // year is narrowed to 16 bits, where a large year would wrap into a plausible one. The
        // second of the day must lie in 0 to 86399.
        Support::TDWTimestamp Make(std::int64_t in_astro, std::uint16_t in_month, std::uint16_t in_day, std::int64_t in_secondOfDay, std::uint32_t in_fraction)
        {
            const std::int64_t year = Written(in_astro);
            if ((year < -9999) || (year > 9999))
            {
                Support::LocalizableStringVecBuilder parameters(1);
                parameters.AddParameter(std::to_string(year).c_str());
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_SCALAR_FN_YEAR_RANGE_ERROR), parameters.GetParameters());
            }
            Support::TDWTimestamp result;
            result.Year = static_cast<std::int16_t>(year);
            result.Month = in_month;
            result.Day = in_day;
            result.Hour = static_cast<std::uint16_t>(in_secondOfDay / 3600);
            result.Minute = static_cast<std::uint16_t>((in_secondOfDay / 60) % 60);
            result.Second = static_cast<std::uint16_t>(in_secondOfDay % 60);
            result.Fraction = in_fraction;
            return result;
        }

        std::int64_t SecondOfDay(const Support::TDWTimestamp& in_value)
        {
            return in_value.Hour * 3600 + in_value.Minute * 60 + in_value.Second;
        }

        /// The instant as whole seconds since the epoch.
        std::int64_t Seconds(const Support::TDWTimestamp& in_value)
        {
            return DayNumber(in_value.Year, in_value.Month, in_value.Day) * SECONDS_PER_DAY + SecondOfDay(in_value);
        }
    }

    std::int64_t DayNumber(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        return DaysFromCivil(Astro(in_year), in_month, in_day);
    }

    // Returns 0 for Sunday to 6 for Saturday, as the floored remainder of the day number plus 4.
    // 1969-12-27 is day -5: -5 + 4 = -1, the floored quotient is -1, and 7 - 1 gives 6, a
    // Saturday.
    std::int32_t DayOfWeek(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        // 1970-01-01 was a Thursday.
        return static_cast<std::int32_t>(FloorDiv(DayNumber(in_year, in_month, in_day) + 4, 7) * -7 +
                                         DayNumber(in_year, in_month, in_day) + 4);
    }

    std::int32_t DayOfYear(std::int64_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        return static_cast<std::int32_t>(DayNumber(in_year, in_month, in_day) - DayNumber(in_year, 1, 1) + 1);
    }

    // Weeks start on Sunday and 1 January is always in week 1, however short that week is. If 1
    // January is a Saturday, it gives (1 + 13 - 6) / 7 = 1 and the next day, a Sunday, (2 + 13 -
    // 0) / 7 = 2.
    std::int32_t Week(const Support::TDWTimestamp& in_value)
    {
        const std::int32_t dayOfYear = DayOfYear(in_value.Year, in_value.Month, in_value.Day);
        std::int32_t dow = DayOfWeek(in_value.Year, in_value.Month, in_value.Day);
        // In a year that begins on a Sunday the formula would run one week ahead: 1 January would
        // give 14 / 7 = 2. Adding 7 makes it (1 + 13 - 7) / 7 = 1.
        if (0 == DayOfWeek(in_value.Year, 1, 1))
        {
            dow += 7;
        }
        return (dayOfYear + 13 - dow) / 7;
    }

    std::int32_t WeekIso(const Support::TDWTimestamp& in_value)
    {
        // The Thursday of the date's week decides its year; the week is that Thursday's
        // week of its year.
        const std::int64_t day = DayNumber(in_value.Year, in_value.Month, in_value.Day);
        const std::int32_t isoDow = (DayOfWeek(in_value.Year, in_value.Month, in_value.Day) + 6) % 7; // 0 Monday
        // For Friday 2021-01-01 isoDow is 4, so the Thursday is 2020-12-31. It lies 365 days after
        // 1 January 2020, and 365 / 7 + 1 makes week 53.
        const std::int64_t thursday = day - isoDow + 3;
        std::int64_t astro = 0;
        std::uint16_t month = 0;
        std::uint16_t dayOfMonth = 0;
        CivilFromDays(thursday, astro, month, dayOfMonth);
        return static_cast<std::int32_t>((thursday - DaysFromCivil(astro, 1, 1)) / 7 + 1);
    }

    // Returns the position of the keyword in NAMES, or -1 if there is no exact match; letter case
    // is ignored but blanks are not trimmed. Reordering NAMES changes the numbers callers receive.
    std::int32_t IntervalOf(const std::uint8_t* in_text, std::uint32_t in_length, bool in_wide)
    {
        static constexpr std::array<const char*, 9> NAMES = {
            "SQL_TSI_FRAC_SECOND", "SQL_TSI_SECOND", "SQL_TSI_MINUTE", "SQL_TSI_HOUR", "SQL_TSI_DAY",
            "SQL_TSI_WEEK", "SQL_TSI_MONTH", "SQL_TSI_QUARTER", "SQL_TSI_YEAR"};
        std::string keyword;
        const std::uint32_t step = in_wide ? 2 : 1;
        for (std::uint32_t i = 0; i + step <= in_length; i += step)
        {
            // Wide text is read low byte first, so a nonzero second byte means a character outside
            // the keywords' range.
            if (in_wide && (0 != in_text[i + 1]))
            {
                return -1;
            }
            keyword.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(in_text[i]) & 0x7F)));
            if (in_text[i] >= 0x80)
            {
                return -1;
            }
        }
        for (std::size_t i = 0; i < NAMES.size(); ++i)
        {
            if (keyword == NAMES[i])
            {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }

    Support::TDWTimestamp Add(Interval in_interval, std::int64_t in_count, const Support::TDWTimestamp& in_value)
    {
        const std::int64_t astro = Astro(in_value.Year);
        if ((MONTH == in_interval) || (QUARTER == in_interval) || (YEAR == in_interval))
        {
            const std::int64_t factor = (MONTH == in_interval) ? 1 : ((QUARTER == in_interval) ? 3 : 12);
            // Months are counted from year 0 with January as 0, so a step carries across years.
            // 2023-01-31 plus one month gives 24277, hence year 2023 and month 2.
            const std::int64_t months = CheckedAdd(astro * 12 + (in_value.Month - 1), CheckedMul(in_count, factor));
            const std::int64_t year = FloorDiv(months, 12);
            // A year outside these bounds is outside Make's as well, so the call raises and the
            // code below is not reached.
            if ((year < -10000) || (year > 10000))
            {
                Make(year, 1, 1, 0, 0); // raises the year range error
            }
            const auto month = static_cast<std::uint16_t>(months - year * 12 + 1);
            // A day the target month lacks becomes its last day: 31 January 2023 plus one month is
            // 28 February.
            const std::uint16_t day = std::min(in_value.Day, DaysInMonth(year, month));
            return Make(year, month, day, SecondOfDay(in_value), in_value.Fraction);
        }
        std::int64_t seconds = 0;
        std::int64_t fraction = in_value.Fraction;
        switch (in_interval)
        {
            case FRAC_SECOND:
            {
                // The count is in nanoseconds. Subtracting 1 from a fraction of 0 gives nanos -1,
                // so seconds is -1 and the fraction 999999999, never negative.
                const std::int64_t nanos = CheckedAdd(fraction, in_count);
                seconds = FloorDiv(nanos, NANOS);
                fraction = nanos - seconds * NANOS;
                break;
            }
            case SECOND: seconds = in_count; break;
            case MINUTE: seconds = CheckedMul(in_count, 60); break;
            case HOUR: seconds = CheckedMul(in_count, 3600); break;
            case DAY: seconds = CheckedMul(in_count, SECONDS_PER_DAY); break;
            default: seconds = CheckedMul(CheckedMul(in_count, 7), SECONDS_PER_DAY); break;
        }
        const std::int64_t total = CheckedAdd(Seconds(in_value), seconds);
        // Flooring keeps the time of day positive before 1970: a total of -1 is day -1 and second
        // 86399, that is 1969-12-31 23:59:59.
        const std::int64_t days = FloorDiv(total, SECONDS_PER_DAY);
        std::int64_t year = 0;
        std::uint16_t month = 0;
        std::uint16_t day = 0;
        CivilFromDays(days, year, month, day);
        return Make(year, month, day, total - days * SECONDS_PER_DAY, static_cast<std::uint32_t>(fraction));
    }

    // Positive when in_to is the later one.
    std::int64_t Diff(Interval in_interval, const Support::TDWTimestamp& in_from, const Support::TDWTimestamp& in_to)
    {
        // Each unit counts as the text the driver sends the server for TIMESTAMPDIFF does, so
        // that a statement answers alike run here or pushed down.
        if ((MONTH == in_interval) || (QUARTER == in_interval) || (YEAR == in_interval))
        {
            // The server's months_between, then "/ 3" or "/ 12" and a cast to INT, which
            // truncates toward zero.
            const double months = MonthsBetween(in_to, in_from);
            const double divisor = (MONTH == in_interval) ? 1.0 : ((QUARTER == in_interval) ? 3.0 : 12.0);
            return static_cast<std::int64_t>(std::trunc(months / divisor));
        }
        if ((DAY == in_interval) || (WEEK == in_interval))
        {
            // DATEDIFF of the two dates: calendar days, the times of day aside; weeks are its
            // seventh, truncated.
            const std::int64_t days = DayNumber(in_to.Year, in_to.Month, in_to.Day) - DayNumber(in_from.Year, in_from.Month, in_from.Day);
            // From 23:59 to 00:01 the next day counts as one day. 13 days make 1 week and -13 make
            // -1.
            return (DAY == in_interval) ? days : days / 7;
        }
        // Differences of UNIX_TIMESTAMP: whole seconds, fractions dropped, divided with
        // truncation toward zero.
        const std::int64_t seconds = Seconds(in_to) - Seconds(in_from);
        const std::int64_t nanos = static_cast<std::int64_t>(in_to.Fraction) - static_cast<std::int64_t>(in_from.Fraction);
        switch (in_interval)
        {
            // The two parts may differ in sign: from 0.9 s to 1.0 s is 1000000000 - 900000000 =
            // 100000000. Spans beyond about 292 years do not fit 64 bits and raise the overflow
            // error.
            case FRAC_SECOND: return CheckedAdd(CheckedMul(seconds, NANOS), nanos);
            case SECOND: return seconds;
            case MINUTE: return seconds / 60;
            default: return seconds / 3600;
        }
    }

    // Gives whole months when the days of the month are equal or both dates end their month, and
    // the times of day are then ignored: 31 January to 29 February 2024 is exactly 1.
    double MonthsBetween(const Support::TDWTimestamp& in_end, const Support::TDWTimestamp& in_start)
    {
        const std::int64_t endAstro = Astro(in_end.Year);
        const std::int64_t startAstro = Astro(in_start.Year);
        const std::int64_t monthDiff = (endAstro * 12 + in_end.Month) - (startAstro * 12 + in_start.Month);
        const bool bothLastDays =
            (in_end.Day == DaysInMonth(endAstro, in_end.Month)) && (in_start.Day == DaysInMonth(startAstro, in_start.Month));
        if ((in_end.Day == in_start.Day) || bothLastDays)
        {
            return static_cast<double>(monthDiff);
        }
        // The rest in months of 31 days, from the days and whole seconds of each, rounded to
        // eight decimals half up.
        const std::int64_t secondsDiff =
            (static_cast<std::int64_t>(in_end.Day) - in_start.Day) * SECONDS_PER_DAY + SecondOfDay(in_end) - SecondOfDay(in_start);
        // The day part may be negative and then lowers the month count. From 31 January to 15
        // March at the same time of day, it is 2 - 16 / 31, rounded to 1.48387097.
        const double months = static_cast<double>(monthDiff) + static_cast<double>(secondsDiff) / static_cast<double>(31 * SECONDS_PER_DAY);
        return std::floor(months * 1e8 + 0.5) / 1e8;
    }
}
