#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        struct Interval
        {
            std::uint32_t m_type;
            std::uint16_t m_sign;
            std::uint32_t m_fields[5];
        };

        template <TDWType C>
        Interval Fit(const std::string& in_text, std::int32_t in_leading, std::int16_t in_seconds, std::string& out_results)
        {
            SqlToCFunctorSettings settings;
            settings.m_leadingPrecision = in_leading;
            settings.m_secondsPrecision = in_seconds;
            const Outcome out = Convert<TDW_SQL_VARCHAR, C>(in_text.data(), static_cast<std::int32_t>(in_text.size()), 28, settings);
            EXPECT_EQ(28, out.m_length);
            out_results = out.m_results;
            Interval value{};
            std::memcpy(&value.m_type, out.m_bytes.data(), 4);
            std::memcpy(&value.m_sign, out.m_bytes.data() + 4, 2);
            std::memcpy(value.m_fields, out.m_bytes.data() + 8, 20);
            return value;
        }
    }

    TEST(CharToIntervalConversionTest, FoldTable)
    {
        struct Case
        {
            const char* m_name;
            std::string m_text;
            TDWType m_target;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            const char* m_results;
            std::uint32_t m_type;
            std::uint16_t m_sign;
            std::vector<std::uint32_t> m_fields;
        };
        const Case cases[] = {
            {"day", "5", TDW_C_INTERVAL_DAY, 2, 0, "", 3, 0, {5, 0, 0, 0, 0}},
            {"blanks and sign", "  +5  ", TDW_C_INTERVAL_DAY, 2, 0, "", 3, 0, {5, 0, 0, 0, 0}},
            {"hours dropped minutes", "-36:30:00", TDW_C_INTERVAL_HOUR, 2, 0, "01S07/0", 4, 1, {0, 36, 0, 0, 0}},
            {"too many days", "123", TDW_C_INTERVAL_DAY, 2, 0, "22015/0", 0, 0, {0, 0, 0, 0, 0}},
            {"hour carried", "1 25", TDW_C_INTERVAL_DAY_TO_HOUR, 2, 0, "", 8, 0, {2, 1, 0, 0, 0}},
            {"fraction cut", "10.123456789", TDW_C_INTERVAL_SECOND, 2, 6, "01S07/1", 6, 0, {0, 0, 0, 10, 123456}},
            {"fraction scaled", "10.5", TDW_C_INTERVAL_SECOND, 2, 3, "", 6, 0, {0, 0, 0, 10, 500}},
            {"leading zeros kept", "10.000123", TDW_C_INTERVAL_SECOND, 2, 6, "", 6, 0, {0, 0, 0, 10, 123}},
            {"year from year-month", "2-11", TDW_C_INTERVAL_YEAR, 2, 0, "01S07/1", 1, 0, {2, 0, 0, 0, 0}},
            {"months", "2-11", TDW_C_INTERVAL_MONTH, 2, 0, "", 2, 0, {0, 35, 0, 0, 0}},
            {"negative months", "-27", TDW_C_INTERVAL_MONTH, 2, 0, "", 2, 1, {0, 27, 0, 0, 0}},
            {"month out of range", "3-12", TDW_C_INTERVAL_YEAR_TO_MONTH, 2, 0, "22018", 7, 0, {0, 0, 0, 0, 0}},
            {"day to second", "1 02:03:04.5", TDW_C_INTERVAL_DAY_TO_SECOND, 2, 6, "", 10, 0, {1, 2, 3, 4, 500000}},
            {"minute to second", "12:34", TDW_C_INTERVAL_MINUTE_TO_SECOND, 2, 0, "", 13, 0, {0, 0, 12, 34, 0}},
            {"single minutes", "90", TDW_C_INTERVAL_MINUTE, 2, 0, "", 5, 0, {0, 0, 90, 0, 0}},
            {"no wrap into seconds", "50000 00:00:00", TDW_C_INTERVAL_SECOND, 9, 6, "22015/0", 0, 0, {0, 0, 0, 0, 0}},
            {"not a number", "12abc", TDW_C_INTERVAL_DAY, 2, 0, "22018", 3, 0, {0, 0, 0, 0, 0}},
            {"ten digits", "1234567890", TDW_C_INTERVAL_DAY, 9, 0, "22015/0", 3, 0, {0, 0, 0, 0, 0}},
            {"empty", "   ", TDW_C_INTERVAL_HOUR_TO_SECOND, 2, 6, "22018", 0, 0, {0, 0, 0, 0, 0}},
            {"literal", "INTERVAL '3-11' YEAR TO MONTH", TDW_C_INTERVAL_YEAR_TO_MONTH, 2, 0, "", 7, 0, {3, 11, 0, 0, 0}},
            {"literal of another kind", "INTERVAL '3-11' YEAR TO MONTH", TDW_C_INTERVAL_YEAR, 2, 0, "22018", 1, 0, {0, 0, 0, 0, 0}},
            {"literal hour out of range", "INTERVAL '1 24:00:00' DAY TO SECOND", TDW_C_INTERVAL_DAY_TO_SECOND, 2, 6, "22018", 0, 0, {0, 0, 0, 0, 0}},
            {"negative literal", "INTERVAL -'5' DAY", TDW_C_INTERVAL_DAY, 2, 0, "", 3, 1, {5, 0, 0, 0, 0}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::string results;
            Interval value{};
            switch (c.m_target)
            {
                case TDW_C_INTERVAL_DAY: value = Fit<TDW_C_INTERVAL_DAY>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_HOUR: value = Fit<TDW_C_INTERVAL_HOUR>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_MINUTE: value = Fit<TDW_C_INTERVAL_MINUTE>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_SECOND: value = Fit<TDW_C_INTERVAL_SECOND>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_YEAR: value = Fit<TDW_C_INTERVAL_YEAR>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_MONTH: value = Fit<TDW_C_INTERVAL_MONTH>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_YEAR_TO_MONTH: value = Fit<TDW_C_INTERVAL_YEAR_TO_MONTH>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_DAY_TO_HOUR: value = Fit<TDW_C_INTERVAL_DAY_TO_HOUR>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_DAY_TO_SECOND: value = Fit<TDW_C_INTERVAL_DAY_TO_SECOND>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_HOUR_TO_SECOND: value = Fit<TDW_C_INTERVAL_HOUR_TO_SECOND>(c.m_text, c.m_leading, c.m_seconds, results); break;
                case TDW_C_INTERVAL_MINUTE_TO_SECOND: value = Fit<TDW_C_INTERVAL_MINUTE_TO_SECOND>(c.m_text, c.m_leading, c.m_seconds, results); break;
                default: FAIL();
            }
            EXPECT_EQ(c.m_results, results);
            EXPECT_EQ(c.m_type, value.m_type);
            EXPECT_EQ(c.m_sign, value.m_sign);
            const std::vector<std::uint32_t> fields(value.m_fields, value.m_fields + 5);
            const std::vector<std::uint32_t> expected(c.m_fields.begin(), c.m_fields.end());
            if (value.m_type == 1 || value.m_type == 2 || value.m_type == 7)
            {
                EXPECT_EQ(std::vector<std::uint32_t>(expected.begin(), expected.begin() + 2), std::vector<std::uint32_t>(fields.begin(), fields.begin() + 2));
            }
            else
            {
                EXPECT_EQ(expected, fields);
            }
        }
    }

    TEST(CharToIntervalConversionTest, WideTextAboveLatinIsRefused)
    {
        SqlToCFunctorSettings settings;
        settings.m_sourceEncoding = ENC_UTF16_LE;
        settings.m_leadingPrecision = 2;
        const unsigned char text[] = {'5', 0, 0x2D, 0x4E};
        const Outcome out = Convert<TDW_SQL_WCHAR, TDW_C_INTERVAL_DAY>(text, 4, 28, settings);
        EXPECT_EQ("22018", out.m_results);
        EXPECT_EQ(std::vector<unsigned char>(28, POISON), out.m_bytes);
        const unsigned char five[] = {'5', 0};
        EXPECT_EQ(5, (Convert<TDW_SQL_WCHAR, TDW_C_INTERVAL_DAY>(five, 2, 28, settings).m_bytes[8]));
    }
}

