/*
 * Moves a DATE, TIME or TIMESTAMP forward or backward by an interval. A constexpr table lists the
 * type pairs that combine; the index found by FindDatetimeIntervalPair becomes a template argument
 * that fixes the C++ types, the kind of move and the unit. For each row the functor turns the
 * interval into an unsigned count plus nanoseconds, derives the direction from the operator and
 * the interval's sign, and lets Move pick the datetime's own method. The operands must have been
 * fetched into the two requests before the functor is called.
 */
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETIntervalValueOps.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::SQLEngine
{
    /// How a datetime moves by an interval.
    enum class ETDatetimeMove : std::uint8_t
    {
        // A DATE does this with its plus and minus operators, a TIMESTAMP with its day methods.
        DAYS,
        // Serves month and year-month intervals, and also years on a TIMESTAMP, which arrive as
        // twelve months each.
        MONTHS,
        // Used by a single pair, DATE with YEAR.
        YEARS,
        // The one move that takes nanoseconds as well as a count.
        SECONDS
    };

    /// One datetime type and interval type that combine: the datetime moves by the interval's
    /// whole count (in the unit of the move) times m_unit, plus its fraction for seconds.
    struct ETDatetimeIntervalPair
    {
        // Together with m_interval this is the search key; each combination occurs once in the
        // table.
        Support::TDWType m_datetime;
        Support::TDWType m_interval;
        ETDatetimeMove m_move;
        // Factor from the interval's whole count to the unit of the move, such as 3600 for HOUR.
        // It is 1 for the multi-field intervals because GetWholeCount has already reduced them to
        // seconds or months.
        std::int64_t m_unit;
    };

    /// Every pair served, for addition (either operand order) and subtraction alike. A DATE
    /// moves by whole years with the year operation (29 February becomes 28 February), a
    /// TIMESTAMP by twelve months per year.
    inline constexpr std::array<ETDatetimeIntervalPair, 23> DATETIME_INTERVAL_PAIRS = {{
        {Support::TDW_SQL_TYPE_DATE, Support::TDW_SQL_INTERVAL_DAY, ETDatetimeMove::DAYS, 1},
        {Support::TDW_SQL_TYPE_DATE, Support::TDW_SQL_INTERVAL_MONTH, ETDatetimeMove::MONTHS, 1},
        {Support::TDW_SQL_TYPE_DATE, Support::TDW_SQL_INTERVAL_YEAR, ETDatetimeMove::YEARS, 1},
        {Support::TDW_SQL_TYPE_DATE, Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH, ETDatetimeMove::MONTHS, 1},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_HOUR, ETDatetimeMove::SECONDS, 3600},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_MINUTE, ETDatetimeMove::SECONDS, 60},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_YEAR, ETDatetimeMove::MONTHS, 12},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_MONTH, ETDatetimeMove::MONTHS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_DAY, ETDatetimeMove::DAYS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_HOUR, ETDatetimeMove::SECONDS, 3600},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_MINUTE, ETDatetimeMove::SECONDS, 60},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH, ETDatetimeMove::MONTHS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_DAY_TO_HOUR, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_DAY_TO_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND, ETDatetimeMove::SECONDS, 1},
        {Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND, ETDatetimeMove::SECONDS, 1},
    }};

    /// The index of a pair in DATETIME_INTERVAL_PAIRS, or the table's size when the two types
    /// do not combine.
    constexpr std::size_t FindDatetimeIntervalPair(Support::TDWType in_datetime, Support::TDWType in_interval)
    {
        // A linear search is enough for a short table, and it can run at compile time.
        for (std::size_t i = 0; i < DATETIME_INTERVAL_PAIRS.size(); ++i)
        {
            if ((DATETIME_INTERVAL_PAIRS[i].m_datetime == in_datetime) &&
                (DATETIME_INTERVAL_PAIRS[i].m_interval == in_interval))
            {
                return i;
            }
        }
        // DATE with DAY TO HOUR, for example, is not listed and gives 23. Callers must compare the
        // result with the size before using it as a PairIndex, since no entry exists there.
        return DATETIME_INTERVAL_PAIRS.size();
    }

    namespace ETDatetimeIntervalTypes
    {
        // Whatever is neither DATE nor TIME maps to the timestamp class, which holds for the table
        // because it has only these three datetime types.
        template <Support::TDWType D>
        using Datetime = std::conditional_t<
            Support::TDW_SQL_TYPE_DATE == D,
            Support::TDWDate,
            std::conditional_t<Support::TDW_SQL_TYPE_TIME == D, Support::TDWTime, Support::TDWTimestamp>>;

        // The default covers YEAR, MONTH, DAY, HOUR and MINUTE. An interval type with another
        // layout needs a specialization; without one its buffer would be read as a single-field
        // value and no error would appear.
        template <Support::TDWType I>
        struct IntervalOf
        {
            using Type = Support::TDWSingleFieldInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH>
        {
            using Type = Support::TDWYearMonthInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_DAY_TO_HOUR>
        {
            using Type = Support::TDWDayHourInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE>
        {
            using Type = Support::TDWDayMinuteInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_DAY_TO_SECOND>
        {
            using Type = Support::TDWDaySecondInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE>
        {
            using Type = Support::TDWHourMinuteInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND>
        {
            using Type = Support::TDWHourSecondInterval;
        };

        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND>
        {
            using Type = Support::TDWMinuteSecondInterval;
        };

        // SECOND names one field but carries a fraction too, so it does not use the single-field
        // class.
        template <>
        struct IntervalOf<Support::TDW_SQL_INTERVAL_SECOND>
        {
            using Type = Support::TDWSecondInterval;
        };

        template <Support::TDWType I>
        using Interval = typename IntervalOf<I>::Type;
    }

    /// The whole count of an interval in the unit its pairs move by: the single field; months
    /// of a year-month interval; seconds of the day-time intervals (fraction apart).
    inline std::int64_t GetWholeCount(const Support::TDWSingleFieldInterval& in_value)
    {
        // The unit is unknown here and comes from the pair's m_unit: 5 hours return 5, which the
        // functor multiplies by 3600 to get 18000 seconds.
        return in_value.Value;
    }

    inline std::int64_t GetWholeCount(const Support::TDWYearMonthInterval& in_value)
    {
        // 2 years and 3 months give 27. Year is widened before the multiplication so that the
        // product is formed in 64 bits.
        return (static_cast<std::int64_t>(in_value.Year) * 12) + in_value.Month;
    }

    // Sums whichever of the four fields the class has, so one body serves all the day-time
    // classes: 1 day 02:03:04 gives 86400 + 7200 + 180 + 4 = 93784. The two overloads above are
    // preferred for their own types. The sign is not applied; the functor reads it separately.
    template <typename I>
    std::int64_t GetWholeCount(const I& in_value)
    {
        std::int64_t seconds = 0;
        // A class without the member drops the whole block at compile time, so the access inside
        // is never compiled for it.
        if constexpr (requires { in_value.Day; })
        {
            // Without the cast a 32-bit product would wrap from 49711 days on.
            seconds += static_cast<std::int64_t>(in_value.Day) * 86400;
        }
        if constexpr (requires { in_value.Hour; })
        {
            seconds += static_cast<std::int64_t>(in_value.Hour) * 3600;
        }
        if constexpr (requires { in_value.Minute; })
        {
            seconds += static_cast<std::int64_t>(in_value.Minute) * 60;
        }
        if constexpr (requires { in_value.Second; })
        {
            seconds += in_value.Second;
        }
        return seconds;
    }

    /// The node's operand requests (the datetime left, the interval right), their buffers and
    /// the interval's fractional-seconds precision. A left operand of an interval type is an
    /// invalid argument; a precision above 9 cannot become nanoseconds.
    class ETOperIntervalFunctorBase
    {
    public:
        ETOperIntervalFunctorBase(ETDataRequest& in_leftData, ETDataRequest& in_rightData);

    protected:
        // Held by reference and consulted for NULL on each row, so the requests must outlive the
        // functor.
        ETDataRequest& m_leftData;
        ETDataRequest& m_rightData;
        // Untyped because this base is shared by all pairs; the derived functor casts it to the
        // datetime class of its pair.
        void* m_leftBuffer;
        void* m_rightBuffer;
        // From 0 to 9 once the constructor has finished, which is the range the nanosecond
        // conversion relies on.
        std::uint8_t m_precision;
    };

    /// A fraction of 10^-precision seconds as nanoseconds, in 64 bits.
    std::uint64_t ConvertIntervalFractionalSecondsToNanoSeconds(std::uint32_t in_fraction, std::uint8_t in_precision);

    /// The datetime of pair PairIndex moved by the interval, forward for addition and
    /// backward for subtraction, by the interval's exact signed duration.
    template <std::size_t PairIndex, SEArithmeticExprType Op>
    class ETOperIntervalFunctorT : public ETOperIntervalFunctorBase
    {
        // Being a constant expression, an index past the end of the table stops the build instead
        // of reading beyond it.
        static constexpr ETDatetimeIntervalPair PAIR = DATETIME_INTERVAL_PAIRS[PairIndex];

    public:
        using Datetime = ETDatetimeIntervalTypes::Datetime<PAIR.m_datetime>;
        using Interval = ETDatetimeIntervalTypes::Interval<PAIR.m_interval>;

        using ETOperIntervalFunctorBase::ETOperIntervalFunctorBase;

        // Writes either NULL or the moved datetime into the caller's request, and returns false in
        // both cases.
        bool operator()(ETDataRequest& io_dataRequest)
        {
            // The direction below tests for plus only, so any other operator would otherwise act
            // as a subtraction.
            static_assert((SE_ARITH_PLUS == Op) || (SE_ARITH_MINUS == Op));
            // This has to precede the buffer reads, as a NULL operand has no value to compute
            // with.
            if (m_leftData.GetSqlData()->IsNull() || m_rightData.GetSqlData()->IsNull())
            {
                io_dataRequest.GetSqlData()->SetNull(true);
                return false;
            }
            // The casts rely on the node having been built for the pair that matches the operands'
            // metadata; nothing checks the types again here.
            const Datetime& datetime = *static_cast<const Datetime*>(m_leftBuffer);
            const Interval& interval = *static_cast<const Interval*>(m_rightBuffer);
            // Non-negative by construction, as the fields are magnitudes. The largest 32-bit hour
            // count times 3600 is still far below the 64-bit limit.
            std::uint64_t count = static_cast<std::uint64_t>(GetWholeCount(interval) * PAIR.m_unit);
            std::uint32_t nanoseconds = 0;
            if constexpr (ETIntervalOps::HAS_SECONDS<Interval>)
            {
                const std::uint64_t fraction =
                    ConvertIntervalFractionalSecondsToNanoSeconds(interval.Fraction, m_precision);
                // A fraction can hold more than one second's worth, so whole seconds are carried
                // over: 1500 at precision 3 is 1500000000 nanoseconds, which adds 1 to the count
                // and leaves 500000000.
                count += fraction / 1000000000;
                // The remainder is below one billion and so fits in 32 bits.
                nanoseconds = static_cast<std::uint32_t>(fraction % 1000000000);
            }
            // The inequality acts as an exclusive or: adding a negative interval moves backward,
            // and subtracting a negative one moves forward.
            const bool forward = (SE_ARITH_PLUS == Op) != interval.IsNegative;
            *static_cast<Datetime*>(io_dataRequest.GetSqlData()->GetBuffer()) =
                Move(datetime, static_cast<std::int64_t>(count), nanoseconds, forward);
            return false;
        }

    private:
        // Expects a magnitude in in_count, since the direction is expressed by the choice of
        // method. The branches are resolved at compile time, so a datetime class needs only the
        // methods its own pairs use.
        static Datetime Move(const Datetime& in_value, std::int64_t in_count, std::uint32_t in_nanoseconds, bool in_forward)
        {
            if constexpr (ETDatetimeMove::SECONDS == PAIR.m_move)
            {
                // The same move has different method names in the two classes: Add and Subtract
                // for TIME, AddSeconds and SubtractSeconds for TIMESTAMP.
                if constexpr (std::is_same_v<Datetime, Support::TDWTime>)
                {
                    return in_forward ? in_value.Add(in_count, in_nanoseconds)
                                      : in_value.Subtract(in_count, in_nanoseconds);
                }
                else
                {
                    return in_forward ? in_value.AddSeconds(in_count, in_nanoseconds)
                                      : in_value.SubtractSeconds(in_count, in_nanoseconds);
                }
            }
            else if constexpr (ETDatetimeMove::MONTHS == PAIR.m_move)
            {
                // Shared by DATE and TIMESTAMP. The nanoseconds are not passed on here or in the
                // branches below; they are 0, because intervals with a fraction are paired only
                // with the SECONDS move.
                return in_forward ? in_value.AddMonths(in_count) : in_value.SubtractMonths(in_count);
            }
            else if constexpr (ETDatetimeMove::YEARS == PAIR.m_move)
            {
                // Kept apart from a move by twelve months so that DATE uses its own year
                // operation.
                return in_forward ? in_value.AddYears(in_count) : in_value.SubtractYears(in_count);
            }
            else if constexpr (std::is_same_v<Datetime, Support::TDWDate>)
            {
                return in_forward ? (in_value + in_count) : (in_value - in_count);
            }
            else
            {
                // What remains is a TIMESTAMP moved by days, as the table has no DAYS pair for
                // TIME.
                return in_forward ? in_value.AddDays(in_count) : in_value.SubtractDays(in_count);
            }
        }
    };
}
