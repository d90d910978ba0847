/*
 * These helpers translate between two plain aggregates, IntervalFields and Moment, and the typed
 * interval and date-time values that arithmetic nodes work on. WithInterval turns an SQL type code
 * known at run time into a C++ class by calling a generic action with a value of that class.
 * IntervalOperand uses it to build operands, and EvaluateInterval uses it to find the class to
 * evaluate as, after which a FieldsOf overload unpacks the result. The slot order in WithInterval
 * and in FieldsOf must therefore agree for each class. MomentOperand and EvaluateMoment do the
 * same for dates, times and timestamps with a switch of their own.
 */
#pragma once

// Interval and date-time operands built from plain fields, and results read back as fields.

#include <ostream>

#include "ArithmeticTestSupport.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine::ArithmeticTesting
{
    /// An interval's fields from the leading one on, then the fraction and the sign.
    struct IntervalFields
    {
        // Slots count from the leading field and have no fixed unit: slot 0 holds days for DAY TO
        // SECOND but minutes for MINUTE TO SECOND. Slots a type does not use are zero.
        std::uint32_t m_fields[4];
        std::uint32_t m_fraction;
        // The fields are unsigned, so the sign stands apart and applies to the interval as a
        // whole.
        bool m_negative;

        // Compares the sign as well, so a negative zero differs from Fields(0).
        bool operator==(const IntervalFields&) const = default;
    };

    // Trailing fields may be left out: Fields(2) is two of the leading unit, and Fields(2, 0, 0,
    // 0, 0, true) is minus two.
    constexpr IntervalFields Fields(
        std::uint32_t in_a,
        std::uint32_t in_b = 0,
        std::uint32_t in_c = 0,
        std::uint32_t in_d = 0,
        std::uint32_t in_fraction = 0,
        bool in_negative = false)
    {
        return {{in_a, in_b, in_c, in_d}, in_fraction, in_negative};
    }

    // GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to
    // stay in the namespace of IntervalFields. Minus two days prints as "-2 0 0 0 .0".
    inline std::ostream& operator<<(std::ostream& io_stream, const IntervalFields& in_value)
    {
        io_stream << (in_value.m_negative ? "-" : "+") << in_value.m_fields[0] << " " << in_value.m_fields[1] << " "
                  << in_value.m_fields[2] << " " << in_value.m_fields[3] << " ." << in_value.m_fraction;
        return io_stream;
    }

    /// Calls in_action with a value of the interval class of in_sqlType made from the fields.
    template <typename F>
    void WithInterval(std::int16_t in_sqlType, const IntervalFields& in_fields, F&& in_action)
    {
        const std::uint32_t* f = in_fields.m_fields;
        // Exactly one branch calls in_action, once. Since F is compiled against the class of every
        // branch, the action must be generic, for example a lambda with an auto parameter.
        switch (in_sqlType)
        {
            // Five codes share one class with a single number, so the value itself does not tell
            // days from hours; only the SQL type of the operand does.
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                in_action(Support::TDWSingleFieldInterval(f[0], in_fields.m_negative));
                return;
            case SQL_INTERVAL_YEAR_TO_MONTH:
            {
                // Slots the class has no field for are dropped silently, here the last two and the
                // fraction.
                Support::TDWYearMonthInterval value;
                value.Year = f[0];
                value.Month = f[1];
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_DAY_TO_HOUR:
            {
                Support::TDWDayHourInterval value;
                value.Day = f[0];
                value.Hour = f[1];
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_DAY_TO_MINUTE:
            {
                Support::TDWDayMinuteInterval value;
                value.Day = f[0];
                value.Hour = f[1];
                value.Minute = f[2];
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_DAY_TO_SECOND:
            {
                // The one class that uses all four slots together with the fraction.
                Support::TDWDaySecondInterval value;
                value.Day = f[0];
                value.Hour = f[1];
                value.Minute = f[2];
                value.Second = f[3];
                value.Fraction = in_fields.m_fraction;
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_HOUR_TO_MINUTE:
            {
                Support::TDWHourMinuteInterval value;
                value.Hour = f[0];
                value.Minute = f[1];
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_HOUR_TO_SECOND:
            {
                // Hours lead here, so seconds come from slot 2 and not from slot 3 as in DAY TO
                // SECOND.
                Support::TDWHourSecondInterval value;
                value.Hour = f[0];
                value.Minute = f[1];
                value.Second = f[2];
                value.Fraction = in_fields.m_fraction;
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            case SQL_INTERVAL_MINUTE_TO_SECOND:
            {
                // With minutes leading, seconds move up to slot 1.
                Support::TDWMinuteSecondInterval value;
                value.Minute = f[0];
                value.Second = f[1];
                value.Fraction = in_fields.m_fraction;
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
            // Takes SQL_INTERVAL_SECOND and also any code not listed above, so a wrong code yields
            // a seconds interval and no error.
            default:
            {
                Support::TDWSecondInterval value;
                value.Second = f[0];
                value.Fraction = in_fields.m_fraction;
                value.IsNegative = in_fields.m_negative;
                in_action(value);
                return;
            }
        }
    }

    inline ETValueExprPtr IntervalOperand(std::int16_t in_sqlType, const IntervalFields& in_fields)
    {
        ETValueExprPtr operand;
        WithInterval(in_sqlType, in_fields, [&](const auto& in_value) {
            using I = std::decay_t<decltype(in_value)>;
            // in_value is a const reference; std::decay_t strips both so that Of gets the plain
            // interval class.
            operand = Of<I>(in_value);
        });
        return operand;
    }

    // The static type of the value selects the overload. Missing slots are filled with zero, which
    // lets a result compare equal to a short form such as Fields(6).
    inline IntervalFields FieldsOf(const Support::TDWSingleFieldInterval& in_value)
    {
        return {{in_value.Value, 0, 0, 0}, 0, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWYearMonthInterval& in_value)
    {
        return {{in_value.Year, in_value.Month, 0, 0}, 0, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWDayHourInterval& in_value)
    {
        return {{in_value.Day, in_value.Hour, 0, 0}, 0, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWDayMinuteInterval& in_value)
    {
        return {{in_value.Day, in_value.Hour, in_value.Minute, 0}, 0, in_value.IsNegative};
    }

    // Reverses the DAY TO SECOND branch of WithInterval slot by slot; a change to one needs the
    // same change in the other.
    inline IntervalFields FieldsOf(const Support::TDWDaySecondInterval& in_value)
    {
        return {{in_value.Day, in_value.Hour, in_value.Minute, in_value.Second}, in_value.Fraction, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWHourMinuteInterval& in_value)
    {
        return {{in_value.Hour, in_value.Minute, 0, 0}, 0, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWHourSecondInterval& in_value)
    {
        return {{in_value.Hour, in_value.Minute, in_value.Second, 0}, in_value.Fraction, in_value.IsNegative};
    }

    // Minutes go to slot 0 and seconds to slot 1, as WithInterval reads them.
    inline IntervalFields FieldsOf(const Support::TDWMinuteSecondInterval& in_value)
    {
        return {{in_value.Minute, in_value.Second, 0, 0}, in_value.Fraction, in_value.IsNegative};
    }

    inline IntervalFields FieldsOf(const Support::TDWSecondInterval& in_value)
    {
        return {{in_value.Second, 0, 0, 0}, in_value.Fraction, in_value.IsNegative};
    }

    /// The interval a node computes, read as the class of in_type's SQL type; nothing for NULL.
    inline std::optional<IntervalFields> EvaluateInterval(ETValueExpr& in_node, SqlTypeMetadata* in_type)
    {
        // Stays empty when the node gives NULL, which keeps NULL apart from an interval of zero.
        std::optional<IntervalFields> result;
        // The all-zero sample carries only its type into the lambda; its value is never read. The
        // type comes from the metadata, which must match what the node really produces.
        WithInterval(in_type->GetSqlType(), IntervalFields{}, [&](const auto& in_sample) {
            using I = std::decay_t<decltype(in_sample)>;
            const std::optional<I> value = Evaluate<I>(in_node, in_type);
            if (value)
            {
                result = FieldsOf(*value);
            }
        });
        return result;
    }

    /// A date, time or timestamp as all seven fields (a date's time is 00:00:00, a time's
    /// date 0000-00-00).
    struct Moment
    {
        // Wider than the 16-bit year that MomentOperand passes on, so a test value outside that
        // range would be changed by the cast there.
        std::int32_t m_year;
        std::uint32_t m_month;
        std::uint32_t m_day;
        std::uint32_t m_hour;
        std::uint32_t m_minute;
        std::uint32_t m_second;
        std::uint32_t m_fraction;

        // Compares all seven fields, so the ones a type lacks must be zero in the expected value
        // too.
        bool operator==(const Moment&) const = default;
    };

    // Numbers are not padded: 1 March 2024 prints as "2024-3-1 0:0:0.0".
    inline std::ostream& operator<<(std::ostream& io_stream, const Moment& in_value)
    {
        io_stream << in_value.m_year << "-" << in_value.m_month << "-" << in_value.m_day << " " << in_value.m_hour << ":"
                  << in_value.m_minute << ":" << in_value.m_second << "." << in_value.m_fraction;
        return io_stream;
    }

    inline ETValueExprPtr MomentOperand(std::int16_t in_sqlType, const Moment& in_value)
    {
        // Only the fields the SQL type has are used: a date ignores the time of day, a time
        // ignores the date, and neither complains about values given for them.
        switch (in_sqlType)
        {
            case SQL_TYPE_DATE:
                return Of<Support::TDWDate>(Support::TDWDate(
                    static_cast<std::int16_t>(in_value.m_year),
                    static_cast<std::uint16_t>(in_value.m_month),
                    static_cast<std::uint16_t>(in_value.m_day)));
            case SQL_TYPE_TIME:
                return Of<Support::TDWTime>(Support::TDWTime(
                    static_cast<std::uint16_t>(in_value.m_hour),
                    static_cast<std::uint16_t>(in_value.m_minute),
                    static_cast<std::uint16_t>(in_value.m_second),
                    in_value.m_fraction));
            // Any code other than DATE and TIME builds a timestamp.
            default:
                return Of<Support::TDWTimestamp>(Support::TDWTimestamp(
                    static_cast<std::int16_t>(in_value.m_year),
                    static_cast<std::uint16_t>(in_value.m_month),
                    static_cast<std::uint16_t>(in_value.m_day),
                    static_cast<std::uint16_t>(in_value.m_hour),
                    static_cast<std::uint16_t>(in_value.m_minute),
                    static_cast<std::uint16_t>(in_value.m_second),
                    in_value.m_fraction));
        }
    }

    inline std::optional<Moment> EvaluateMoment(ETValueExpr& in_node, SqlTypeMetadata* in_type)
    {
        // The class to evaluate as follows from the result type, with the same three-way choice as
        // in MomentOperand, so a value built there can be compared directly with one read here.
        switch (in_type->GetSqlType())
        {
            case SQL_TYPE_DATE:
            {
                const auto value = Evaluate<Support::TDWDate>(in_node, in_type);
                // The conditional needs one common type, hence the explicit optional around the
                // Moment; NULL becomes an empty optional.
                return value ? std::optional<Moment>(Moment{value->Year, value->Month, value->Day, 0, 0, 0, 0})
                             : std::nullopt;
            }
            case SQL_TYPE_TIME:
            {
                const auto value = Evaluate<Support::TDWTime>(in_node, in_type);
                // The date part is set to zeros, not to a current or first date.
                return value ? std::optional<Moment>(
                                   Moment{0, 0, 0, value->Hour, value->Minute, value->Second, value->Fraction})
                             : std::nullopt;
            }
            default:
            {
                // Every other type is read as a timestamp, with all seven fields filled.
                const auto value = Evaluate<Support::TDWTimestamp>(in_node, in_type);
                return value ? std::optional<Moment>(Moment{
                                   value->Year,
                                   value->Month,
                                   value->Day,
                                   value->Hour,
                                   value->Minute,
                                   value->Second,
                                   value->Fraction})
                             : std::nullopt;
            }
        }
    }
}
