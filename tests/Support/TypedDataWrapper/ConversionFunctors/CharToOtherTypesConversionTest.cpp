#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        template <TDWType C>
        Outcome FromText(
            const std::string& in_text,
            std::int32_t in_capacity,
            SqlToCFunctorSettings in_settings = SqlToCFunctorSettings(),
            std::int32_t in_incoming = -1)
        {
            return Convert<TDW_SQL_VARCHAR, C>(
                in_text.data(), static_cast<std::int32_t>(in_text.size()), in_capacity, in_settings, in_incoming);
        }

        template <typename T>
        T Value(const Outcome& in_out)
        {
            T value;
            std::memcpy(&value, in_out.m_bytes.data(), sizeof(T));
            return value;
        }
    }

    TEST(CharToOtherTypesConversionTest, IntegersTable)
    {
        struct Case
        {
            const char* m_text;
            const char* m_results;
            std::int64_t m_stored;  ///< checked when the target was written
        };
        const Case cases[] = {
            {"  42  ", "", 42},
            {"123", "", 123},
            {"-2147483648", "", INT32_MIN},
            {"2147483648", "22003/0", 0},
            {"1e3", "", 1000},
            {"1.5e0", "01S07/1", 1},
            {"12.5", "01S07/1", 12},
            {"-12.5", "01S07/0", -12},
            {"1.000", "", 1},
            {" inf ", "22003/0", 0},
            {"-inf", "22003/1", 0},
            {"nan", "22003/2", 0},
            {"in", "22018", 0},
            {"12abc", "22018", 0},
            {"", "22018", 0},
            {"   ", "22018", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const Outcome out = FromText<TDW_C_SLONG>(c.m_text, 4);
            EXPECT_EQ(4, out.m_length);
            EXPECT_EQ(c.m_results, out.m_results);
            if (out.m_results.empty() || (out.m_results.rfind("01S07", 0) == 0))
            {
                EXPECT_EQ(c.m_stored, Value<std::int32_t>(out));
            }
        }
        EXPECT_EQ("22003/0", (FromText<TDW_C_UTINYINT>("300", 1).m_results));
        EXPECT_EQ("22003/1", (FromText<TDW_C_UTINYINT>("-1", 1).m_results));
        const Outcome minusHalf = FromText<TDW_C_UTINYINT>("-0.5", 1);
        EXPECT_EQ("01S07/0", minusHalf.m_results);
        EXPECT_EQ(0, minusHalf.m_bytes[0]);
        EXPECT_EQ("", (FromText<TDW_C_UBIGINT>("18446744073709551615", 8).m_results));
        const Outcome none = FromText<TDW_C_SLONG>("123", -1);
        EXPECT_EQ(4, none.m_length);
        EXPECT_EQ("", none.m_results);
        EXPECT_EQ(std::vector<unsigned char>(4, POISON), FromText<TDW_C_SLONG>("x", 4).m_bytes);
    }

    TEST(CharToOtherTypesConversionTest, ApproximateExactAndBit)
    {
        EXPECT_EQ(0.0f, Value<float>(FromText<TDW_C_FLOAT>("1e-40", 4)));
        EXPECT_EQ("22003/0", (FromText<TDW_C_FLOAT>("1e39", 4).m_results));
        EXPECT_EQ("22003/1", (FromText<TDW_C_FLOAT>("-1e39", 4).m_results));
        EXPECT_TRUE(std::isinf(Value<float>(FromText<TDW_C_FLOAT>(" inf ", 4))));
        EXPECT_TRUE(std::isnan(Value<double>(FromText<TDW_C_DOUBLE>("NaN", 8))));
        const Outcome d = FromText<TDW_C_DOUBLE>("-1.25e2", 8, SqlToCFunctorSettings(), 0);
        EXPECT_EQ(-125.0, Value<double>(d));
        EXPECT_EQ(8, d.m_length);
        EXPECT_EQ("22018", (FromText<TDW_C_DOUBLE>("1,5", 8).m_results));

        SqlToCFunctorSettings numeric;
        numeric.m_targetPrecision = 5;
        numeric.m_targetScale = 2;
        const Outcome n = FromText<TDW_C_NUMERIC>(" 123.456 ", 19, numeric);
        EXPECT_EQ("01S07/1", n.m_results);
        EXPECT_EQ((std::vector<unsigned char>{5, 2, 1, 0x39, 0x30}), std::vector<unsigned char>(n.m_bytes.begin(), n.m_bytes.begin() + 5));
        EXPECT_EQ("22018", (FromText<TDW_C_NUMERIC>("12x", 19, numeric).m_results));
        EXPECT_EQ("22003/2", (FromText<TDW_C_NUMERIC>(std::string(140, '9'), 19, numeric).m_results));

        struct BitCase
        {
            const char* m_text;
            const char* m_results;
        };
        for (const BitCase& c : {BitCase{"1", ""}, BitCase{"0.5", "01S07/0"}, BitCase{"2", "22003/0"}, BitCase{"-1", "22003/1"},
                                 BitCase{"", "22003/2"}, BitCase{"inf", "22003/2"}, BitCase{"x", "22018"}})
        {
            EXPECT_EQ(c.m_results, (FromText<TDW_C_BIT>(c.m_text, 1).m_results)) << c.m_text;
        }
    }

    TEST(CharToOtherTypesConversionTest, DatesTimesTimestampsAndGuids)
    {
        const Outcome date = FromText<TDW_C_TYPE_DATE>("2024-02-29", 6);
        EXPECT_EQ((std::vector<unsigned char>{0xE8, 0x07, 2, 0, 29, 0}), date.m_bytes);
        EXPECT_EQ("", (FromText<TDW_C_TYPE_DATE>("{d '2024-02-29'}", 6).m_results));
        EXPECT_EQ("01S07/1", (FromText<TDW_C_TYPE_DATE>("2024-02-29 10:00:00", 6).m_results));
        EXPECT_EQ("22018", (FromText<TDW_C_TYPE_DATE>("10:00:00", 6).m_results));

        const Outcome time = FromText<TDW_C_TYPE_TIME>("10:11:12.5", 6);
        EXPECT_EQ("01S07/1", time.m_results);
        EXPECT_EQ((std::vector<unsigned char>{10, 0, 11, 0, 12, 0}), time.m_bytes);
        EXPECT_EQ("", (FromText<TDW_C_TYPE_TIME>("10:11:12.000", 6).m_results));
        EXPECT_EQ("22018", (FromText<TDW_C_TYPE_TIME>("2024-01-01", 6).m_results));

        SqlToCFunctorSettings precision;
        precision.m_targetPrecision = 3;
        const Outcome stamp = FromText<TDW_C_TYPE_TIMESTAMP>("2024-01-01 10:11:12.123456", 16, precision);
        EXPECT_EQ("01S07/1", stamp.m_results);
        std::uint32_t fraction = 0;
        std::memcpy(&fraction, stamp.m_bytes.data() + 12, 4);
        EXPECT_EQ(123000000u, fraction);

        const std::string guid = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
        for (const std::string& text : {guid, "{" + guid + "}", "{guid '" + guid + "'}", "  " + guid + " "})
        {
            const Outcome out = FromText<TDW_C_GUID>(text, 16);
            EXPECT_EQ("", out.m_results) << text;
            EXPECT_EQ(16, out.m_length);
            EXPECT_EQ(0x10, out.m_bytes[0]);
        }
        EXPECT_EQ("22003/2", (FromText<TDW_C_GUID>(guid.substr(1), 16).m_results));
    }

    TEST(CharToOtherTypesConversionTest, WideTextIsNarrowedFirst)
    {
        SqlToCFunctorSettings settings;
        settings.m_sourceEncoding = ENC_UTF16_LE;
        const unsigned char digits[] = {'1', 0, '2', 0, '3', 0};
        const Outcome out = Convert<TDW_SQL_WVARCHAR, TDW_C_SLONG>(digits, 6, 4, settings);
        EXPECT_EQ(123, Value<std::int32_t>(out));
        const unsigned char other[] = {'1', 0, 0x2D, 0x4E};
        const Outcome refused = Convert<TDW_SQL_WVARCHAR, TDW_C_SLONG>(other, 4, 4, settings);
        EXPECT_EQ("22018", refused.m_results);
        EXPECT_EQ(std::vector<unsigned char>(4, POISON), refused.m_bytes);
    }
}
