/*
 * Checks what FLOAT and DOUBLE parameters become in interval columns with a single field.
 * Convert() packs the value, runs the fixture and returns the diagnostic together with the
 * interval's fields as text, which the tests compare with their expectations. A value too large
 * for the leading field gives 22015/0 whatever its sign, and a dropped fraction gives 01S07/1 for
 * both signs, so here the number behind the slash does not tell the side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sqlext.h>

#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::Target;

        class CToSqlApproxIntervalTest : public CToSqlTest::CToSqlFixture
        {
        protected:
            /// The result and the interval's fields after converting the FLOAT or DOUBLE.
            std::pair<std::string, std::string> Convert(std::int16_t in_cType, double in_value, const Target& in_target)
            {
                // The cast to float is exact for the numbers the FLOAT rows use, so the converter
                // sees the value written in the table.
                const std::string bytes = (SQL_C_FLOAT == in_cType) ? CToSqlTest::BytesOf(static_cast<float>(in_value))
                                                                    : CToSqlTest::BytesOf(in_value);
                const CToSqlTest::Outcome outcome = Run(in_cType, bytes, in_target);
                // The length is checked for refused values as well: 12 bytes for SECOND, which has
                // a fraction field, and 8 for the other types.
                EXPECT_EQ((SQL_INTERVAL_SECOND == in_target.m_sqlType) ? 12U : 8U, outcome.m_length) << in_value;
                return {outcome.m_result, CToSqlTest::IntervalFieldsText(in_target.m_sqlType, outcome.m_bytes)};
            }
        };

        const double CTOSQL_INTERVAL_NAN = std::numeric_limits<double>::quiet_NaN();
        const double CTOSQL_INTERVAL_INF = std::numeric_limits<double>::infinity();
    }

    TEST_F(CToSqlApproxIntervalTest, TheIntegerPartIsTheFieldAndADroppedFractionIsSaid)
    {
        struct Case
        {
            std::int16_t m_cType;
            double m_value;
            Target m_target;
            std::string m_result;
            std::string m_fields;  ///< "" when nothing is written
        };
        // The last number of a target is the leading precision: 2 allows up to 99, so 100 and -100
        // are refused. The third is the fraction precision of SECOND: at 1, -2.25 keeps "-2:2" and
        // warns about the lost 5. Floats just below 1e9 are 64 apart, which makes 999999936 the
        // largest FLOAT that fits nine digits. 4294967296 is 2^32 and would wrap to 0 in a 32-bit
        // field if it were cast before the range test.
        const std::vector<Case> cases = {
            {SQL_C_DOUBLE, -7.25, {SQL_INTERVAL_HOUR, -1, -1, -1, 2}, "01S07/1", "-7"},
            {SQL_C_DOUBLE, 100.0, {SQL_INTERVAL_HOUR, -1, -1, -1, 2}, "22015/0", ""},
            {SQL_C_DOUBLE, -100.0, {SQL_INTERVAL_HOUR, -1, -1, -1, 2}, "22015/0", ""},
            {SQL_C_DOUBLE, 99.0, {SQL_INTERVAL_DAY, -1, -1, -1, 2}, "", "99"},
            {SQL_C_FLOAT, 12.0, {SQL_INTERVAL_YEAR, -1, -1, -1, 2}, "", "12"},
            {SQL_C_FLOAT, -3.5, {SQL_INTERVAL_MONTH, -1, -1, -1, 2}, "01S07/1", "-3"},
            {SQL_C_DOUBLE, 59.9, {SQL_INTERVAL_MINUTE, -1, -1, -1, 2}, "01S07/1", "59"},
            // The largest field is 999999999 for both sources: the FLOAT 1e9 is not one.
            {SQL_C_FLOAT, 1e9, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", ""},
            {SQL_C_FLOAT, 999999936.0, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "", "999999936"},
            {SQL_C_DOUBLE, 1e9, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", ""},
            // The value itself, not its integer part, must lie within the bound.
            {SQL_C_DOUBLE, 999999999.5, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", ""},
            {SQL_C_DOUBLE, 999999998.5, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "01S07/1", "999999998"},
            {SQL_C_DOUBLE, 999999999.0, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "", "999999999"},
            {SQL_C_DOUBLE, 4294967296.0, {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", ""},
            // A fraction alone leaves zero, which is never negative.
            {SQL_C_DOUBLE, -0.5, {SQL_INTERVAL_HOUR, -1, -1, -1, 2}, "01S07/1", "0"},
            // Seconds keep their fraction to the precision; digits below it are said.
            {SQL_C_FLOAT, 2.5, {SQL_INTERVAL_SECOND, -1, 3, -1, 2}, "", "2:500"},
            {SQL_C_DOUBLE, -2.25, {SQL_INTERVAL_SECOND, -1, 1, -1, 2}, "01S07/1", "-2:2"},
            {SQL_C_DOUBLE, -0.5, {SQL_INTERVAL_SECOND, -1, 1, -1, 2}, "", "-0:5"},
            {SQL_C_DOUBLE, 0.75, {SQL_INTERVAL_SECOND, -1, 0, -1, 2}, "01S07/1", "0:0"},
            {SQL_C_DOUBLE, 0.999999999, {SQL_INTERVAL_SECOND, -1, 9, -1, 2}, "", "0:999999999"},
            {SQL_C_DOUBLE, 100.5, {SQL_INTERVAL_SECOND, -1, 6, -1, 2}, "22015/0", ""},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            const auto [result, fields] = Convert(c.m_cType, c.m_value, c.m_target);
            EXPECT_EQ(c.m_result, result) << "case " << i;
            // Refused rows have no expected fields, so what the bytes hold after a refusal is not
            // compared.
            if (!c.m_fields.empty())
            {
                EXPECT_EQ(c.m_fields, fields) << "case " << i;
            }
        }
    }

    TEST_F(CToSqlApproxIntervalTest, NanInfinitiesAndMinusZeroIntoEveryIntervalTarget)
    {
        for (const std::int16_t cType : {SQL_C_FLOAT, SQL_C_DOUBLE})
        {
            for (const std::int16_t sqlType :
                 {SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH, SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR, SQL_INTERVAL_MINUTE, SQL_INTERVAL_SECOND})
            {
                // Nine leading digits are the widest range in these tests, so the infinities are
                // refused for lying beyond even that.
                const Target target = {sqlType, -1, -1, -1, 9};
                // A NaN lies on no side and is never cast.
                EXPECT_EQ("22003/2", Convert(cType, CTOSQL_INTERVAL_NAN, target).first) << cType << " " << sqlType;
                EXPECT_EQ("22015/0", Convert(cType, CTOSQL_INTERVAL_INF, target).first) << cType << " " << sqlType;
                EXPECT_EQ("22015/0", Convert(cType, -CTOSQL_INTERVAL_INF, target).first) << cType << " " << sqlType;
                // Minus zero must come back without its sign and without a warning, unlike -0.5
                // seconds, which keeps its sign as "-0:5" because a fraction remains.
                const auto [result, fields] = Convert(cType, -0.0, target);
                EXPECT_EQ("", result) << cType << " " << sqlType;
                EXPECT_EQ((SQL_INTERVAL_SECOND == sqlType) ? "0:0" : "0", fields) << cType << " " << sqlType;
            }
        }
    }
}
