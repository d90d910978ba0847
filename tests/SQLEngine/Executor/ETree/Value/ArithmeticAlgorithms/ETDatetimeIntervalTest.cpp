/*
 * Moves DATE, TIME and TIMESTAMP values by intervals and compares the resulting moments field by
 * field. A table with one row per supported pair drives the main test, which builds an addition,
 * the same addition with its operands swapped, and a subtraction from each row. The remaining
 * tests cover what the table leaves out: the end of the calendar, negative intervals and years,
 * null operands, and the conversion of an interval's fraction to nanoseconds. Metadata is owned by
 * local variables while the expression nodes work with raw pointers to it, so the metadata has to
 * outlive the nodes.
 */
#include <gtest/gtest.h>

#include "ArithmeticTestSupport.h"
#include "IntervalTestValues.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETOperIntervalFunctorT.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;

        // Both expected moments start from m_start. The interval's fraction is a count of units of
        // its own precision, while the fraction in a Moment is in nanoseconds: 25 at precision 2
        // is a quarter second, or 250000000.
        struct PairCase
        {
            std::int16_t m_datetimeType;
            Moment m_start;
            std::int16_t m_intervalType;
            std::int16_t m_precision; // fractional seconds of the interval
            IntervalFields m_interval;
            Moment m_plus;
            Moment m_minus;
        };

        // The clock fields are zero because results are compared as whole moments, including the
        // parts a DATE does not have.
        constexpr Moment Day(std::int32_t in_year, std::uint32_t in_month, std::uint32_t in_day)
        {
            return {in_year, in_month, in_day, 0, 0, 0, 0};
        }

        // Leaves year, month and day at zero, the form in which a TIME result is expected; a wrap
        // past midnight must therefore not show up as a day.
        constexpr Moment Clock(std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_nanos = 0)
        {
            return {0, 0, 0, in_hour, in_minute, in_second, in_nanos};
        }

        // in_nanos is always in nanoseconds, whatever the precision of the interval in the same
        // row.
        constexpr Moment At(
            std::int32_t in_year,
            std::uint32_t in_month,
            std::uint32_t in_day,
            std::uint32_t in_hour,
            std::uint32_t in_minute,
            std::uint32_t in_second = 0,
            std::uint32_t in_nanos = 0)
        {
            return {in_year, in_month, in_day, in_hour, in_minute, in_second, in_nanos};
        }

        /// Every datetime-interval pair, once each; the interval moves the datetime forward
        /// for + (in either operand order) and backward for -.
        const PairCase PAIR_CASES[] = {
            // DATE: months clamp the day, years turn 29 February into 28 February.
            {SQL_TYPE_DATE, Day(2024, 1, 1), SQL_INTERVAL_DAY, 0, Fields(1), Day(2024, 1, 2), Day(2023, 12, 31)},
            {SQL_TYPE_DATE, Day(2024, 1, 31), SQL_INTERVAL_MONTH, 0, Fields(1), Day(2024, 2, 29), Day(2023, 12, 31)},
            {SQL_TYPE_DATE, Day(2024, 2, 29), SQL_INTERVAL_YEAR, 0, Fields(1), Day(2025, 2, 28), Day(2023, 2, 28)},
            {SQL_TYPE_DATE, Day(2024, 3, 31), SQL_INTERVAL_YEAR_TO_MONTH, 0, Fields(1, 1), Day(2025, 4, 30), Day(2023, 2, 28)},
            // TIME wraps around midnight; fractions borrow from the seconds.
            {SQL_TYPE_TIME, Clock(23, 30, 0), SQL_INTERVAL_HOUR, 0, Fields(1), Clock(0, 30, 0), Clock(22, 30, 0)},
            {SQL_TYPE_TIME, Clock(0, 10, 0), SQL_INTERVAL_MINUTE, 0, Fields(20), Clock(0, 30, 0), Clock(23, 50, 0)},
            {SQL_TYPE_TIME, Clock(10, 0, 0), SQL_INTERVAL_SECOND, 1, Fields(0, 0, 0, 0, 5), Clock(10, 0, 0, 500000000), Clock(9, 59, 59, 500000000)},
            {SQL_TYPE_TIME, Clock(10, 0, 0), SQL_INTERVAL_HOUR_TO_MINUTE, 0, Fields(1, 30), Clock(11, 30, 0), Clock(8, 30, 0)},
            {SQL_TYPE_TIME, Clock(10, 0, 0), SQL_INTERVAL_HOUR_TO_SECOND, 2, Fields(1, 0, 1, 0, 25), Clock(11, 0, 1, 250000000), Clock(8, 59, 58, 750000000)},
            {SQL_TYPE_TIME, Clock(10, 0, 0), SQL_INTERVAL_MINUTE_TO_SECOND, 0, Fields(1, 30, 0, 0, 0, true), Clock(9, 58, 30), Clock(10, 1, 30)},
            // TIMESTAMP carries days into the date.
            {SQL_TYPE_TIMESTAMP, At(2024, 2, 29, 10, 0), SQL_INTERVAL_YEAR, 0, Fields(1), At(2025, 2, 28, 10, 0), At(2023, 2, 28, 10, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 31, 8, 0), SQL_INTERVAL_MONTH, 0, Fields(1), At(2024, 2, 29, 8, 0), At(2023, 12, 31, 8, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 12, 31, 23, 0), SQL_INTERVAL_DAY, 0, Fields(1), At(2025, 1, 1, 23, 0), At(2024, 12, 30, 23, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 12, 31, 23, 30), SQL_INTERVAL_HOUR, 0, Fields(1), At(2025, 1, 1, 0, 30), At(2024, 12, 31, 22, 30)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 10), SQL_INTERVAL_MINUTE, 0, Fields(20), At(2024, 1, 1, 0, 30), At(2023, 12, 31, 23, 50)},
            {SQL_TYPE_TIMESTAMP, At(2024, 12, 31, 23, 59, 59, 500000000), SQL_INTERVAL_SECOND, 1, Fields(0, 0, 0, 0, 5), At(2025, 1, 1, 0, 0), At(2024, 12, 31, 23, 59, 59)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 31, 0, 0), SQL_INTERVAL_YEAR_TO_MONTH, 0, Fields(0, 1, 0, 0, 0, true), At(2023, 12, 31, 0, 0), At(2024, 2, 29, 0, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_DAY_TO_HOUR, 0, Fields(1, 12), At(2024, 1, 2, 12, 0), At(2023, 12, 30, 12, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_DAY_TO_MINUTE, 0, Fields(0, 0, 1), At(2024, 1, 1, 0, 1), At(2023, 12, 31, 23, 59)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_DAY_TO_SECOND, 6, Fields(1, 1, 1, 1, 5), At(2024, 1, 2, 1, 1, 1, 5000), At(2023, 12, 30, 22, 58, 58, 999995000)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_HOUR_TO_MINUTE, 0, Fields(25, 0), At(2024, 1, 2, 1, 0), At(2023, 12, 30, 23, 0)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_HOUR_TO_SECOND, 1, Fields(0, 0, 0, 0, 5, true), At(2023, 12, 31, 23, 59, 59, 500000000), At(2024, 1, 1, 0, 0, 0, 500000000)},
            {SQL_TYPE_TIMESTAMP, At(2024, 1, 1, 0, 0), SQL_INTERVAL_MINUTE_TO_SECOND, 3, Fields(1, 0, 0, 0, 5), At(2024, 1, 1, 0, 1, 0, 5000000), At(2023, 12, 31, 23, 58, 59, 995000000)},
        };

        // Takes each row through both operators. For example, 2024-01-01 00:00 with an interval of
        // 1 day 01:01:01 and fraction 5 at precision 6 (5 microseconds, 5000 nanoseconds) goes
        // forward to 2024-01-02 01:01:01.000005. Backward it borrows through every field down to
        // the day and gives 2023-12-30 22:58:58.999995.
        TEST(ETDatetimeInterval, EveryPairMovesBothWays)
        {
            // Supporting another pair without adding a row stops the build. Only the counts are
            // compared, so the rows themselves must name each pair once.
            static_assert(std::size(PAIR_CASES) == DATETIME_INTERVAL_PAIRS.size());
            for (const PairCase& pairCase : PAIR_CASES)
            {
                SCOPED_TRACE(
                    "datetime " + std::to_string(pairCase.m_datetimeType) + " interval " +
                    std::to_string(pairCase.m_intervalType));
                const MetadataPtr datetimeType = Type(pairCase.m_datetimeType);
                // Nine leading digits leave room for the table's values, such as 25 hours. The
                // row's precision gives the fraction its unit: 5 means half a second at precision
                // 1 but 5 milliseconds at precision 3.
                const MetadataPtr intervalType = Interval(pairCase.m_intervalType, 9, pairCase.m_precision);
                SqlTypeMetadata* datetime = datetimeType.get();
                SqlTypeMetadata* interval = intervalType.get();

                const ETValueExprPtr plus = Binary(
                    SE_ARITH_PLUS,
                    datetime,
                    datetime,
                    MomentOperand(pairCase.m_datetimeType, pairCase.m_start),
                    interval,
                    IntervalOperand(pairCase.m_intervalType, pairCase.m_interval));
                EXPECT_EQ(pairCase.m_plus, EvaluateMoment(*plus, datetime));

                // The interval comes first here, yet the result type is still the datetime.
                // Operands and their types have to be swapped together.
                const ETValueExprPtr reversed = Binary(
                    SE_ARITH_PLUS,
                    datetime,
                    interval,
                    IntervalOperand(pairCase.m_intervalType, pairCase.m_interval),
                    datetime,
                    MomentOperand(pairCase.m_datetimeType, pairCase.m_start));
                // Both operand orders must end in the same node class, so the factory has to put
                // the operands into one order before choosing it.
                EXPECT_EQ(typeid(*plus), typeid(*reversed));
                EXPECT_EQ(pairCase.m_plus, EvaluateMoment(*reversed, datetime));

                const ETValueExprPtr minus = Binary(
                    SE_ARITH_MINUS,
                    datetime,
                    datetime,
                    MomentOperand(pairCase.m_datetimeType, pairCase.m_start),
                    interval,
                    IntervalOperand(pairCase.m_intervalType, pairCase.m_interval));
                EXPECT_EQ(pairCase.m_minus, EvaluateMoment(*minus, datetime));
                // Subtraction is a class of its own, which means a wrong choice of operator would
                // show here even if the moments happened to agree.
                EXPECT_NE(typeid(*plus), typeid(*minus));
            }
        }

        // Takes the SQL type of each operand from its metadata, so the operand and its description
        // cannot disagree. Despite the name, it subtracts when in_op says so.
        ETValueExprPtr DatePlus(
            SqlTypeMetadata* in_date,
            SqlTypeMetadata* in_interval,
            Moment in_start,
            IntervalFields in_fields,
            SEArithmeticExprType in_op = SE_ARITH_PLUS)
        {
            return Binary(
                in_op,
                in_date,
                in_date,
                MomentOperand(in_date->GetSqlType(), in_start),
                in_interval,
                IntervalOperand(in_interval->GetSqlType(), in_fields));
        }

        // Covers a month step back that has to clamp: 2024-03-31 plus minus one month would be 31
        // February and becomes 2024-02-29.
        TEST(ETDatetimeInterval, RangeSignsAndNull)
        {
            const MetadataPtr date = Type(SQL_TYPE_DATE);
            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9, 0);
            const MetadataPtr year = Interval(SQL_INTERVAL_YEAR, 9, 0);
            const MetadataPtr month = Interval(SQL_INTERVAL_MONTH, 9, 0);

            // The node is built outside ErrorOf because building it must succeed; only the
            // evaluation can find that the day after 9999-12-31 is out of range.
            const ETValueExprPtr beyond = DatePlus(date.get(), day.get(), Day(9999, 12, 31), Fields(1));
            EXPECT_EQ("InvalidDateValue", ErrorOf([&] { EvaluateMoment(*beyond, date.get()); }).m_key);

            // A negative interval moves the other way; negative years are dates too.
            EXPECT_EQ(
                Day(2024, 2, 29),
                EvaluateMoment(*DatePlus(date.get(), month.get(), Day(2024, 3, 31), Fields(1, 0, 0, 0, 0, true)), date.get()));
            // Years are counted as signed numbers, so adding one year to -5 gives -4 and
            // subtracting one gives -6. Moving by the magnitude of the year would swap the two
            // results.
            EXPECT_EQ(
                Day(-4, 3, 1),
                EvaluateMoment(*DatePlus(date.get(), year.get(), Day(-5, 3, 1), Fields(1)), date.get()));
            EXPECT_EQ(
                Day(-6, 3, 1),
                EvaluateMoment(*DatePlus(date.get(), year.get(), Day(-5, 3, 1), Fields(1), SE_ARITH_MINUS), date.get()));

            // The null is typed as a single-field interval, the value class that goes with DAY. A
            // null on either side must give null and no error.
            const ETValueExprPtr nullInterval = Binary(
                SE_ARITH_PLUS,
                date.get(),
                date.get(),
                MomentOperand(SQL_TYPE_DATE, Day(2024, 1, 1)),
                day.get(),
                Of<Support::TDWSingleFieldInterval>(std::nullopt));
            EXPECT_EQ(std::nullopt, EvaluateMoment(*nullInterval, date.get()));
            // The null is now the datetime and the operator is minus, so between them the two
            // cases cover both operand positions and both operators.
            const ETValueExprPtr nullDate = Binary(
                SE_ARITH_MINUS,
                date.get(),
                date.get(),
                Of<Support::TDWDate>(std::nullopt),
                day.get(),
                IntervalOperand(SQL_INTERVAL_DAY, Fields(1)));
            EXPECT_EQ(std::nullopt, EvaluateMoment(*nullDate, date.get()));
        }

        TEST(ETDatetimeInterval, FractionsBecomeNanosecondsIn64Bits)
        {
            // Five units at three digits are 5 milliseconds, so the factor is 10^6.
            EXPECT_EQ(5000000u, ConvertIntervalFractionalSecondsToNanoSeconds(5, 3));
            EXPECT_EQ(999999999u, ConvertIntervalFractionalSecondsToNanoSeconds(999999999, 9));
            // With precision 0 a unit is a whole second, and 9 of them make 9000000000
            // nanoseconds. That is above 4294967295, so a 32-bit product would wrap.
            EXPECT_EQ(9000000000u, ConvertIntervalFractionalSecondsToNanoSeconds(9, 0));

        }
    }
}
