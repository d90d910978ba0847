/*
 * Computes the product or quotient of an interval and a number, and reads the field of an interval
 * that its leading precision limits. The kind of number is resolved at compile time, and each kind
 * is routed to a form that the interval class offers. Classes without seconds go through Scale;
 * those with seconds go through MultiplySeconds or DivideSeconds, which also carry the precision
 * of the fraction. Nothing here handles NULL or checks the leading precision: the functors that
 * call these helpers do that around the call.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine::ETIntervalOps
{
    // True for the classes that carry a fraction of a second beside their whole fields. It decides
    // whether a precision has to travel with the value, so a class with a fraction that is left
    // out here would have its fraction ignored by the datetime functor.
    template <typename I>
    constexpr bool HAS_SECONDS = std::is_same_v<I, Support::TDWDaySecondInterval> ||
        std::is_same_v<I, Support::TDWHourSecondInterval> || std::is_same_v<I, Support::TDWMinuteSecondInterval> ||
        std::is_same_v<I, Support::TDWSecondInterval>;

    // The remaining classes hold whole fields only and are scaled without a precision.
    template <typename I>
    constexpr bool IS_INTERVAL = HAS_SECONDS<I> || std::is_same_v<I, Support::TDWSingleFieldInterval> ||
        std::is_same_v<I, Support::TDWYearMonthInterval> || std::is_same_v<I, Support::TDWDayHourInterval> ||
        std::is_same_v<I, Support::TDWDayMinuteInterval> || std::is_same_v<I, Support::TDWHourMinuteInterval>;

    /// HOUR TO MINUTE offers only unsigned and exact products and quotients.
    template <typename I>
    constexpr bool HAS_SIGNED_FORMS = !std::is_same_v<I, Support::TDWHourMinuteInterval>;

    /// The first field of the value, the one its leading precision limits.
    inline std::uint32_t GetLeadingField(const Support::TDWSingleFieldInterval& in_value)
    {
        return in_value.Value;
    }

    // The result is a magnitude: the sign is held apart in the interval and plays no part in a
    // leading-precision check.
    inline std::uint32_t GetLeadingField(const Support::TDWYearMonthInterval& in_value)
    {
        return in_value.Year;
    }

    // Serves every interval class that has a Day member, because a day is the leading field
    // wherever it occurs. Classes that start at a smaller field need an overload of their own, as
    // below.
    template <typename I>
        requires requires(const I& in_value) { in_value.Day; }
    std::uint32_t GetLeadingField(const I& in_value)
    {
        return in_value.Day;
    }

    inline std::uint32_t GetLeadingField(const Support::TDWHourMinuteInterval& in_value)
    {
        return in_value.Hour;
    }

    inline std::uint32_t GetLeadingField(const Support::TDWHourSecondInterval& in_value)
    {
        return in_value.Hour;
    }

    inline std::uint32_t GetLeadingField(const Support::TDWMinuteSecondInterval& in_value)
    {
        return in_value.Minute;
    }

    inline std::uint32_t GetLeadingField(const Support::TDWSecondInterval& in_value)
    {
        return in_value.Second;
    }

    /// The magnitude of a signed number, the smallest one included.
    template <typename N>
    std::uint64_t Magnitude(N in_value)
    {
        // Widening first gives one path for all signed widths. The negation is done in unsigned
        // arithmetic because negating the smallest 64-bit value as signed would overflow:
        // -9223372036854775808 yields 9223372036854775808, and -5 yields 5.
        const auto value = static_cast<std::int64_t>(in_value);
        return (value < 0) ? (0 - static_cast<std::uint64_t>(value)) : static_cast<std::uint64_t>(value);
    }

    /// Flips the sign of a result when the number was negative (a zero stays unsigned).
    template <typename I>
    I WithSignOf(I in_result, bool in_isNegative)
    {
        if (in_isNegative)
        {
            // This inverts the sign the result already has instead of setting it, so a negative
            // interval scaled by a negative number ends up positive. The parameter is a copy, so
            // the caller's value is untouched.
            in_result.Negate();
        }
        return in_result;
    }

    /// The interval times or divided by a number of any of the eleven number types, for the
    /// classes without seconds. Classes that offer no signed or floating form get the
    /// magnitude (and the sign applied afterwards) or the number as an exact decimal.
    template <bool IsDivision, typename I, typename N>
    I Scale(const I& in_interval, const N& in_number)
    {
        // The exact decimal test comes first since it is also where the floating branch lands when
        // it calls Scale again.
        if constexpr (std::is_same_v<N, Support::TDWExactNumericType>)
        {
            if constexpr (IsDivision)
            {
                return in_interval / in_number;
            }
            else
            {
                return in_interval * in_number;
            }
        }
        else if constexpr (std::is_floating_point_v<N>)
        {
            const auto number = static_cast<double>(in_number);
            if constexpr (HAS_SIGNED_FORMS<I>)
            {
                // Both arms of the conditional are compiled whatever IsDivision is, so an interval
                // class needs Divide and Multiply for each number type that reaches such a line.
                return IsDivision ? in_interval.Divide(number) : in_interval.Multiply(number);
            }
            else
            {
                // The second call has an exact decimal as its number, so it takes the first branch
                // and goes no deeper.
                return Scale<IsDivision>(in_interval, Support::TDWExactNumericType(number));
            }
        }
        else if constexpr (std::is_signed_v<N>)
        {
            const auto number = static_cast<std::int64_t>(in_number);
            if constexpr (HAS_SIGNED_FORMS<I>)
            {
                return IsDivision ? in_interval.Divide(number) : in_interval.Multiply(number);
            }
            else
            {
                // For a number of -3 the class is given 3, and WithSignOf then flips the result.
                const std::uint64_t magnitude = Magnitude(in_number);
                return WithSignOf(
                    IsDivision ? in_interval.Divide(magnitude) : in_interval.Multiply(magnitude), in_number < 0);
            }
        }
        else
        {
            // Unsigned numbers are widened to 64 bits, so one overload per operation covers all
            // their widths.
            const auto number = static_cast<std::uint64_t>(in_number);
            return IsDivision ? in_interval.Divide(number) : in_interval.Multiply(number);
        }
    }

    /// The interval with seconds times a number, its fraction in in_precision digits.
    template <typename I, typename N>
    I MultiplySeconds(const I& in_interval, const N& in_number, std::int16_t in_precision)
    {
        if constexpr (std::is_same_v<N, Support::TDWExactNumericType>)
        {
            return in_interval.Multiply(in_number, in_precision);
        }
        else if constexpr (std::is_floating_point_v<N>)
        {
            // The product is taken in exact decimals, unlike the division below, which hands a
            // double to the interval class.
            return in_interval.Multiply(Support::TDWExactNumericType(in_number), in_precision);
        }
        else if constexpr (std::is_signed_v<N>)
        {
            // DoMultiply is given the magnitude only, so the sign of the number is applied to the
            // finished product.
            return WithSignOf(in_interval.DoMultiply(Magnitude(in_number), in_precision), in_number < 0);
        }
        else
        {
            return in_interval.DoMultiply(static_cast<std::uint64_t>(in_number), in_precision);
        }
    }

    /// The interval with seconds divided by a number (not zero), truncating.
    template <typename I, typename N>
    I DivideSeconds(const I& in_interval, const N& in_number, std::int16_t in_precision)
    {
        // No test for zero is made here. ETDivideIntervalSecondFunctorT raises its error before it
        // calls.
        if constexpr (std::is_same_v<N, Support::TDWExactNumericType>)
        {
            return in_interval.Divide(in_number, in_precision);
        }
        else if constexpr (std::is_floating_point_v<N>)
        {
            return in_interval.DoDivide(static_cast<double>(in_number), in_precision);
        }
        else if constexpr (std::is_signed_v<N>)
        {
            // The signed number goes in as it is, so no sign is applied afterwards, in contrast to
            // MultiplySeconds.
            return in_interval.DoDivide(static_cast<std::int64_t>(in_number), in_precision);
        }
        else
        {
            return in_interval.DoDivide(static_cast<std::uint64_t>(in_number), in_precision);
        }
    }
}
