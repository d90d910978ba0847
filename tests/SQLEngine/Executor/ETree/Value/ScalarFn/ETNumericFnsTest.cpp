/*
 * Checks the numeric scalar functions over integer, floating and exact operands by building them
 * through the factory and comparing the results with fixed values. Tables describe each call as a
 * list of typed operands, and Compute turns such a list into metadata and literal nodes, opens the
 * function and renders its value as text. Compute types the result like the first operand. Where
 * the result type differs, as for CEILING or FLOOR of a DOUBLE into BIGINT and TRUNCATE of a REAL
 * into DOUBLE, the call is built separately. Results that do not fit their type are expected to
 * raise SESqlErrorException.
 */
#include <sqlext.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// One typed operand: its SQL type, signedness and a literal node of it.
        struct Operand
        {
            // Describes the operand to the factory. On the first operand it also decides how
            // Compute reads the result buffer.
            std::int16_t m_sqlType;
            bool m_unsigned;
            // A maker and not a finished node: the nodes are moved into the function that uses
            // them, while the tables are const and their operands are only read.
            std::function<ETValueExprPtr()> m_make;
        };

        // T has to be the C type that belongs to in_sqlType, such as std::int16_t for SQL_SMALLINT
        // or float for SQL_REAL, with an unsigned T going together with in_unsigned. The two are
        // given separately, and the result is later read by the SQL type alone.
        template <typename T>
        Operand Of(std::int16_t in_sqlType, T in_value, bool in_unsigned = false)
        {
            // Captures the value by copy, since the lambda runs long after this call has returned.
            return Operand{in_sqlType, in_unsigned, [in_value] { return ETValueExprPtr(new ETFixedLiteral<T>(in_value)); }};
        }

        // Takes text so that 38-digit numbers and their scale arrive unchanged: "1350.0" and "7.5"
        // could not both keep their digits and scale through an integer, and a double holds only
        // about 17 digits.
        Operand Exact(const char* in_text)
        {
            // The lambda owns this copy, so it does not depend on how long in_text lives.
            const std::string text(in_text);
            return Operand{SQL_NUMERIC, false, [text] {
                               return ETValueExprPtr(new ETFixedLiteral<Support::TDWExactNumericType>(
                                   Support::TDWExactNumericType(text.c_str(), text.size(), true)));
                           }};
        }

        /// Builds the function through the factory, its result typed like its first operand,
        /// and reads the one value it gives as text.
        std::string Compute(SEScalarFnId in_id, const std::vector<Operand>& in_operands)
        {
            // Owns the metadata that the call points to. Declared first, it is destroyed last,
            // after the function.
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> owned;
            ETScalarFnCall call;
            call.m_id = in_id;
            std::vector<ETValueExprPtr> nodes;
            for (const Operand& operand : in_operands)
            {
                owned.push_back(Metadata(operand.m_sqlType, operand.m_unsigned));
                if (SQL_NUMERIC == operand.m_sqlType)
                {
                    // Every exact operand is declared with 38 digits and scale 10, whatever its
                    // text. The value still carries its own scale, so ROUND of 2.5 to 0 places
                    // reads "3" and not "3.0000000000".
                    owned.back()->SetPrecision(38);
                    owned.back()->SetScale(10);
                }
                // The pointer stays valid when the vector grows: growing moves the unique_ptr
                // objects and not the metadata they own.
                call.m_expected.push_back(owned.back().get());
                nodes.push_back(operand.m_make());
            }
            // The result shares the first operand's metadata, so in_operands must hold at least
            // one operand. ROUND of a TINYINT therefore has to fit a TINYINT again.
            call.m_result = call.m_expected[0];
            Support::SharedPtr<ETValueExpr> fn(
                ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            fn->Open();
            ETDataRequest result(call.m_expected[0], true);
            fn->RetrieveData(result);
            const Support::SqlData* data = result.GetSqlData();
            // Tested before the buffer is read. LOG of 0 and LOG10 of -1 come back this way.
            if (data->IsNull())
            {
                return "NULL";
            }
            const void* buffer = data->GetBuffer();
            const bool isUnsigned = in_operands[0].m_unsigned;
            // The buffer is untyped, so the cast follows the declared result type, which is the
            // first operand's. The types of further operands play no part here.
            switch (in_operands[0].m_sqlType)
            {
                case SQL_TINYINT:
                    // The one-byte values are promoted to int by std::to_string, so they print as
                    // numbers and not as characters.
                    return isUnsigned ? std::to_string(*static_cast<const std::uint8_t*>(buffer))
                                      : std::to_string(*static_cast<const std::int8_t*>(buffer));
                case SQL_SMALLINT:
                    return isUnsigned ? std::to_string(*static_cast<const std::uint16_t*>(buffer))
                                      : std::to_string(*static_cast<const std::int16_t*>(buffer));
                case SQL_INTEGER:
                    return isUnsigned ? std::to_string(*static_cast<const std::uint32_t*>(buffer))
                                      : std::to_string(*static_cast<const std::int32_t*>(buffer));
                case SQL_BIGINT:
                    return isUnsigned ? std::to_string(*static_cast<const std::uint64_t*>(buffer))
                                      : std::to_string(*static_cast<const std::int64_t*>(buffer));
                // std::to_string writes six decimals, so floating results are compared only to
                // that precision: 5e-324 and 0 read the same. In return infinities compare as
                // text, and so does NaN, which would not equal itself as a number.
                case SQL_REAL: return std::to_string(*static_cast<const float*>(buffer));
                case SQL_DOUBLE: return std::to_string(*static_cast<const double*>(buffer));
                // Reached by SQL_NUMERIC, the one remaining type the tables put first.
                default: return static_cast<const Support::TDWExactNumericType*>(buffer)->ToString(false);
            }
        }

        // 9007199254740993. The neighbouring doubles are ...992 and ...994, so an integer function
        // that went through a double on its way would lose the last digit and fail the comparison.
        constexpr std::int64_t BIG = (std::int64_t(1) << 53) + 1; // not a double
        // The range is lopsided: the smallest value has no positive counterpart, so ABS of it, or
        // dividing it by -1, has no BIGINT result.
        constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
        constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

        // ROUND takes a half away from zero, BROUND to the even neighbour and TRUNCATE toward
        // zero. To -1 places, ROUND makes -15 into -20, BROUND makes 25 into 20 but 35 into 40,
        // and TRUNCATE makes -159 into -150. Only an exact half goes to the even side: BROUND of
        // 1250 to hundreds is 1200, of 1251 it is 1300. More places than the number has digits
        // give 0, as ROUND of the largest BIGINT to -25 does.
        TEST(ETNumericFns, IntegerExactAndFloatingResults)
        {
            struct Case
            {
                SEScalarFnId m_id;
                // The value comes first, then the places, divisor or exponent. The second operand
                // may have a different type, such as INTEGER places for a BIGINT.
                std::vector<Operand> m_operands;
                // The text as Compute writes it: six decimals for REAL and DOUBLE, the value's own
                // scale for exact numbers, "NULL" for no value.
                std::string m_expected;
            };
            // The decimal text decides for doubles: "1.005" is half-way at 2 places, so ROUND
            // gives 1.01 and BROUND 1.00, while "2.675" gives 2.68 under both because 7 is odd.
            // The REAL 2.675F is judged by its widened value, 2.67499995..., and goes down to
            // 2.67. MOD takes the dividend's sign: 7 by -3 is 1. Among exact numbers, 7 by 0.30
            // leaves 0.10, written ".10" because ToString(false) puts no zero before the point.
            const std::vector<Case> cases = {
                // Integers keep every digit.
                {SE_FN_ROUND, {Of<std::int64_t>(SQL_BIGINT, BIG), Of<std::int32_t>(SQL_INTEGER, 0)}, "9007199254740993"},
                {SE_FN_ROUND, {Of<std::int64_t>(SQL_BIGINT, BIG), Of<std::int32_t>(SQL_INTEGER, -1)}, "9007199254740990"},
                {SE_FN_ROUND, {Of<std::int64_t>(SQL_BIGINT, -15), Of<std::int32_t>(SQL_INTEGER, -1)}, "-20"},
                {SE_FN_TRUNCATE, {Of<std::int64_t>(SQL_BIGINT, BIG), Of<std::int32_t>(SQL_INTEGER, -2)}, "9007199254740900"},
                {SE_FN_TRUNCATE, {Of<std::int32_t>(SQL_INTEGER, -159), Of<std::int32_t>(SQL_INTEGER, -1)}, "-150"},
                {SE_FN_ROUND, {Of<std::int64_t>(SQL_BIGINT, I64_MAX), Of<std::int32_t>(SQL_INTEGER, -25)}, "0"},
                {SE_FN_TRUNCATE, {Of<std::uint64_t>(SQL_BIGINT, 18446744073709551615ULL, true), Of<std::int32_t>(SQL_INTEGER, -19)}, "10000000000000000000"},
                {SE_FN_ROUND, {Of<std::uint8_t>(SQL_TINYINT, 249, true), Of<std::int32_t>(SQL_INTEGER, -1)}, "250"},
                // BROUND takes a half-way integer to the even neighbour; past half it goes away.
                {SE_FN_BROUND, {Of<std::int32_t>(SQL_INTEGER, 25), Of<std::int32_t>(SQL_INTEGER, -1)}, "20"},
                {SE_FN_BROUND, {Of<std::int32_t>(SQL_INTEGER, 35), Of<std::int32_t>(SQL_INTEGER, -1)}, "40"},
                {SE_FN_BROUND, {Of<std::int32_t>(SQL_INTEGER, -25), Of<std::int32_t>(SQL_INTEGER, -1)}, "-20"},
                {SE_FN_BROUND, {Of<std::int64_t>(SQL_BIGINT, -35), Of<std::int32_t>(SQL_INTEGER, -1)}, "-40"},
                {SE_FN_BROUND, {Of<std::int16_t>(SQL_SMALLINT, 251), Of<std::int32_t>(SQL_INTEGER, -1)}, "250"},
                {SE_FN_BROUND, {Of<std::int16_t>(SQL_SMALLINT, 1250), Of<std::int32_t>(SQL_INTEGER, -2)}, "1200"},
                {SE_FN_BROUND, {Of<std::int16_t>(SQL_SMALLINT, 1251), Of<std::int32_t>(SQL_INTEGER, -2)}, "1300"},
                {SE_FN_BROUND, {Of<std::int8_t>(SQL_TINYINT, 125), Of<std::int32_t>(SQL_INTEGER, -1)}, "120"},
                {SE_FN_BROUND, {Of<std::int64_t>(SQL_BIGINT, BIG), Of<std::int32_t>(SQL_INTEGER, 3)}, "9007199254740993"},
                {SE_FN_BROUND, {Of<std::int32_t>(SQL_INTEGER, std::numeric_limits<std::int32_t>::min()), Of<std::int32_t>(SQL_INTEGER, -9)}, "-2000000000"},
                {SE_FN_BROUND, {Of<std::int32_t>(SQL_INTEGER, 5), Of<std::int32_t>(SQL_INTEGER, -1)}, "0"},
                {SE_FN_CEILING, {Of<std::int64_t>(SQL_BIGINT, BIG)}, "9007199254740993"},
                {SE_FN_FLOOR, {Of<std::int64_t>(SQL_BIGINT, I64_MIN)}, std::to_string(I64_MIN)},
                {SE_FN_ABS, {Of<std::int64_t>(SQL_BIGINT, -BIG)}, "9007199254740993"},
                {SE_FN_ABS, {Of<std::int64_t>(SQL_BIGINT, I64_MIN + 1)}, std::to_string(I64_MAX)},
                {SE_FN_ABS, {Of<std::uint16_t>(SQL_SMALLINT, 65535, true)}, "65535"},
                {SE_FN_MOD, {Of<std::int64_t>(SQL_BIGINT, I64_MIN), Of<std::int64_t>(SQL_BIGINT, -1)}, "0"},
                // DIV truncates toward zero, every digit of a BIGINT kept.
                {SE_FN_DIV, {Of<std::int64_t>(SQL_BIGINT, -7), Of<std::int64_t>(SQL_BIGINT, 2)}, "-3"},
                {SE_FN_DIV, {Of<std::int64_t>(SQL_BIGINT, I64_MIN), Of<std::int64_t>(SQL_BIGINT, 1)}, std::to_string(I64_MIN)},
                {SE_FN_DIV, {Of<std::int64_t>(SQL_BIGINT, BIG), Of<std::int64_t>(SQL_BIGINT, -1)}, "-9007199254740993"},
                {SE_FN_MOD, {Of<std::int32_t>(SQL_INTEGER, std::numeric_limits<std::int32_t>::min()), Of<std::int32_t>(SQL_INTEGER, -1)}, "0"},
                {SE_FN_MOD, {Of<std::int64_t>(SQL_BIGINT, -BIG), Of<std::int64_t>(SQL_BIGINT, 10)}, "-3"},
                {SE_FN_MOD, {Of<std::int16_t>(SQL_SMALLINT, 7), Of<std::int16_t>(SQL_SMALLINT, -3)}, "1"},
                // Doubles.
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 2.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "3.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, -2.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "-3.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 1234.5678), Of<std::int32_t>(SQL_INTEGER, 2)}, "1234.570000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 1234.5678), Of<std::int32_t>(SQL_INTEGER, -2)}, "1200.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 1e300), Of<std::int32_t>(SQL_INTEGER, 400)}, std::to_string(1e300)},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 5.0), Of<std::int32_t>(SQL_INTEGER, -400)}, "0.000000"},
                // A double is rounded by its shortest decimal text: 1.005 and 2.675 lie below
                // their texts in binary, yet their texts are half-way and go up.
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 1.005), Of<std::int32_t>(SQL_INTEGER, 2)}, "1.010000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 0.285), Of<std::int32_t>(SQL_INTEGER, 2)}, "0.290000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, -2.675), Of<std::int32_t>(SQL_INTEGER, 2)}, "-2.680000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 9.995), Of<std::int32_t>(SQL_INTEGER, 2)}, "10.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 0.6), Of<std::int32_t>(SQL_INTEGER, 0)}, "1.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 0.06), Of<std::int32_t>(SQL_INTEGER, 0)}, "0.000000"},
                // Rounded past the largest double: an infinity, as the server answers.
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, 1.7e308), Of<std::int32_t>(SQL_INTEGER, -308)}, std::to_string(std::numeric_limits<double>::infinity())},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, -1.7e308), Of<std::int32_t>(SQL_INTEGER, -308)}, std::to_string(-std::numeric_limits<double>::infinity())},
                // BROUND of doubles: half-way texts to the even neighbour, no negative zero.
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 2.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "2.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 3.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "4.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, -2.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "-2.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, -0.5), Of<std::int32_t>(SQL_INTEGER, 0)}, "0.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, -0.0), Of<std::int32_t>(SQL_INTEGER, 0)}, "0.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 0.125), Of<std::int32_t>(SQL_INTEGER, 2)}, "0.120000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 0.375), Of<std::int32_t>(SQL_INTEGER, 2)}, "0.380000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 2.675), Of<std::int32_t>(SQL_INTEGER, 2)}, "2.680000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 1.005), Of<std::int32_t>(SQL_INTEGER, 2)}, "1.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 0.1251), Of<std::int32_t>(SQL_INTEGER, 2)}, "0.130000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 25.0), Of<std::int32_t>(SQL_INTEGER, -1)}, "20.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 5e-324), Of<std::int32_t>(SQL_INTEGER, 400)}, std::to_string(5e-324)},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, 2.5), Of<std::int32_t>(SQL_INTEGER, std::numeric_limits<std::int32_t>::min())}, "0.000000"},
                {SE_FN_BROUND, {Of<double>(SQL_DOUBLE, std::numeric_limits<double>::infinity()), Of<std::int32_t>(SQL_INTEGER, 2)},
                 std::to_string(std::numeric_limits<double>::infinity())},
                // A float is rounded by the text of its double (2.675F is 2.67499995...).
                {SE_FN_BROUND, {Of<float>(SQL_REAL, 2.675F), Of<std::int32_t>(SQL_INTEGER, 2)}, std::to_string(2.67F)},
                {SE_FN_BROUND, {Of<float>(SQL_REAL, 0.125F), Of<std::int32_t>(SQL_INTEGER, 2)}, std::to_string(0.12F)},
                {SE_FN_ROUND, {Of<float>(SQL_REAL, 0.125F), Of<std::int32_t>(SQL_INTEGER, 2)}, std::to_string(0.13F)},
                {SE_FN_TRUNCATE, {Of<double>(SQL_DOUBLE, -1.99), Of<std::int32_t>(SQL_INTEGER, 1)}, "-1.900000"},
                {SE_FN_CEILING, {Of<double>(SQL_DOUBLE, -1.5)}, "-1.000000"},
                {SE_FN_FLOOR, {Of<double>(SQL_DOUBLE, -1.5)}, "-2.000000"},
                {SE_FN_ABS, {Of<float>(SQL_REAL, -1.5F)}, "1.500000"},
                {SE_FN_MOD, {Of<double>(SQL_DOUBLE, 7.5), Of<double>(SQL_DOUBLE, 2.0)}, "1.500000"},
                {SE_FN_SQRT, {Of<double>(SQL_DOUBLE, 2.25)}, "1.500000"},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, 2.0), Of<std::int32_t>(SQL_INTEGER, 10)}, "1024.000000"},
                {SE_FN_EXP, {Of<double>(SQL_DOUBLE, 0.0)}, "1.000000"},
                // Outside their domains the server's answers: an infinity, NaN or NULL.
                {SE_FN_EXP, {Of<double>(SQL_DOUBLE, 1000.0)}, std::to_string(std::numeric_limits<double>::infinity())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, 10.0), Of<std::int32_t>(SQL_INTEGER, 400)},
                 std::to_string(std::numeric_limits<double>::infinity())},
                {SE_FN_SQRT, {Of<double>(SQL_DOUBLE, -1.0)}, std::to_string(std::numeric_limits<double>::quiet_NaN())},
                // POWER of a DOUBLE exponent: NaN for a negative base to a fraction, for a NaN
                // exponent (of a base of 1 too) and for 1 or -1 to an infinity; NaN to 0 is 1.
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, -8.0), Of<double>(SQL_DOUBLE, 0.5)}, std::to_string(std::numeric_limits<double>::quiet_NaN())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, 1.0), Of<double>(SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN())},
                 std::to_string(std::numeric_limits<double>::quiet_NaN())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, -1.0), Of<double>(SQL_DOUBLE, std::numeric_limits<double>::infinity())},
                 std::to_string(std::numeric_limits<double>::quiet_NaN())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, 1.0), Of<double>(SQL_DOUBLE, -std::numeric_limits<double>::infinity())},
                 std::to_string(std::numeric_limits<double>::quiet_NaN())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN()), Of<double>(SQL_DOUBLE, 0.0)}, "1.000000"},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, -0.0), Of<double>(SQL_DOUBLE, -1.0)}, std::to_string(-std::numeric_limits<double>::infinity())},
                {SE_FN_POWER, {Of<double>(SQL_DOUBLE, 0.5), Of<double>(SQL_DOUBLE, -std::numeric_limits<double>::infinity())},
                 std::to_string(std::numeric_limits<double>::infinity())},
                {SE_FN_LOG, {Of<double>(SQL_DOUBLE, 0.0)}, "NULL"},
                {SE_FN_LOG10, {Of<double>(SQL_DOUBLE, -1.0)}, "NULL"},
                // SIGN is the server's DOUBLE, whatever the operand.
                {SE_FN_SIGN, {Of<double>(SQL_DOUBLE, -0.0)}, "-0.000000"},
                {SE_FN_SIGN, {Of<double>(SQL_DOUBLE, -9.2e18)}, "-1.000000"},
                {SE_FN_SIGN, {Of<double>(SQL_DOUBLE, 0.001)}, "1.000000"},
                {SE_FN_ROUND, {Of<double>(SQL_DOUBLE, -0.01), Of<std::int32_t>(SQL_INTEGER, 1)}, "0.000000"},
                // Exact numbers.
                {SE_FN_ROUND, {Exact("2.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "3"},
                {SE_FN_ROUND, {Exact("-1234.5678"), Of<std::int32_t>(SQL_INTEGER, 2)}, "-1234.57"},
                {SE_FN_ROUND, {Exact("1250"), Of<std::int32_t>(SQL_INTEGER, -2)}, "1300"},
                {SE_FN_BROUND, {Exact("2.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "2"},
                {SE_FN_BROUND, {Exact("-2.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "-2"},
                {SE_FN_BROUND, {Exact("3.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "4"},
                {SE_FN_BROUND, {Exact("2.345"), Of<std::int32_t>(SQL_INTEGER, 2)}, "2.34"},
                {SE_FN_BROUND, {Exact("-2.355"), Of<std::int32_t>(SQL_INTEGER, 2)}, "-2.36"},
                {SE_FN_BROUND, {Exact("2.3451"), Of<std::int32_t>(SQL_INTEGER, 2)}, "2.35"},
                {SE_FN_BROUND, {Exact("1250"), Of<std::int32_t>(SQL_INTEGER, -2)}, "1200"},
                {SE_FN_BROUND, {Exact("1350.0"), Of<std::int32_t>(SQL_INTEGER, -2)}, "1400"},
                {SE_FN_BROUND, {Exact("-25.000000"), Of<std::int32_t>(SQL_INTEGER, -1)}, "-20"},
                {SE_FN_BROUND, {Exact("99.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "100"},
                {SE_FN_BROUND, {Exact("2.5"), Of<std::int32_t>(SQL_INTEGER, 5)}, "2.5"},
                {SE_FN_ROUND, {Exact("99999999999999999999999999999999999999"), Of<std::int32_t>(SQL_INTEGER, 0)}, "99999999999999999999999999999999999999"},
                {SE_FN_BROUND, {Exact("-9999999999999999999999999999999999999.5"), Of<std::int32_t>(SQL_INTEGER, 0)}, "-10000000000000000000000000000000000000"},
                {SE_FN_TRUNCATE, {Exact("-1234.5678"), Of<std::int32_t>(SQL_INTEGER, 1)}, "-1234.5"},
                {SE_FN_CEILING, {Exact("-1.5")}, "-1"},
                {SE_FN_CEILING, {Exact("1.25")}, "2"},
                {SE_FN_FLOOR, {Exact("-1.5")}, "-2"},
                {SE_FN_ABS, {Exact("-12.5")}, "12.5"},
                {SE_FN_MOD, {Exact("7.5"), Exact("2")}, "1.5"},
                // Of different scales, the remainder has the larger, the dividend's own too.
                {SE_FN_MOD, {Exact("9"), Exact("99.5")}, "9.0"},
                {SE_FN_MOD, {Exact("7"), Exact("0.30")}, ".10"},
            };
            for (const Case& c : cases)
            {
                // Many rows share one function, so the expected text is what tells them apart in a
                // failure.
                SCOPED_TRACE(c.m_expected);
                // The outer macro turns an unexpected exception into a failure of this row, and
                // the loop goes on to the next.
                EXPECT_NO_THROW(EXPECT_EQ(c.m_expected, Compute(c.m_id, c.m_operands)));
            }
        }

        /// CEILING (in_up) or FLOOR of a DOUBLE typed as the server's BIGINT: its value, or
        /// the state it raises.
        std::string WholeOfDouble(SEScalarFnId in_id, double in_value)
        {
            // Two separate metadata objects, because operand and result differ in type. Compute
            // would declare the result DOUBLE like the operand, and the conversion to BIGINT would
            // not be tested.
            const std::unique_ptr<Support::SqlTypeMetadata> operand = Metadata(SQL_DOUBLE, false);
            const std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(SQL_BIGINT, false);
            ETScalarFnCall call;
            call.m_id = in_id;
            call.m_expected.push_back(operand.get());
            call.m_result = result.get();
            std::vector<ETValueExprPtr> nodes;
            nodes.push_back(ETValueExprPtr(new ETFixedLiteral<double>(in_value)));
            // Covers building, opening and reading, so an overflow gives "error" at whichever of
            // these stages it is raised.
            try
            {
                Support::SharedPtr<ETValueExpr> fn(
                    ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
                fn->Open();
                ETDataRequest request(result.get(), true);
                fn->RetrieveData(request);
                // The cast matches the BIGINT result, not the DOUBLE operand. NULL has its own
                // text, so it cannot pass for the 0 that NaN gives.
                return request.GetSqlData()->IsNull() ? "NULL" : std::to_string(*static_cast<const std::int64_t*>(request.GetSqlData()->GetBuffer()));
            }
            catch (const SESqlErrorException&)
            {
                // Only this exception type counts as the expected refusal. Another one leaves the
                // helper and fails the test.
                return "error";
            }
        }

        // TRUNCATE of a REAL answers a DOUBLE cut from the REAL's value read at 7 places: a
        // REAL 0.57 (0.56999999...) cuts to 0.57 at 2 places; from 1e7 on the widened value is
        // cut as it is, from 1e15 kept whole.
        TEST(ETNumericFns, TruncateOfARealIsTheServersDouble)
        {
            // Each row is the REAL and its places, then the DOUBLE expected. 0.57F widens to
            // 0.56999999..., which would cut to 0.56; read at 7 places first, it is 0.57 and stays
            // so. The same reading makes 0.12345678F into 0.1234568 even though 8 places are asked
            // for, and 1e-8F into 0. 16777216 is above 1e7 and is cut directly to 16777210. The
            // cut goes toward zero, so -0.57 at 1 place is -0.5.
            const std::vector<std::pair<std::pair<float, std::int32_t>, double>> cases = {
                {{0.57F, 2}, 0.57},
                {{-0.57F, 1}, -0.5},
                {{1.1F, 1}, 1.1},
                {{123.456F, -1}, 120.0},
                {{0.12345678F, 8}, 0.1234568},
                {{1e-8F, 9}, 0.0},
                {{16777216.0F, -1}, 16777210.0},
                {{2.5e15F, 0}, static_cast<double>(2.5e15F)},
                {{std::numeric_limits<float>::infinity(), 2}, std::numeric_limits<double>::infinity()},
            };
            for (const auto& [operands, expected] : cases)
            {
                SCOPED_TRACE(operands.first);
                const std::unique_ptr<Support::SqlTypeMetadata> real = Metadata(SQL_REAL);
                const std::unique_ptr<Support::SqlTypeMetadata> integer = Metadata(SQL_INTEGER);
                // DOUBLE although the operand is REAL, which is why this test does not use
                // Compute.
                const std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(SQL_DOUBLE);
                ETScalarFnCall call;
                call.m_id = SE_FN_TRUNCATE;
                call.m_result = result.get();
                call.m_expected = {real.get(), integer.get()};
                std::vector<ETValueExprPtr> nodes = {ETValueExprPtr(new ETFixedLiteral<float>(operands.first)),
                                                     ETValueExprPtr(new ETFixedLiteral<std::int32_t>(operands.second))};
                Support::SharedPtr<ETValueExpr> fn(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
                fn->Open();
                ETDataRequest request(result.get(), true);
                fn->RetrieveData(request);
                // Ends the test on NULL, so the buffer is read only when it holds a value.
                ASSERT_FALSE(request.GetSqlData()->IsNull());
                // Compared as numbers, not as six-decimal text: the result must be the very double
                // that the literal 0.57 denotes, so a widened float close to it fails.
                EXPECT_EQ(expected, *static_cast<const double*>(request.GetSqlData()->GetBuffer()));
            }
        }

        TEST(ETNumericFns, WholeOfADoubleIsTheServersBigInt)
        {
            const double inf = std::numeric_limits<double>::infinity();
            const double nan = std::numeric_limits<double>::quiet_NaN();
            struct Case
            {
                SEScalarFnId m_id;
                double m_value;
                std::string m_expected;
            };
            // Just below 2^63 doubles lie 1024 apart, so the largest that fits is 2^63 - 1024 =
            // 9223372036854774784. The largest BIGINT, 2^63 - 1, is no double and becomes 2^63
            // when converted, so a bound that admits values equal to it would let 2^63 through. On
            // the negative side -2^63 is exactly a double and fits. CEILING of -0.5 is a negative
            // zero as a double, but plain "0" as an integer.
            const std::vector<Case> cases = {
                {SE_FN_CEILING, 1.5, "2"},
                {SE_FN_FLOOR, 1.5, "1"},
                {SE_FN_CEILING, -0.5, "0"},
                {SE_FN_FLOOR, -0.5, "-1"},
                // NaN is 0, as on the server.
                {SE_FN_CEILING, nan, "0"},
                {SE_FN_FLOOR, nan, "0"},
                // The largest double below 2^63 and -2^63 itself fit; 2^63, 1e308 and the
                // infinities overflow.
                {SE_FN_FLOOR, 9223372036854774784.0, "9223372036854774784"},
                {SE_FN_CEILING, -9223372036854775808.0, std::to_string(I64_MIN)},
                {SE_FN_CEILING, 9223372036854775808.0, "error"},
                {SE_FN_FLOOR, -9.3e18, "error"},
                {SE_FN_CEILING, 1e308, "error"},
                {SE_FN_FLOOR, -inf, "error"},
                {SE_FN_CEILING, inf, "error"},
            };
            for (const Case& c : cases)
            {
                // Function and value together name the row, as "error" and "0" are expected by
                // several.
                SCOPED_TRACE(std::to_string(c.m_id) + " of " + std::to_string(c.m_value));
                EXPECT_EQ(c.m_expected, WholeOfDouble(c.m_id, c.m_value));
            }
        }

        TEST(ETNumericFns, OutOfRangeResultsAreRefused)
        {
            struct Case
            {
                // Shown when a row fails, because EXPECT_THROW prints only the expression, which
                // is the same for all rows.
                const char* m_name;
                SEScalarFnId m_id;
                std::vector<Operand> m_operands;
            };
            // The rounding rows sit at the edge of their type: to tens, the largest BIGINT ...807
            // becomes ...810, three past the end, and a TINYINT of 127 becomes 130. BROUND
            // overflows there too, because a last digit of 7 is past half. 38 nines and .5 are
            // exactly half-way, and since 9 is odd they go up to 10^38, which has 39 digits. The
            // smallest BIGINT divided by -1 would be 2^63, while MOD of the same operands is 0 and
            // belongs to the table of valid results. A divisor of "0.00" is zero whatever its
            // scale.
            const std::vector<Case> cases = {
                {"ABS of the smallest BIGINT", SE_FN_ABS, {Of<std::int64_t>(SQL_BIGINT, I64_MIN)}},
                {"ABS of the smallest TINYINT", SE_FN_ABS, {Of<std::int8_t>(SQL_TINYINT, -128)}},
                {"ROUND past the largest BIGINT", SE_FN_ROUND, {Of<std::int64_t>(SQL_BIGINT, I64_MAX), Of<std::int32_t>(SQL_INTEGER, -1)}},
                {"ROUND past the largest TINYINT", SE_FN_ROUND, {Of<std::int8_t>(SQL_TINYINT, 127), Of<std::int32_t>(SQL_INTEGER, -1)}},
                {"ROUND past the largest unsigned", SE_FN_ROUND, {Of<std::uint64_t>(SQL_BIGINT, 18446744073709551615ULL, true), Of<std::int32_t>(SQL_INTEGER, -1)}},
                {"BROUND past the largest BIGINT", SE_FN_BROUND, {Of<std::int64_t>(SQL_BIGINT, I64_MAX), Of<std::int32_t>(SQL_INTEGER, -1)}},
                {"BROUND past the largest TINYINT", SE_FN_BROUND, {Of<std::int8_t>(SQL_TINYINT, 127), Of<std::int32_t>(SQL_INTEGER, -1)}},
                // Rounded up past 38 digits, a decimal has no type that holds it.
                {"ROUND of 38 nines to tens", SE_FN_ROUND, {Exact("99999999999999999999999999999999999999"), Of<std::int32_t>(SQL_INTEGER, -1)}},
                {"BROUND of 38 nines to a whole number", SE_FN_BROUND, {Exact("99999999999999999999999999999999999999.5"), Of<std::int32_t>(SQL_INTEGER, 0)}},
                {"MOD by zero", SE_FN_MOD, {Of<std::int64_t>(SQL_BIGINT, 5), Of<std::int64_t>(SQL_BIGINT, 0)}},
                {"DIV by zero", SE_FN_DIV, {Of<std::int64_t>(SQL_BIGINT, 5), Of<std::int64_t>(SQL_BIGINT, 0)}},
                {"DIV of decimals by zero", SE_FN_DIV, {Exact("7.5"), Exact("0.00")}},
                {"DIV of the smallest BIGINT by -1", SE_FN_DIV, {Of<std::int64_t>(SQL_BIGINT, I64_MIN), Of<std::int64_t>(SQL_BIGINT, -1)}},
            };
            for (const Case& c : cases)
            {
                // The exception may come from building, opening or reading, as Compute does all
                // three. A row that returns a value or throws an unrelated type fails.
                EXPECT_THROW(Compute(c.m_id, c.m_operands), SESqlErrorException) << c.m_name;
            }
        }
    }
}
