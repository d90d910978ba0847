/*
 * Checks the functions that turn text sent by the server into driver values: integers, doubles and
 * floats, exact numbers, truth values, dates and timestamps, plus the patterns by which dates are
 * written as text. The tests walk tables of input and expected result and put the input into the
 * trace, so that a failing row can be told from its neighbours. Unreadable text is expected as an
 * empty optional, for timestamps as a kind beside the value, and for patterns as an exception. The
 * tests hold no common state.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/Common/SEServerDatePattern.h"
#include "SQLEngine/Common/SEServerTextReader.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::TDWTimestamp;

    constexpr std::int64_t I32_MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t I32_MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

    /// The bits of a double or a float (B of its size), so that -0.0, NaN and the last digit
    /// compare exactly.
    template <typename B, typename T>
    std::optional<B> Bits(std::optional<T> in_value)
    {
        // memcpy below copies sizeof(B) bytes, so a larger B would read past the value and a
        // smaller one would leave bits out; a wrong pairing must not compile.
        static_assert(sizeof(B) == sizeof(T));
        if (!in_value)
        {
            // An empty value stays empty instead of becoming zero bits, since 0.0 has zero bits
            // too and a refused text would then pass for the number zero.
            return std::nullopt;
        }
        B bits = 0;
        // Copying the bytes is the defined way to see a floating-point value as an integer. With
        // == on the numbers themselves, -0.0 would equal 0.0 and a NaN would differ from itself.
        std::memcpy(&bits, &*in_value, sizeof(bits));
        return bits;
    }

    // Builds the expected timestamps. The time defaults to midnight, so a date alone takes three
    // arguments, and in_fraction counts nanoseconds: half a second is 500000000. The values are
    // cast to the field types without a range check.
    TDWTimestamp Stamp(int in_year, int in_month, int in_day, int in_hour = 0, int in_minute = 0, int in_second = 0, std::uint32_t in_fraction = 0)
    {
        TDWTimestamp stamp;
        stamp.Year = static_cast<std::int16_t>(in_year);
        stamp.Month = static_cast<std::uint16_t>(in_month);
        stamp.Day = static_cast<std::uint16_t>(in_day);
        stamp.Hour = static_cast<std::uint16_t>(in_hour);
        stamp.Minute = static_cast<std::uint16_t>(in_minute);
        stamp.Second = static_cast<std::uint16_t>(in_second);
        stamp.Fraction = in_fraction;
        return stamp;
    }

    // Only an optional sign and ASCII digits, blanks and control characters (DEL too) around
    // them; a value outside the type's range is no value, as text the server cannot read.
    TEST(SEServerTextReaderTest, IntegersTakeDigitsAloneWithinTheirRange)
    {
        // m_least and m_most are the inclusive bounds handed to the reader: with -128 and 127 the
        // text "127" is a value and "200" is none.
        struct Case
        {
            const char* m_text;
            std::int64_t m_least;
            std::int64_t m_most;
            std::optional<std::int64_t> m_value;
        };
        // The bounds decide the result: "2147483648" is one above the 32-bit maximum and gives no
        // value there, yet is read with the 64-bit bounds. "-9223372036854775808" has to be read
        // although its magnitude does not fit a positive 64-bit integer. The literal "\x01"
        // "7\x7F" is in two pieces because a hex escape takes in the hex digits after it and would
        // swallow the 7.
        const Case cases[] = {
            {"7", I32_MIN, I32_MAX, 7},
            {" 7 ", I32_MIN, I32_MAX, 7},
            {"\t7\n", I32_MIN, I32_MAX, 7},
            {"\x01" "7\x7F", I32_MIN, I32_MAX, 7},
            {"+7", I32_MIN, I32_MAX, 7},
            {"-0", I32_MIN, I32_MAX, 0},
            {"-2147483648", I32_MIN, I32_MAX, I32_MIN},
            {"2147483647", I32_MIN, I32_MAX, I32_MAX},
            {"2147483648", I32_MIN, I32_MAX, std::nullopt},
            {"2147483648", I64_MIN, I64_MAX, 2147483648LL},
            {"-9223372036854775808", I64_MIN, I64_MAX, I64_MIN},
            {"9223372036854775807", I64_MIN, I64_MAX, I64_MAX},
            {"9223372036854775808", I64_MIN, I64_MAX, std::nullopt},
            {"-9223372036854775809", I64_MIN, I64_MAX, std::nullopt},
            {"99999999999999999999999", I64_MIN, I64_MAX, std::nullopt},
            {"127", -128, 127, 127},
            {"-129", -128, 127, std::nullopt},
            {"200", -128, 127, std::nullopt},
            {"7.0", I32_MIN, I32_MAX, std::nullopt},
            {"7.", I32_MIN, I32_MAX, std::nullopt},
            {"1e3", I32_MIN, I32_MAX, std::nullopt},
            {"0x1A", I32_MIN, I32_MAX, std::nullopt},
            {"", I32_MIN, I32_MAX, std::nullopt},
            {" ", I32_MIN, I32_MAX, std::nullopt},
            {"+", I32_MIN, I32_MAX, std::nullopt},
            {"--7", I32_MIN, I32_MAX, std::nullopt},
            {"7 7", I32_MIN, I32_MAX, std::nullopt},
            {"\xEF\xBC\x97", I32_MIN, I32_MAX, std::nullopt},
            {"\xC2\xA0" "7", I32_MIN, I32_MAX, std::nullopt},
            {"NaN", I32_MIN, I32_MAX, std::nullopt},
            {"true", I32_MIN, I32_MAX, std::nullopt},
        };
        for (const Case& c : cases)
        {
            // The quotes make an empty text and blanks at the ends visible in the failure message.
            SCOPED_TRACE(std::string("'") + c.m_text + "'");
            EXPECT_EQ(c.m_value, SEReadServerInteger(c.m_text, c.m_least, c.m_most));
        }
    }

    // Numbers with exponents, type suffixes and binary exponents, the words of NaN and the
    // infinities; only blanks and control characters below DEL around them.
    TEST(SEServerTextReaderTest, DoublesAndFloatsReadTheServersNumbersAndWords)
    {
        constexpr double INF = std::numeric_limits<double>::infinity();
        const double NAN_ = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            // Double and float have their own expected values because a text may fit the first and
            // not the second: "1.5e308" is a finite double but an infinite float.
            const char* m_text;
            std::optional<double> m_double;
            std::optional<float> m_float;
        };
        // Binary exponents count powers of two: "0x1p3" is 1 * 8 and "-0x1.8P1" is -1.5 * 2, while
        // "0x1A" lacks the exponent and is no number. Too large a number becomes infinity and too
        // small a one zero, with the sign kept: "0.0001e-50" is 1e-54 as a double and 0 as a
        // float. After a minus the spelling of NaN matters: "-NaN" is read, "-nan" is not.
        const Case cases[] = {
            {"7.0", 7.0, 7.0f},
            {" 7 ", 7.0, 7.0f},
            {"\t7\n", 7.0, 7.0f},
            {"\x01" "7", 7.0, 7.0f},
            {"7\x7F", std::nullopt, std::nullopt},
            {"+7", 7.0, 7.0f},
            {"-0", -0.0, -0.0f},
            {"1e3", 1000.0, 1000.0f},
            {".5", 0.5, 0.5f},
            {"5.", 5.0, 5.0f},
            {"7d", 7.0, 7.0f},
            {"2.5F", 2.5, 2.5f},
            {"0x1p3", 8.0, 8.0f},
            {"-0x1.8P1", -3.0, -3.0f},
            {"0x1A", std::nullopt, std::nullopt},
            {"0.1", 0.1, 0.1f},
            {"9223372036854775808", 9223372036854775808.0, 9223372036854775808.0f},
            {"1.5e308", 1.5e308, INF},
            {"-1.5e308", -1.5e308, -INF},
            {"1e309", INF, INF},
            {"4.9e-324", 4.9e-324, 0.0f},
            {"1e-400", 0.0, 0.0f},
            {"-1e-400", -0.0, -0.0f},
            {"0.0001e-50", 1e-54, 0.0f},
            {"NaN", NAN_, std::numeric_limits<float>::quiet_NaN()},
            {"nan", NAN_, std::numeric_limits<float>::quiet_NaN()},
            {"NAN", NAN_, std::numeric_limits<float>::quiet_NaN()},
            {"-NaN", NAN_, std::numeric_limits<float>::quiet_NaN()},
            {"+nan", std::nullopt, std::nullopt},
            {"-nan", std::nullopt, std::nullopt},
            {"Infinity", INF, INF},
            {"-Infinity", -INF, -INF},
            {"inf", INF, INF},
            {"+INF", INF, INF},
            {"-infinity", -INF, -INF},
            {"infin", std::nullopt, std::nullopt},
            {"", std::nullopt, std::nullopt},
            {".", std::nullopt, std::nullopt},
            {"e5", std::nullopt, std::nullopt},
            {"1e", std::nullopt, std::nullopt},
            {"1e+", std::nullopt, std::nullopt},
            {"1.2.3", std::nullopt, std::nullopt},
            {"7dd", std::nullopt, std::nullopt},
            {"\xEF\xBC\x97", std::nullopt, std::nullopt},
            {"true", std::nullopt, std::nullopt},
            {"2024-02", std::nullopt, std::nullopt},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "'");
            // For NaN this asks for the very bits of quiet_NaN(), also after "-NaN", so the minus
            // must not show up in the sign bit.
            EXPECT_EQ(Bits<std::uint64_t>(c.m_double), Bits<std::uint64_t>(SEReadServerDouble(c.m_text)));
            EXPECT_EQ(Bits<std::uint32_t>(c.m_float), Bits<std::uint32_t>(SEReadServerFloat(c.m_text)));
        }
    }

    // Digits of any script of the basic plane, an exponent, a zero without its sign; NaN
    // and the infinities are no exact number.
    TEST(SEServerTextReaderTest, ExactNumbersAreGivenBackAsAsciiText)
    {
        // At most 38 digits may stand before the point: "0.012e39" is 1.2e37 with 38 digits and is
        // kept, "0.012e40" is 1.2e38 with 39 and becomes "1E100", with a minus staying in front.
        // At the small end "5e-39" is kept and "0.5e-39" gives "0". The exponent 2147483647 is
        // still accepted, but 2147483648, one more than a signed 32-bit integer holds, makes the
        // text no number.
        const std::pair<const char*, std::optional<std::string>> cases[] = {
            {"7.0", "7.0"},
            {"\t-12.50\n", "-12.50"},
            {"+7", "7"},
            {"-0", "0"},
            {"-0.000", "0"},
            {"1e3", "1E3"},
            {"1.5E-2", "1.5E-2"},
            {"2e+5", "2E5"},
            {".5", ".5"},
            {"5.", "5."},
            {"\xEF\xBC\x97", "7"},
            {"\xD9\xA3\xD9\xA0", "30"},
            {"1e\xEF\xBC\x92", "1E2"},
            {"\xF0\x9D\x9F\x8F", std::nullopt},
            {"", std::nullopt},
            {".", std::nullopt},
            {"1e", std::nullopt},
            {"1e999999999", "1E100"},
            {"-1e2147483647", "-1E100"},
            {"1e2147483648", std::nullopt},
            {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
            {"123456789012345678901234567890123456789", "1E100"},
            {"0.012e39", "0.012E39"},
            {"0.012e40", "1E100"},
            {"1e-999999999", "0"},
            {"5e-39", "5E-39"},
            {"0.5e-39", "0"},
            {"NaN", std::nullopt},
            {"Infinity", std::nullopt},
            {"0x1A", std::nullopt},
            {"7d", std::nullopt},
            {"1.2.3", std::nullopt},
            {"7\x01", "7"},
        };
        for (const auto& [text, expected] : cases)
        {
            SCOPED_TRACE(std::string("'") + text + "'");
            EXPECT_EQ(expected, SEReadServerExactText(text));
        }
    }

    // Takes true, t, yes, y and 1, or false, f, no, n and 0, in upper or lower case and with
    // blanks around them. The digits count as words and not as numbers: "1.0", "2" and "-0" have
    // no truth value, and a shortened word such as "tru" is refused.
    TEST(SEServerTextReaderTest, TruthValuesAreTheServersWordsAndDigits)
    {
        const std::pair<const char*, std::optional<bool>> cases[] = {
            {"true", true}, {"T", true},   {" yes ", true}, {"Y", true},   {"1", true},   {"\tFALSE\n", false},
            {"f", false},   {"No", false}, {"n", false},    {"0", false},  {"-0", std::nullopt}, {"1.0", std::nullopt},
            {"2", std::nullopt}, {"", std::nullopt}, {"tru", std::nullopt}, {"t rue", std::nullopt}, {"on", std::nullopt},
        };
        for (const auto& [text, expected] : cases)
        {
            SCOPED_TRACE(std::string("'") + text + "'");
            EXPECT_EQ(expected, SEReadServerBoolean(text));
        }
    }

    // A year of four or more digits, a month and day of one or two, the rest of the text
    // after the day behind a blank or a T; days the calendar lacks are no date.
    TEST(SEServerTextReaderTest, DatesReadShortFieldsAndIgnoreATimeAfterTheDay)
    {
        // A missing month or day counts as 1, so "2024" is 1 January. Leading zeros make a short
        // year long enough: "0005" is the year 5, while "24" has too few digits. Text after a
        // blank is ignored behind a day but refused behind a month alone, as "2024-02 x" shows.
        const std::pair<const char*, std::optional<TDWTimestamp>> cases[] = {
            {"2024-02-09", Stamp(2024, 2, 9)},
            {"2024-2-9", Stamp(2024, 2, 9)},
            {" 2024-02-09 ", Stamp(2024, 2, 9)},
            {"2024", Stamp(2024, 1, 1)},
            {"2024-02", Stamp(2024, 2, 1)},
            {"+2024-02-09", Stamp(2024, 2, 9)},
            {"2024-02-09 1:2:3", Stamp(2024, 2, 9)},
            {"2024-02-09T01:02:03Z", Stamp(2024, 2, 9)},
            {"2024-02-09 anything", Stamp(2024, 2, 9)},
            {"2024-02-09T", Stamp(2024, 2, 9)},
            {"0005-03-01", Stamp(5, 3, 1)},
            {"2024-02-29", Stamp(2024, 2, 29)},
            {"2023-02-29", std::nullopt},
            {"2024-13-01", std::nullopt},
            {"2024-00-01", std::nullopt},
            {"2024-02-30", std::nullopt},
            {"24-02-09", std::nullopt},
            {"2024-123-09", std::nullopt},
            {"2024-02-09x", std::nullopt},
            {"2024 02", std::nullopt},
            {"2024-02 x", std::nullopt},
            {"2024-", std::nullopt},
            {"2024/02/09", std::nullopt},
            {"", std::nullopt},
            {"7", std::nullopt},
        };
        for (const auto& [text, expected] : cases)
        {
            SCOPED_TRACE(std::string("'") + text + "'");
            // The expected stamps have a zero time, so the hours in "2024-02-09 1:2:3" must not
            // reach the result.
            EXPECT_EQ(expected, SEReadServerDate(text));
        }
    }

    // A date, then the time of one- or two-digit fields; a zone or a time alone needs the
    // server's session, which the driver does not know.
    TEST(SEServerTextReaderTest, TimestampsReadShortFieldsAndLeaveZonesToTheServer)
    {
        struct Case
        {
            const char* m_text;
            SEServerTimestampText m_kind;
            TDWTimestamp m_value;
        };
        constexpr SEServerTimestampText VALUE = SEServerTimestampText::VALUE;
        constexpr SEServerTimestampText REFUSED = SEServerTimestampText::REFUSED;
        constexpr SEServerTimestampText SESSION = SEServerTimestampText::NEEDS_SESSION;
        // A fraction is cut after six digits, not rounded: ".1234567" gives 123456000 nanoseconds,
        // where rounding would give 123457000. Missing time fields are zero, and a bare point
        // after the seconds is allowed. A T must be followed by a time, so "2024-02-09T" is
        // refused here although the date reader takes it. NEEDS_SESSION lets a caller tell a text
        // that the server could read from one that is wrong.
        const Case cases[] = {
            {"2024-02-09 01:02:03", VALUE, Stamp(2024, 2, 9, 1, 2, 3)},
            {"2024-02-09 1:2:3", VALUE, Stamp(2024, 2, 9, 1, 2, 3)},
            {"2024-02-09T01:02:03", VALUE, Stamp(2024, 2, 9, 1, 2, 3)},
            {"2024-2-9", VALUE, Stamp(2024, 2, 9)},
            {"2024", VALUE, Stamp(2024, 1, 1)},
            {"2024-02", VALUE, Stamp(2024, 2, 1)},
            {" 2024-02-09 ", VALUE, Stamp(2024, 2, 9)},
            {"2024-02-09 01", VALUE, Stamp(2024, 2, 9, 1)},
            {"2024-02-09 01:02", VALUE, Stamp(2024, 2, 9, 1, 2)},
            {"2024-02-09 01:02:03.", VALUE, Stamp(2024, 2, 9, 1, 2, 3)},
            {"2024-02-09 01:02:03.5", VALUE, Stamp(2024, 2, 9, 1, 2, 3, 500000000)},
            {"2024-02-09 01:02:03.1234567", VALUE, Stamp(2024, 2, 9, 1, 2, 3, 123456000)},
            {"+2024-02-09", VALUE, Stamp(2024, 2, 9)},
            {"2024-02-09T01:02:03Z", SESSION, {}},
            {"2024-02-09 01:02:03+01:00", SESSION, {}},
            {"2024-02-09 01:02:03.5 UTC", SESSION, {}},
            {"01:02:03", SESSION, {}},
            {"T01:02", SESSION, {}},
            {"2024-02-09 24:00:00", REFUSED, {}},
            {"2024-02-09 01:60", REFUSED, {}},
            {"2024-02-30 01:02:03", REFUSED, {}},
            {"2024-02-09T", REFUSED, {}},
            {"2024-02-09 001:02", REFUSED, {}},
            {"2024-02-09 01-02", REFUSED, {}},
            {"2024-02-09x", REFUSED, {}},
            {"2024-02 01:02", REFUSED, {}},
            {"1234567-01-01", REFUSED, {}},
            {"", REFUSED, {}},
            {"x", REFUSED, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "'");
            // The output starts as a date that the rows do not expect, so a reader that reports
            // VALUE without writing the value is caught.
            TDWTimestamp value = Stamp(1, 1, 1);
            EXPECT_EQ(c.m_kind, SEReadServerTimestamp(c.m_text, value));
            if (VALUE == c.m_kind)
            {
                EXPECT_EQ(c.m_value, value);
            }
        }
    }

    // The quarter as a number, padded, "Q" and the number, or in words; the day of the year
    // padded to the count; more letters are refused.
    TEST(SEServerTextReaderTest, DatePatternsWriteQuartersAndDaysOfTheYear)
    {
        // 1 April 2024 is day 31 + 29 + 31 + 1 = 92 and a year earlier day 91; 1900, divisible by
        // 100 but not by 400, is no leap year and ends on day 365. Padding widens a number and
        // does not cut it, so day 274 is the same for D, DD and DDD.
        const std::pair<TDWTimestamp, std::u32string> cases[] = {
            {Stamp(2024, 2, 29, 13, 4, 5), U"1 01 Q1 1st quarter|60 60 060"},
            {Stamp(2024, 4, 1), U"2 02 Q2 2nd quarter|92 92 092"},
            {Stamp(2023, 4, 1), U"2 02 Q2 2nd quarter|91 91 091"},
            {Stamp(2024, 9, 30), U"3 03 Q3 3rd quarter|274 274 274"},
            {Stamp(2024, 12, 31), U"4 04 Q4 4th quarter|366 366 366"},
            {Stamp(1900, 12, 31), U"4 04 Q4 4th quarter|365 365 365"},
            {Stamp(5, 1, 9), U"1 01 Q1 1st quarter|9 09 009"},
        };
        // The pattern is parsed once and its parts serve all the stamps; the blanks and the bar
        // come out as they stand.
        const std::vector<SEServerDatePart> parts = SEReadServerDatePattern(std::string_view("Q QQ QQQ QQQQ|D DD DDD"));
        for (const auto& [stamp, expected] : cases)
        {
            SCOPED_TRACE(std::to_string(stamp.Year) + "-" + std::to_string(stamp.Month) + "-" + std::to_string(stamp.Day));
            EXPECT_EQ(expected, SEFormatServerDate(parts, stamp));
            // The standalone quarter (q) and month (L) are written as the quarter and the
            // month of a date.
            EXPECT_EQ(SEFormatServerDate(SEReadServerDatePattern(std::string_view("Q QQ QQQ QQQQ|M MM MMM MMMM")), stamp),
                      SEFormatServerDate(SEReadServerDatePattern(std::string_view("q qq qqq qqqq|L LL LLL LLLL")), stamp));
        }
        // The loop above compares two patterns with each other and would not notice the same wrong
        // text from both, so here one date is checked against fixed text.
        EXPECT_EQ(U"3 03 Q3 3rd quarter|9 09 Sep September",
                  SEFormatServerDate(SEReadServerDatePattern(std::string_view("q qq qqq qqqq|L LL LLL LLLL")), Stamp(2024, 9, 30)));
        // The first four are one letter longer than the longest forms written above. The refusal
        // comes from reading the pattern, before there is a date to format.
        for (const char* refused : {"QQQQQ", "qqqqq", "LLLLL", "DDDD", "z", "VV"})
        {
            SCOPED_TRACE(refused);
            EXPECT_THROW(SEReadServerDatePattern(std::string_view(refused)), SESqlEngineException);
        }
    }
}