namespace Kelvo::Support
{
    TEST(CharToIntervalConversionTest, ReadersAndFractionReduction)
    {
        CharToIntervalConversion::Record record;
        EXPECT_EQ(0, CharToOtherTypesConversion::ConvertToDayTimeInterval("1 02:03:04.5", 12, record, 9, nullptr));
        EXPECT_EQ(15, record.m_mask);
        EXPECT_EQ(5u, record.m_fraction);
        EXPECT_EQ(1, CharToOtherTypesConversion::ConvertToDayTimeInterval("1", 1, record, 1, nullptr));
        EXPECT_EQ(0, CharToOtherTypesConversion::ConvertToYearMonthInterval("3-11", 4, record, 2, nullptr));
        EXPECT_EQ(3u, record.m_fields[0]);
        EXPECT_EQ(11u, record.m_fields[1]);

        std::uint32_t fraction = 123456;
        EXPECT_EQ(6, CharToIntervalConversion::ReduceIntervalFraction(fraction, false, 3));
        EXPECT_EQ(123u, fraction);
        fraction = 12;
        EXPECT_EQ(0, CharToIntervalConversion::ReduceIntervalFraction(fraction, true, 3));
        fraction = 1234;
        EXPECT_EQ(5, CharToIntervalConversion::ReduceIntervalFraction(fraction, true, 3));

        const unsigned char wide[] = {'2', 0, '.', 0, '5', 0};
        double value = 0;
        FunctorTest::RecordingListener listener;
        CharToOtherTypesConversion::ConvertWCharToApproxNumeric(wide, 6, &value, ENC_UTF16_LE, listener, true);
        EXPECT_EQ(2.5, value);
        EXPECT_EQ("", listener.m_text);
    }
}
