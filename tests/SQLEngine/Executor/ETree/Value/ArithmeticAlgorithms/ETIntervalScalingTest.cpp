/*
 * Multiplies and divides intervals by numbers and adds or subtracts intervals of one class. The
 * Scale helper builds a single expression node and reads its result back as interval fields, and
 * CheckNumberType runs it over one set of cases for each numeric type. The other tests fix the
 * rules that do not depend on the number type: carrying between fields, the limit on leading
 * digits, truncation of fractions, and overflow. Results take the interval operand's type, or the
 * left one's when there are two, so that type's precisions decide which digits survive. Errors
 * pass through Scale uncaught, which is why the failing cases wrap the call in ErrorOf.
 */
#include <gtest/gtest.h>

#include "ArithmeticTestSupport.h"
#include "IntervalTestValues.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;
        using Support::TDWExactNumericType;

        /// interval op number with the interval and result of in_interval's type.
        template <typename N>
        std::optional<IntervalFields> Scale(
            SEArithmeticExprType in_op,
            SqlTypeMetadata* in_interval,
            const IntervalFields& in_value,
            SqlTypeMetadata* in_number,
            std::optional<N> in_factor,
            bool in_numberFirst = false)
        {
            ETValueExprPtr interval = IntervalOperand(in_interval->GetSqlType(), in_value);
            // An empty in_factor becomes a null operand, which is how the null cases are made.
            ETValueExprPtr number = Of<N>(in_factor);
            // Type and operand move together when the number goes first; the result type is the
            // interval's in both orders.
            const ETValueExprPtr node = in_numberFirst
                ? Binary(in_op, in_interval, in_number, number, in_interval, interval)
                : Binary(in_op, in_interval, in_interval, interval, in_number, number);
            return EvaluateInterval(*node, in_interval);
        }

        // Has to describe the same type as the template argument N it is passed with, since N
        // shapes the operand and this shapes the metadata.
        struct NumberType
        {
            std::int16_t m_sqlType;
            bool m_isUnsigned;
        };

        /// DAY 7 and DAY TO SECOND 7 00:00:00.5 times and divided by 2 (and -2 for signed
        /// types) of one number type: signs, truncation, and the number-first order.
        template <typename N>
        void CheckNumberType(NumberType in_type)
        {
            SCOPED_TRACE("number type " + std::to_string(in_type.m_sqlType) + (in_type.m_isUnsigned ? " unsigned" : ""));
            const MetadataPtr number = Type(in_type.m_sqlType, in_type.m_isUnsigned);
            // NUMERIC gets an explicit precision here; ten digits are ample for the factors 2, -2
            // and 0.
            if (SQL_NUMERIC == in_type.m_sqlType)
            {
                number->SetPrecision(10);
            }
            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9);
            // One fractional digit makes the fraction field count tenths, so a 5 in it is half a
            // second.
            const MetadataPtr daySecond = Interval(SQL_INTERVAL_DAY_TO_SECOND, 9, 1);
            const N two = N(2);

            EXPECT_EQ(Fields(14), Scale<N>(SE_ARITH_MULTIPLY, day.get(), Fields(7), number.get(), two));
            EXPECT_EQ(Fields(14), Scale<N>(SE_ARITH_MULTIPLY, day.get(), Fields(7), number.get(), two, true));
            // 7 / 2 is 3.5, and a DAY interval has no smaller field for the half day, so it is cut
            // off.
            EXPECT_EQ(Fields(3), Scale<N>(SE_ARITH_DIVIDE, day.get(), Fields(7), number.get(), two));
            // Doubling half a second gives a full second, which must carry out of the fraction: 14
            // days 00:00:01 with fraction 0.
            EXPECT_EQ(
                Fields(14, 0, 0, 1), Scale<N>(SE_ARITH_MULTIPLY, daySecond.get(), Fields(7, 0, 0, 0, 5), number.get(), two));
            // Half of 7 days 00:00:00.5 is 3 days 12:00:00.25. The odd day carries down into 12
            // hours, and one fractional digit keeps only the 2 of .25.
            EXPECT_EQ(
                Fields(3, 12, 0, 0, 2),
                Scale<N>(SE_ARITH_DIVIDE, daySecond.get(), Fields(7, 0, 0, 0, 5), number.get(), two));
            // A null factor gives null for both operators and for both interval families, with no
            // error raised.
            EXPECT_EQ(std::nullopt, Scale<N>(SE_ARITH_MULTIPLY, day.get(), Fields(7), number.get(), std::nullopt));
            EXPECT_EQ(std::nullopt, Scale<N>(SE_ARITH_DIVIDE, daySecond.get(), Fields(7), number.get(), std::nullopt));
            // Zero is tried on the single-field and on the multi-field interval, because each
            // family has to make the check.
            EXPECT_EQ("DivisionByZero", ErrorOf([&] {
                          Scale<N>(SE_ARITH_DIVIDE, day.get(), Fields(7), number.get(), N(0));
                      }).m_key);
            EXPECT_EQ("DivisionByZero", ErrorOf([&] {
                          Scale<N>(SE_ARITH_DIVIDE, daySecond.get(), Fields(7), number.get(), N(0));
                      }).m_key);
            // An unsigned N has no -2, and the discarded branch is not compiled for it. Floating
            // types and the exact numeric class are not unsigned by this trait, so they run the
            // branch too.
            if constexpr (!std::is_unsigned_v<N>)
            {
                const N minusTwo = N(-2);
                EXPECT_EQ(Fields(14, 0, 0, 0, 0, true), Scale<N>(SE_ARITH_MULTIPLY, day.get(), Fields(7), number.get(), minusTwo));
                // Two negatives make a positive: the sign is a flag beside the fields, so the
                // signs of both operands have to be combined.
                EXPECT_EQ(
                    Fields(14), Scale<N>(SE_ARITH_MULTIPLY, day.get(), Fields(7, 0, 0, 0, 0, true), number.get(), minusTwo));
                // -3.5 days becomes -3, not -4; the cut is toward zero, so a quotient has the same
                // magnitude with either sign.
                EXPECT_EQ(
                    Fields(3, 0, 0, 0, 0, true), Scale<N>(SE_ARITH_DIVIDE, day.get(), Fields(7), number.get(), minusTwo));
                EXPECT_EQ(
                    Fields(14, 0, 0, 1, 0, true),
                    Scale<N>(SE_ARITH_MULTIPLY, daySecond.get(), Fields(7, 0, 0, 0, 5), number.get(), minusTwo));
                // The exact value is minus 3 days 12:00:00.25. The sign covers the interval as a
                // whole, while each field stays positive.
                EXPECT_EQ(
                    Fields(3, 12, 0, 0, 2, true),
                    Scale<N>(SE_ARITH_DIVIDE, daySecond.get(), Fields(7, 0, 0, 0, 5), number.get(), minusTwo));
            }
        }

        // Each integer width appears signed and unsigned, followed by both floating types and the
        // exact numeric class. The template argument, the SQL type and the flag in a line must
        // agree.
        TEST(ETIntervalScaling, EveryNumberTypeScalesBothIntervalFamilies)
        {
            CheckNumberType<std::int8_t>({SQL_TINYINT, false});
            CheckNumberType<std::uint8_t>({SQL_TINYINT, true});
            CheckNumberType<std::int16_t>({SQL_SMALLINT, false});
            CheckNumberType<std::uint16_t>({SQL_SMALLINT, true});
            CheckNumberType<std::int32_t>({SQL_INTEGER, false});
            CheckNumberType<std::uint32_t>({SQL_INTEGER, true});
            CheckNumberType<std::int64_t>({SQL_BIGINT, false});
            CheckNumberType<std::uint64_t>({SQL_BIGINT, true});
            CheckNumberType<float>({SQL_REAL, false});
            CheckNumberType<double>({SQL_DOUBLE, false});
            CheckNumberType<TDWExactNumericType>({SQL_NUMERIC, false});
        }

        TEST(ETIntervalScaling, MultiFieldIntervalsWithoutSeconds)
        {
            const MetadataPtr dayHour = Interval(SQL_INTERVAL_DAY_TO_HOUR, 9);
            const MetadataPtr hourMinute = Interval(SQL_INTERVAL_HOUR_TO_MINUTE, 9);
            const MetadataPtr integer = Type(SQL_INTEGER);
            const MetadataPtr dbl = Type(SQL_DOUBLE);

            // 3 days 12 hours are 84 hours; half is 42 hours, which is 1 day 18 hours. Halving the
            // fields separately would lose the 12 hours of the odd day.
            EXPECT_EQ(Fields(1, 18), Scale<std::int32_t>(SE_ARITH_DIVIDE, dayHour.get(), Fields(3, 12), integer.get(), 2));
            EXPECT_EQ(
                Fields(1, 18, 0, 0, 0, true),
                Scale<std::int32_t>(SE_ARITH_DIVIDE, dayHour.get(), Fields(3, 12), integer.get(), -2));
            // Dividing by a fraction makes the interval grow: 84 / 0.5 is 168 hours, exactly 7
            // days, and the hours field returns to 0.
            EXPECT_EQ(Fields(7, 0), Scale<double>(SE_ARITH_DIVIDE, dayHour.get(), Fields(3, 12), dbl.get(), 0.5));
            // Negative zero must count as zero, so a test of the sign bit or of the raw bits would
            // not do.
            EXPECT_EQ("DivisionByZero", ErrorOf([&] {
                          Scale<double>(SE_ARITH_DIVIDE, dayHour.get(), Fields(3, 12), dbl.get(), -0.0);
                      }).m_key);
            // HOUR TO MINUTE has only unsigned and exact forms; signs and doubles still work.
            EXPECT_EQ(
                Fields(5, 15, 0, 0, 0, true),
                Scale<std::int32_t>(SE_ARITH_DIVIDE, hourMinute.get(), Fields(10, 30), integer.get(), -2));
            // 10:30 is 630 minutes, and 630 / 2.5 is 252, or 4:12. Turning the factor into an
            // integer first would give 5:15.
            EXPECT_EQ(Fields(4, 12), Scale<double>(SE_ARITH_DIVIDE, hourMinute.get(), Fields(10, 30), dbl.get(), 2.5));
            EXPECT_EQ(
                Fields(21, 0, 0, 0, 0, true),
                Scale<std::int32_t>(SE_ARITH_MULTIPLY, hourMinute.get(), Fields(10, 30), integer.get(), -2));
            // 630 * 1.5 is 945 minutes, or 15:45.
            EXPECT_EQ(Fields(15, 45), Scale<double>(SE_ARITH_MULTIPLY, hourMinute.get(), Fields(10, 30), dbl.get(), 1.5));
        }

        // A product must fit the number of leading digits its type declares. The quotient at the
        // end passes although its operand, 100 seconds, is already wider than the two digits of
        // its type.
        TEST(ETIntervalScaling, ProductsRespectTheLeadingPrecision)
        {
            const MetadataPtr integer = Type(SQL_INTEGER);
            // The two types differ only in their leading digits, so whether 99 * 2 is accepted
            // depends on that alone.
            const MetadataPtr narrow = Interval(SQL_INTERVAL_DAY_TO_SECOND, 2, 6);
            const MetadataPtr wide = Interval(SQL_INTERVAL_DAY_TO_SECOND, 3, 6);
            const ErrorInfo error = ErrorOf([&] {
                Scale<std::int32_t>(SE_ARITH_MULTIPLY, narrow.get(), Fields(99), integer.get(), 2);
            });
            EXPECT_EQ("LeadingPrecisionExceeded", error.m_key);
            // The parameter carries the leading value that did not fit, as text.
            EXPECT_EQ(std::vector<std::string>{"198"}, error.m_parameters);
            EXPECT_EQ(Fields(198), Scale<std::int32_t>(SE_ARITH_MULTIPLY, wide.get(), Fields(99), integer.get(), 2));

            // For a plain SECOND interval the seconds are the leading field, so 50 * 2 = 100
            // breaks the two-digit limit as days would.
            const MetadataPtr seconds = Interval(SQL_INTERVAL_SECOND, 2, 0);
            const ErrorInfo secondsError = ErrorOf([&] {
                Scale<std::int32_t>(SE_ARITH_MULTIPLY, seconds.get(), Fields(50), integer.get(), 2);
            });
            EXPECT_EQ(std::vector<std::string>{"100"}, secondsError.m_parameters);
            // 10 months need two digits and the type allows one; months are not turned into a year
            // to make them fit.
            const MetadataPtr month = Interval(SQL_INTERVAL_MONTH, 1);
            EXPECT_EQ("LeadingPrecisionExceeded", ErrorOf([&] {
                          Scale<std::int32_t>(SE_ARITH_MULTIPLY, month.get(), Fields(5), integer.get(), 2);
                      }).m_key);
            // Quotients are never checked.
            EXPECT_EQ(Fields(50), Scale<std::int32_t>(SE_ARITH_DIVIDE, seconds.get(), Fields(100), integer.get(), 2));
        }

        TEST(ETIntervalScaling, SecondsKeepTheLeftPrecisionAndTruncate)
        {
            const MetadataPtr integer = Type(SQL_INTEGER);
            const MetadataPtr ubigint = Type(SQL_BIGINT, true);
            const MetadataPtr real = Type(SQL_REAL);
            const MetadataPtr micro = Interval(SQL_INTERVAL_SECOND, 9, 6);
            const MetadataPtr whole = Interval(SQL_INTERVAL_SECOND, 9, 0);
            const MetadataPtr tenth = Interval(SQL_INTERVAL_SECOND, 9, 1);

            // 10 / 3 is cut after the six digits of the interval's type, giving 3.333333. With
            // precision 0 in the next check the same quotient is 3.
            EXPECT_EQ(Fields(3, 0, 0, 0, 333333), Scale<std::int32_t>(SE_ARITH_DIVIDE, micro.get(), Fields(10), integer.get(), 3));
            EXPECT_EQ(Fields(3), Scale<std::int32_t>(SE_ARITH_DIVIDE, whole.get(), Fields(10), integer.get(), 3));
            // 10 / -4 is -2.5, which one digit holds exactly, so nothing is lost here and only the
            // sign and the unit are tested.
            EXPECT_EQ(
                Fields(2, 0, 0, 0, 5, true), Scale<std::int32_t>(SE_ARITH_DIVIDE, tenth.get(), Fields(10), integer.get(), -4));
            // 0.1f is slightly more than 0.1, so the product lies just above 100000 microseconds
            // and truncation gives exactly 100000.
            EXPECT_EQ(Fields(0, 0, 0, 0, 100000), Scale<float>(SE_ARITH_MULTIPLY, micro.get(), Fields(1), real.get(), 0.1f));
            // One second is 1000000 units at precision 6, and that many times UINT64_MAX is far
            // beyond 64 bits. The overflow has to be reported under its own key, not as a leading
            // value that is too long.
            EXPECT_EQ(
                "IntervalArithOverflow",
                ErrorOf([&] {
                    Scale<std::uint64_t>(SE_ARITH_MULTIPLY, micro.get(), Fields(1), ubigint.get(), UINT64_MAX);
                }).m_key);
            // A zero interval never overflows, however large the factor, so the check cannot look
            // at the factor alone.
            EXPECT_EQ(Fields(0), Scale<std::uint64_t>(SE_ARITH_MULTIPLY, micro.get(), Fields(0), ubigint.get(), UINT64_MAX));
            const MetadataPtr bigint = Type(SQL_BIGINT);
            // INT64_MIN has no positive counterpart in 64 signed bits, so its magnitude, 2^63, has
            // to be taken without negating it as an int64_t.
            EXPECT_EQ(
                "IntervalArithOverflow",
                ErrorOf([&] {
                    Scale<std::int64_t>(SE_ARITH_MULTIPLY, micro.get(), Fields(1), bigint.get(), INT64_MIN);
                }).m_key);
            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9);
            // 4 * 2^62 is 2^64, whose low 64 bits are all zero. A product that wrapped would look
            // like a valid interval of 0 days, so the overflow must be detected and not inferred
            // from the result.
            EXPECT_EQ(
                "IntervalArithOverflow",
                ErrorOf([&] {
                    Scale<std::int64_t>(SE_ARITH_MULTIPLY, day.get(), Fields(4), bigint.get(), std::int64_t(1) << 62);
                }).m_key);
            // A negative interval times zero is expected as plain zero, without the negative flag.
            EXPECT_EQ(
                Fields(0), Scale<std::int64_t>(SE_ARITH_MULTIPLY, micro.get(), Fields(10, 0, 0, 0, 0, true), integer.get(), 0));
        }

        TEST(ETIntervalScaling, IntervalsOfOneClassAddAndSubtract)
        {
            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9);
            const MetadataPtr left = Interval(SQL_INTERVAL_DAY_TO_SECOND, 9, 6);
            // The two operands differ in fractional digits to show whose precision counts. Read in
            // the left operand's six digits, the fractions sum to 1000000, which carries into one
            // whole second and leaves 0.
            const MetadataPtr right = Interval(SQL_INTERVAL_DAY_TO_SECOND, 9, 2);
            // The left operand's type doubles as the result type, so the outcome is read back with
            // the left precisions.
            const auto run = [](SEArithmeticExprType in_op, SqlTypeMetadata* in_left, IntervalFields in_l, SqlTypeMetadata* in_right, IntervalFields in_r) {
                const ETValueExprPtr node = Binary(
                    in_op,
                    in_left,
                    in_left,
                    IntervalOperand(in_left->GetSqlType(), in_l),
                    in_right,
                    IntervalOperand(in_right->GetSqlType(), in_r));
                return EvaluateInterval(*node, in_left);
            };
            EXPECT_EQ(Fields(5), run(SE_ARITH_PLUS, day.get(), Fields(2), day.get(), Fields(3)));
            // 2 - 3 days crosses zero: the field holds 1 and the flag turns negative.
            EXPECT_EQ(Fields(1, 0, 0, 0, 0, true), run(SE_ARITH_MINUS, day.get(), Fields(2), day.get(), Fields(3)));
            // The fraction counts in the left operand's precision: 0.5 at 6 digits plus 500000.
            EXPECT_EQ(
                Fields(0, 0, 0, 1, 0),
                run(SE_ARITH_PLUS, left.get(), Fields(0, 0, 0, 0, 500000), right.get(), Fields(0, 0, 0, 0, 500000)));
        }
    }
}
