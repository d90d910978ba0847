#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "SqlToSqlTestHelpers.h"

// Expected outcomes and values come from a model of interval arithmetic (total nanoseconds and
// total months, exact decimals for numbers), generated into data/ by make_interval_cases.py.

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;

        struct IntervalModelCase
        {
            int m_source;
            std::int16_t m_sourceSeconds;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            int m_target;
            std::int32_t m_targetLeading;
            std::int16_t m_targetSeconds;
            const char* m_outcome;
            std::vector<std::uint32_t> m_expected;
        };

        const IntervalModelCase INTERVAL_MODEL_CASES[] = {
#include "data/IntervalToIntervalCases.inc"
        };

        struct IntervalTextModelCase
        {
            int m_type;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            std::vector<std::uint32_t> m_fields;
            bool m_negative;
            bool m_pad;
            const char* m_text;
            const char* m_backOutcome;
        };

        const IntervalTextModelCase INTERVAL_TEXT_MODEL_CASES[] = {
#include "data/IntervalTextCases.inc"
        };

        struct NumberIntervalModelCase
        {
            int m_source;
            const char* m_value;
            int m_target;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            const char* m_outcome;
            std::vector<std::uint32_t> m_expected;
            bool m_negative;
        };

        const NumberIntervalModelCase NUMBER_INTERVAL_MODEL_CASES[] = {
#include "data/NumberToIntervalCases.inc"
        };

        /// An interval target of the type with its precisions, every byte of its fixed image
        /// set to a marker that a refused conversion leaves in place.
        Holder MarkedIntervalTarget(int in_type, std::int32_t in_leading, std::int16_t in_seconds)
        {
            Holder target = SqlToSqlTest::Make(in_type, in_seconds);
            target.m_meta->SetIntervalPrecision(in_leading);
            target.m_data->SetNull(false);
            std::memset(target.m_data->GetBuffer(), 0xA7, target.m_data->GetLength());
            return target;
        }

        void ExpectWritten(const Holder& in_target, const std::vector<std::uint32_t>& in_expected, bool in_negative)
        {
            const auto* bytes = static_cast<const unsigned char*>(in_target.m_data->GetBuffer());
            if (in_expected.empty())
            {
                for (std::uint32_t i = 0; i < in_target.m_data->GetLength(); ++i)
                {
                    ASSERT_EQ(0xA7, bytes[i]) << "byte " << i << " written";
                }
                return;
            }
            bool negative = false;
            EXPECT_EQ(in_expected, SqlToSqlTest::FieldsOf(in_target, negative));
            EXPECT_EQ(in_negative, negative);
        }

        /// Interval text flags: the pad flag as asked, the rest off.
        class IntervalPadFlags final : public IConversionFlagsSource
        {
        public:
            explicit IntervalPadFlags(bool in_pad) : m_pad(in_pad) {}
            bool KeepNumStringLeadingZero() const override { return false; }
            bool TruncateNumStringZero() const override { return false; }
            bool PadLeadingIntervalField() const override { return m_pad; }
            bool KeepTimestampStringFractionZero() const override { return false; }
            bool KeepTimeStringFractionZero() const override { return false; }

        private:
            bool m_pad;
        };

        /// Sets a number holder from the model's value text, in its own representation.
        void SetModelNumber(Holder& io_source, const std::string& in_text)
        {
            const int type = io_source.m_meta->GetTDWType();
            if (SqlToSqlCells::IsExact(type))
            {
                SqlToSqlTest::SetExact(io_source, in_text);
                return;
            }
            if (SqlToSqlCells::IsApprox(type))
            {
                // Locale-independent, and exact: the text reads back as the value the model used.
                double value = 0;
                float single = 0;
                const bool isReal = TDW_SQL_REAL == type;
                const std::from_chars_result read = isReal
                    ? std::from_chars(in_text.data(), in_text.data() + in_text.size(), single)
                    : std::from_chars(in_text.data(), in_text.data() + in_text.size(), value);
                ASSERT_EQ(std::errc(), read.ec) << in_text;
                if (isReal)
                {
                    SqlToSqlTest::SetValue(io_source, single);
                }
                else
                {
                    SqlToSqlTest::SetValue(io_source, value);
                }
                return;
            }
            if (TDW_SQL_UBIGINT == type)
            {
                SqlToSqlTest::SetValue(io_source, static_cast<std::uint64_t>(std::stoull(in_text)));
                return;
            }
            // The low bytes of the little-endian 64-bit value are the narrower integer.
            const std::int64_t value = std::stoll(in_text);
            SqlToSqlTest::SetBytes(io_source, &value,
                static_cast<std::size_t>(SqlToSqlCells::IsBit(type) ? 1 : SqlToSqlCells::IntegerWidth(type)));
        }
    }

    TEST(SqlToSqlIntervalModelTest, EveryIntervalPairOfAFamilyAgainstTheTotalsModel)
    {
        int pairs[TDW_TYPE_COUNT][TDW_TYPE_COUNT] = {};
        for (const IntervalModelCase& c : INTERVAL_MODEL_CASES)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + "(" + std::to_string(c.m_sourceSeconds) + ") -> " +
                         std::to_string(c.m_target) + "(" + std::to_string(c.m_targetLeading) + ", " +
                         std::to_string(c.m_targetSeconds) + ") " + (c.m_negative ? "negative" : ""));
            Holder source = SqlToSqlTest::MakeInterval(c.m_source, 9, c.m_sourceSeconds, c.m_fields, c.m_negative);
            Holder target = MarkedIntervalTarget(c.m_target, c.m_targetLeading, c.m_targetSeconds);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            ExpectWritten(target, c.m_expected, c.m_negative);
            pairs[c.m_source][c.m_target] = 1;
        }
        int covered = 0;
        for (const auto& row : pairs)
        {
            for (const int cell : row)
            {
                covered += cell;
            }
        }
        EXPECT_EQ(109, covered);
    }

    // Each value into its text (pad flag on and off) and back into its own type, through
    // every narrow and wide text type: the same value, or interval field overflow when the
    // text's leading field is longer than the leading precision.
    TEST(SqlToSqlIntervalModelTest, IntervalTextAndBackForEveryType)
    {
        SqlConverterFactory padded;
        SqlConverterFactory plain;
        IntervalPadFlags padOn(true);
        IntervalPadFlags padOff(false);
        padded.SetConversionFlagsSource(&padOn);
        plain.SetConversionFlagsSource(&padOff);
        Testing::RecordingWarningListener listener;
        int types[TDW_TYPE_COUNT] = {};
        for (const IntervalTextModelCase& c : INTERVAL_TEXT_MODEL_CASES)
        {
            SCOPED_TRACE(std::to_string(c.m_type) + " '" + c.m_text + "' (" + std::to_string(c.m_leading) + ", " +
                         std::to_string(c.m_seconds) + (c.m_pad ? ", padded)" : ")"));
            types[c.m_type] = 1;
            for (const int textType : {TDW_SQL_CHAR, TDW_SQL_VARCHAR, TDW_SQL_LONGVARCHAR, TDW_SQL_WCHAR, TDW_SQL_WVARCHAR, TDW_SQL_WLONGVARCHAR})
            {
                SqlConverterFactory& factory = c.m_pad ? padded : plain;
                Holder value = SqlToSqlTest::MakeInterval(c.m_type, c.m_leading, c.m_seconds, c.m_fields, c.m_negative);
                Holder text = SqlToSqlTest::Make(textType);
                const std::unique_ptr<ConversionResult> written =
                    factory.CreateNewSqlToSqlConverter(*value, *text, &listener)->Convert(*value, *text);
                EXPECT_EQ("", SqlToSqlTest::OutcomeOf(written.get()));
                EXPECT_EQ(c.m_text, SqlToSqlTest::TextOf(text));

                Holder back = MarkedIntervalTarget(c.m_type, c.m_leading, c.m_seconds);
                const std::unique_ptr<ConversionResult> read =
                    factory.CreateNewSqlToSqlConverter(*text, *back, &listener)->Convert(*text, *back);
                EXPECT_EQ(c.m_backOutcome, SqlToSqlTest::OutcomeOf(read.get()));
                ExpectWritten(back, ('\0' == c.m_backOutcome[0]) ? c.m_fields : std::vector<std::uint32_t>(), c.m_negative);
            }
        }
        int covered = 0;
        for (const int type : types)
        {
            covered += type;
        }
        EXPECT_EQ(13, covered);
    }

    TEST(SqlToSqlIntervalModelTest, EveryNumberTypeIntoEveryIntervalTypeAgainstTheDecimalModel)
    {
        int pairs[TDW_TYPE_COUNT][TDW_TYPE_COUNT] = {};
        for (const NumberIntervalModelCase& c : NUMBER_INTERVAL_MODEL_CASES)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + c.m_value + " -> " + std::to_string(c.m_target) + "(" +
                         std::to_string(c.m_leading) + ", " + std::to_string(c.m_seconds) + ")");
            Holder source = SqlToSqlTest::Make(c.m_source);
            SetModelNumber(source, c.m_value);
            Holder target = MarkedIntervalTarget(c.m_target, c.m_leading, c.m_seconds);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            ExpectWritten(target, c.m_expected, c.m_negative);
            pairs[c.m_source][c.m_target] = 1;
        }
        int covered = 0;
        for (const auto& row : pairs)
        {
            for (const int cell : row)
            {
                covered += cell;
            }
        }
        EXPECT_EQ(182, covered);
    }
}
