/*
 * Checks conversions between numeric SQL types by one pattern: make two holders, store a value in
 * the source, run Convert, then compare the outcome text and, for accepted values, the target's
 * content. An empty outcome is a conversion without a notice; otherwise it is a SQLSTATE, a slash
 * and a digit. In these tables 22003 takes 0 for a value too large, 1 for one too small and 2 for
 * NaN, while 01S07, the notice for lost fraction digits, takes 1 for a positive source and 0 for a
 * negative one. The helpers pass integers as 128-bit values, which cover both 64-bit ranges.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCells.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;
        using SqlToSqlTest::SetExact;
        using Wide = __int128;

        /// Stores an integer in the representation of the holder's integer type.
        void SetInteger(Holder& io_holder, Wide in_value)
        {
            // The cast decides which C++ type is written, so it has to match the type the holder
            // was made for. It also wraps without notice, so the caller must pass a value that
            // fits: 200 for TDW_SQL_STINYINT would be stored as -56. A type without a case of its
            // own, TDW_SQL_UBIGINT among them, is stored as unsigned 64-bit.
            switch (io_holder.m_meta->GetTDWType())
            {
                case TDW_SQL_STINYINT: SqlToSqlTest::SetValue(io_holder, static_cast<std::int8_t>(in_value)); break;
                case TDW_SQL_UTINYINT: SqlToSqlTest::SetValue(io_holder, static_cast<std::uint8_t>(in_value)); break;
                case TDW_SQL_SSMALLINT: SqlToSqlTest::SetValue(io_holder, static_cast<std::int16_t>(in_value)); break;
                case TDW_SQL_USMALLINT: SqlToSqlTest::SetValue(io_holder, static_cast<std::uint16_t>(in_value)); break;
                case TDW_SQL_SINTEGER: SqlToSqlTest::SetValue(io_holder, static_cast<std::int32_t>(in_value)); break;
                case TDW_SQL_UINTEGER: SqlToSqlTest::SetValue(io_holder, static_cast<std::uint32_t>(in_value)); break;
                case TDW_SQL_SBIGINT: SqlToSqlTest::SetValue(io_holder, static_cast<std::int64_t>(in_value)); break;
                default: SqlToSqlTest::SetValue(io_holder, static_cast<std::uint64_t>(in_value)); break;
            }
        }

        // Reads the holder with the C++ type that belongs to its SQL type and widens the result to
        // 128 bits, the reverse of SetInteger. The two switches must agree case by case: a signed
        // byte holding -1 would come back as 255 if it were read as unsigned. The tests call it
        // after an accepted conversion, when the target has a value to read.
        Wide IntegerOf(const Holder& in_holder)
        {
            switch (in_holder.m_meta->GetTDWType())
            {
                case TDW_SQL_STINYINT: return SqlToSqlTest::ValueOf<std::int8_t>(in_holder);
                case TDW_SQL_UTINYINT: return SqlToSqlTest::ValueOf<std::uint8_t>(in_holder);
                case TDW_SQL_SSMALLINT: return SqlToSqlTest::ValueOf<std::int16_t>(in_holder);
                case TDW_SQL_USMALLINT: return SqlToSqlTest::ValueOf<std::uint16_t>(in_holder);
                case TDW_SQL_SINTEGER: return SqlToSqlTest::ValueOf<std::int32_t>(in_holder);
                case TDW_SQL_UINTEGER: return SqlToSqlTest::ValueOf<std::uint32_t>(in_holder);
                case TDW_SQL_SBIGINT: return SqlToSqlTest::ValueOf<std::int64_t>(in_holder);
                default: return SqlToSqlTest::ValueOf<std::uint64_t>(in_holder);
            }
        }

        // Builds the decimal text from the lowest digit up, since std::to_string has no overload
        // for 128-bit integers. Comparing these texts also makes a failed check print readable
        // numbers. For -129 the loop puts 9, then 2, then 1 at the front, and the sign is added
        // last.
        std::string IntegerText(Wide in_value)
        {
            const bool negative = in_value < 0;
            // The value becomes unsigned before it is negated, which is defined even for the
            // lowest 128-bit integer; negating that one as a signed value would overflow.
            unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(in_value) : in_value;
            std::string digits;
            // The body runs once before the test, so zero gives "0" and not an empty text.
            do
            {
                digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
                magnitude /= 10;
            } while (0 != magnitude);
            return negative ? "-" + digits : digits;
        }


        // Compares exact numbers as text so that the scale counts too: the tables below treat
        // "12.00" and "12" as different results.
        std::string ExactOf(const Holder& in_holder)
        {
            return SqlToSqlTest::ValueOf<TDWExactNumericType>(in_holder).ToString(true);
        }

        // The 1 is widened before the shift because neither result fits a signed 64-bit integer.
        // TWO_63 - 1 is then the largest signed and TWO_64 - 1 the largest unsigned 64-bit value.
        constexpr Wide TWO_63 = static_cast<Wide>(1) << 63;
        constexpr Wide TWO_64 = static_cast<Wide>(1) << 64;
    }

    // Sets values on a limit beside values just past it, such as 127 and 128 into a signed byte or
    // 4294967295 and 4294967296 into an unsigned 32-bit integer, so a limit that is off by one
    // fails one of the two rows. The rows with -1 cover the four unsigned widths: a wider target
    // does not help a negative source.
    TEST(SqlToSqlNumberTest, IntegerPairsAtTheBoundsOfEveryWidth)
    {
        struct Case
        {
            int m_source;
            Wide m_value;
            int m_target;
            const char* m_outcome;
        };
        const Case cases[] = {
            {TDW_SQL_UTINYINT, 200, TDW_SQL_STINYINT, "22003/0"},
            {TDW_SQL_UTINYINT, 127, TDW_SQL_STINYINT, ""},
            {TDW_SQL_UBIGINT, TWO_63, TDW_SQL_SBIGINT, "22003/0"},
            {TDW_SQL_UBIGINT, TWO_63 - 1, TDW_SQL_SBIGINT, ""},
            {TDW_SQL_UBIGINT, TWO_64 - 1, TDW_SQL_UINTEGER, "22003/0"},
            {TDW_SQL_STINYINT, -1, TDW_SQL_UTINYINT, "22003/1"},
            {TDW_SQL_STINYINT, -1, TDW_SQL_USMALLINT, "22003/1"},
            {TDW_SQL_STINYINT, -1, TDW_SQL_UINTEGER, "22003/1"},
            {TDW_SQL_STINYINT, -1, TDW_SQL_UBIGINT, "22003/1"},
            {TDW_SQL_STINYINT, 0, TDW_SQL_UBIGINT, ""},
            {TDW_SQL_SINTEGER, 128, TDW_SQL_STINYINT, "22003/0"},
            {TDW_SQL_SINTEGER, -129, TDW_SQL_STINYINT, "22003/1"},
            {TDW_SQL_SINTEGER, -128, TDW_SQL_STINYINT, ""},
            {TDW_SQL_SINTEGER, 127, TDW_SQL_STINYINT, ""},
            {TDW_SQL_SBIGINT, -2147483649LL, TDW_SQL_SINTEGER, "22003/1"},
            {TDW_SQL_SBIGINT, -TWO_63, TDW_SQL_UBIGINT, "22003/1"},
            {TDW_SQL_SBIGINT, -TWO_63, TDW_SQL_SBIGINT, ""},
            {TDW_SQL_SBIGINT, 4294967295LL, TDW_SQL_UINTEGER, ""},
            {TDW_SQL_SBIGINT, 4294967296LL, TDW_SQL_UINTEGER, "22003/0"},
            {TDW_SQL_USMALLINT, 65535, TDW_SQL_SINTEGER, ""},
            {TDW_SQL_SSMALLINT, -32768, TDW_SQL_SBIGINT, ""},
            {TDW_SQL_UINTEGER, 4294967295LL, TDW_SQL_UBIGINT, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + IntegerText(c.m_value) + " -> " + std::to_string(c.m_target));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target);
            SetInteger(source, c.m_value);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // The target is compared only when the conversion was accepted; after a refusal its
            // content is left out of the test.
            if (std::string(c.m_outcome).empty())
            {
                EXPECT_EQ(IntegerText(c.m_value), IntegerText(IntegerOf(target)));
            }
        }
    }

    // 2^63 - 1 has no exact float or double. The doubles around it are 2^63 - 1024 and 2^63, so
    // the nearest is 2^63, one away, and the same holds for float with its wider steps. The lost
    // digits are expected to pass without a notice, unlike the dropped fractions in the tests for
    // integer targets.
    TEST(SqlToSqlNumberTest, IntegersIntoFloatingTypesRoundToNearest)
    {
        Holder source = Make(TDW_SQL_SBIGINT);
        Holder real = Make(TDW_SQL_REAL);
        Holder dbl = Make(TDW_SQL_DOUBLE);
        SetInteger(source, TWO_63 - 1);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, real));
        EXPECT_EQ(9223372036854775808.0f, SqlToSqlTest::ValueOf<float>(real));
        EXPECT_EQ("", SqlToSqlTest::Convert(source, dbl));
        EXPECT_EQ(9223372036854775808.0, SqlToSqlTest::ValueOf<double>(dbl));
    }

    // The range test applies to the value with its fraction still on. 255.5 would truncate to 255,
    // which an unsigned byte can hold, yet it is refused, while 254.5 is accepted as 254 with a
    // notice. On the negative side -0.5 into an unsigned type is refused, but -0.0 counts as zero
    // and passes without one.
    TEST(SqlToSqlNumberTest, FloatingIntoIntegersTestTheValueBeforeTruncation)
    {
        constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        constexpr double INF = std::numeric_limits<double>::infinity();
        struct Case
        {
            int m_source;
            double m_value;
            int m_target;
            const char* m_outcome;
            Wide m_expected;
        };
        // Several rows sit where a limit has no exact floating form. The largest 32-bit integer
        // turns into 2147483648 as a float, so a plain "greater than the maximum" test in float
        // would let 2147483648 through. Likewise 2^64 - 2048 is the largest double below 2^64 and
        // must pass, while 2^64 itself must not. The last two rows use the smallest subnormals,
        // which become 0 but still have to report a lost fraction.
        const Case cases[] = {
            {TDW_SQL_REAL, 2147483648.0, TDW_SQL_SINTEGER, "22003/0", 0},
            {TDW_SQL_REAL, 4294967296.0, TDW_SQL_UINTEGER, "22003/0", 0},
            {TDW_SQL_REAL, -2147483648.0, TDW_SQL_SINTEGER, "", -2147483648LL},
            {TDW_SQL_DOUBLE, 2147483647.0, TDW_SQL_SINTEGER, "", 2147483647},
            {TDW_SQL_DOUBLE, 2147483647.5, TDW_SQL_SINTEGER, "22003/0", 0},
            {TDW_SQL_DOUBLE, -2.5, TDW_SQL_SSMALLINT, "01S07/0", -2},
            {TDW_SQL_DOUBLE, 254.5, TDW_SQL_UTINYINT, "01S07/1", 254},
            {TDW_SQL_DOUBLE, 255.0, TDW_SQL_UTINYINT, "", 255},
            {TDW_SQL_DOUBLE, 255.5, TDW_SQL_UTINYINT, "22003/0", 0},
            {TDW_SQL_DOUBLE, -128.5, TDW_SQL_STINYINT, "22003/1", 0},
            {TDW_SQL_DOUBLE, -127.5, TDW_SQL_STINYINT, "01S07/0", -127},
            {TDW_SQL_DOUBLE, 9223372036854775808.0, TDW_SQL_SBIGINT, "22003/0", 0},
            {TDW_SQL_DOUBLE, -9223372036854775808.0, TDW_SQL_SBIGINT, "", -TWO_63},
            {TDW_SQL_FLOAT, 18446744073709551616.0, TDW_SQL_UBIGINT, "22003/0", 0},
            {TDW_SQL_FLOAT, 18446744073709549568.0, TDW_SQL_UBIGINT, "", TWO_64 - 2048},
            {TDW_SQL_DOUBLE, NaN, TDW_SQL_SINTEGER, "22003/2", 0},
            {TDW_SQL_REAL, NaN, TDW_SQL_UBIGINT, "22003/2", 0},
            {TDW_SQL_DOUBLE, INF, TDW_SQL_SINTEGER, "22003/0", 0},
            {TDW_SQL_DOUBLE, -INF, TDW_SQL_SBIGINT, "22003/1", 0},
            {TDW_SQL_DOUBLE, -0.0, TDW_SQL_UTINYINT, "", 0},
            {TDW_SQL_DOUBLE, -0.5, TDW_SQL_UTINYINT, "22003/1", 0},
            {TDW_SQL_DOUBLE, 4.9406564584124654e-324, TDW_SQL_SINTEGER, "01S07/1", 0},
            {TDW_SQL_REAL, -1.401298464e-45, TDW_SQL_SINTEGER, "01S07/0", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + std::to_string(c.m_value) + " -> " + std::to_string(c.m_target));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target);
            // A REAL source is stored as a float and the other floating types as a double, so the
            // table's double has to be narrowed first. The values in the REAL rows are exact
            // floats, NaN or the smallest subnormal, so this does not move them to another case.
            if (TDW_SQL_REAL == c.m_source)
            {
                SqlToSqlTest::SetValue(source, static_cast<float>(c.m_value));
            }
            else
            {
                SqlToSqlTest::SetValue(source, c.m_value);
            }
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // Only the 22003 outcomes begin with '2'. An empty outcome has the terminating zero
            // here and 01S07 begins with '0', so both go on to the comparison of the truncated
            // value.
            if ('2' != c.m_outcome[0])
            {
                EXPECT_EQ(IntegerText(c.m_expected), IntegerText(IntegerOf(target)));
            }
        }
    }

    TEST(SqlToSqlNumberTest, DoubleIntoRealGivesInfinitiesBeyondTheRange)
    {
        // Beyond the largest float a value becomes its infinity, as the server's cast gives
        // it: nothing is refused.
        constexpr float INF = std::numeric_limits<float>::infinity();
        struct Case
        {
            double m_value;
            float m_expected;
        };
        // The switch to infinity is not at FLT_MAX but half a float step above it. 3.40282350e38
        // is larger than FLT_MAX yet still rounds down to it, whereas 3.4028235677973366e38 is the
        // midpoint between FLT_MAX and 2^128, and the tie goes to the even side, which is
        // infinity. At the small end 1e-50 is below half the smallest subnormal and becomes 0,
        // again without a notice.
        const Case cases[] = {
            {static_cast<double>(FLT_MAX), FLT_MAX},
            {-static_cast<double>(FLT_MAX), -FLT_MAX},
            {3.4028234663852886e38, FLT_MAX},
            {3.40282350e38, FLT_MAX},
            {-3.40282350e38, -FLT_MAX},
            {3.4028235677973366e38, INF},
            {1e39, INF},
            {-1e39, -INF},
            {DBL_MAX, INF},
            {1e-50, 0.0f},
            {1.401298464324817e-45, 1.401298464324817e-45f},
            {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
            {std::numeric_limits<double>::infinity(), INF},
            {-std::numeric_limits<double>::infinity(), -INF},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_value);
            Holder source = Make(TDW_SQL_DOUBLE);
            Holder target = Make(TDW_SQL_REAL);
            SqlToSqlTest::SetValue(source, c.m_value);
            EXPECT_EQ("", SqlToSqlTest::Convert(source, target));
            const float converted = SqlToSqlTest::ValueOf<float>(target);
            // NaN is unequal to itself, so an EXPECT_EQ on that row would fail even for a correct
            // result.
            if (std::isnan(c.m_value))
            {
                EXPECT_TRUE(std::isnan(converted));
            }
            else
            {
                EXPECT_EQ(c.m_expected, converted);
            }
        }
    }

    // FLOAT and DOUBLE share one 8-byte representation, so the four pairs between them must pass
    // the bits on as they are. A NaN with extra bits in its payload shows this, since arithmetic
    // or a rebuilt NaN could lose them.
    TEST(SqlToSqlNumberTest, FloatAndDoubleCopyTheirBytesUnchanged)
    {
        const std::uint64_t payload = 0x7FF8000000012345ULL;
        double nan;
        std::memcpy(&nan, &payload, sizeof(nan));
        for (const int source : {TDW_SQL_FLOAT, TDW_SQL_DOUBLE})
        {
            for (const int target : {TDW_SQL_FLOAT, TDW_SQL_DOUBLE})
            {
                Holder from = Make(source);
                Holder to = Make(target);
                SqlToSqlTest::SetValue(from, nan);
                EXPECT_EQ("", SqlToSqlTest::Convert(from, to));
                // The target is read back as an integer because comparing two NaN values as
                // doubles says nothing about their bits.
                EXPECT_EQ(payload, SqlToSqlTest::ValueOf<std::uint64_t>(to));
            }
        }
        Holder real = Make(TDW_SQL_REAL);
        Holder dbl = Make(TDW_SQL_DOUBLE);
        // Widening a float is exact, so the result must be the double value of -0.1f, which
        // differs from the double nearest to -0.1.
        SqlToSqlTest::SetValue(real, -0.1f);
        EXPECT_EQ("", SqlToSqlTest::Convert(real, dbl));
        EXPECT_EQ(static_cast<double>(-0.1f), SqlToSqlTest::ValueOf<double>(dbl));
    }

    // Crosses five source types with five targets, less the one text to text pair skipped below,
    // which leaves 24 pairs. No value is stored in the sources, because the null flag alone has to
    // decide the result.
    TEST(SqlToSqlNumberTest, NullSourcesGiveNullTargets)
    {
        for (const int source : {TDW_SQL_SINTEGER, TDW_SQL_DOUBLE, TDW_SQL_NUMERIC, TDW_SQL_BIT, TDW_SQL_VARCHAR})
        {
            for (const int target : {TDW_SQL_STINYINT, TDW_SQL_REAL, TDW_SQL_DECIMAL, TDW_SQL_BIT, TDW_SQL_WVARCHAR})
            {
                if ((source == TDW_SQL_VARCHAR) && (target == TDW_SQL_WVARCHAR))
                {
                    continue;
                }
                Holder from = Make(source);
                Holder to = Make(target);
                from.m_data->SetNull(true);
                // The target starts as not null, so a converter that leaves the flag alone fails
                // the check below.
                to.m_data->SetNull(false);
                EXPECT_EQ("", SqlToSqlTest::Convert(from, to));
                EXPECT_TRUE(to.m_data->IsNull());
            }
        }
    }

    // A target of precision p and scale s has room for p - s integer digits, and the count is made
    // after rounding. 123.456 into (5,2) becomes 123.46 and its three integer digits fit, but
    // (4,2) leaves room for two and refuses it. 99.95 into (3,1) rounds to 100.0 and is refused
    // although the source had just two integer digits.
    TEST(SqlToSqlNumberTest, ExactTargetsKeepPrecisionMinusScaleIntegerDigits)
    {
        struct Case
        {
            int m_source;
            const char* m_value;  // exact text, integer or double
            int m_target;
            std::int16_t m_precision;
            std::int16_t m_scale;
            const char* m_outcome;
            const char* m_expected;
        };
        // Dropped decimals round half away from zero, as the server's casts do; the rounded
        // value's integer digits are checked.
        const Case cases[] = {
            {TDW_SQL_NUMERIC, "123.456", TDW_SQL_NUMERIC, 5, 2, "01S07/1", "123.46"},
            {TDW_SQL_NUMERIC, "88.5", TDW_SQL_DECIMAL, 5, 0, "01S07/1", "89"},
            {TDW_SQL_NUMERIC, "88.49", TDW_SQL_DECIMAL, 5, 0, "01S07/1", "88"},
            {TDW_SQL_NUMERIC, "99999.99", TDW_SQL_DECIMAL, 8, 1, "01S07/1", "100000.0"},
            {TDW_SQL_NUMERIC, "99.95", TDW_SQL_DECIMAL, 3, 1, "22003/0", nullptr},
            {TDW_SQL_NUMERIC, "0.005", TDW_SQL_NUMERIC, 2, 2, "01S07/1", "0.01"},
            {TDW_SQL_NUMERIC, "123.456", TDW_SQL_NUMERIC, 4, 2, "22003/0", nullptr},
            {TDW_SQL_NUMERIC, "123.456", TDW_SQL_DECIMAL, 4, 2, "22003/0", nullptr},
            {TDW_SQL_DECIMAL, "-123.456", TDW_SQL_NUMERIC, 5, 2, "01S07/0", "-123.46"},
            {TDW_SQL_DECIMAL, "-88.5", TDW_SQL_NUMERIC, 5, 0, "01S07/0", "-89"},
            {TDW_SQL_DECIMAL, "-123.456", TDW_SQL_DECIMAL, 4, 2, "22003/1", nullptr},
            {TDW_SQL_NUMERIC, "99.99", TDW_SQL_DECIMAL, 4, 2, "", "99.99"},
            {TDW_SQL_NUMERIC, "0.001", TDW_SQL_NUMERIC, 2, 2, "01S07/1", "0.00"},
            {TDW_SQL_NUMERIC, "12", TDW_SQL_NUMERIC, 4, 2, "", "12.00"},
            {TDW_SQL_SINTEGER, "123456", TDW_SQL_NUMERIC, 3, 0, "22003/0", nullptr},
            {TDW_SQL_SINTEGER, "123456", TDW_SQL_DECIMAL, 6, 0, "", "123456"},
            {TDW_SQL_SBIGINT, "-1000", TDW_SQL_DECIMAL, 3, 0, "22003/1", nullptr},
            {TDW_SQL_UBIGINT, "18446744073709551615", TDW_SQL_NUMERIC, 20, 0, "", "18446744073709551615"},
            {TDW_SQL_SINTEGER, "12", TDW_SQL_NUMERIC, 3, 2, "22003/0", nullptr},
            {TDW_SQL_DOUBLE, "2.5", TDW_SQL_NUMERIC, 10, 0, "01S07/1", "3"},
            {TDW_SQL_DOUBLE, "-2.5", TDW_SQL_NUMERIC, 10, 0, "01S07/0", "-3"},
            {TDW_SQL_DOUBLE, "123.25", TDW_SQL_NUMERIC, 4, 2, "22003/0", nullptr},
            {TDW_SQL_DOUBLE, "123.25", TDW_SQL_DECIMAL, 4, 2, "22003/0", nullptr},
            {TDW_SQL_REAL, "0.5", TDW_SQL_DECIMAL, 3, 1, "", "0.5"},
            {TDW_SQL_DOUBLE, "nan", TDW_SQL_NUMERIC, 10, 0, "22003/2", nullptr},
            {TDW_SQL_DOUBLE, "inf", TDW_SQL_NUMERIC, 10, 0, "22003/0", nullptr},
            {TDW_SQL_DOUBLE, "-inf", TDW_SQL_DECIMAL, 10, 0, "22003/1", nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_value) + " -> " + std::to_string(c.m_target) + "(" +
                         std::to_string(c.m_precision) + "," + std::to_string(c.m_scale) + ")");
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target, c.m_precision, c.m_scale);
            // The source type decides how the row's text is parsed, since the holder needs the
            // matching representation. REAL is tested before the last branch, which stores a
            // double.
            if (SqlToSqlCells::IsExact(c.m_source))
            {
                SetExact(source, c.m_value);
            }
            else if (SqlToSqlCells::IsInteger(c.m_source))
            {
                SetInteger(source, static_cast<Wide>(std::stold(c.m_value)));
                // A long double is no wider than a double on some platforms, where
                // 18446744073709551615 would be read as 2^64 and no longer fit. The value is
                // therefore stored again from the integer constant. This applies to each
                // TDW_SQL_UBIGINT row whatever its text says, so a row with another number needs a
                // change here.
                if (TDW_SQL_UBIGINT == c.m_source)
                {
                    SetInteger(source, TWO_64 - 1);
                }
            }
            else if (TDW_SQL_REAL == c.m_source)
            {
                SqlToSqlTest::SetValue(source, std::stof(c.m_value));
            }
            else
            {
                // std::stod also reads "nan", "inf" and "-inf", which is how the last three rows
                // get their values.
                SqlToSqlTest::SetValue(source, std::stod(c.m_value));
            }
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // A null expected text marks a refused row, where the target is not compared.
            if (nullptr != c.m_expected)
            {
                EXPECT_EQ(c.m_expected, ExactOf(target));
            }
        }
    }

    // An integer target truncates toward zero where an exact target rounds: 12.5 gives 12 here.
    // The fraction goes before the range is tested, so -0.5 into an unsigned byte gives 0 with a
    // notice, while the same value from a double is refused. 1E+40 into REAL is refused as well,
    // and does not turn into infinity as it does from a double.
    TEST(SqlToSqlNumberTest, ExactIntoIntegersAndFloatingTypes)
    {
        struct Case
        {
            const char* m_value;
            int m_target;
            const char* m_outcome;
            // A double can hold the expected value for both kinds of target, since the integers in
            // this table are far below 2^53 and so exact.
            double m_expected;
        };
        const Case cases[] = {
            {"12.5", TDW_SQL_SINTEGER, "01S07/1", 12},
            {"-12.5", TDW_SQL_SINTEGER, "01S07/0", -12},
            {"12.00", TDW_SQL_STINYINT, "", 12},
            {"3000000000", TDW_SQL_SINTEGER, "22003/0", 0},
            {"3000000000", TDW_SQL_UINTEGER, "", 3000000000.0},
            {"-3000000000", TDW_SQL_SINTEGER, "22003/1", 0},
            {"-0.5", TDW_SQL_UTINYINT, "01S07/0", 0},
            {"-1", TDW_SQL_UBIGINT, "22003/1", 0},
            {"1E+40", TDW_SQL_REAL, "22003/0", 0},
            {"-1E+40", TDW_SQL_REAL, "22003/1", 0},
            {"1E+40", TDW_SQL_DOUBLE, "", 1e40},
            {"0.1", TDW_SQL_FLOAT, "", 0.1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_value) + " -> " + std::to_string(c.m_target));
            Holder source = Make(TDW_SQL_DECIMAL);
            Holder target = Make(c.m_target);
            SetExact(source, c.m_value);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            if ('2' == c.m_outcome[0])
            {
                continue;
            }
            if (SqlToSqlCells::IsInteger(c.m_target))
            {
                EXPECT_EQ(IntegerText(static_cast<Wide>(c.m_expected)), IntegerText(IntegerOf(target)));
            }
            else
            {
                // Reads eight bytes, which suits FLOAT and DOUBLE. The two REAL rows are refused
                // and left the loop above; an accepted REAL row would have to be read as a float.
                EXPECT_EQ(c.m_expected, SqlToSqlTest::ValueOf<double>(target));
            }
        }
    }
}
