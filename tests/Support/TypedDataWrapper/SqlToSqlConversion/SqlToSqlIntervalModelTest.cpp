/*
 * Checks interval conversions against three generated tables: interval to interval, interval to
 * text and back, and number to interval. Each test also records which type codes its rows touched
 * and compares that count with a fixed number, so a table that loses a whole type or pair fails
 * even when its remaining rows pass. Adding or removing a supported type means changing both the
 * table and the count.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlToSqlTestHelpers.h"

// Expected outcomes and values come from a model of interval arithmetic (total nanoseconds and
// total months, exact decimals for numbers), generated into data/ by make_interval_cases.py.

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;

        const SqlToSqlTest::IntervalPairCase INTERVAL_MODEL_CASES[] = {
#include "data/IntervalToIntervalCases.inc"
        };

        // The type, precisions, fields and sign describe both the value that is written as text
        // and the target that the text is read back into.
        struct IntervalTextModelCase
        {
            int m_type;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            bool m_pad;
            const char* m_text;
            // Outcome of reading the text back; empty means success, and then the original fields
            // and sign are expected.
            const char* m_backOutcome;
        };

        const IntervalTextModelCase INTERVAL_TEXT_MODEL_CASES[] = {
#include "data/IntervalTextCases.inc"
        };

        struct NumberIntervalModelCase
        {
            int m_source;
            // Kept as text, so that exact decimals reach the source without passing through a
            // binary floating value.
            const char* m_value;
            int m_target;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            const char* m_outcome;
            // An empty list means the target must keep the value it held before the conversion.
            std::vector<std::uint32_t> m_expected;
            bool m_negative;
        };

        const NumberIntervalModelCase NUMBER_INTERVAL_MODEL_CASES[] = {
#include "data/NumberToIntervalCases.inc"
        };

        /// How many cells of the pair table were met.
        int CountMet(const bool (&in_met)[TDW_TYPE_COUNT][TDW_TYPE_COUNT])
        {
            int count = 0;
            for (const auto& row : in_met)
            {
                for (const bool cell : row)
                {
                    // Several rows for one pair set the same cell, so the result counts distinct
                    // pairs and not rows.
                    count += cell ? 1 : 0;
                }
            }
            return count;
        }
    }

    TEST(SqlToSqlIntervalModelTest, EveryIntervalPairOfAFamilyAgainstTheTotalsModel)
    {
        // Indexed directly by type code, so each code in the table has to be below TDW_TYPE_COUNT.
        bool pairs[TDW_TYPE_COUNT][TDW_TYPE_COUNT] = {};
        for (const SqlToSqlTest::IntervalPairCase& c : INTERVAL_MODEL_CASES)
        {
            SqlToSqlTest::CheckIntervalPair(c);
            pairs[c.m_source][c.m_target] = true;
        }
        // The ten day-time types pair with each other in 100 ways and the three year-month types
        // in 9, which makes 109.
        EXPECT_EQ(109, CountMet(pairs));
    }

    // Each value into its text (pad flag on and off) and back into its own type, through
    // every narrow and wide text type: the same value, or interval field overflow when the
    // text's leading field is longer than the leading precision.
    TEST(SqlToSqlIntervalModelTest, IntervalTextAndBackForEveryType)
    {
        // The pad flag reaches a converter through its factory's flags source, so there is one
        // factory for each setting and a row picks between them.
        SqlConverterFactory padded;
        SqlConverterFactory plain;
        SqlToSqlTest::TestFlags padOn;
        padOn.m_pad = true;
        SqlToSqlTest::TestFlags padOff;
        padded.SetConversionFlagsSource(&padOn);
        plain.SetConversionFlagsSource(&padOff);
        Testing::RecordingWarningListener listener;
        bool types[TDW_TYPE_COUNT] = {};
        for (const IntervalTextModelCase& c : INTERVAL_TEXT_MODEL_CASES)
        {
            SCOPED_TRACE(std::to_string(c.m_type) + " '" + c.m_text + "' (" + std::to_string(c.m_leading) + ", " +
                         std::to_string(c.m_seconds) + (c.m_pad ? ", padded)" : ")"));
            types[c.m_type] = true;
            for (const int textType : {TDW_SQL_CHAR, TDW_SQL_VARCHAR, TDW_SQL_LONGVARCHAR, TDW_SQL_WCHAR, TDW_SQL_WVARCHAR, TDW_SQL_WLONGVARCHAR})
            {
                SqlConverterFactory& factory = c.m_pad ? padded : plain;
                // Built anew for each text type, so no pass depends on what an earlier one left
                // behind.
                Holder value = SqlToSqlTest::MakeInterval(c.m_type, c.m_leading, c.m_seconds, c.m_fields, c.m_negative);
                Holder text = SqlToSqlTest::Make(textType);
                const std::unique_ptr<ConversionResult> written =
                    factory.CreateNewSqlToSqlConverter(*value, *text, &listener)->Convert(*value, *text);
                // Writing has to succeed in every row, including those whose text is then refused
                // on the way back.
                EXPECT_EQ("", SqlToSqlTest::OutcomeOf(written.get()));
                EXPECT_EQ(c.m_text, SqlToSqlTest::TextOf(text));

                // Same type and precisions as the original value, so the leading precision that
                // writing ignored is enforced here.
                Holder back = SqlToSqlTest::MarkedIntervalTarget(c.m_type, c.m_leading, c.m_seconds);
                const std::unique_ptr<ConversionResult> read =
                    factory.CreateNewSqlToSqlConverter(*text, *back, &listener)->Convert(*text, *back);
                EXPECT_EQ(c.m_backOutcome, SqlToSqlTest::OutcomeOf(read.get()));
                // An empty outcome starts with the terminating zero and expects the original
                // fields. Any other outcome passes an empty list, which expects the target to be
                // untouched.
                SqlToSqlTest::ExpectIntervalWritten(back, ('\0' == c.m_backOutcome[0]) ? c.m_fields : std::vector<std::uint32_t>(), c.m_negative);
            }
        }
        int covered = 0;
        for (const bool type : types)
        {
            covered += type ? 1 : 0;
        }
        // Ten day-time and three year-month interval types.
        EXPECT_EQ(13, covered);
    }

    TEST(SqlToSqlIntervalModelTest, EveryNumberTypeIntoEveryIntervalTypeAgainstTheDecimalModel)
    {
        bool pairs[TDW_TYPE_COUNT][TDW_TYPE_COUNT] = {};
        for (const NumberIntervalModelCase& c : NUMBER_INTERVAL_MODEL_CASES)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + c.m_value + " -> " + std::to_string(c.m_target) + "(" +
                         std::to_string(c.m_leading) + ", " + std::to_string(c.m_seconds) + ")");
            Holder source = SqlToSqlTest::Make(c.m_source);
            SqlToSqlTest::SetNumberText(source, c.m_value);
            Holder target = SqlToSqlTest::MarkedIntervalTarget(c.m_target, c.m_leading, c.m_seconds);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            SqlToSqlTest::ExpectIntervalWritten(target, c.m_expected, c.m_negative);
            pairs[c.m_source][c.m_target] = true;
        }
        // 14 number types (BIT, eight integer types, DECIMAL, NUMERIC, REAL, FLOAT and DOUBLE)
        // times 13 interval types.
        EXPECT_EQ(182, CountMet(pairs));
    }
}
