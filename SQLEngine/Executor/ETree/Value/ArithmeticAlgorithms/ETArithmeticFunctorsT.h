#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithFunctorBaseT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETIntervalValueOps.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace ETArithmetic
    {
        template <typename T>
        constexpr bool IS_INTEGER = std::is_integral_v<T>;

        template <typename T>
        constexpr bool IS_FLOATING = std::is_floating_point_v<T>;

        template <typename T>
        constexpr bool IS_DATETIME = std::is_same_v<T, Support::TDWDate> || std::is_same_v<T, Support::TDWTimestamp>;

        /// + - * of one integer width, exact: a result outside the width raises the
        /// arithmetic overflow (22003), as the server does in its ANSI mode.
        template <SEArithmeticExprType Op, typename T>
        T CheckedInteger(T in_left, T in_right)
        {
            T result = 0;
            bool overflow = false;
            if constexpr (SE_ARITH_PLUS == Op)
            {
                overflow = __builtin_add_overflow(in_left, in_right, &result);
            }
            else if constexpr (SE_ARITH_MINUS == Op)
            {
                overflow = __builtin_sub_overflow(in_left, in_right, &result);
            }
            else
            {
                static_assert(SE_ARITH_MULTIPLY == Op);
                overflow = __builtin_mul_overflow(in_left, in_right, &result);
            }
            if (overflow)
            {
                ThrowIntegerOverflow();
            }
            return result;
        }

        /// Whether a divisor has no quotient: integers and floating values equal to zero
        /// (either sign; NaN is not zero), exact numerics that are zero.
        template <typename N>
        bool IsZeroDivisor(const N& in_divisor)
        {
            if constexpr (std::is_same_v<N, Support::TDWExactNumericType>)
            {
                return in_divisor.IsZero();
            }
            else
            {
                return 0 == in_divisor;
            }
        }

        /// Integer division truncating toward zero; a zero divisor and the smallest signed
        /// value divided by -1 (which has no quotient of the width) raise, before dividing.
        template <typename T>
        T DivideInteger(T in_left, T in_right)
        {
            if (0 == in_right)
            {
                ThrowDivisionByZero();
            }
            if constexpr (std::is_signed_v<T>)
            {
                if ((std::numeric_limits<T>::min() == in_left) && (-1 == in_right))
                {
                    ThrowIntegerOverflow();
                }
            }
            return static_cast<T>(in_left / in_right);
        }

        /// The day number of a date or of a timestamp's date part.
        template <typename D>
        std::int64_t DayNumber(const D& in_value)
        {
            return Support::TDWDate::GetSerialDay(in_value.Year, in_value.Month, in_value.Day);
        }

        /// The nanoseconds since midnight of a timestamp; 0 for a date.
        template <typename D>
        std::int64_t NanosOfDay(const D& in_value)
        {
            if constexpr (std::is_same_v<D, Support::TDWTimestamp>)
            {
                return ((static_cast<std::int64_t>(in_value.Hour) * 60 + in_value.Minute) * 60 + in_value.Second) * 1000000000LL +
                       static_cast<std::int64_t>(in_value.Fraction);
            }
            else
            {
                return 0;
            }
        }

        /// A day count as the signed amount the date classes move by. An unsigned count keeps
        /// its value: a count beyond the signed range is still beyond every date's range.
        template <typename N>
        std::int64_t DayCount(N in_count)
        {
            if constexpr (std::is_unsigned_v<N>)
            {
                constexpr auto LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
                return static_cast<std::int64_t>((static_cast<std::uint64_t>(in_count) > LIMIT) ? LIMIT : in_count);
            }
            else
            {
                return static_cast<std::int64_t>(in_count);
            }
        }
    }

    /// One binary operation over fixed value types: numbers of one type, intervals of one
    /// class added or subtracted, an interval without seconds divided by a number, a date or
    /// timestamp moved by a day count, and day differences of dates and timestamps.
    template <SEArithmeticExprType Op, typename Result, typename Left, typename Right>
    class ETArithmeticOpFunctorT : public ETArithFunctorBaseT<Result, Left, Right>
    {
        using Base = ETArithFunctorBaseT<Result, Left, Right>;

    public:
        using Base::Base;

        bool operator()(ETDataRequest& io_dataRequest)
        {
            if (this->PropagateNull(io_dataRequest))
            {
                return false;
            }
            const Left& left = *this->m_leftBuffer;
            const Right& right = *this->m_rightBuffer;
            if constexpr (ETArithmetic::IS_INTEGER<Result>)
            {
                static_assert(std::is_same_v<Result, Left> && std::is_same_v<Result, Right>);
                if constexpr (SE_ARITH_DIVIDE == Op)
                {
                    *Base::Output(io_dataRequest) = ETArithmetic::DivideInteger(left, right);
                }
                else
                {
                    *Base::Output(io_dataRequest) = ETArithmetic::CheckedInteger<Op>(left, right);
                }
            }
            else if constexpr (ETArithmetic::IS_FLOATING<Left>)
            {
                static_assert(std::is_same_v<Result, Left> && std::is_same_v<Result, Right>);
                Result result = 0;
                if constexpr (SE_ARITH_PLUS == Op)
                {
                    result = left + right;
                }
                else if constexpr (SE_ARITH_MINUS == Op)
                {
                    result = left - right;
                }
                else if constexpr (SE_ARITH_MULTIPLY == Op)
                {
                    result = left * right;
                }
                else
                {
                    // Only an exact zero (of either sign) has no quotient; tiny divisors
                    // give large but meaningful quotients, checked below.
                    if (ETArithmetic::IsZeroDivisor(right))
                    {
                        ThrowDivisionByZero();
                    }
                    result = left / right;
                }
                // NaN and the infinities are values, as on the server, which has one NaN.
                *Base::Output(io_dataRequest) = std::isnan(result) ? std::numeric_limits<Result>::quiet_NaN() : result;
            }
            else if constexpr (std::is_same_v<Left, Support::TDWExactNumericType>)
            {
                static_assert(std::is_same_v<Result, Left> && std::is_same_v<Result, Right>);
                Result* output = Base::Output(io_dataRequest);
                if constexpr (SE_ARITH_PLUS == Op)
                {
                    *output = left + right;
                }
                else if constexpr (SE_ARITH_MINUS == Op)
                {
                    *output = left - right;
                }
                else if constexpr (SE_ARITH_MULTIPLY == Op)
                {
                    *output = left * right;
                }
                else
                {
                    if (ETArithmetic::IsZeroDivisor(right))
                    {
                        ThrowDivisionByZero();
                    }
                    *output = left / right;
                }
                // Quotients too round half up at the result's scale, as the server's do.
                ETOperatorUtils::CoerceExactNumericResult(
                    *output, *io_dataRequest.GetSqlData()->GetMetadata(), &Support::TDWExactNumericType::Round);
            }
            else if constexpr (ETIntervalOps::IS_INTERVAL<Left>)
            {
                static_assert(std::is_same_v<Result, Left>);
                if constexpr (SE_ARITH_DIVIDE == Op)
                {
                    static_assert(!ETIntervalOps::HAS_SECONDS<Left>);
                    if (ETArithmetic::IsZeroDivisor(right))
                    {
                        ThrowDivisionByZero();
                    }
                    *Base::Output(io_dataRequest) = ETIntervalOps::Scale<true>(left, right);
                }
                else if constexpr (ETIntervalOps::HAS_SECONDS<Left>)
                {
                    // The fraction counts in the left operand's precision.
                    static_assert(std::is_same_v<Left, Right>);
                    const std::int16_t precision = this->m_leftData.GetSqlData()->GetMetadata()->GetPrecision();
                    if constexpr (SE_ARITH_PLUS == Op)
                    {
                        *Base::Output(io_dataRequest) = left.Add(right, precision);
                    }
                    else
                    {
                        static_assert(SE_ARITH_MINUS == Op);
                        *Base::Output(io_dataRequest) = left.Subtract(right, precision);
                    }
                }
                else
                {
                    static_assert(std::is_same_v<Left, Right>);
                    if constexpr (SE_ARITH_PLUS == Op)
                    {
                        *Base::Output(io_dataRequest) = left + right;
                    }
                    else
                    {
                        static_assert(SE_ARITH_MINUS == Op);
                        *Base::Output(io_dataRequest) = left - right;
                    }
                }
            }
            else if constexpr (ETArithmetic::IS_DATETIME<Left> && ETArithmetic::IS_INTEGER<Right>)
            {
                static_assert(std::is_same_v<Result, Left>);
                const std::int64_t days = ETArithmetic::DayCount(right);
                if constexpr (SE_ARITH_PLUS == Op)
                {
                    *Base::Output(io_dataRequest) = left + days;
                }
                else
                {
                    static_assert(SE_ARITH_MINUS == Op);
                    *Base::Output(io_dataRequest) = left - days;
                }
            }
            else if constexpr (std::is_same_v<Result, Support::TDWDaySecondInterval>)
            {
                // The time between two dates or timestamps as a day-to-second interval (a date
                // stands for its midnight); days and the time of day apart, so that no range
                // of years overflows a count of nanoseconds.
                static_assert(ETArithmetic::IS_DATETIME<Left> && ETArithmetic::IS_DATETIME<Right> && (SE_ARITH_MINUS == Op));
                constexpr std::int64_t NANOS_PER_DAY = 86400LL * 1000000000LL;
                std::int64_t days = ETArithmetic::DayNumber(left) - ETArithmetic::DayNumber(right);
                std::int64_t nanos = ETArithmetic::NanosOfDay(left) - ETArithmetic::NanosOfDay(right);
                if ((days > 0) && (nanos < 0))
                {
                    --days;
                    nanos += NANOS_PER_DAY;
                }
                else if ((days < 0) && (nanos > 0))
                {
                    ++days;
                    nanos -= NANOS_PER_DAY;
                }
                const bool isNegative = (days < 0) || ((0 == days) && (nanos < 0));
                days = (days < 0) ? -days : days;
                nanos = (nanos < 0) ? -nanos : nanos;
                const std::int64_t seconds = nanos / 1000000000LL;
                *Base::Output(io_dataRequest) = Support::TDWDaySecondInterval(
                    static_cast<std::uint32_t>(days), static_cast<std::uint32_t>(seconds / 3600),
                    static_cast<std::uint32_t>((seconds / 60) % 60), static_cast<std::uint32_t>(seconds % 60),
                    static_cast<std::uint32_t>(nanos % 1000000000LL), isNegative);
            }
            else
            {
                // The whole-day difference of two date parts; the times of day are not used.
                static_assert(ETArithmetic::IS_DATETIME<Left> && ETArithmetic::IS_DATETIME<Right>);
                static_assert(std::is_same_v<Result, double> && (SE_ARITH_MINUS == Op));
                *Base::Output(io_dataRequest) =
                    static_cast<double>(ETArithmetic::DayNumber(left) - ETArithmetic::DayNumber(right));
            }
            return false;
        }
    };

    template <typename Result, typename Left, typename Right>
    using ETAddFunctorT = ETArithmeticOpFunctorT<SE_ARITH_PLUS, Result, Left, Right>;

    template <typename Result, typename Left, typename Right>
    using ETSubtractFunctorT = ETArithmeticOpFunctorT<SE_ARITH_MINUS, Result, Left, Right>;

    template <typename Result, typename Left, typename Right>
    using ETMultiplyFunctorT = ETArithmeticOpFunctorT<SE_ARITH_MULTIPLY, Result, Left, Right>;

    template <typename Result, typename Left, typename Right>
    using ETDivideFunctorT = ETArithmeticOpFunctorT<SE_ARITH_DIVIDE, Result, Left, Right>;

    /// Sums and differences of intervals with seconds, in the left operand's precision.
    template <typename Result, typename Left, typename Right>
    using ETAddIntervalSecondFunctorT = ETArithmeticOpFunctorT<SE_ARITH_PLUS, Result, Left, Right>;

    template <typename Result, typename Left, typename Right>
    using ETSubtractIntervalSecondFunctorT = ETArithmeticOpFunctorT<SE_ARITH_MINUS, Result, Left, Right>;
}
