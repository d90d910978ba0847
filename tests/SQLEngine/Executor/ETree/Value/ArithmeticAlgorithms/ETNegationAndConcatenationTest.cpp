/*
 * Tests the unary minus for numbers, dates and intervals, and the plus operator where it joins
 * character data. Negation goes through the factory's unary call: types that cannot be negated are
 * refused while the node is built, whereas a value with no negative fails on evaluation.
 * Concatenation works on raw bytes, with the encoding in the metadata giving the width of a code
 * unit. That width decides what counts as a terminator at the end of the left value, and operands
 * whose encodings differ are rejected before any data is read.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ArithmeticTestSupport.h"
#include "IntervalTestValues.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;

        // T must be the value class that belongs to in_sqlType, since it types both the operand
        // and the result. An empty in_value makes a null operand.
        template <typename T>
        std::optional<T> Negate(std::int16_t in_sqlType, std::optional<T> in_value)
        {
            const MetadataPtr type = Type(in_sqlType);
            const ETValueExprPtr node(
                ETArithmeticExprFactory::MakeNewUnaryExpr(type.get(), Of<T>(in_value), nullptr));
            return Evaluate<T>(*node, type.get());
        }

        // Two's complement has one more negative value than positive ones: -(-128) would be 128,
        // and int8_t ends at 127. The first checks sit one step inside that limit, the later ones
        // exactly on it.
        TEST(ETNegation, SignedIntegersRefuseTheirSmallestValue)
        {
            EXPECT_EQ(127, *Negate<std::int8_t>(SQL_TINYINT, -127));
            EXPECT_EQ(-32767, *Negate<std::int16_t>(SQL_SMALLINT, 32767));
            EXPECT_EQ(INT32_MAX, *Negate<std::int32_t>(SQL_INTEGER, -INT32_MAX));
            EXPECT_EQ(INT64_MAX, *Negate<std::int64_t>(SQL_BIGINT, -INT64_MAX));
            EXPECT_EQ("NegateMinSignedIntegerError", ErrorOf([] { Negate<std::int8_t>(SQL_TINYINT, INT8_MIN); }).m_key);
            EXPECT_EQ("NegateMinSignedIntegerError", ErrorOf([] { Negate<std::int16_t>(SQL_SMALLINT, INT16_MIN); }).m_key);
            EXPECT_EQ("NegateMinSignedIntegerError", ErrorOf([] { Negate<std::int32_t>(SQL_INTEGER, INT32_MIN); }).m_key);
            EXPECT_EQ("NegateMinSignedIntegerError", ErrorOf([] { Negate<std::int64_t>(SQL_BIGINT, INT64_MIN); }).m_key);
            // Null is passed on as null and never reaches the range check.
            EXPECT_EQ(std::nullopt, Negate<std::int8_t>(SQL_TINYINT, std::nullopt));
        }

        TEST(ETNegation, FloatingValuesFlipTheirSign)
        {
            // 0.0 and -0.0 compare equal, so only the sign bit can tell them apart. Negating by
            // computing 0 - x would give +0.0 in both of these checks.
            EXPECT_TRUE(std::signbit(*Negate<double>(SQL_DOUBLE, 0.0)));
            EXPECT_FALSE(std::signbit(*Negate<double>(SQL_DOUBLE, -0.0)));
            EXPECT_EQ(-std::numeric_limits<double>::infinity(), *Negate<double>(SQL_DOUBLE, std::numeric_limits<double>::infinity()));
            // NaN is unequal even to itself, so it needs isnan and not EXPECT_EQ.
            EXPECT_TRUE(std::isnan(*Negate<double>(SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN())));
            EXPECT_EQ(-2.5f, *Negate<float>(SQL_REAL, 2.5f));
        }

        // Here the result depends on the value class: the decimal keeps its two-digit scale,
        // trailing zero included, a date changes the sign of its year, and an interval flips its
        // flag.
        TEST(ETNegation, ValueClassesNegateThemselves)
        {
            const std::string text = "12.50";
            const MetadataPtr decimal = Exact(SQL_DECIMAL, 10, 2);
            const ETValueExprPtr node(ETArithmeticExprFactory::MakeNewUnaryExpr(
                decimal.get(),
                Of<Support::TDWExactNumericType>(Support::TDWExactNumericType(text.c_str(), text.size(), true)),
                nullptr));
            EXPECT_EQ("-12.50", Evaluate<Support::TDWExactNumericType>(*node, decimal.get())->ToString(true));

            // Only the year is negated; month and day stay as they are.
            const std::optional<Support::TDWDate> date = Negate<Support::TDWDate>(SQL_TYPE_DATE, Support::TDWDate(2024, 3, 15));
            EXPECT_EQ(-2024, date->Year);
            EXPECT_EQ(3, date->Month);
            EXPECT_EQ(15, date->Day);
            // The negated date is validated again. 29 February exists in 2024 but is not accepted
            // for the year -2024, so the result is an error and not a shifted day.
            EXPECT_EQ(
                "InvalidDateValue",
                ErrorOf([] { Negate<Support::TDWDate>(SQL_TYPE_DATE, Support::TDWDate(2024, 2, 29)); }).m_key);

            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9);
            const ETValueExprPtr once(ETArithmeticExprFactory::MakeNewUnaryExpr(
                day.get(), IntervalOperand(SQL_INTERVAL_DAY, Fields(3)), nullptr));
            EXPECT_EQ(Fields(3, 0, 0, 0, 0, true), EvaluateInterval(*once, day.get()));
            // The first node now serves as an operand after having been evaluated on its own, so a
            // node must give its value again when it is evaluated a second time.
            const ETValueExprPtr twice(ETArithmeticExprFactory::MakeNewUnaryExpr(day.get(), once, nullptr));
            EXPECT_EQ(Fields(3), EvaluateInterval(*twice, day.get()));
        }

        TEST(ETNegation, TypesWithoutANegativeAreInvalidOperands)
        {
            // Unsigned integers are refused as an SQL error (42000), not an internal one.
            const MetadataPtr unsignedInteger = Type(SQL_INTEGER, true);
            // There is no evaluation in the lambda: the refusal has to come from building the
            // node.
            const ErrorInfo error = ErrorOf([&] {
                ETArithmeticExprFactory::MakeNewUnaryExpr(unsignedInteger.get(), Of<std::uint32_t>(1u), nullptr);
            });
            EXPECT_EQ("InvalidArithmeticOperandType", error.m_key);
            // The first parameter names the SQL type without mentioning that it is unsigned; the
            // second names the operation.
            EXPECT_EQ((std::vector<std::string>{"SQL_INTEGER", "negation"}), error.m_parameters);

            for (const std::int16_t sqlType : {SQL_TYPE_TIME, SQL_WCHAR, SQL_VARCHAR, SQL_BIT, SQL_VARBINARY})
            {
                const MetadataPtr type = Type(sqlType);
                // The operand is a 32-bit integer for all of these types. The refusal rests on the
                // metadata, so the operand's value does not matter.
                const ErrorInfo refused = ErrorOf([&] {
                    ETArithmeticExprFactory::MakeNewUnaryExpr(type.get(), Of<std::int32_t>(1), nullptr);
                });
                EXPECT_EQ("InvalidArithmeticOperandType", refused.m_key) << sqlType;
                // An ASSERT, because the next line indexes the vector and must not run if it is
                // too short.
                ASSERT_EQ(2u, refused.m_parameters.size());
                EXPECT_EQ("negation", refused.m_parameters[1]);
            }
            const MetadataPtr wchar = Type(SQL_WCHAR);
            EXPECT_EQ("SQL_WCHAR", ErrorOf([&] {
                          ETArithmeticExprFactory::MakeNewUnaryExpr(wchar.get(), Text("a"), nullptr);
                      }).m_parameters.at(0));
        }

        // The encoding has to be set for the concatenation tests, as it fixes how many bytes form
        // one code unit.
        MetadataPtr Character(std::int16_t in_sqlType, Support::EncodingType in_encoding)
        {
            MetadataPtr type = Type(in_sqlType);
            type->SetEncoding(in_encoding);
            return type;
        }

        // One type describes both operands and the result. The strings are byte buffers, so they
        // can hold zero bytes, and the result is compared with them included.
        std::optional<std::string> Concatenate(
            SqlTypeMetadata* in_type,
            std::optional<std::string> in_left,
            std::optional<std::string> in_right)
        {
            const ETValueExprPtr node = Binary(
                SE_ARITH_PLUS, in_type, in_type, Text(std::move(in_left)), in_type, Text(std::move(in_right)));
            return EvaluateBytes(*node, in_type);
        }

        using namespace std::string_literals;

        // At most one terminator is removed, and only from the left value. "ab" with two zero
        // bytes joined to "cd" with one keeps one zero in the middle and the one at the end.
        // Blanks are data and stay.
        TEST(ETConcatenation, NarrowValuesDropOneLeftTerminator)
        {
            const MetadataPtr varchar = Character(SQL_VARCHAR, Support::ENC_UTF8);
            EXPECT_EQ("abcd", Concatenate(varchar.get(), "ab", "cd"));
            EXPECT_EQ("ab cd", Concatenate(varchar.get(), "ab ", "cd"));
            EXPECT_EQ("abcd", Concatenate(varchar.get(), "ab\0"s, "cd"));
            EXPECT_EQ("ab\0cd\0"s, Concatenate(varchar.get(), "ab\0\0"s, "cd\0"s));
            // An empty left value has no last byte to look at, so the terminator check must allow
            // for length 0.
            EXPECT_EQ("", Concatenate(varchar.get(), "", ""));
            EXPECT_EQ("x", Concatenate(varchar.get(), "", "x"));
            EXPECT_EQ(std::nullopt, Concatenate(varchar.get(), std::nullopt, "x"));
            EXPECT_EQ(std::nullopt, Concatenate(varchar.get(), "x", std::nullopt));
        }

        TEST(ETConcatenation, WideValuesCountInCodeUnits)
        {
            // Each UTF-16 unit takes two bytes, low byte first. The literals need the s suffix,
            // because without it a string would end at its first zero byte.
            const MetadataPtr utf16 = Character(SQL_WVARCHAR, Support::ENC_UTF16_LE);
            EXPECT_EQ("a\0b\0c\0d\0"s, Concatenate(utf16.get(), "a\0b\0"s, "c\0d\0"s));
            EXPECT_EQ("a\0b\0c\0d\0"s, Concatenate(utf16.get(), "a\0b\0\0\0"s, "c\0d\0"s));
            // The right value's terminator stays, as in the narrow case.
            EXPECT_EQ("a\0b\0c\0d\0\0\0"s, Concatenate(utf16.get(), "a\0b\0"s, "c\0d\0\0\0"s));
            // A last unit with one zero byte is a character, not a terminator.
            EXPECT_EQ("a\0\x01\0c\0"s, Concatenate(utf16.get(), "a\0\x01\0"s, "c\0"s));
            EXPECT_EQ("c\0"s, Concatenate(utf16.get(), ""s, "c\0"s));
            // The terminator is dropped even though the right value is empty, so there is no
            // shortcut that returns the left value unchanged.
            EXPECT_EQ("a\0"s, Concatenate(utf16.get(), "a\0\0\0"s, ""s));
            // Five bytes are not a whole number of two-byte units. This comes as a
            // std::runtime_error and not as an SQL error with a key.
            EXPECT_THROW(Concatenate(utf16.get(), "a\0b\0c"s, "d\0"s), std::runtime_error);

            const MetadataPtr utf32 = Character(SQL_WVARCHAR, Support::ENC_UTF32_LE);
            EXPECT_EQ("a\0\0\0b\0\0\0"s, Concatenate(utf32.get(), "a\0\0\0\0\0\0\0"s, "b\0\0\0"s));
            // The last unit here is 0x00010000, whose first two bytes are zero. All four bytes
            // must be zero for a terminator, so a two-byte check at the wrong place would cut a
            // character.
            EXPECT_EQ("a\0\0\0\0\0\x01\0b\0\0\0"s, Concatenate(utf32.get(), "a\0\0\0\0\0\x01\0"s, "b\0\0\0"s));
        }

        TEST(ETConcatenation, LongValuesArriveWhole)
        {
            const MetadataPtr varchar = Character(SQL_LONGVARCHAR, Support::ENC_UTF8);
            // Each operand is over 64 KiB, and the right one is three bytes longer, so its length
            // is not a multiple of a round block size. Different letters show where one ends and
            // the other begins.
            const std::string left(70 * 1024, 'l');
            const std::string right(70 * 1024 + 3, 'r');
            EXPECT_EQ(left + right, Concatenate(varchar.get(), left, right));

            const MetadataPtr utf16 = Character(SQL_WLONGVARCHAR, Support::ENC_UTF16_LE);
            std::string wide;
            // The letters repeat every 26 units, which does not divide a power of two, so a lost
            // or repeated block would shift the pattern and fail the comparison.
            for (int i = 0; i < 35 * 1024; ++i)
            {
                wide += static_cast<char>('a' + (i % 26));
                wide += '\0';
            }
            // The left value is 70 KiB plus a two-byte terminator. The terminator has to be found
            // at the true end of the long value, and nothing else may be dropped.
            EXPECT_EQ(wide + wide, Concatenate(utf16.get(), wide + "\0\0"s, wide));
        }

        // Joining units of different widths would give bytes that no single encoding can read, so
        // the mix is refused as soon as the node is built. It makes no difference that the left
        // type matches the result.
        TEST(ETConcatenation, OperandsMustShareTheResultEncoding)
        {
            const MetadataPtr utf16 = Character(SQL_WVARCHAR, Support::ENC_UTF16_LE);
            const MetadataPtr utf32 = Character(SQL_WVARCHAR, Support::ENC_UTF32_LE);
            const MetadataPtr narrow = Character(SQL_VARCHAR, Support::ENC_UTF8);
            EXPECT_EQ("InvalidBinaryArithmeticOperandType", ErrorOf([&] {
                          Binary(SE_ARITH_PLUS, utf16.get(), utf16.get(), Text("a\0"s), utf32.get(), Text("b\0\0\0"s));
                      }).m_key);
            EXPECT_EQ("InvalidBinaryArithmeticOperandType", ErrorOf([&] {
                          Binary(SE_ARITH_PLUS, utf16.get(), utf16.get(), Text("a\0"s), narrow.get(), Text("b"));
                      }).m_key);
        }
    }
}
