#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;

        /// Flags of fraction zeros only.
        class DateTimeFlags final : public IConversionFlagsSource
        {
        public:
            explicit DateTimeFlags(bool in_keep) : m_keep(in_keep) {}
            bool KeepNumStringLeadingZero() const override { return false; }
            bool TruncateNumStringZero() const override { return false; }
            bool PadLeadingIntervalField() const override { return false; }
            bool KeepTimestampStringFractionZero() const override { return m_keep; }
            bool KeepTimeStringFractionZero() const override { return m_keep; }

        private:
            bool m_keep;
        };

        TDWTimestamp Stamp(std::int16_t in_y, std::uint16_t in_mo, std::uint16_t in_d, std::uint16_t in_h,
            std::uint16_t in_mi, std::uint16_t in_s, std::uint32_t in_f)
        {
            return Testing::RawTimestamp(in_y, in_mo, in_d, in_h, in_mi, in_s, in_f);
        }

        TDWDate Day(std::int16_t in_y, std::uint16_t in_mo, std::uint16_t in_d)
        {
            TDWDate value;
            value.Year = in_y;
            value.Month = in_mo;
            value.Day = in_d;
            return value;
        }

        /// The text a converter of the pair writes, with the flags and the source precision.
        template <typename V>
        std::pair<std::string, std::string> ToText(const V& in_value, int in_source, int in_target, std::int16_t in_precision, bool in_keep)
        {
            Holder source = Make(in_source, in_precision);
            SqlToSqlTest::SetValue(source, in_value);
            Holder target = Make(in_target);
            SqlConverterFactory factory;
            DateTimeFlags flags(in_keep);
            factory.SetConversionFlagsSource(&flags);
            Testing::RecordingWarningListener listener;
            const std::unique_ptr<ConversionResult> result =
                factory.CreateNewSqlToSqlConverter(*source, *target, &listener)->Convert(*source, *target);
            return {SqlToSqlTest::TextOf(target), SqlToSqlTest::OutcomeOf(result.get())};
        }

        /// Sets TZ for the test's life and restores it.
        class PinnedZone
        {
        public:
            explicit PinnedZone(const char* in_zone)
            {
                const char* old = std::getenv("TZ");
                if (nullptr != old)
                {
                    m_old = old;
                }
                setenv("TZ", in_zone, 1);
                tzset();
            }

            ~PinnedZone()
            {
                if (m_old)
                {
                    setenv("TZ", m_old->c_str(), 1);
                }
                else
                {
                    unsetenv("TZ");
                }
                tzset();
            }

        private:
            std::optional<std::string> m_old;
        };
    }

    TEST(SqlToSqlDateTimeTest, DateText)
    {
        struct Case
        {
            TDWDate m_date;
            const char* m_text;
        };
        const Case cases[] = {
            {Day(99, 1, 5), "0099-01-05"},
            {Day(-44, 3, 15), "-0044-03-15"},
            {Day(9999, 12, 31), "9999-12-31"},
            {Day(2024, 2, 29), "2024-02-29"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(std::make_pair(std::string(c.m_text), std::string()), ToText(c.m_date, TDW_SQL_TYPE_DATE, TDW_SQL_VARCHAR, -1, false));
            EXPECT_EQ(std::make_pair(std::string(c.m_text), std::string()), ToText(c.m_date, TDW_SQL_TYPE_DATE, TDW_SQL_WVARCHAR, -1, false));
        }
        Holder source = Make(TDW_SQL_TYPE_DATE);
        SqlToSqlTest::SetValue(source, Day(2024, 2, 29));
        Holder wide = Make(TDW_SQL_WCHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, wide));
        EXPECT_EQ(20u, wide.m_data->GetLength());
        // 2023 has no 29 February.
        SqlToSqlTest::SetValue(source, Day(2023, 2, 29));
        EXPECT_EQ("state 3", SqlToSqlTest::Convert(source, wide));
    }

    TEST(SqlToSqlDateTimeTest, TimeAndTimestampTextFollowPrecisionAndKeepZero)
    {
        struct Case
        {
            std::int16_t m_precision;
            std::uint32_t m_fraction;
            bool m_keep;
            const char* m_time;
            const char* m_outcome;
        };
        const Case cases[] = {
            {0, 0, false, "10:20:30", ""},
            {0, 0, true, "10:20:30", ""},
            {3, 0, false, "10:20:30", ""},
            {3, 0, true, "10:20:30.000", ""},
            {3, 123456789, false, "10:20:30.123", "01S07/1"},
            {9, 123456789, false, "10:20:30.123456789", ""},
            {3, 5000000, false, "10:20:30.005", ""},
            {6, 500000000, false, "10:20:30.500000", ""},
            {1, 1, false, "10:20:30.0", "01S07/1"},
            {7, 999999999, true, "10:20:30.9999999", "01S07/1"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_time);
            const TDWTime time(10, 20, 30, c.m_fraction);
            EXPECT_EQ(std::make_pair(std::string(c.m_time), std::string(c.m_outcome)),
                ToText(time, TDW_SQL_TYPE_TIME, TDW_SQL_VARCHAR, c.m_precision, c.m_keep));
            EXPECT_EQ(std::make_pair(std::string(c.m_time), std::string(c.m_outcome)),
                ToText(time, TDW_SQL_TYPE_TIME, TDW_SQL_WLONGVARCHAR, c.m_precision, c.m_keep));
            const std::string stamp = std::string("-0044-03-15 ") + c.m_time;
            EXPECT_EQ(std::make_pair(stamp, std::string(c.m_outcome)),
                ToText(Stamp(-44, 3, 15, 10, 20, 30, c.m_fraction), TDW_SQL_TYPE_TIMESTAMP, TDW_SQL_CHAR, c.m_precision, c.m_keep));
        }
        // A leap second is valid; month 13 is not.
        EXPECT_EQ(std::make_pair(std::string("2024-02-29 23:59:61"), std::string()),
            ToText(Stamp(2024, 2, 29, 23, 59, 61, 0), TDW_SQL_TYPE_TIMESTAMP, TDW_SQL_WCHAR, 0, false));
        EXPECT_EQ("state 3", ToText(Stamp(2024, 13, 1, 0, 0, 0, 0), TDW_SQL_TYPE_TIMESTAMP, TDW_SQL_VARCHAR, 0, false).second);
    }

    TEST(SqlToSqlDateTimeTest, AmongTheDateTimeTypes)
    {
        Holder stamp = Make(TDW_SQL_TYPE_TIMESTAMP);
        Holder date = Make(TDW_SQL_TYPE_DATE);
        SqlToSqlTest::SetValue(stamp, Stamp(2024, 1, 5, 10, 0, 0, 0));
        EXPECT_EQ("01S07/1", SqlToSqlTest::Convert(stamp, date));
        EXPECT_EQ(Day(2024, 1, 5), SqlToSqlTest::ValueOf<TDWDate>(date));
        SqlToSqlTest::SetValue(stamp, Stamp(2024, 1, 5, 0, 0, 0, 0));
        EXPECT_EQ("", SqlToSqlTest::Convert(stamp, date));

        SqlToSqlTest::SetValue(stamp, Stamp(2024, 1, 5, 1, 2, 3, 123456789));
        Holder milli = Make(TDW_SQL_TYPE_TIMESTAMP, 3);
        EXPECT_EQ("01S07/1", SqlToSqlTest::Convert(stamp, milli));
        EXPECT_EQ(Stamp(2024, 1, 5, 1, 2, 3, 123000000), SqlToSqlTest::ValueOf<TDWTimestamp>(milli));
        Holder nano = Make(TDW_SQL_TYPE_TIMESTAMP, 9);
        EXPECT_EQ("", SqlToSqlTest::Convert(stamp, nano));
        EXPECT_EQ(Stamp(2024, 1, 5, 1, 2, 3, 123456789), SqlToSqlTest::ValueOf<TDWTimestamp>(nano));
        Holder time = Make(TDW_SQL_TYPE_TIME, 0);
        EXPECT_EQ("01S07/1", SqlToSqlTest::Convert(stamp, time));
        EXPECT_EQ(TDWTime(1, 2, 3, 0), SqlToSqlTest::ValueOf<TDWTime>(time));
        Holder timeCopy = Make(TDW_SQL_TYPE_TIME, 9);
        EXPECT_EQ("", SqlToSqlTest::Convert(time, timeCopy));
        EXPECT_EQ(TDWTime(1, 2, 3, 0), SqlToSqlTest::ValueOf<TDWTime>(timeCopy));

        SqlToSqlTest::SetValue(date, Day(2024, 3, 1));
        EXPECT_EQ("", SqlToSqlTest::Convert(date, nano));
        EXPECT_EQ(Stamp(2024, 3, 1, 0, 0, 0, 0), SqlToSqlTest::ValueOf<TDWTimestamp>(nano));
    }

    TEST(SqlToSqlDateTimeTest, TimeIntoTimestampTakesOneLocalDatePerConverter)
    {
        const PinnedZone zone("JST-9");
        Holder source = Make(TDW_SQL_TYPE_TIME, 9);
        Holder target = Make(TDW_SQL_TYPE_TIMESTAMP, 9);
        // 2026-12-17 20:00 UTC is already 18 December in a zone nine hours ahead.
        TimeCvt<TDWTimestamp> converter(*source.m_meta, *target.m_meta, nullptr, std::time_t{1797537600});
        SqlToSqlTest::SetValue(source, TDWTime(8, 0, 0, 0));
        EXPECT_EQ(nullptr, converter.Convert(*source, *target));
        EXPECT_EQ(Stamp(2026, 12, 18, 8, 0, 0, 0), SqlToSqlTest::ValueOf<TDWTimestamp>(target));
        SqlToSqlTest::SetValue(source, TDWTime(23, 59, 59, 999999999));
        EXPECT_EQ(nullptr, converter.Convert(*source, *target));
        EXPECT_EQ(Stamp(2026, 12, 18, 23, 59, 59, 999999999), SqlToSqlTest::ValueOf<TDWTimestamp>(target));
    }

    TEST(SqlToSqlDateTimeTest, TextIntoDateTimeValues)
    {
        struct Case
        {
            int m_target;
            std::int16_t m_precision;
            const char* m_text;
            TDWTimestamp m_value;  // the fields the target holds
            const char* m_outcome;
        };
        const Case cases[] = {
            {TDW_SQL_TYPE_DATE, -1, "2024-02-29", Stamp(2024, 2, 29, 0, 0, 0, 0), ""},
            {TDW_SQL_TYPE_DATE, -1, "  0099-01-05  ", Stamp(99, 1, 5, 0, 0, 0, 0), ""},
            {TDW_SQL_TYPE_DATE, -1, "{d '9999-12-31'}", Stamp(9999, 12, 31, 0, 0, 0, 0), ""},
            {TDW_SQL_TYPE_DATE, -1, "2024-01-05 10:00:00", Stamp(2024, 1, 5, 0, 0, 0, 0), "01S07/1"},
            {TDW_SQL_TYPE_DATE, -1, "tomorrow", Stamp(1900, 1, 1, 0, 0, 0, 0), "22018"},
            {TDW_SQL_TYPE_DATE, -1, "", Stamp(1900, 1, 1, 0, 0, 0, 0), "22003/2"},
            {TDW_SQL_TYPE_TIME, 9, "10:20:30.123456789", Stamp(1900, 1, 1, 10, 20, 30, 123456789), ""},
            {TDW_SQL_TYPE_TIME, 3, "{t '10:20:30.123456'}", Stamp(1900, 1, 1, 10, 20, 30, 123000000), "01S07/1"},
            {TDW_SQL_TYPE_TIME, 0, "  ", Stamp(1900, 1, 1, 0, 0, 0, 0), "22018"},
            {TDW_SQL_TYPE_TIMESTAMP, 9, "{ts '2024-02-29 23:59:61.5'}", Stamp(2024, 2, 29, 23, 59, 61, 500000000), ""},
            {TDW_SQL_TYPE_TIMESTAMP, 0, "1999-12-31 23:59:58.25", Stamp(1999, 12, 31, 23, 59, 58, 0), "01S07/1"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            for (const int sourceType : {TDW_SQL_VARCHAR, TDW_SQL_WCHAR})
            {
                Holder source = Make(sourceType);
                SqlToSqlTest::SetText(source, c.m_text);
                Holder target = Make(c.m_target, c.m_precision);
                EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
                const TDWTimestamp& v = c.m_value;
                if (std::string(c.m_outcome).rfind("22", 0) == 0)
                {
                    continue;
                }
                if (TDW_SQL_TYPE_DATE == c.m_target)
                {
                    EXPECT_EQ(Day(v.Year, v.Month, v.Day), SqlToSqlTest::ValueOf<TDWDate>(target));
                }
                else if (TDW_SQL_TYPE_TIME == c.m_target)
                {
                    EXPECT_EQ(SqlToSqlSupport::TimeOf(v), SqlToSqlTest::ValueOf<TDWTime>(target));
                }
                else
                {
                    EXPECT_EQ(v, SqlToSqlTest::ValueOf<TDWTimestamp>(target));
                }
            }
        }
    }

    TEST(SqlToSqlDateTimeTest, NullSourcesGiveNullTargets)
    {
        const int pairs[][2] = {{TDW_SQL_TYPE_DATE, TDW_SQL_VARCHAR}, {TDW_SQL_TYPE_TIME, TDW_SQL_TYPE_TIMESTAMP},
                                {TDW_SQL_TYPE_TIMESTAMP, TDW_SQL_TYPE_DATE}, {TDW_SQL_TYPE_TIMESTAMP, TDW_SQL_WCHAR}};
        for (const auto& pair : pairs)
        {
            SqlToSqlTest::ExpectNullGivesNull(pair[0], pair[1]);
        }
    }
}
