#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "SqlToSqlTestHelpers.h"

// Expected texts and values come from Python's datetime, calendar and uuid (bytes_le),
// generated into data/ by make_datetime_guid_cases.py.

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;

        struct StampFields
        {
            std::int16_t m_year;
            std::uint16_t m_month;
            std::uint16_t m_day;
            std::uint16_t m_hour;
            std::uint16_t m_minute;
            std::uint16_t m_second;
            std::uint32_t m_nanoseconds;
        };

        struct TimestampTextModelCase
        {
            StampFields m_value;
            std::int16_t m_precision;
            bool m_keepZero;
            const char* m_text;
            const char* m_outcome;
            std::uint32_t m_readBack;
        };

        const TimestampTextModelCase TIMESTAMP_TEXT_MODEL_CASES[] = {
#include "data/TimestampTextCases.inc"
        };

        struct DateTextModelCase
        {
            const char* m_text;
            const char* m_outcome;
            std::int16_t m_year;
            std::uint16_t m_month;
            std::uint16_t m_day;
        };

        const DateTextModelCase DATE_TEXT_MODEL_CASES[] = {
#include "data/DateTextCases.inc"
        };

        struct GuidModelCase
        {
            unsigned char m_bytes[16];
            const char* m_written;
            const char* m_read[3];
        };

        const GuidModelCase GUID_MODEL_CASES[] = {
#include "data/GuidCases.inc"
        };

        TDWTimestamp StampOf(const StampFields& in_fields, std::uint32_t in_nanoseconds)
        {
            return SqlToSqlTest::Stamp(in_fields.m_year, in_fields.m_month, in_fields.m_day, in_fields.m_hour,
                in_fields.m_minute, in_fields.m_second, in_nanoseconds);
        }

        const int TEXT_TYPES[] = {TDW_SQL_CHAR, TDW_SQL_VARCHAR, TDW_SQL_LONGVARCHAR, TDW_SQL_WCHAR, TDW_SQL_WVARCHAR, TDW_SQL_WLONGVARCHAR};
    }

    // A timestamp into its text at every seconds precision, with the keep-zero flag on and
    // off, and the text back into a timestamp of that precision.
    TEST(SqlToSqlDateTimeGuidModelTest, TimestampTextAndBackAtEveryPrecision)
    {
        Testing::RecordingWarningListener listener;
        for (const TimestampTextModelCase& c : TIMESTAMP_TEXT_MODEL_CASES)
        {
            SCOPED_TRACE(std::string(c.m_text) + " p" + std::to_string(c.m_precision) + (c.m_keepZero ? " keep" : ""));
            SqlToSqlTest::TestFlags flags;
            flags.m_keepTimestampZero = c.m_keepZero;
            SqlConverterFactory factory;
            factory.SetConversionFlagsSource(&flags);
            for (const int textType : {TDW_SQL_VARCHAR, TDW_SQL_WCHAR})
            {
                Holder stamp = Make(TDW_SQL_TYPE_TIMESTAMP, c.m_precision);
                SqlToSqlTest::SetValue(stamp, StampOf(c.m_value, c.m_value.m_nanoseconds));
                Holder text = Make(textType);
                const std::unique_ptr<ConversionResult> written =
                    factory.CreateNewSqlToSqlConverter(*stamp, *text, &listener)->Convert(*stamp, *text);
                EXPECT_EQ(c.m_outcome, SqlToSqlTest::OutcomeOf(written.get()));
                EXPECT_EQ(c.m_text, SqlToSqlTest::TextOf(text));

                Holder back = Make(TDW_SQL_TYPE_TIMESTAMP, c.m_precision);
                EXPECT_EQ("", SqlToSqlTest::Convert(text, back));
                EXPECT_EQ(StampOf(c.m_value, c.m_readBack), SqlToSqlTest::ValueOf<TDWTimestamp>(back));
            }
        }
    }

    // Plain and escaped date text: the calendar decides which days exist.
    TEST(SqlToSqlDateTimeGuidModelTest, DateTextAgainstTheCalendar)
    {
        for (const DateTextModelCase& c : DATE_TEXT_MODEL_CASES)
        {
            SCOPED_TRACE(c.m_text);
            for (const int textType : TEXT_TYPES)
            {
                Holder text = Make(textType);
                SqlToSqlTest::SetText(text, c.m_text);
                Holder date = Make(TDW_SQL_TYPE_DATE);
                EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(text, date));
                if ('\0' == c.m_outcome[0])
                {
                    EXPECT_EQ(SqlToSqlTest::Day(c.m_year, c.m_month, c.m_day), SqlToSqlTest::ValueOf<TDWDate>(date));
                }
            }
        }
    }

    // GUID bytes into text, and the text forms back into the same bytes.
    TEST(SqlToSqlDateTimeGuidModelTest, GuidTextBothWaysAgainstUuidBytes)
    {
        for (const GuidModelCase& c : GUID_MODEL_CASES)
        {
            SCOPED_TRACE(c.m_written);
            SQLGUID raw;
            static_assert(16 == sizeof(SQLGUID));
            std::memcpy(&raw, c.m_bytes, sizeof(raw));
            for (const int textType : TEXT_TYPES)
            {
                Holder guid = Make(TDW_SQL_GUID);
                SqlToSqlTest::SetValue(guid, TDWGuid(raw));
                Holder text = Make(textType);
                EXPECT_EQ("", SqlToSqlTest::Convert(guid, text));
                EXPECT_EQ(c.m_written, SqlToSqlTest::TextOf(text));
                for (const char* form : c.m_read)
                {
                    SCOPED_TRACE(form);
                    SqlToSqlTest::SetText(text, form);
                    Holder parsed = Make(TDW_SQL_GUID);
                    EXPECT_EQ("", SqlToSqlTest::Convert(text, parsed));
                    // Its fields in memory are the uuid's little-endian bytes.
                    const TDWGuid value = SqlToSqlTest::ValueOf<TDWGuid>(parsed);
                    EXPECT_TRUE(value.IsValid());
                    unsigned char image[16];
                    std::memcpy(image, &value.Data1, 4);
                    std::memcpy(image + 4, &value.Data2, 2);
                    std::memcpy(image + 6, &value.Data3, 2);
                    std::memcpy(image + 8, value.Data4, 8);
                    EXPECT_EQ(0, std::memcmp(c.m_bytes, image, 16));
                }
            }
        }
    }
}
