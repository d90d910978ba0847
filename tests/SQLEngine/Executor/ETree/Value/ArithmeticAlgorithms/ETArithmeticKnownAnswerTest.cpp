// Exact and date-time arithmetic against the answers of an independent decimal and calendar
// library and of a database server, generated into data/ by make_arithmetic_cases.py.

#include <gtest/gtest.h>

#include "ArithmeticTestSupport.h"
#include "IntervalTestValues.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;

        // Both operands are held as text, so a row keeps every digit of its decimal value. One
        // precision and scale serve the left operand, the right operand and the result alike.
        struct ExactKnownAnswer
        {
            const char* m_left;
            SEArithmeticExprType m_op;
            const char* m_right;
            std::int16_t m_precision;
            std::int16_t m_scale;
            const char* m_numeric; // the value, or the error key
            // Follows the same convention as m_numeric, but for the run in which the three types
            // are SQL_DECIMAL.
            const char* m_decimal;
        };

        // The included rows are plain aggregate initialisers, so they depend on the member order
        // of ExactKnownAnswer. Reordering members means regenerating the data.
        const ExactKnownAnswer EXACT_ANSWERS[] = {
#include "data/ExactArithmeticCases.inc"
        };

        /// The result's text, or the error's key.
        std::string ExactOutcome(const ExactKnownAnswer& in_case, std::int16_t in_sqlType)
        {
            const MetadataPtr type = Exact(in_sqlType, in_case.m_precision, in_case.m_scale);
            const std::string left = in_case.m_left;
            const std::string right = in_case.m_right;
            std::string outcome;
            // Building the node and evaluating it both happen inside the lambda, so an error from
            // either step ends up in the outcome. The text is assigned last, which leaves it empty
            // when something throws.
            const ErrorInfo error = ErrorOf([&] {
                const ETValueExprPtr node = Binary(
                    in_case.m_op,
                    type.get(),
                    type.get(),
                    Of<Support::TDWExactNumericType>(Support::TDWExactNumericType(left.c_str(), left.size(), true)),
                    type.get(),
                    Of<Support::TDWExactNumericType>(Support::TDWExactNumericType(right.c_str(), right.size(), true)));
                // Neither operand is null, so the result is dereferenced without a check.
                Support::TDWExactNumericType value = *Evaluate<Support::TDWExactNumericType>(*node, type.get());
                value.Round(in_case.m_scale); // prints every digit of the scale
                outcome = value.ToString(true);
            });
            // An empty key means that nothing was thrown. Folding value and error into one string
            // lets a single comparison per row cover both kinds of answer.
            return error.m_key.empty() ? outcome : error.m_key;
        }

        TEST(ETArithmeticKnownAnswers, ExactNumerics)
        {
            for (const ExactKnownAnswer& knownAnswer : EXACT_ANSWERS)
            {
                // The rows share the same EXPECT lines, so the trace is what tells a reader which
                // row failed.
                SCOPED_TRACE(
                    std::string(knownAnswer.m_left) + " op " + std::to_string(knownAnswer.m_op) + " " + knownAnswer.m_right +
                    " at (" + std::to_string(knownAnswer.m_precision) + ", " + std::to_string(knownAnswer.m_scale) + ")");
                EXPECT_EQ(knownAnswer.m_numeric, ExactOutcome(knownAnswer, SQL_NUMERIC));
                EXPECT_EQ(knownAnswer.m_decimal, ExactOutcome(knownAnswer, SQL_DECIMAL));
            }
        }

        // m_plus and m_minus are both reached from m_start; the second does not undo the first.
        struct DatetimeKnownAnswer
        {
            std::int16_t m_datetimeType;
            Moment m_start;
            std::int16_t m_intervalType;
            IntervalFields m_interval; // nanosecond fraction
            std::optional<Moment> m_plus;  // nothing: the result leaves the calendar
            std::optional<Moment> m_minus;
        };

        const DatetimeKnownAnswer DATETIME_ANSWERS[] = {
#include "data/DatetimeIntervalCases.inc"
        };

        TEST(ETArithmeticKnownAnswers, DatetimesMovedByIntervals)
        {
            for (const DatetimeKnownAnswer& knownAnswer : DATETIME_ANSWERS)
            {
                const MetadataPtr datetime = Type(knownAnswer.m_datetimeType);
                // With nine fractional digits, one unit of the interval's fraction is one
                // nanosecond, which is the unit the rows are written in.
                const MetadataPtr interval = Interval(knownAnswer.m_intervalType, 9, 9);
                for (const SEArithmeticExprType op : {SE_ARITH_PLUS, SE_ARITH_MINUS})
                {
                    const std::optional<Moment>& expected = (SE_ARITH_PLUS == op) ? knownAnswer.m_plus : knownAnswer.m_minus;
                    std::ostringstream trace;
                    trace << knownAnswer.m_start << " op " << op << " " << knownAnswer.m_interval << " type "
                          << knownAnswer.m_intervalType;
                    SCOPED_TRACE(trace.str());
                    // Stays empty if the lambda throws, just as it would for a null result; the
                    // error key tells the two apart.
                    std::optional<Moment> result;
                    const ErrorInfo error = ErrorOf([&] {
                        const ETValueExprPtr node = Binary(
                            op,
                            datetime.get(),
                            datetime.get(),
                            MomentOperand(knownAnswer.m_datetimeType, knownAnswer.m_start),
                            interval.get(),
                            IntervalOperand(knownAnswer.m_intervalType, knownAnswer.m_interval));
                        result = EvaluateMoment(*node, datetime.get());
                    });
                    if (expected)
                    {
                        // Checked before the value, so that an unexpected error shows its key and
                        // not merely a missing result.
                        EXPECT_EQ("", error.m_key);
                        EXPECT_EQ(expected, result);
                    }
                    else
                    {
                        // The data records only that no valid moment exists, so whichever error is
                        // raised will do.
                        EXPECT_NE("", error.m_key);
                    }
                }
            }
        }
    }
}
