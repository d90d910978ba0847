/*
 * Checks the converters that take one date, time, timestamp or GUID at a time, for text and
 * structure targets. Each test passes a source value, its size, a capacity and mostly a precision
 * to Convert, and reads the written bytes, the reported length and the posted states from the
 * Outcome. Capacities sit right at the limits, so a change in how the terminator or the fraction
 * is counted shows up as another state or length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
#include "ConversionFixtures.inc"

        // Sets the fields one by one, so that a value no clock has, such as hour 25, reaches the
        // converter as it is.
        TDWTime Time(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction)
        {
            TDWTime time;
            time.Hour = in_hour;
            time.Minute = in_minute;
            time.Second = in_second;
            time.Fraction = in_fraction;
            return time;
        }

        // The date and time are fixed at 01-02 03:04, with a different number in each field, so
        // swapped fields would show in the text. Year, fraction and second are what the tests
        // vary.
        TDWTimestamp Stamp(std::int16_t in_year, std::uint32_t in_fraction, std::uint16_t in_second = 5)
        {
            TDWTimestamp value;
            value.Year = in_year;
            value.Month = 1;
            value.Day = 2;
            value.Hour = 3;
            value.Minute = 4;
            value.Second = in_second;
            value.Fraction = in_fraction;
            return value;
        }

        /// The text written, or (for an empty expectation) a buffer left as it was.
        void ExpectText(const char* in_text, const Outcome& in_out)
        {
            if ('\0' != *in_text)
            {
                EXPECT_EQ(in_text, in_out.Text());
            }
            else
            {
                // An empty expectation means that the value was refused, not that an empty text
                // was written: even a lone terminator would fail here.
                EXPECT_EQ(std::vector<unsigned char>(in_out.m_bytes.size(), POISON), in_out.m_bytes);
            }
        }

        // Gives both precisions the same number, so a test need not care which of them its
        // conversion reads.
        SqlToCFunctorSettings Precision(std::int16_t in_precision, bool in_keepZeros = false)
        {
            SqlToCFunctorSettings settings;
            settings.m_sourcePrecision = in_precision;
            settings.m_targetPrecision = in_precision;
            settings.m_keepFractionZero = in_keepZeros;
            return settings;
        }
    }

    TEST(SqlDateTimeToCFunctorTest, DateTextMatchesTheFixtures)
    {
        for (const DateFixture& f : DATE_FIXTURES)
        {
            TDWDate date;
            date.Year = f.m_year;
            date.Month = f.m_month;
            date.Day = f.m_day;
            // Ten characters and the terminator make 11 the smallest capacity that works; one less
            // is refused with 22003, and -1 still reports the length of 10.
            const Outcome out = Convert<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&date, 6, 11);
            EXPECT_EQ(f.m_text, out.Text());
            EXPECT_EQ(10, out.m_length);
            EXPECT_EQ("22003/2", (Convert<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&date, 6, 10).m_results));
            EXPECT_EQ(10, (Convert<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&date, 6, -1).m_length));
        }
        TDWDate bc;
        bc.Year = -44;
        bc.Month = 3;
        bc.Day = 15;
        // The sign comes on top of the four year digits, so the text has 11 characters and 12 is
        // just enough.
        EXPECT_EQ("-0044-03-15", (Convert<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&bc, 6, 12).Text()));
        TDWDate invalid;
        invalid.Year = 2023;
        invalid.Month = 2;
        invalid.Day = 29;
        // 2023 is no leap year. The value is refused, and the length stays at the capacity passed
        // in, 20, instead of becoming a text length.
        const Outcome bad = Convert<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&invalid, 6, 20);
        EXPECT_EQ("22008", bad.m_results);
        EXPECT_EQ(20, bad.m_length);
        // Eleven characters take 22 bytes and the terminator two more, so 24 fits exactly and the
        // terminator starts at byte 22.
        const Outcome wide = Convert<TDW_SQL_TYPE_DATE, TDW_C_WCHAR>(&bc, 6, 24);
        EXPECT_EQ(22, wide.m_length);
        EXPECT_EQ('-', wide.m_bytes[0]);
        EXPECT_EQ(0, wide.m_bytes[22]);
    }

    TEST(SqlDateTimeToCFunctorTest, TimeTextTable)
    {
        struct Case
        {
            const char* m_name;
            TDWTime m_time;
            std::int16_t m_precision;
            bool m_keepZeros;
            std::int32_t m_capacity;
            const char* m_text;
            // The length before the buffer cuts anything, so 12 also where just eight characters
            // are written. In the two rows whose value or precision is refused it equals the
            // capacity.
            std::int32_t m_length;
            const char* m_results;
        };
        // With 500000000 and precision 3 the full text is 12:34:56.500. Capacity 11 leaves ten
        // characters and drops two zeros, so nothing is posted; capacity 10 would end in a bare
        // point, so the point goes too. In the row cut by precision, nonzero digits are lost,
        // hence 01004.
        const Case cases[] = {
            {"no fraction", Time(12, 34, 56, 0), 3, false, 20, "12:34:56", 8, ""},
            {"zeros kept", Time(12, 34, 56, 0), 3, true, 20, "12:34:56.000", 12, ""},
            {"precision cut", Time(12, 34, 56, 123456789), 3, false, 20, "12:34:56.123", 12, "01004"},
            {"buffer cut", Time(12, 34, 56, 500000000), 3, false, 11, "12:34:56.5", 12, ""},
            {"all fraction cut", Time(12, 34, 56, 500000000), 3, false, 10, "12:34:56", 12, ""},
            {"no room", Time(12, 34, 56, 500000000), 3, false, 9, "", 12, "22003/2"},
            {"invalid", Time(25, 0, 0, 0), 3, false, 20, "", 20, "22008"},
            {"precision above nine", Time(1, 2, 3, 4), 12, false, 30, "", 30, "22015/2"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Outcome out = Convert<TDW_SQL_TYPE_TIME, TDW_C_CHAR>(&c.m_time, 12, c.m_capacity, Precision(c.m_precision, c.m_keepZeros));
            EXPECT_EQ(c.m_results, out.m_results);
            EXPECT_EQ(c.m_length, out.m_length);
            ExpectText(c.m_text, out);
            // The same cases in two-byte units: doubling the capacity gives the same room in
            // characters, so the same states are expected.
            const Outcome wide = Convert<TDW_SQL_TYPE_TIME, TDW_C_WCHAR>(
                &c.m_time, 12, 2 * c.m_capacity, Precision(c.m_precision, c.m_keepZeros));
            EXPECT_EQ(c.m_results, wide.m_results);
            // Length and first character are compared just where nothing was posted; byte 0 is the
            // character itself because the low byte comes first.
            if (std::string(c.m_results).empty())
            {
                EXPECT_EQ(2 * c.m_length, wide.m_length);
                EXPECT_EQ(c.m_text[0], wide.m_bytes[0]);
            }
        }
    }

    TEST(SqlDateTimeToCFunctorTest, TimestampTextTable)
    {
        struct Case
        {
            const char* m_name;
            TDWTimestamp m_value;
            std::int16_t m_precision;
            std::int32_t m_capacity;
            const char* m_text;
            std::int32_t m_length;
            const char* m_results;
        };
        // Capacity 24 keeps 23 characters, three of them fraction digits: cutting .600000 to .600
        // loses zeros and posts nothing, cutting .123456 to .123 posts 01004. A fraction of 5
        // counts as one although its first six digits are zeros, so the length is 26 and capacity
        // 20 is refused.
        const Case cases[] = {
            {"whole", Stamp(2024, 600000000), 6, 27, "2024-01-02 03:04:05.600000", 26, ""},
            {"cut zeros", Stamp(2024, 600000000), 6, 24, "2024-01-02 03:04:05.600", 26, ""},
            {"cut digits", Stamp(2024, 123456789), 6, 24, "2024-01-02 03:04:05.123", 26, "01004"},
            {"no fraction", Stamp(2024, 0), 6, 20, "2024-01-02 03:04:05", 19, ""},
            {"no room", Stamp(2024, 5), 6, 20, "", 26, "22003/2"},
            {"negative year", Stamp(-44, 0), 3, 21, "-0044-01-02 03:04:05", 20, ""},
            {"year beyond four digits", Stamp(12000, 0), 3, 40, "", 40, "22008"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Outcome out = Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_CHAR>(&c.m_value, 16, c.m_capacity, Precision(c.m_precision));
            EXPECT_EQ(c.m_results, out.m_results);
            EXPECT_EQ(c.m_length, out.m_length);
            ExpectText(c.m_text, out);
        }
        const TDWTimestamp value = Stamp(2024, 600000000);
        // 26 characters take 52 bytes and the terminator makes 54. At 52 the wide timestamp is
        // expected to be refused, whereas the narrow one above gives up fraction digits to fit.
        const Outcome wide = Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_WCHAR>(&value, 16, 54, Precision(6));
        EXPECT_EQ(52, wide.m_length);
        EXPECT_EQ("", wide.m_results);
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_WCHAR>(&value, 16, 52, Precision(6)).m_results));
    }

    TEST(SqlDateTimeToCFunctorTest, StructureTargets)
    {
        const TDWTimestamp precise = Stamp(2024, 123456789);
        // Precision 3 turns 123456789 into 123000000, and the lost digits post 01S07. The fraction
        // sits at byte 12, after six fields of two bytes.
        const Outcome stamp = Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP>(&precise, 16, 16, Precision(3));
        EXPECT_EQ("01S07/1", stamp.m_results);
        std::uint32_t fraction = 0;
        std::memcpy(&fraction, stamp.m_bytes.data() + 12, 4);
        EXPECT_EQ(123000000u, fraction);
        EXPECT_EQ("22015/2", (Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP>(&precise, 16, 16, Precision(10)).m_results));

        const TDWTimestamp midnight = Stamp(2024, 0, 0);
        // Stamp sets 03:04, so hour and minute have to be cleared as well to get a true midnight,
        // the one time of day a date can drop without loss.
        TDWTimestamp atMidnight = midnight;
        atMidnight.Hour = 0;
        atMidnight.Minute = 0;
        EXPECT_EQ("", (Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_DATE>(&atMidnight, 16, 6).m_results));
        TDWTimestamp oneSecond = atMidnight;
        oneSecond.Second = 1;
        // A single second is enough to post 01S07, yet the date is still written. 2024 is 0x07E8,
        // stored low byte first as E8 07.
        const Outcome date = Convert<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_DATE>(&oneSecond, 16, 6);
        EXPECT_EQ("01S07/1", date.m_results);
        EXPECT_EQ((std::vector<unsigned char>{0xE8, 0x07, 1, 0, 2, 0}), date.m_bytes);

        const TDWTime late = Time(25, 0, 0, 0);
        const Outcome bad = Convert<TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIME>(&late, 12, 6);
        EXPECT_EQ("22008", bad.m_results);
        // The time structure has no fraction, so even 5 nanoseconds are reported as cut while the
        // three fields are still written.
        const TDWTime ten = Time(10, 0, 0, 5);
        const Outcome time = Convert<TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIME>(&ten, 12, 6);
        EXPECT_EQ("01S07/1", time.m_results);
        EXPECT_EQ((std::vector<unsigned char>{10, 0, 0, 0, 0, 0}), time.m_bytes);

        // A time has no date, so the converter takes today's. The clock is the real one here, so
        // the test checks just the local year and the hour at byte 6.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const Outcome today = Convert<TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIMESTAMP>(&ten, 12, 16, Precision(9));
        std::int16_t year = 0;
        std::memcpy(&year, today.m_bytes.data(), 2);
        EXPECT_EQ(local.tm_year + 1900, year);
        EXPECT_EQ(10, today.m_bytes[6]);

        TDWDate day;
        day.Year = 2024;
        day.Month = 2;
        day.Day = 29;
        // The time part has to be zeroed, not left as poison; byte 15, the last one of the
        // fraction, stands for it. Byte 4 is the low byte of the day.
        const Outcome fromDate = Convert<TDW_SQL_TYPE_DATE, TDW_C_TYPE_TIMESTAMP>(&day, 6, 16);
        EXPECT_EQ(16, fromDate.m_length);
        EXPECT_EQ(0, fromDate.m_bytes[15]);
        EXPECT_EQ(29, fromDate.m_bytes[4]);
    }

    TEST(SqlDateTimeToCFunctorTest, GuidTextMatchesTheFixtures)
    {
        for (const GuidFixture& f : GUID_FIXTURES)
        {
            TDWGuid guid;
            // The fixture bytes are copied in the order the structure has in memory. The text
            // check thus covers how the converter reads each field, and the raw check below can
            // compare with the same 16 bytes.
            std::memcpy(&guid.Data1, f.m_bytes, 4);
            std::memcpy(&guid.Data2, f.m_bytes + 4, 2);
            std::memcpy(&guid.Data3, f.m_bytes + 6, 2);
            std::memcpy(guid.Data4, f.m_bytes + 8, 8);
            // 36 characters and the terminator need 37; one less is refused whole, as a GUID has
            // no digits that may be dropped.
            const Outcome out = Convert<TDW_SQL_GUID, TDW_C_CHAR>(&guid, 20, 37);
            EXPECT_EQ(f.m_text, out.Text());
            EXPECT_EQ(36, out.m_length);
            EXPECT_EQ("22003/2", (Convert<TDW_SQL_GUID, TDW_C_CHAR>(&guid, 20, 36).m_results));
            const Outcome raw = Convert<TDW_SQL_GUID, TDW_C_GUID>(&guid, 20, 16);
            EXPECT_EQ(std::vector<unsigned char>(f.m_bytes, f.m_bytes + 16), raw.m_bytes);
        }
        TDWGuid guid;
        // With a capacity of -1 the room is judged by the 72 or 74 bytes given at the end. 36 wide
        // characters fill 72, so the terminator needs 74, while the reported length leaves it out
        // and is 72.
        const Outcome tooShort = Convert<TDW_SQL_GUID, TDW_C_WCHAR>(&guid, 20, -1, Settings(72), 72);
        EXPECT_EQ("22003/2", tooShort.m_results);
        const Outcome lengthOnly = Convert<TDW_SQL_GUID, TDW_C_WCHAR>(&guid, 20, -1, Settings(74), 74);
        EXPECT_EQ("", lengthOnly.m_results);
        EXPECT_EQ(72, lengthOnly.m_length);
    }
}
