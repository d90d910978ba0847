/*
 * Checks how C time and timestamp parameters become SQL timestamps and text. A TIME holds no date,
 * so its converter adds the local date from a clock, and most of these tests pass in a fake clock
 * whose moment and read count live in two globals. A test must set the moment before it makes a
 * converter, because the date is taken then and kept for every later value. Small helpers turn
 * plain numbers into a moment, a parameter's raw bytes or a date text. Two tests go through the
 * factory instead, one of them against the real clock.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlDateTimeFunctor.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

// Date, time and timestamp parameters: what the model table cannot show, the date a TIME
// takes into TIMESTAMP. The text and value rules are checked row by row in CToSqlModelTest.

namespace Kelvo::Support
{
    namespace
    {
        // Both globals keep their values from one test to the next, so a test that checks the read
        // count resets it first.
        std::time_t g_cToSqlClockNow = 0;
        int g_cToSqlClockReads = 0;

        // A plain function, because its address is handed to the converter; it can reach its state
        // only through the globals.
        std::time_t CToSqlDateTimeTestClock() noexcept
        {
            ++g_cToSqlClockReads;
            return g_cToSqlClockNow;
        }

        /// The moment of the local wall-clock time, whatever the process's time zone.
        std::time_t CToSqlLocalMoment(int in_year, int in_month, int in_day, int in_hour, int in_minute, int in_second)
        {
            std::tm fields{};
            // std::tm counts years from 1900 and months from 0, so February 2024 is stored as 124
            // and 1.
            fields.tm_year = in_year - 1900;
            fields.tm_mon = in_month - 1;
            fields.tm_mday = in_day;
            fields.tm_hour = in_hour;
            fields.tm_min = in_minute;
            fields.tm_sec = in_second;
            // A negative flag lets mktime work out whether daylight saving applies on that date.
            // Zero would claim standard time and move a summer moment by an hour in zones that
            // change their clocks.
            fields.tm_isdst = -1;
            return std::mktime(&fields);
        }

        // The fields are not range-checked, so a test can also build an invalid time such as hour
        // 24.
        std::string CToSqlTimeBytes(SQLUSMALLINT in_hour, SQLUSMALLINT in_minute, SQLUSMALLINT in_second)
        {
            SQL_TIME_STRUCT time{in_hour, in_minute, in_second};
            return CToSqlTest::BytesOf(time);
        }

        // Numbers are not padded with zeros: 29 February 2024 gives "2024-2-29", and expected
        // texts must be written the same way.
        std::string CToSqlDateText(const TDWTimestamp& in_value)
        {
            return std::to_string(in_value.Year) + "-" + std::to_string(in_value.Month) + "-" + std::to_string(in_value.Day);
        }
    }

    class CToSqlDateTimeFunctorTest : public CToSqlTest::CToSqlFixture
    {
    protected:
        using TimeToTimestamp = VekCToSqlConverter<CToSqlFunctor<TDW_C_TYPE_TIME, TDW_SQL_TYPE_TIMESTAMP>>;

        /// A TIME-into-TIMESTAMP converter that reads the test clock.
        std::unique_ptr<TimeToTimestamp> MakeTimeToTimestamp()
        {
            // The fixture's list owns the target metadata, so it is still alive when this function
            // returns.
            m_metadata.push_back(MakeTargetMetadata({SQL_TYPE_TIMESTAMP}));
            SqlCData source(&m_cMetadataFactory, SQL_C_TYPE_TIME);
            return std::make_unique<TimeToTimestamp>(*source.GetMetadata(), *m_metadata.back(), nullptr, &CToSqlDateTimeTestClock);
        }

        TDWTimestamp Convert(ICToSqlConverter& io_converter, SQLUSMALLINT in_hour, SQLUSMALLINT in_minute, SQLUSMALLINT in_second)
        {
            const CToSqlTest::Outcome outcome =
                Run(io_converter, SQL_C_TYPE_TIME, CToSqlTimeBytes(in_hour, in_minute, in_second), {SQL_TYPE_TIMESTAMP});
            // An empty result means success. These checks do not stop the test, so the value is
            // read even after one of them fails.
            EXPECT_EQ("", outcome.m_result);
            EXPECT_EQ(sizeof(TDWTimestamp), outcome.m_convertedLength);
            return ValueOf<TDWTimestamp>(outcome);
        }
    };

    TEST_F(CToSqlDateTimeFunctorTest, TimeIntoTimestampTakesOneLocalDatePerConverterAcrossMidnight)
    {
        g_cToSqlClockNow = CToSqlLocalMoment(2024, 2, 29, 23, 59, 59);
        g_cToSqlClockReads = 0;
        const std::unique_ptr<TimeToTimestamp> beforeMidnight = MakeTimeToTimestamp();
        EXPECT_EQ(1, g_cToSqlClockReads);

        // The clock passes midnight while the parameter array converts: every value keeps
        // the date the converter took.
        g_cToSqlClockNow = CToSqlLocalMoment(2024, 3, 1, 0, 0, 1);
        const TDWTimestamp first = Convert(*beforeMidnight, 23, 59, 59);
        // 00:00:01 lands on 29 February, earlier than the value before it: the date does not roll
        // over when the times wrap.
        const TDWTimestamp second = Convert(*beforeMidnight, 0, 0, 1);
        EXPECT_EQ("2024-2-29", CToSqlDateText(first));
        EXPECT_EQ("2024-2-29", CToSqlDateText(second));
        EXPECT_EQ(23U, first.Hour);
        EXPECT_EQ(59U, first.Second);
        // SQL_TIME_STRUCT has no fraction field, so the timestamp's fraction must come out as
        // zero.
        EXPECT_EQ(0U, first.Fraction);
        EXPECT_EQ(1U, second.Second);
        EXPECT_EQ(1, g_cToSqlClockReads);

        // A converter made after midnight takes the new date.
        const std::unique_ptr<TimeToTimestamp> afterMidnight = MakeTimeToTimestamp();
        EXPECT_EQ("2024-3-1", CToSqlDateText(Convert(*afterMidnight, 12, 0, 0)));
        EXPECT_EQ(2, g_cToSqlClockReads);
    }

    TEST_F(CToSqlDateTimeFunctorTest, TimeIntoTimestampFromTheFactoryTakesTodaysLocalDate)
    {
        // The real clock may move on during the test, so the local date is read before the
        // converter is made and again after the conversion.
        const TDWDate before = SqlToSqlSupport::LocalDate(std::time(nullptr));
        const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_TYPE_TIME, {SQL_TYPE_TIMESTAMP});
        const TDWTimestamp value = Convert(*converter, 8, 30, 0);
        const TDWDate after = SqlToSqlSupport::LocalDate(std::time(nullptr));
        const std::string date = CToSqlDateText(value);
        // The converter may be made on either side of midnight.
        EXPECT_TRUE((date == CToSqlDateText(SqlToSqlSupport::Join(before, TDWTime()))) ||
                    (date == CToSqlDateText(SqlToSqlSupport::Join(after, TDWTime()))))
            << date;
        EXPECT_EQ(8U, value.Hour);
        EXPECT_EQ(30U, value.Minute);
    }

    TEST_F(CToSqlDateTimeFunctorTest, InvalidTimeIntoTimestampWritesNothing)
    {
        g_cToSqlClockNow = CToSqlLocalMoment(2024, 6, 1, 10, 0, 0);
        const std::unique_ptr<TimeToTimestamp> converter = MakeTimeToTimestamp();
        // Hour 24 is one past the last valid hour. The clock holds a valid date, so only the time
        // can cause the failure.
        const CToSqlTest::Outcome outcome = Run(*converter, SQL_C_TYPE_TIME, CToSqlTimeBytes(24, 0, 0), {SQL_TYPE_TIMESTAMP});
        EXPECT_EQ("state" + std::to_string(CONV_INVALID_DATETIME_FORMAT), outcome.m_result);
    }

    TEST_F(CToSqlDateTimeFunctorTest, TimestampTextBoundLeavesRoomForANegativeYear)
    {
        // The column is as wide as the text of the longest value: -0044-03-15 12:00:00.123 is
        // 24 characters at precision 3, and the converter's bound must not cut it to 23.
        SQL_TIMESTAMP_STRUCT value{-44, 3, 15, 12, 0, 0, 123000000};
        // A column of 100 characters leaves ample room, so a shortened text could only come from
        // the converter's own bound.
        m_metadata.push_back(MakeTargetMetadata({SQL_VARCHAR, 100}));
        m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
        SqlCData source(&m_cMetadataFactory, SQL_C_TYPE_TIMESTAMP);
        // The precision must be set before the converter is made from this source. With 3 digits,
        // the fraction of 123000000 nanoseconds is written as .123.
        source.GetMetadata()->SetPrecision(3);
        const std::unique_ptr<ICToSqlConverter> converter = m_converters.CreateNewCToSqlConverter(source, *m_data.back(), &m_warnings);
        const CToSqlTest::Outcome outcome = Run(*converter, SQL_C_TYPE_TIMESTAMP, CToSqlTest::BytesOf(value), {SQL_VARCHAR, 100});
        EXPECT_EQ("", outcome.m_result);
        EXPECT_EQ("-0044-03-15 12:00:00.123", outcome.Text());
    }
}
