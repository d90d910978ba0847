#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalTestHelpers.h"

// Expected results and values come from an independent model of the rules (datetime for
// day-time totals, decimal for fractions and exact numbers, struct for float bits and
// single-precision rounding), generated into data/ by the script beside it.

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::CInterval;

        struct CToSqlIntervalToIntervalModelCase
        {
            std::int16_t m_cType;
            std::int16_t m_sign;
            std::uint32_t m_words[5];
            std::int16_t m_sourceFraction;
            std::int16_t m_sqlType;
            std::int32_t m_leading;
            std::int16_t m_fraction;
            const char* m_result;
            const char* m_fields;
        };

        struct CToSqlIntervalTextModelCase
        {
            std::int16_t m_cType;
            std::int16_t m_sign;
            std::uint32_t m_words[5];
            std::int32_t m_leading;
            std::int16_t m_fraction;
            bool m_pad;
            std::int64_t m_columnSize;
            const char* m_result;
            const char* m_text;
        };

        struct CToSqlSecondNumericModelCase
        {
            std::int16_t m_sign;
            std::uint32_t m_seconds;
            std::uint32_t m_fraction;
            std::int16_t m_sourceFraction;
            std::int16_t m_precision;
            std::int16_t m_scale;
            const char* m_result;
            const char* m_text;
        };

        struct CToSqlApproxIntervalModelCase
        {
            std::int16_t m_cType;
            std::uint64_t m_bits;
            std::int16_t m_sqlType;
            std::int32_t m_leading;
            std::int16_t m_fraction;
            const char* m_result;
            const char* m_fields;
        };

#include "data/CToSqlIntervalModelCases.inc"

        const CToSqlIntervalToIntervalModelCase CTOSQL_INTERVAL_TO_INTERVAL_MODEL[] = {CTOSQL_INTERVAL_TO_INTERVAL_CASES};
        const CToSqlIntervalTextModelCase CTOSQL_INTERVAL_TEXT_MODEL[] = {CTOSQL_INTERVAL_TEXT_CASES};
        const CToSqlSecondNumericModelCase CTOSQL_SECOND_NUMERIC_MODEL[] = {CTOSQL_SECOND_TO_NUMERIC_CASES};
        const CToSqlApproxIntervalModelCase CTOSQL_APPROX_INTERVAL_MODEL[] = {CTOSQL_APPROX_TO_INTERVAL_CASES};

        std::string CToSqlModelBytes(std::int16_t in_sign, const std::uint32_t (&in_words)[5])
        {
            return CInterval(in_sign, in_words[0], in_words[1], in_words[2], in_words[3], in_words[4]);
        }

        class CToSqlIntervalModelTest : public CToSqlTest::CToSqlIntervalFixture
        {
        };
    }

    TEST_F(CToSqlIntervalModelTest, IntervalsIntoIntervalsOfTheirFamily)
    {
        ASSERT_GT(std::size(CTOSQL_INTERVAL_TO_INTERVAL_MODEL), 1000U);
        for (std::size_t i = 0; i < std::size(CTOSQL_INTERVAL_TO_INTERVAL_MODEL); ++i)
        {
            const CToSqlIntervalToIntervalModelCase& c = CTOSQL_INTERVAL_TO_INTERVAL_MODEL[i];
            const CToSqlTest::Outcome outcome = RunInterval(c.m_cType, CToSqlModelBytes(c.m_sign, c.m_words),
                {c.m_sqlType, -1, c.m_fraction, -1, c.m_leading}, {-1, c.m_sourceFraction});
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            EXPECT_EQ(c.m_fields, CToSqlTest::IntervalFieldsText(c.m_sqlType, outcome.m_bytes)) << "case " << i;
        }
    }

    TEST_F(CToSqlIntervalModelTest, IntervalsIntoText)
    {
        for (std::size_t i = 0; i < std::size(CTOSQL_INTERVAL_TEXT_MODEL); ++i)
        {
            const CToSqlIntervalTextModelCase& c = CTOSQL_INTERVAL_TEXT_MODEL[i];
            const CToSqlTest::Outcome outcome = RunInterval(c.m_cType, CToSqlModelBytes(c.m_sign, c.m_words),
                {SQL_VARCHAR, c.m_columnSize}, {c.m_leading, c.m_fraction}, c.m_pad);
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            if ('\0' != c.m_text[0])
            {
                EXPECT_EQ(c.m_text, outcome.Text()) << "case " << i;
            }
        }
    }

    TEST_F(CToSqlIntervalModelTest, SecondsIntoNumeric)
    {
        for (std::size_t i = 0; i < std::size(CTOSQL_SECOND_NUMERIC_MODEL); ++i)
        {
            const CToSqlSecondNumericModelCase& c = CTOSQL_SECOND_NUMERIC_MODEL[i];
            const CToSqlTest::Outcome outcome = RunInterval(SQL_C_INTERVAL_SECOND, CInterval(c.m_sign, 0, 0, 0, c.m_seconds, c.m_fraction),
                {SQL_NUMERIC, -1, c.m_precision, c.m_scale}, {-1, c.m_sourceFraction});
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            if ('\0' != c.m_text[0])
            {
                ASSERT_EQ(sizeof(TDWExactNumericType), outcome.m_convertedLength) << "case " << i;
                EXPECT_EQ(c.m_text, ValueOf<TDWExactNumericType>(outcome).ToString(true)) << "case " << i;
            }
        }
    }

    TEST_F(CToSqlIntervalModelTest, FloatAndDoubleIntoSingleFieldIntervals)
    {
        for (std::size_t i = 0; i < std::size(CTOSQL_APPROX_INTERVAL_MODEL); ++i)
        {
            const CToSqlApproxIntervalModelCase& c = CTOSQL_APPROX_INTERVAL_MODEL[i];
            std::string bytes;
            if (SQL_C_FLOAT == c.m_cType)
            {
                const std::uint32_t bits = static_cast<std::uint32_t>(c.m_bits);
                float value = 0;
                std::memcpy(&value, &bits, sizeof(value));
                bytes = CToSqlTest::BytesOf(value);
            }
            else
            {
                double value = 0;
                std::memcpy(&value, &c.m_bits, sizeof(value));
                bytes = CToSqlTest::BytesOf(value);
            }
            const CToSqlTest::Outcome outcome = Run(c.m_cType, bytes, {c.m_sqlType, -1, c.m_fraction, -1, c.m_leading});
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            if ('\0' != c.m_fields[0])
            {
                EXPECT_EQ(c.m_fields, CToSqlTest::IntervalFieldsText(c.m_sqlType, outcome.m_bytes)) << "case " << i;
            }
        }
    }
}
