/*
 * These tests run arithmetic nodes over fixed-width integers, floating types and exact numerics,
 * and check either the value or the key of the error raised. Each type family has a small helper
 * that wraps two operands in a node, evaluates it and returns an optional, where an empty optional
 * means SQL NULL. One SQL type usually serves as the type of the result and of both operands, so
 * the cases probe the limits of a single width. Errors surface only while the helper runs, so
 * failing cases pass the whole call to ErrorOf as a lambda. The last tests cover the text of
 * expressions and the length limit for concatenation.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ArithmeticTestSupport.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETAddCharFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"
#include "Support/BuiltLocale.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;
        using Support::TDWExactNumericType;

        /// left op right over one number type whose SQL type is in_sqlType.
        template <typename T>
        std::optional<T> Compute(
            std::int16_t in_sqlType,
            bool in_isUnsigned,
            SEArithmeticExprType in_op,
            std::optional<T> in_left,
            std::optional<T> in_right)
        {
            // Declared before the node because the node is built from raw pointers to it; locals
            // are destroyed in reverse order, so the metadata outlives the node.
            const MetadataPtr type = Type(in_sqlType, in_isUnsigned);
            // Binary takes the operator, the result type, then a type and an operand for the left
            // and the right side. An empty optional becomes a NULL operand.
            const ETValueExprPtr node =
                Binary(in_op, type.get(), type.get(), Of<T>(in_left), type.get(), Of<T>(in_right));
            return Evaluate<T>(*node, type.get());
        }

        // The first four results land on or beside a limit of their type, such as 126 + 1 = 127
        // for a signed TINYINT. The others miss it and must raise the error instead of wrapping.
        TEST(ETIntegerArithmetic, ExactWithinTheWidthAnOverflowBeyondIt)
        {
            EXPECT_EQ(127, *Compute<std::int8_t>(SQL_TINYINT, false, SE_ARITH_PLUS, 126, 1));
            EXPECT_EQ(-1, *Compute<std::int16_t>(SQL_SMALLINT, false, SE_ARITH_MULTIPLY, -1, 1));
            EXPECT_EQ(INT32_MAX, *Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_MINUS, INT32_MAX, 0));
            EXPECT_EQ(INT64_MIN, *Compute<std::int64_t>(SQL_BIGINT, false, SE_ARITH_MINUS, INT64_MIN + 1, 1));
            // 65535 * 65535 overflows int if the operands are promoted to it.
            EXPECT_EQ("ArithmeticOverflowError",
                      ErrorOf([] { Compute<std::uint16_t>(SQL_SMALLINT, true, SE_ARITH_MULTIPLY, 65535, 65535); }).m_key);
            // False both for a different error key and for a computation that succeeds, so one
            // EXPECT_TRUE covers either failure.
            const auto overflows = [](auto in_compute) { return "ArithmeticOverflowError" == ErrorOf(in_compute).m_key; };
            EXPECT_TRUE(overflows([] { Compute<std::int8_t>(SQL_TINYINT, false, SE_ARITH_PLUS, 127, 1); }));
            // In eight unsigned bits, 0 - 1 would wrap to 255.
            EXPECT_TRUE(overflows([] { Compute<std::uint8_t>(SQL_TINYINT, true, SE_ARITH_MINUS, 0, 1); }));
            // 300 * 300 = 90000, far above the 16-bit maximum of 32767, although int arithmetic
            // holds it.
            EXPECT_TRUE(overflows([] { Compute<std::int16_t>(SQL_SMALLINT, false, SE_ARITH_MULTIPLY, 300, 300); }));
            EXPECT_TRUE(overflows([] { Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_PLUS, INT32_MAX, 1); }));
            // The product 4294967294 would fit an unsigned 32-bit value, so the check has to
            // respect the sign of the result type.
            EXPECT_TRUE(overflows([] { Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_MULTIPLY, INT32_MAX, 2); }));
            EXPECT_TRUE(overflows([] { Compute<std::int64_t>(SQL_BIGINT, false, SE_ARITH_MINUS, INT64_MIN, 1); }));
            // The exact product is 2^63, one more than INT64_MAX.
            EXPECT_TRUE(overflows([] { Compute<std::int64_t>(SQL_BIGINT, false, SE_ARITH_MULTIPLY, INT64_MIN, -1); }));
        }

        // -7 / 2 is -3.5 and must give -3; rounding down would give -4. The sign of either operand
        // leads to the same cut.
        TEST(ETIntegerArithmetic, DividesTowardZero)
        {
            EXPECT_EQ(3, *Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, 7, 2));
            EXPECT_EQ(-3, *Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, -7, 2));
            EXPECT_EQ(-3, *Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, 7, -2));
            EXPECT_EQ(3u, *Compute<std::uint32_t>(SQL_INTEGER, true, SE_ARITH_DIVIDE, 7, 2));
            EXPECT_EQ(127, *Compute<std::int8_t>(SQL_TINYINT, false, SE_ARITH_DIVIDE, -127, -1));
            // Read as a signed byte, 255 would be -1, so this case also shows that the operand
            // keeps its unsigned type.
            EXPECT_EQ(0xFFu, *Compute<std::uint8_t>(SQL_TINYINT, true, SE_ARITH_DIVIDE, 255, 1));
        }

        // Two's complement has one more negative value than positive: -128 / -1 = 128 does not fit
        // in int8_t. Narrow types divide as int and would lose the result on the way back, while
        // for the 32-bit and 64-bit types the C++ division itself is undefined, hence a case per
        // width. The unsigned case uses the bit patterns of INT64_MIN and -1, but its quotient is
        // plainly 0.
        TEST(ETIntegerArithmetic, SmallestSignedValueOverMinusOneIsAnOverflowAtEveryWidth)
        {
            EXPECT_EQ("ArithmeticOverflowError", ErrorOf([] {
                          Compute<std::int8_t>(SQL_TINYINT, false, SE_ARITH_DIVIDE, INT8_MIN, -1);
                      }).m_key);
            EXPECT_EQ("ArithmeticOverflowError", ErrorOf([] {
                          Compute<std::int16_t>(SQL_SMALLINT, false, SE_ARITH_DIVIDE, INT16_MIN, -1);
                      }).m_key);
            EXPECT_EQ("ArithmeticOverflowError", ErrorOf([] {
                          Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, INT32_MIN, -1);
                      }).m_key);
            EXPECT_EQ("ArithmeticOverflowError", ErrorOf([] {
                          Compute<std::int64_t>(SQL_BIGINT, false, SE_ARITH_DIVIDE, INT64_MIN, -1);
                      }).m_key);
            // Unsigned types have no such value.
            EXPECT_EQ(0u, *Compute<std::uint64_t>(SQL_BIGINT, true, SE_ARITH_DIVIDE, 1ull << 63, UINT64_MAX));
        }

        TEST(ETIntegerArithmetic, ZeroDivisorAndNullOperands)
        {
            EXPECT_EQ("DivisionByZero", ErrorOf([] {
                          Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, 1, 0);
                      }).m_key);
            EXPECT_EQ("DivisionByZero", ErrorOf([] {
                          Compute<std::uint16_t>(SQL_SMALLINT, true, SE_ARITH_DIVIDE, 1, 0);
                      }).m_key);
            // NULL wins over the zero divisor: the result is NULL and no DivisionByZero is raised.
            EXPECT_EQ(std::nullopt, Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, std::nullopt, 0));
            EXPECT_EQ(std::nullopt, Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_DIVIDE, 0, std::nullopt));
            EXPECT_EQ(std::nullopt, Compute<std::int32_t>(SQL_INTEGER, false, SE_ARITH_PLUS, std::nullopt, 5));
        }

        TEST(ETIntegerArithmetic, BothOperandsAreEvaluatedEvenAfterANullLeft)
        {
            const MetadataPtr type = Type(SQL_INTEGER);
            // The raw pointer is kept to read the retrieval counter later; rightNode holds the
            // value, so it is still alive after the evaluation.
            auto* right = new Value<std::int32_t>(5);
            const ETValueExprPtr rightNode(right);
            const ETValueExprPtr node =
                Binary(SE_ARITH_PLUS, type.get(), type.get(), Of<std::int32_t>(std::nullopt), type.get(), rightNode);
            EXPECT_EQ(std::nullopt, Evaluate<std::int32_t>(*node, type.get()));
            // Zero would mean the right side was skipped once the left was NULL, two that it was
            // read twice.
            EXPECT_EQ(1, right->m_retrievals);
        }

        // Operands and result are held as double even for REAL cases; CheckFloatingCase casts them
        // to the tested type. When m_error is not empty, m_result is not looked at.
        struct FloatingCase
        {
            SEArithmeticExprType m_op;
            double m_left;
            double m_right;
            const char* m_error; // "" when the result is kept
            double m_result;     // NaN: expect NaN
        };

        constexpr double INF = std::numeric_limits<double>::infinity();
        // NaN compares unequal even to itself, so an expected NaN is recognised with std::isnan
        // and not with EXPECT_EQ.
        constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

        /// One rule for REAL and DOUBLE, the server's: NaN and the infinities are values, only a
        /// zero divisor is refused.
        const FloatingCase FLOATING_CASES[] = {
            {SE_ARITH_PLUS, 1.5, 2.25, "", 3.75},
            {SE_ARITH_MULTIPLY, 1.5, -4, "", -6},
            {SE_ARITH_PLUS, NAN_VALUE, 1, "", NAN_VALUE},
            {SE_ARITH_PLUS, NAN_VALUE, INF, "", NAN_VALUE},
            {SE_ARITH_PLUS, INF, 1, "", INF},
            {SE_ARITH_MINUS, INF, INF, "", NAN_VALUE},
            {SE_ARITH_MULTIPLY, INF, 0, "", NAN_VALUE},
            {SE_ARITH_MULTIPLY, 1e308, 10, "", INF},
            {SE_ARITH_MULTIPLY, -1e308, 10, "", -INF},
            {SE_ARITH_PLUS, DBL_MAX, 0, "", DBL_MAX},
            {SE_ARITH_MINUS, -DBL_MAX, 0, "", -DBL_MAX},
            {SE_ARITH_DIVIDE, 1.0, 1e-20, "", 1e20},
            {SE_ARITH_DIVIDE, 1.0, 0.0, "DivisionByZero", 0},
            {SE_ARITH_DIVIDE, 1.0, -0.0, "DivisionByZero", 0},
            {SE_ARITH_DIVIDE, 1e300, 1e-10, "", INF},
            {SE_ARITH_DIVIDE, 1.0, NAN_VALUE, "", NAN_VALUE},
        };

        template <typename T>
        void CheckFloatingCase(std::int16_t in_sqlType, const FloatingCase& in_case)
        {
            // Names the failing row of the loop. std::to_string prints six decimals, so a divisor
            // of 1e-20 shows up as 0.000000.
            SCOPED_TRACE(std::string("type ") + std::to_string(in_sqlType) + " " + std::to_string(in_case.m_left) +
                         " op " + std::to_string(in_case.m_op) + " " + std::to_string(in_case.m_right));
            // Lives outside the lambda so that the value survives it; it stays empty if Compute
            // throws.
            std::optional<T> result;
            const ErrorInfo error = ErrorOf([&] {
                result = Compute<T>(
                    in_sqlType,
                    false,
                    in_case.m_op,
                    static_cast<T>(in_case.m_left),
                    static_cast<T>(in_case.m_right));
            });
            EXPECT_EQ(in_case.m_error, error.m_key);
            if (std::string(in_case.m_error).empty())
            {
                // ASSERT leaves just this function, before the empty optional is dereferenced; the
                // caller goes on with its next row.
                ASSERT_TRUE(result.has_value());
                if (std::isnan(in_case.m_result))
                {
                    EXPECT_TRUE(std::isnan(*result));
                }
                else
                {
                    // An exact comparison without tolerance. Casting the expected value to T first
                    // makes both sides carry the same rounding.
                    EXPECT_EQ(static_cast<T>(in_case.m_result), *result);
                }
            }
        }

        // Overflow gives an infinity and no error: 1e308 * 10 exceeds DBL_MAX, which is about
        // 1.8e308.
        TEST(ETFloatingArithmetic, DoubleGivesNaNAndInfinities)
        {
            for (const FloatingCase& floatingCase : FLOATING_CASES)
            {
                CheckFloatingCase<double>(SQL_DOUBLE, floatingCase);
            }
        }

        TEST(ETFloatingArithmetic, RealGivesThemToo)
        {
            // REAL has its own rows because 1e308 or DBL_MAX cannot be cast to float. Here 3.0e38
            // and 1e38 fit, and only the results 3e39 and 1e43 go beyond FLT_MAX.
            const FloatingCase realCases[] = {
                {SE_ARITH_PLUS, 1.5, 2.25, "", 3.75},
                {SE_ARITH_MULTIPLY, 3.0e38, 10, "", INF},
                {SE_ARITH_PLUS, NAN_VALUE, 1, "", NAN_VALUE},
                {SE_ARITH_PLUS, INF, 1, "", INF},
                {SE_ARITH_MINUS, INF, INF, "", NAN_VALUE},
                {SE_ARITH_PLUS, FLT_MAX, 0, "", FLT_MAX},
                {SE_ARITH_DIVIDE, 1.0, 1e-8, "", 1e8},
                {SE_ARITH_DIVIDE, 1.0, 0.0, "DivisionByZero", 0},
                {SE_ARITH_DIVIDE, 1e38, 1e-5, "", INF},
            };
            for (const FloatingCase& floatingCase : realCases)
            {
                CheckFloatingCase<float>(SQL_REAL, floatingCase);
            }
        }

        TEST(ETFloatingArithmetic, ExpressionTextIgnoresTheLocaleAndKeepsEveryDigit)
        {
            // German formatting writes a decimal comma, which would show in the text if the
            // formatting followed the locale.
            KelvoTest::BuiltLocale locale("de_DE");
            if (!locale.IsActive())
            {
                GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
            }
            EXPECT_EQ("(1.500000 * 2.000000)", MakeBinaryExpr(1.5, 2, SE_ARITH_MULTIPLY));
            // DBL_MAX has 309 digits before the point; the point and six decimals make 316. With
            // parentheses, " / " and the minus sign the text has 638 characters.
            const std::string text = MakeBinaryExpr(DBL_MAX, -DBL_MAX, SE_ARITH_DIVIDE);
            // Each operand takes 316 characters ("179769...368.000000", the minus adds one).
            EXPECT_EQ(1u + 316 + 3 + 317 + 1, text.size());
            EXPECT_EQ(std::string::npos, text.find(','));
            EXPECT_EQ("(-inf + nan)", MakeBinaryExpr(-INF, NAN_VALUE, SE_ARITH_PLUS));
        }

        // Building from text keeps values such as 0.067 exact, which a double could not.
        TDWExactNumericType Decimal(const std::string& in_text)
        {
            return TDWExactNumericType(in_text.c_str(), in_text.size(), true);
        }

        // Turning NULL into text lets an unexpected NULL fail the comparison instead of
        // dereferencing an empty optional.
        std::string ExactText(const std::optional<TDWExactNumericType>& in_value)
        {
            return in_value ? in_value->ToString(true) : std::string("NULL");
        }

        std::optional<TDWExactNumericType> ComputeExact(
            SqlTypeMetadata* in_type,
            SEArithmeticExprType in_op,
            const std::string& in_left,
            const std::string& in_right)
        {
            const ETValueExprPtr node = Binary(
                in_op,
                in_type,
                in_type,
                Of<TDWExactNumericType>(Decimal(in_left)),
                in_type,
                Of<TDWExactNumericType>(Decimal(in_right)));
            return Evaluate<TDWExactNumericType>(*node, in_type);
        }

        TEST(ETExactArithmetic, NumericResultsMustFitTheirPrecisionDecimalOnesNeedNot)
        {
            // 1234.5 + 0.067 = 1234.567 rounds to 1234.57 at scale 2, which has six digits where
            // the precision allows five.
            const MetadataPtr numeric = Exact(SQL_NUMERIC, 5, 2);
            const ErrorInfo error = ErrorOf([&] { ComputeExact(numeric.get(), SE_ARITH_PLUS, "1234.5", "0.067"); });
            EXPECT_EQ("ArithmeticOverflowError", error.m_key);
            // Precision, scale and the digits needed. The extra parentheses keep the commas of the
            // list from splitting the macro's arguments.
            EXPECT_EQ((std::vector<std::string>{"5", "2", "6"}), error.m_parameters);

            const MetadataPtr decimal = Exact(SQL_DECIMAL, 5, 2);
            EXPECT_EQ("1234.57", ExactText(ComputeExact(decimal.get(), SE_ARITH_PLUS, "1234.5", "0.067")));
        }

        TEST(ETExactArithmetic, RoundsSumsProductsAndQuotientsHalfUp)
        {
            const MetadataPtr numeric = Exact(SQL_NUMERIC, 10, 2);
            EXPECT_EQ("0.67", ExactText(ComputeExact(numeric.get(), SE_ARITH_DIVIDE, "2", "3")));
            EXPECT_EQ("-0.67", ExactText(ComputeExact(numeric.get(), SE_ARITH_DIVIDE, "-2", "3")));
            EXPECT_EQ("0.33", ExactText(ComputeExact(numeric.get(), SE_ARITH_DIVIDE, "1", "3")));
            // The exact product 0.6666 is rounded once, at the end. Rounding 0.3333 to 0.33 first
            // would give 0.66.
            EXPECT_EQ("0.67", ExactText(ComputeExact(numeric.get(), SE_ARITH_MULTIPLY, "2", "0.3333")));
            // 1.015 - 0.001 = 1.014 gives 1.01; operands rounded beforehand would give 1.02.
            EXPECT_EQ("1.01", ExactText(ComputeExact(numeric.get(), SE_ARITH_MINUS, "1.015", "0.001")));
            EXPECT_EQ("DivisionByZero", ErrorOf([&] {
                          ComputeExact(numeric.get(), SE_ARITH_DIVIDE, "1", "0.00");
                      }).m_key);
        }

        TEST(ETConcatenationLength, RefusesMoreThanAHolderCarries)
        {
            // The limit itself is still allowed.
            EXPECT_EQ(UINT32_MAX, GetConcatenatedLength(UINT32_MAX - 1, 1));
            EXPECT_EQ("RangeOverflowError", ErrorOf([] { GetConcatenatedLength(UINT32_MAX, 1); }).m_key);
            // The sum is 2^32, which becomes 0 when cut to 32 bits.
            EXPECT_EQ("RangeOverflowError", ErrorOf([] { GetConcatenatedLength(1ull << 31, 1ull << 31); }).m_key);
            // This sum wraps to 1 even in 64 bits, so comparing the sum alone with the limit would
            // let it through.
            EXPECT_EQ("RangeOverflowError", ErrorOf([] { GetConcatenatedLength(UINT64_MAX, 2); }).m_key);
        }
    }
}
