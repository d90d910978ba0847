/*
 * Checks conversions that start from an interval, with hand-picked rows for interval, text,
 * binary, integer and exact numeric targets. A row builds its source from a list of fields and a
 * sign, converts it and compares an outcome text: empty for success, otherwise an SQLSTATE with a
 * suffix, or a bare state. In the 01S07 rows the suffix is 1 for a positive value and 0 for a
 * negative one. The stored value is then read back from the target, for exact numerics by way of a
 * second conversion into text.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::FieldsOf;
        using SqlToSqlTest::Make;
        using SqlToSqlTest::MakeInterval;
    }

    // The source is reduced to a total and spread over the target's fields; what is smaller than
    // the target's last field is cut off with warning 01S07. A leading field that outgrows its
    // precision is error 22015 and has no expected fields.
    TEST(SqlToSqlIntervalTest, IntervalsIntoIntervalsOfTheirFamily)
    {
        // A row holds source type, its seconds precision, fields and sign, then target type,
        // leading and seconds precision, outcome and expected fields. Day-to-second {1, 2, 3, 4,
        // 5} with seconds precision 1 is 1 day 02:03:04.5. In minutes that is 1440 + 120 + 3 =
        // 1563, with 4.5 seconds cut off; in seconds it is 93784, and the fraction .5 becomes 500
        // at precision 3. Thirty months are 2 years, with 6 months cut off.
        const SqlToSqlTest::IntervalPairCase cases[] = {
            {TDW_SQL_INTERVAL_DAY, 0, {5}, false, TDW_SQL_INTERVAL_HOUR, 9, 0, "", {120}},
            {TDW_SQL_INTERVAL_DAY, 0, {5}, true, TDW_SQL_INTERVAL_DAY_TO_SECOND, 2, 6, "", {5, 0, 0, 0, 0}},
            {TDW_SQL_INTERVAL_DAY_TO_SECOND, 1, {1, 2, 3, 4, 5}, false, TDW_SQL_INTERVAL_MINUTE, 9, 0, "01S07/1", {1563}},
            {TDW_SQL_INTERVAL_DAY_TO_SECOND, 1, {1, 2, 3, 4, 5}, true, TDW_SQL_INTERVAL_SECOND, 9, 3, "", {93784, 500}},
            {TDW_SQL_INTERVAL_SECOND, 6, {7, 123456}, false, TDW_SQL_INTERVAL_SECOND, 9, 3, "01S07/1", {7, 123}},
            {TDW_SQL_INTERVAL_SECOND, 3, {7, 123}, false, TDW_SQL_INTERVAL_MINUTE_TO_SECOND, 2, 9, "", {0, 7, 123000000}},
            {TDW_SQL_INTERVAL_HOUR_TO_MINUTE, 0, {25, 30}, false, TDW_SQL_INTERVAL_DAY_TO_HOUR, 2, 0, "01S07/1", {1, 1}},
            {TDW_SQL_INTERVAL_YEAR_TO_MONTH, 0, {1, 6}, false, TDW_SQL_INTERVAL_MONTH, 9, 0, "", {18}},
            {TDW_SQL_INTERVAL_MONTH, 0, {30}, true, TDW_SQL_INTERVAL_YEAR, 9, 0, "01S07/0", {2}},
            // 49711 days are more seconds than 32 bits hold; 1000 days exceed precision 2.
            {TDW_SQL_INTERVAL_DAY, 0, {49711}, false, TDW_SQL_INTERVAL_SECOND, 9, 0, "22015/0", {}},
            {TDW_SQL_INTERVAL_DAY, 0, {1000}, false, TDW_SQL_INTERVAL_DAY, 2, 0, "22015/0", {}},
            {TDW_SQL_INTERVAL_DAY, 0, {49710}, false, TDW_SQL_INTERVAL_HOUR, 9, 0, "", {1193040}},
        };
        for (const SqlToSqlTest::IntervalPairCase& c : cases)
        {
            SqlToSqlTest::CheckIntervalPair(c);
        }
    }

    // The leading field is written in full even when it is longer than the leading precision, here
    // 2 in each row. Later fields are padded to two digits, so {1, 6} gives "1-06", and the
    // fraction is padded to the seconds precision: 120 at precision 6 gives ".000120".
    TEST(SqlToSqlIntervalTest, IntervalsIntoTextWriteEveryLeadingDigit)
    {
        struct Case
        {
            int m_source;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            const char* m_text;
        };
        const Case cases[] = {
            {TDW_SQL_INTERVAL_DAY, 2, 0, {1000}, false, "1000"},
            {TDW_SQL_INTERVAL_DAY, 2, 0, {5}, true, "-5"},
            {TDW_SQL_INTERVAL_DAY_TO_SECOND, 2, 1, {1, 2, 3, 4, 5}, true, "-1 02:03:04.5"},
            {TDW_SQL_INTERVAL_HOUR_TO_MINUTE, 2, 0, {999999999u, 59}, true, "-999999999:59"},
            {TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, {1, 6}, false, "1-06"},
            {TDW_SQL_INTERVAL_SECOND, 2, 6, {7, 120}, false, "7.000120"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            // One narrow and one wide text type.
            for (const int targetType : {TDW_SQL_VARCHAR, TDW_SQL_WLONGVARCHAR})
            {
                Holder source = MakeInterval(c.m_source, c.m_leading, c.m_seconds, c.m_fields, c.m_negative);
                Holder target = Make(targetType);
                EXPECT_EQ("", SqlToSqlTest::Convert(source, target));
                EXPECT_EQ(c.m_text, SqlToSqlTest::TextOf(target));
            }
        }
    }

    // A field outside its range is an error instead of being carried into the next one: ten digits
    // in a leading field, hour 24, second 60 or month 12. Hour 24 is refused here although text
    // such as "1 25" is carried when it is read into an interval.
    TEST(SqlToSqlIntervalTest, UnsoundIntervalsGiveNoText)
    {
        struct Case
        {
            int m_source;
            std::vector<std::uint32_t> m_fields;
        };
        const Case cases[] = {
            {TDW_SQL_INTERVAL_DAY, {1000000000}},
            {TDW_SQL_INTERVAL_DAY_TO_HOUR, {1, 24}},
            {TDW_SQL_INTERVAL_HOUR_TO_SECOND, {1, 2, 60, 0}},
            {TDW_SQL_INTERVAL_YEAR_TO_MONTH, {1, 12}},
        };
        for (const Case& c : cases)
        {
            Holder source = MakeInterval(c.m_source, 9, 0, c.m_fields, false);
            Holder target = Make(TDW_SQL_VARCHAR);
            const std::unique_ptr<ConversionResult> result = SqlToSqlTest::ConverterFor(source, target)->Convert(*source, *target);
            // Must be an assertion that stops the test, since the next line dereferences the
            // result.
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(CONV_INTERVAL_FIELD_OVERFLOW, result->GetConversionState());
        }
    }

    TEST(SqlToSqlIntervalTest, IntervalImagesIntoBinaryHaveZeroFiller)
    {
        // The source's filler bytes hold garbage; the binary image carries zeros there.
        Holder source = MakeInterval(TDW_SQL_INTERVAL_HOUR_TO_SECOND, 9, 9, {1, 2, 3, 4}, true);
        // In the 20-byte image the four fields take bytes 0 to 15 and the sign byte 16, so byte 17
        // is the first filler byte.
        static_cast<unsigned char*>(source.m_data->GetBuffer())[17] = 0xAB;
        Holder target = Make(TDW_SQL_VARBINARY);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, target));
        // The length is given because the literal contains zero bytes, at which a string built
        // without it would end. The numbers are in little-endian order.
        const std::string expected("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0\x01\0\0\0", 20);
        EXPECT_EQ(expected, std::string(static_cast<const char*>(target.m_data->GetBuffer()), target.m_data->GetLength()));

        // The target still holds the 20-byte image, so this also checks that its length shrinks to
        // 8.
        Holder day = MakeInterval(TDW_SQL_INTERVAL_DAY, 2, 0, {1000}, false);
        EXPECT_EQ("", SqlToSqlTest::Convert(day, target));
        // 1000 is 0x03E8, stored low byte first, followed by a zero sign byte and three filler
        // bytes.
        EXPECT_EQ(std::string("\xE8\x03\0\0\0\0\0\0", 8),
            std::string(static_cast<const char*>(target.m_data->GetBuffer()), target.m_data->GetLength()));
    }

    // An interval with one field, or seconds with a fraction, converts to a number; one with
    // several fields gives "state 6" and leaves the target alone. The sign is applied before the
    // range check, so 128 days fit a signed tiny integer only when negative.
    TEST(SqlToSqlIntervalTest, SingleFieldAndSecondIntervalsIntoIntegers)
    {
        struct Case
        {
            int m_source;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            int m_target;
            const char* m_outcome;
            std::int64_t m_value;
        };
        // Sources are made with seconds precision 3, so {7, 5} means 7.005 seconds and an integer
        // target drops .005 with a warning.
        const Case cases[] = {
            {TDW_SQL_INTERVAL_DAY, {127}, false, TDW_SQL_STINYINT, "", 127},
            {TDW_SQL_INTERVAL_DAY, {128}, false, TDW_SQL_STINYINT, "22003/0", 0},
            {TDW_SQL_INTERVAL_DAY, {128}, true, TDW_SQL_STINYINT, "", -128},
            {TDW_SQL_INTERVAL_DAY, {129}, true, TDW_SQL_STINYINT, "22003/1", 0},
            // A negative zero is zero, which an unsigned type holds.
            {TDW_SQL_INTERVAL_HOUR, {0}, true, TDW_SQL_UINTEGER, "", 0},
            {TDW_SQL_INTERVAL_YEAR, {999999999}, true, TDW_SQL_SBIGINT, "", -999999999},
            {TDW_SQL_INTERVAL_SECOND, {7, 5}, false, TDW_SQL_SSMALLINT, "01S07/1", 7},
            {TDW_SQL_INTERVAL_SECOND, {7, 5}, true, TDW_SQL_SINTEGER, "01S07/0", -7},
            {TDW_SQL_INTERVAL_DAY_TO_HOUR, {1, 2}, false, TDW_SQL_SINTEGER, "state 6", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " -> " + std::to_string(c.m_target));
            Holder source = MakeInterval(c.m_source, 9, 3, c.m_fields, c.m_negative);
            Holder target = Make(c.m_target);
            // Start from zero, so that the rows with an error also show that nothing was written.
            SqlToSqlTest::SetValue(target, std::int64_t{0});
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            std::int64_t stored = 0;
            // Copies only the target's own bytes into the low end of the 64-bit value, which
            // relies on little-endian order.
            std::memcpy(&stored, target.m_data->GetBuffer(), target.m_data->GetLength());
            // Extends the sign of a narrow signed value by hand: -128 in one byte is read as 128,
            // its top bit is set, and 128 - 256 gives -128. Eight-byte values are already
            // complete, and a shift by 64 bits would be undefined.
            if (SqlToSqlCells::IsSignedInteger(c.m_target) && (stored >> (8 * target.m_data->GetLength() - 1)) && (target.m_data->GetLength() < 8))
            {
                stored -= std::int64_t{1} << (8 * target.m_data->GetLength());
            }
            EXPECT_EQ(c.m_value, stored);
        }
        // Exact targets: the value fitted to precision and scale, seconds with their fraction.
        struct ExactCase
        {
            int m_source;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            std::int16_t m_precision;
            std::int16_t m_scale;
            const char* m_outcome;
            // Null when the conversion fails and there is no value to compare.
            const char* m_value;
        };
        // DECIMAL(5, 2) has room for three digits before the point, so 1000 overflows. At scale 2,
        // -7.005 is rounded to -7.01, not cut, and still reports 01S07.
        const ExactCase exactCases[] = {
            {TDW_SQL_INTERVAL_DAY, {1000}, true, 10, 0, "", "-1000"},
            {TDW_SQL_INTERVAL_DAY, {1000}, false, 5, 2, "22003/0", nullptr},
            {TDW_SQL_INTERVAL_SECOND, {7, 5}, false, 10, 3, "", "7.005"},
            {TDW_SQL_INTERVAL_SECOND, {7, 5}, true, 10, 2, "01S07/0", "-7.01"},
            {TDW_SQL_INTERVAL_MINUTE_TO_SECOND, {1, 2, 0}, false, 10, 0, "state 6", nullptr},
        };
        for (const ExactCase& c : exactCases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + c.m_outcome);
            Holder source = MakeInterval(c.m_source, 9, 3, c.m_fields, c.m_negative);
            Holder target = Make(TDW_SQL_DECIMAL, c.m_precision, c.m_scale);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            if (nullptr != c.m_value)
            {
                // The exact value is compared through its text, so its scale is checked as well:
                // 7.005 has to come back with three decimals.
                Holder text = Make(TDW_SQL_VARCHAR);
                EXPECT_EQ("", SqlToSqlTest::Convert(target, text));
                EXPECT_EQ(c.m_value, SqlToSqlTest::TextOf(text));
            }
        }

        // A NULL multi-field source is NULL, with no result.
        SqlToSqlTest::ExpectNullGivesNull(TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_SQL_SINTEGER);
    }

    TEST(SqlToSqlIntervalTest, NullSourcesGiveNullTargets)
    {
        // One pair within an interval family and one into text.
        const int pairs[][2] = {{TDW_SQL_INTERVAL_DAY, TDW_SQL_INTERVAL_HOUR}, {TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_SQL_WCHAR}};
        for (const auto& pair : pairs)
        {
            SqlToSqlTest::ExpectNullGivesNull(pair[0], pair[1]);
        }
    }
}
