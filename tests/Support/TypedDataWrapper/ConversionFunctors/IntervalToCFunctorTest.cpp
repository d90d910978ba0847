/*
 * Checks how interval values turn into C text, integers, numerics and other intervals. The tests
 * pass a value, its byte size, a target capacity in bytes and settings to Convert, then compare
 * the bytes, the length and the result string of the Outcome, which is empty when nothing was
 * posted. The digit after the slash depends on the sign: a positive value overflows as 22003/0 and
 * loses digits as 01S07/1, a negative one gives 22003/1 and 01S07/0. 22003/2 marks text that does
 * not fit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
#include "IntervalNumericFixtures.inc"

        // in_fraction counts units of the seconds precision in the settings, not a fixed unit: 789
        // means .000789 at precision 6, and 56 means .56 at precision 2.
        TDWDaySecondInterval DaySecond(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative = false)
        {
            TDWDaySecondInterval value;
            value.Day = in_day;
            value.Hour = in_hour;
            value.Minute = in_minute;
            value.Second = in_second;
            value.Fraction = in_fraction;
            value.IsNegative = in_isNegative;
            return value;
        }

        // m_values is positional: day, hour, minute, second and fraction sit at 0 to 4, while year
        // and month reuse 0 and 1. A count of hours is therefore found at index 1, even when hours
        // are the only field.
        struct Fields
        {
            std::uint32_t m_type;
            std::uint16_t m_sign;
            std::uint32_t m_values[5];
        };

        // Copies the parts from offsets 0, 4 and 8; bytes 6 and 7 are padding after the two-byte
        // sign. The outcome must hold at least 28 bytes, the capacity passed for interval targets
        // in this test.
        Fields Decode(const Outcome& in_out)
        {
            Fields fields{};
            std::memcpy(&fields.m_type, in_out.m_bytes.data(), 4);
            std::memcpy(&fields.m_sign, in_out.m_bytes.data() + 4, 2);
            std::memcpy(fields.m_values, in_out.m_bytes.data() + 8, 20);
            return fields;
        }
    }

    TEST(IntervalToCFunctorTest, LeadingFieldsAreWrittenWholeWithOrWithoutPadding)
    {
        struct Case
        {
            std::uint32_t m_value;
            bool m_isNegative;
            bool m_pad;
            const char* m_text;
        };
        // Padding fills up to two digits and does not count the sign, so -5 becomes -05. 123 is
        // wider than the leading precision of 2 and still comes out whole.
        const Case cases[] = {
            {5, false, false, "5"}, {5, false, true, "05"}, {123, false, false, "123"}, {123, false, true, "123"},
            {1234, false, true, "1234"}, {123, true, false, "-123"}, {123, true, true, "-123"}, {5, true, true, "-05"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const TDWSingleFieldInterval value(c.m_value, c.m_isNegative);
            const Outcome narrow = Convert<TDW_SQL_INTERVAL_DAY, TDW_C_CHAR>(&value, 8, 20, IntervalSettings(2, 0, c.m_pad));
            EXPECT_EQ(c.m_text, narrow.Text());
            EXPECT_EQ(static_cast<std::int32_t>(std::strlen(c.m_text)), narrow.m_length);
            EXPECT_EQ("", narrow.m_results);
            const Outcome wide = Convert<TDW_SQL_INTERVAL_DAY, TDW_C_WCHAR>(&value, 8, 40, IntervalSettings(2, 0, c.m_pad));
            EXPECT_EQ(2 * narrow.m_length, wide.m_length);
            EXPECT_EQ(c.m_text[0], wide.m_bytes[0]);
        }
        // 1000 needs four characters and a terminator, so four bytes are one too few. An integer
        // digit may not be dropped, hence an error and not a shorter text.
        const TDWSingleFieldInterval days(1000, false);
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_CHAR>(&days, 8, 4, IntervalSettings(2, 0)).m_results));
    }

    TEST(IntervalToCFunctorTest, ShapesOfText)
    {
        const TDWDaySecondInterval daySecond = DaySecond(3, 4, 5, 6, 789);
        // The fraction is padded on the left to six digits. The 17 characters are 1 for the day, 1
        // for the space, 8 for the time, 1 for the point and 6 for the fraction.
        const Outcome text = Convert<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>(&daySecond, 24, 40, IntervalSettings(2, 6));
        EXPECT_EQ("3 04:05:06.000789", text.Text());
        EXPECT_EQ(17, text.m_length);
        EXPECT_EQ("3 04:05:06", (Convert<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>(&daySecond, 24, 40, IntervalSettings(2, 0)).Text()));
        TDWYearMonthInterval yearMonth;
        yearMonth.Year = 2;
        yearMonth.Month = 3;
        EXPECT_EQ("2-03", (Convert<TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_C_CHAR>(&yearMonth, 12, 40, IntervalSettings(2, 0)).Text()));
        TDWSecondInterval second;
        second.Second = 12;
        second.Fraction = 345;
        // The whole text is 12.345. Five bytes hold four characters and the terminator, so two
        // fraction digits are lost, while the length still reports all 6 characters.
        const Outcome cut = Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_CHAR>(&second, 12, 5, IntervalSettings(2, 3));
        EXPECT_EQ("12.3", cut.Text());
        EXPECT_EQ("01S07/1", cut.m_results);
        EXPECT_EQ(6, cut.m_length);
        // Three bytes would hold 12 and a terminator but not the decimal point, and that already
        // counts as not fitting.
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_CHAR>(&second, 12, 3, IntervalSettings(2, 3)).m_results));
        const Outcome tooNarrow = Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_WCHAR>(&second, 12, 1, IntervalSettings(2, 3));
        EXPECT_EQ("22003/2", tooNarrow.m_results);
    }

    TEST(IntervalToCFunctorTest, DayToSecondIsCutOnlyInsideItsFraction)
    {
        // "-1000 02:03:04.56": a leading field wider than its precision of 2, 17 characters.
        const TDWDaySecondInterval value = DaySecond(1000, 2, 3, 4, 56, true);
        const std::string whole = "-1000 02:03:04.56";
        for (const bool wide : {false, true})
        {
            // Capacities and lengths are in bytes, so character counts are scaled by this.
            const std::int32_t unit = wide ? 2 : 1;
            for (std::int32_t characters = 1; characters <= 18; ++characters)
            {
                SCOPED_TRACE(std::to_string(characters) + (wide ? " wide" : " narrow"));
                const Outcome out = wide ? Convert<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_WCHAR>(&value, 24, characters * unit, IntervalSettings(2, 2))
                                         : Convert<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>(&value, 24, characters * unit, IntervalSettings(2, 2));
                // The full length is reported at every capacity, also when the text is cut or
                // refused.
                EXPECT_EQ(17 * unit, out.m_length);
                std::string written;
                // Stops at the terminator or at the first byte that was not written. For wide text
                // the step of two reads just the low byte of a character, which is enough for
                // ASCII.
                for (std::size_t i = 0; (i < out.m_bytes.size()) && (0 != out.m_bytes[i]) && (FunctorTest::POISON != out.m_bytes[i]); i += unit)
                {
                    written += static_cast<char>(out.m_bytes[i]);
                }
                if (characters >= 18)
                {
                    EXPECT_EQ("", out.m_results);
                    EXPECT_EQ(whole, written);
                }
                else if (characters - 1 >= 15)
                {
                    // Room for 15 characters covers the 14 up to the last digit of the seconds,
                    // plus the point. At capacity 16 the text therefore ends in the bare point,
                    // and at 17 it also has the 5.
                    EXPECT_EQ("01S07/0", out.m_results);
                    EXPECT_EQ(whole.substr(0, static_cast<std::size_t>(characters - 1)), written);
                }
                else
                {
                    EXPECT_EQ("22003/2", out.m_results);
                    // A refused text leaves the whole buffer as it was, without even a terminator.
                    EXPECT_EQ(std::vector<unsigned char>(out.m_bytes.size(), FunctorTest::POISON), out.m_bytes);
                }
            }
        }
    }

    TEST(IntervalToCFunctorTest, IntegerTargets)
    {
        struct Case
        {
            std::uint32_t m_value;
            bool m_isNegative;
            const char* m_results;
        };
        for (const Case& c : {Case{300, false, "22003/0"}, Case{1, true, "22003/1"}, Case{0, true, ""}, Case{255, false, ""}})
        {
            // Set directly: a negative zero can arrive from a server's bytes; it is zero, which
            // every unsigned type holds.
            TDWSingleFieldInterval value(c.m_value, false);
            value.IsNegative = c.m_isNegative;
            EXPECT_EQ(c.m_results, (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_UTINYINT>(&value, 8, 1).m_results)) << c.m_value;
        }
        // -128 is stored as 0x80 although its magnitude is above 127, the highest signed byte. The
        // range check has to take the sign into account; -129 then fails on the low side.
        const TDWSingleFieldInterval lowest(128, true);
        const Outcome stored = Convert<TDW_SQL_INTERVAL_HOUR, TDW_C_STINYINT>(&lowest, 8, 1);
        EXPECT_EQ("", stored.m_results);
        EXPECT_EQ(0x80, stored.m_bytes[0]);
        const TDWSingleFieldInterval below(129, true);
        EXPECT_EQ("22003/1", (Convert<TDW_SQL_INTERVAL_HOUR, TDW_C_STINYINT>(&below, 8, 1).m_results));
        TDWSecondInterval second;
        second.Second = 7;
        second.Fraction = 5;
        const Outcome seconds = Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_SLONG>(&second, 12, 4);
        EXPECT_EQ("01S07/1", seconds.m_results);
        EXPECT_EQ((std::vector<unsigned char>{7, 0, 0, 0}), seconds.m_bytes);
    }

    TEST(IntervalToCFunctorTest, SecondsIntoNumericAtEveryScale)
    {
        for (const IntervalNumericFixture& f : INTERVAL_NUMERIC_FIXTURES)
        {
            SCOPED_TRACE(std::to_string(f.m_seconds) + "." + std::to_string(f.m_fraction) + " p" + std::to_string(f.m_secondsPrecision) + " s" + std::to_string(f.m_scale));
            TDWSecondInterval second;
            second.Second = f.m_seconds;
            second.Fraction = f.m_fraction;
            SqlToCFunctorSettings settings = IntervalSettings(10, f.m_secondsPrecision);
            settings.m_targetPrecision = 38;
            settings.m_targetScale = f.m_scale;
            const Outcome out = Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_NUMERIC>(&second, 12, 19, settings);
            // 19 bytes are precision, scale, sign and 16 magnitude bytes. This length is expected
            // for out-of-range values too, so it is checked before they are skipped.
            EXPECT_EQ(19, out.m_length);
            EXPECT_EQ(f.m_results, out.m_results);
            // rfind with position 0 is a prefix test, so it matches 22003 whatever follows the
            // slash.
            if (std::string(f.m_results).rfind("22003", 0) == 0)
            {
                continue;
            }
            EXPECT_EQ(38, out.m_bytes[0]);
            EXPECT_EQ(f.m_scale, out.m_bytes[1]);
            EXPECT_EQ(1, out.m_bytes[2]);
            unsigned __int128 magnitude = 0;
            // The magnitude is stored with its lowest byte first, so the loop starts from the last
            // byte.
            for (int i = 15; i >= 0; --i)
            {
                magnitude = (magnitude << 8) | out.m_bytes[3 + i];
            }
            std::string digits;
            // std::to_string has no standard overload for 128-bit integers, so digits are taken
            // from the right. The do loop runs once for zero as well and gives 0, not an empty
            // text.
            do
            {
                digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
                magnitude /= 10;
            } while (0 != magnitude);
            EXPECT_EQ(f.m_magnitude, digits);
        }

        // 123 at scale 2 is stored as 12300, five digits: precision 4 overflows and precision 5
        // holds it. 12300 is 0x300C, so the magnitude bytes begin with 0x0C and 0x30.
        SqlToCFunctorSettings settings = IntervalSettings(3, 0);
        settings.m_targetPrecision = 4;
        settings.m_targetScale = 2;
        const TDWSingleFieldInterval days(123, false);
        EXPECT_EQ("22003/0", (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_NUMERIC>(&days, 8, 19, settings).m_results));
        settings.m_targetPrecision = 5;
        const Outcome fits = Convert<TDW_SQL_INTERVAL_DAY, TDW_C_NUMERIC>(&days, 8, 19, settings);
        EXPECT_EQ((std::vector<unsigned char>{5, 2, 1, 0x0C, 0x30}), std::vector<unsigned char>(fits.m_bytes.begin(), fits.m_bytes.begin() + 5));
        // Zero is written as positive, sign byte 1, even when the interval carries the negative
        // flag.
        TDWSingleFieldInterval negativeZero(0, false);
        negativeZero.IsNegative = true;
        EXPECT_EQ(1, (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_NUMERIC>(&negativeZero, 8, 19, settings).m_bytes[2]));
    }

    TEST(IntervalToCFunctorTest, IntervalToInterval)
    {
        // One settings object serves the whole test and keeps earlier changes, so the order of the
        // blocks matters. The last conversions still run with leading precision 9, source
        // precision 3 and seconds precision 1.
        SqlToCFunctorSettings settings;
        settings.m_leadingPrecision = 2;
        const TDWSingleFieldInterval hours(49, false);
        // 49 hours are 2 days and 1 hour. A day target drops the hour and reports it; a
        // day-to-hour target keeps both fields and posts nothing.
        const Outcome day = Convert<TDW_SQL_INTERVAL_HOUR, TDW_C_INTERVAL_DAY>(&hours, 8, 28, settings);
        EXPECT_EQ("01S07/1", day.m_results);
        EXPECT_EQ(3u, Decode(day).m_type);
        EXPECT_EQ(2u, Decode(day).m_values[0]);
        const Outcome dayHour = Convert<TDW_SQL_INTERVAL_HOUR, TDW_C_INTERVAL_DAY_TO_HOUR>(&hours, 8, 28, settings);
        EXPECT_EQ("", dayHour.m_results);
        EXPECT_EQ(8u, Decode(dayHour).m_type);
        EXPECT_EQ(2u, Decode(dayHour).m_values[0]);
        EXPECT_EQ(1u, Decode(dayHour).m_values[1]);

        const TDWSingleFieldInterval days(3, false);
        EXPECT_EQ(72u, Decode(Convert<TDW_SQL_INTERVAL_DAY, TDW_C_INTERVAL_HOUR>(&days, 8, 28, settings)).m_values[1]);
        settings.m_leadingPrecision = 1;
        EXPECT_EQ("22015/0", (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_INTERVAL_HOUR>(&days, 8, 28, settings).m_results));
        settings.m_leadingPrecision = 9;
        // 200000000 days are 4800000000 hours, more than 32 bits hold. Wrapped around, the product
        // would be 505032704, nine digits that pass the leading precision of 9, so the check has
        // to come before any narrowing.
        const TDWSingleFieldInterval many(200000000, false);
        EXPECT_EQ("22015/0", (Convert<TDW_SQL_INTERVAL_DAY, TDW_C_INTERVAL_HOUR>(&many, 8, 28, settings).m_results));

        TDWMinuteSecondInterval minuteSecond;
        minuteSecond.Minute = 1;
        minuteSecond.Second = 2;
        minuteSecond.Fraction = 5;
        // A fraction of 5 at source precision 1 is .5, which becomes 500 at seconds precision 3.
        // In the next block .123 shrinks to 1 at precision 1, and the lost digits are reported.
        settings.m_sourcePrecision = 1;
        settings.m_secondsPrecision = 3;
        const Fields rescaled = Decode(Convert<TDW_SQL_INTERVAL_MINUTE_TO_SECOND, TDW_C_INTERVAL_MINUTE_TO_SECOND>(&minuteSecond, 16, 28, settings));
        EXPECT_EQ(1u, rescaled.m_values[2]);
        EXPECT_EQ(2u, rescaled.m_values[3]);
        EXPECT_EQ(500u, rescaled.m_values[4]);

        TDWSecondInterval second;
        second.Second = 2;
        second.Fraction = 123;
        settings.m_sourcePrecision = 3;
        settings.m_secondsPrecision = 1;
        const Outcome cut = Convert<TDW_SQL_INTERVAL_SECOND, TDW_C_INTERVAL_SECOND>(&second, 12, 28, settings);
        EXPECT_EQ("01S07/1", cut.m_results);
        EXPECT_EQ(1u, Decode(cut).m_values[4]);

        // The day fits and only the fraction is lost. The sign survives in the target and also
        // turns the digit after the slash to 0.
        const TDWDaySecondInterval negative = DaySecond(1, 0, 0, 0, 5, true);
        const Outcome dayOnly = Convert<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_DAY>(&negative, 24, 28, settings);
        EXPECT_EQ("01S07/0", dayOnly.m_results);
        EXPECT_EQ(1u, Decode(dayOnly).m_sign);

        TDWSingleFieldInterval months(25, false);
        const Outcome year = Convert<TDW_SQL_INTERVAL_MONTH, TDW_C_INTERVAL_YEAR>(&months, 8, 28, settings);
        EXPECT_EQ("01S07/1", year.m_results);
        EXPECT_EQ(2u, Decode(year).m_values[0]);
        const TDWSingleFieldInterval years(2, false);
        EXPECT_EQ(24u, Decode(Convert<TDW_SQL_INTERVAL_YEAR, TDW_C_INTERVAL_MONTH>(&years, 8, 28, settings)).m_values[1]);
    }
}
