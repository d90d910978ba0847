#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../TDWTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkModelFixtures.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCBulkConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkColumnRun;
        using FunctorTest::RunBulkColumn;

        constexpr std::int32_t DATETIME_BULK_ELEMENT = 160;

        /// The text a row's element holds: narrow up to its NUL, or wide in in_encoding.
        std::string DateTimeElementText(const std::vector<unsigned char>& in_element, EncodingType in_encoding)
        {
            if (ENC_UTF8 == in_encoding)
            {
                return std::string(reinterpret_cast<const char*>(in_element.data()), strnlen(reinterpret_cast<const char*>(in_element.data()), in_element.size()));
            }
            const std::string text = FunctorTest::NarrowOfEncoded(in_element.data(), in_element.size(), in_encoding);
            return text.substr(0, text.find('\0'));
        }

        std::size_t UnitOf(EncodingType in_encoding)
        {
            return (ENC_UTF8 == in_encoding) ? 1 : (((ENC_UTF16_LE == in_encoding) || (ENC_UTF16_BE == in_encoding)) ? 2 : 4);
        }

        constexpr EncodingType DATETIME_TEXT_ENCODINGS[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE};

        /// Converts one column in_encoding's way: SQL_C_CHAR for UTF-8, SQL_C_WCHAR otherwise.
        template <TDWType S, typename T>
        BulkColumnRun ConvertDateTimeText(const std::vector<T>& in_values, SqlToCFunctorSettings in_settings, EncodingType in_encoding)
        {
            in_settings.m_bufferLength = DATETIME_BULK_ELEMENT;
            in_settings.m_targetEncoding = in_encoding;
            if (ENC_UTF8 == in_encoding)
            {
                SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_CHAR>, 0> converter(in_settings);
                return RunBulkColumn(converter, in_values, {}, DATETIME_BULK_ELEMENT);
            }
            SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_WCHAR>, 0> converter(in_settings);
            return RunBulkColumn(converter, in_values, {}, DATETIME_BULK_ELEMENT);
        }

        /// The clock of the midnight test: each read returns the next moment of its script.
        std::vector<std::time_t> g_dateTimeBulkClockScript;
        std::size_t g_dateTimeBulkClockReads = 0;

        std::time_t ReadScriptedDateTimeBulkClock()
        {
            return g_dateTimeBulkClockScript.at(g_dateTimeBulkClockReads++);
        }

        /// Pins the time zone for one test and puts the old one back.
        class PinnedTimeZone
        {
        public:
            explicit PinnedTimeZone(const char* in_zone)
            {
                if (const char* old = std::getenv("TZ"))
                {
                    m_old = old;
                    m_hadOld = true;
                }
                setenv("TZ", in_zone, 1);
                tzset();
            }

            ~PinnedTimeZone()
            {
                if (m_hadOld)
                {
                    setenv("TZ", m_old.c_str(), 1);
                }
                else
                {
                    unsetenv("TZ");
                }
                tzset();
            }

        private:
            std::string m_old;
            bool m_hadOld = false;
        };
    }

    // Timestamp texts (years 5 and -44, a leap day, second 61, precision 0 to 9, the
    // keep-zero flag both ways) against the model, in UTF-8 and three wide encodings.
    TEST(SqlDateTimeToCBulkTest, TimestampTextsMatchTheModel)
    {
        for (const EncodingType encoding : DATETIME_TEXT_ENCODINGS)
        {
            for (const BulkTimestampFixture& f : BULK_TIMESTAMP_TEXTS)
            {
                SqlToCFunctorSettings settings;
                settings.m_sourcePrecision = f.m_precision;
                settings.m_keepFractionZero = f.m_keepZero;
                const std::vector<TDWTimestamp> values = {
                    Testing::RawTimestamp(f.m_year, f.m_month, f.m_day, f.m_hour, f.m_minute, f.m_second, f.m_fraction)};
                const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_TIMESTAMP>(values, settings, encoding);
                const std::string where = std::string(f.m_text) + " encoding " + std::to_string(encoding);
                EXPECT_EQ(f.m_text, DateTimeElementText(run.m_elements[0], encoding)) << where;
                EXPECT_EQ(static_cast<SQLLEN>(std::strlen(f.m_text) * UnitOf(encoding)), run.m_slots[0]) << where;
                EXPECT_EQ("", run.m_posted[0]) << where;
            }
        }
    }

    TEST(SqlDateTimeToCBulkTest, DateTextsMatchTheModel)
    {
        for (const EncodingType encoding : DATETIME_TEXT_ENCODINGS)
        {
            std::vector<TDWDate> values;
            for (const BulkDateFixture& f : BULK_DATE_TEXTS)
            {
                TDWDate date;
                date.Year = f.m_year;
                date.Month = f.m_month;
                date.Day = f.m_day;
                values.push_back(date);
            }
            const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_DATE>(values, SqlToCFunctorSettings(), encoding);
            for (std::size_t row = 0; row < values.size(); ++row)
            {
                const char* text = BULK_DATE_TEXTS[row].m_text;
                EXPECT_EQ(text, DateTimeElementText(run.m_elements[row], encoding)) << text << " encoding " << encoding;
                EXPECT_EQ(static_cast<SQLLEN>(std::strlen(text) * UnitOf(encoding)), run.m_slots[row]) << text;
            }
        }
    }

    // A timestamp beyond year 9999 (and one with a field above 99) posts datetime field
    // overflow for its own row; the rows after it still convert.
    TEST(SqlDateTimeToCBulkTest, TimestampBeyondTheTextCountsAgainstItsRowOnly)
    {
        for (const EncodingType encoding : {ENC_UTF8, ENC_UTF16_LE})
        {
            SqlToCFunctorSettings settings;
            settings.m_sourcePrecision = 3;
            const std::vector<TDWTimestamp> values = {Testing::RawTimestamp(2020, 1, 2, 3, 4, 5, 0), Testing::RawTimestamp(10000, 1, 1, 0, 0, 0, 0),
                                                      Testing::RawTimestamp(2020, 1, 2, 3, 4, 5, 600000000), Testing::RawTimestamp(2020, 1, 2, 100, 0, 0, 0),
                                                      Testing::RawTimestamp(2021, 6, 7, 8, 9, 10, 0)};
            const BulkColumnRun run = ConvertDateTimeText<TDW_SQL_TYPE_TIMESTAMP>(values, settings, encoding);
            EXPECT_EQ(5u, run.m_returned);
            EXPECT_EQ(6u, run.m_rowAfter);
            EXPECT_EQ((std::vector<std::string>{"", "22008", "", "22008", ""}), run.m_posted);
            EXPECT_EQ("2020-01-02 03:04:05", DateTimeElementText(run.m_elements[0], encoding));
            EXPECT_EQ("2020-01-02 03:04:05.600", DateTimeElementText(run.m_elements[2], encoding));
            EXPECT_EQ("2021-06-07 08:09:10", DateTimeElementText(run.m_elements[4], encoding));
            EXPECT_EQ(std::vector<unsigned char>(DATETIME_BULK_ELEMENT, FunctorTest::POISON), run.m_elements[1]);
        }
    }

    // TIME into SQL_C_TYPE_TIMESTAMP reads the clock once per block: a block converted just
    // before midnight carries that day on all its rows, the next block the next day.
    TEST(SqlDateTimeToCBulkTest, TimeToTimestampReadsTheDateOncePerBlock)
    {
        const PinnedTimeZone zone("UTC");
        // 2024-02-28 23:59:59 and 2024-02-29 00:00:01 UTC.
        g_dateTimeBulkClockScript = {1709164799, 1709164801};
        g_dateTimeBulkClockReads = 0;
        SqlToCFunctorSettings settings;
        settings.m_targetPrecision = 9;
        SqlTimeToTimestampBulkConverter converter(settings, &ReadScriptedDateTimeBulkClock);

        const std::vector<TDWTime> times = {TDWTime(23, 59, 59, 0), TDWTime(0, 0, 0, 5), TDWTime(12, 0, 0, 0)};
        const std::vector<bool> nulls = {false, false, true};
        const std::uint16_t expectedDays[] = {28, 29};
        for (const std::uint16_t day : expectedDays)
        {
            const BulkColumnRun run = RunBulkColumn(converter, times, nulls, sizeof(SQL_TIMESTAMP_STRUCT));
            for (std::size_t row = 0; row < 2; ++row)
            {
                SQL_TIMESTAMP_STRUCT stamp{};
                std::memcpy(&stamp, run.m_elements[row].data(), sizeof(stamp));
                EXPECT_EQ(2024, stamp.year);
                EXPECT_EQ(2, stamp.month);
                EXPECT_EQ(day, stamp.day) << "row " << row;
                EXPECT_EQ(times[row].Hour, stamp.hour);
                EXPECT_EQ(times[row].Fraction, stamp.fraction);
                EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT)), run.m_slots[row]);
            }
            EXPECT_EQ(SQL_NULL_DATA, run.m_slots[2]);
        }
        EXPECT_EQ(2u, g_dateTimeBulkClockReads);

        // A block of no rows reads no clock.
        BulkSourceBlock empty;
        empty.m_rowCount = 0;
        FunctorTest::BulkRowListener listener;
        SQLLEN slot = 0;
        EXPECT_EQ(0u, converter.Convert(empty, nullptr, 16, 16, &slot, sizeof(SQLLEN), listener));
        EXPECT_EQ(2u, g_dateTimeBulkClockReads);
    }
}
