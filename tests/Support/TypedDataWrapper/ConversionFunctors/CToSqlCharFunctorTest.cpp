/*
 * Sends parameter values, given as narrow and as UTF-16LE text, through the converters and checks
 * what arrives: the diagnostic, the converted length and the value. The table tests go through
 * RunCases, which runs each case once per width, and CToSqlValueText turns the resulting bytes
 * back into text so that a case can state its value as a string. The fixture supplies Run for a
 * whole conversion and MakeConverter for tests that look at a converter's state or at errors
 * raised while making it. The last test compares the converters on offer with
 * CToSqlCells::IsFilled for every pair of type indexes.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <typeinfo>
#include <utility>

#include <sqlext.h>

#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxIntervalFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCharFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntegerFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalFunctor.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"
#include "tests/Support/TypedDataWrapper/TDWTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::Target;

        /// A parameter text, the SQL type it is sent as, and what arrives: the result and the
        /// value as text ("" when the result is an error and no value counts).
        struct CToSqlTextCase
        {
            // The positions of Target, as the cases use them, are SQL type, column size,
            // precision, scale, leading interval precision and the unsigned mark; -1 fills places
            // a case leaves open. Target{SQL_NUMERIC, -1, 5, 2} means five digits, two of them
            // after the point.
            Target m_target;
            std::string m_text;
            // Empty for success, otherwise the SQLSTATE, in some states followed by a slash and a
            // number. With 22003, 0 means too large, as 32768 into SQL_SMALLINT, 1 means too
            // small, as -1 into an unsigned SQL_TINYINT, and 2 covers cases such as nan. 01S07 is
            // a warning and still comes with a value.
            std::string m_result;
            std::string m_value;
        };

        template <typename T>
        std::string CToSqlNumberText(T in_value)
        {
            // to_chars writes no terminating zero, so the string is built from the end pointer. 64
            // characters hold any 64-bit integer and the shortest form of any double, and that
            // form keeps the sign of a zero: -0.0 gives "-0".
            char text[64];
            const auto end = std::to_chars(text, text + sizeof(text), in_value).ptr;
            return std::string(text, end);
        }

        /// The value the target holds, as the cases write it.
        std::string CToSqlValueText(const Target& in_target, const CToSqlTest::Outcome& in_outcome)
        {
            const auto& bytes = in_outcome.m_bytes;
            // The argument serves only to name the type. Copying with memcpy needs no alignment of
            // the byte buffer, and a buffer too short for the type yields a zero value instead of
            // a read past its end.
            auto load = [&](auto in_zero) {
                decltype(in_zero) value{};
                if (bytes.size() >= sizeof(value))
                {
                    std::memcpy(&value, bytes.data(), sizeof(value));
                }
                return value;
            };
            // The SQL type does not say how to read the top bit: byte 0xFF is 255 for an unsigned
            // target and -1 for a signed one.
            const bool isUnsigned = in_target.m_isUnsigned;
            switch (in_target.m_sqlType)
            {
                case SQL_BIT:
                    return CToSqlNumberText(static_cast<int>(load(std::uint8_t{})));
                case SQL_TINYINT:
                    return isUnsigned ? CToSqlNumberText(static_cast<int>(load(std::uint8_t{})))
                                      : CToSqlNumberText(static_cast<int>(load(std::int8_t{})));
                case SQL_SMALLINT:
                    return isUnsigned ? CToSqlNumberText(load(std::uint16_t{})) : CToSqlNumberText(load(std::int16_t{}));
                case SQL_INTEGER:
                    return isUnsigned ? CToSqlNumberText(load(std::uint32_t{})) : CToSqlNumberText(load(std::int32_t{}));
                case SQL_BIGINT:
                    return isUnsigned ? CToSqlNumberText(load(std::uint64_t{})) : CToSqlNumberText(load(std::int64_t{}));
                case SQL_REAL:
                    return CToSqlNumberText(load(float{}));
                case SQL_FLOAT:
                case SQL_DOUBLE:
                    return CToSqlNumberText(load(double{}));
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                    return load(TDWExactNumericType()).ToString(true);
                case SQL_TYPE_DATE:
                {
                    const TDWDate date = load(TDWDate());
                    return std::to_string(date.Year) + "-" + std::to_string(date.Month) + "-" + std::to_string(date.Day);
                }
                case SQL_TYPE_TIME:
                {
                    const TDWTime time = load(TDWTime());
                    // Fraction is a count of nanoseconds printed without leading zeros: .125
                    // seconds shows as 125000000 and no fraction as 0. The digits after the point
                    // are therefore a whole number, here and for timestamps.
                    return std::to_string(time.Hour) + ":" + std::to_string(time.Minute) + ":" + std::to_string(time.Second) +
                           "." + std::to_string(time.Fraction);
                }
                case SQL_TYPE_TIMESTAMP:
                {
                    const TDWTimestamp t = load(TDWTimestamp());
                    return std::to_string(t.Year) + "-" + std::to_string(t.Month) + "-" + std::to_string(t.Day) + " " +
                           std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second) + "." +
                           std::to_string(t.Fraction);
                }
                case SQL_GUID:
                    return load(TDWGuid()).ToString();
                default:
                    break;
            }
            // Intervals: 32-bit fields, largest unit first, then the sign.
            std::string text;
            // The last four bytes hold the sign, the rest are fields. A value of 24 bytes gives
            // (24 - 4) / 4 = 5 fields, and the sign is then read from byte 20. A fraction field
            // counts units of the target's precision, not nanoseconds: .5 seconds is 500000 at
            // precision 6, .25 is 250 at precision 3.
            const std::size_t fields = (bytes.size() - 4) / 4;
            if (0 != bytes[4 * fields])
            {
                text = "-";
            }
            for (std::size_t i = 0; i < fields; ++i)
            {
                std::uint32_t field = 0;
                std::memcpy(&field, bytes.data() + 4 * i, 4);
                // Fields are joined without padding, so "3 04:05" reads back as 3:4:5.
                text += (0 == i ? "" : ":") + std::to_string(field);
            }
            return text;
        }

        class CToSqlCharFunctorTest : public CToSqlTest::CToSqlFixture
        {
        protected:
            /// Runs every case from SQL_C_CHAR and from SQL_C_WCHAR (UTF-16LE).
            void RunCases(const std::vector<CToSqlTextCase>& in_cases)
            {
                for (const CToSqlTextCase& c : in_cases)
                {
                    // Both widths must give the same result and value, so one table row covers two
                    // source types.
                    for (const bool wide : {false, true})
                    {
                        const CToSqlTest::Outcome outcome =
                            Run(wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? CToSqlTest::Utf16(c.m_text) : c.m_text, c.m_target);
                        const std::string where = "'" + c.m_text + "' into " + std::to_string(c.m_target.m_sqlType) + (wide ? " (wide)" : "");
                        EXPECT_EQ(c.m_result, outcome.m_result) << where;
                        EXPECT_FALSE(outcome.m_isNull) << where;
                        if (!c.m_value.empty())
                        {
                            // The last metadata entry belongs to the run just made, so this check
                            // has to come before another Run. Its type gives the fixed size that
                            // the reported length must match.
                            EXPECT_EQ(CToSqlCells::FixedTargetSize(m_metadata.back()->GetTDWType()), outcome.m_convertedLength) << where;
                            EXPECT_EQ(c.m_value, CToSqlValueText(c.m_target, outcome)) << where;
                        }
                    }
                }
            }
        };
    }

    // Outer blanks are ignored and a fraction of zeros is accepted, so "42.0" is 42, while 42.5 is
    // refused with 22001. BIT treats fractions differently: 1.5 arrives as 1 with a warning. It
    // also answers an empty text with 22003 where the integers answer 22018. The words inf,
    // infinity and nan count as numbers out of range, but a piece of one, like "in", is invalid
    // text.
    TEST_F(CToSqlCharFunctorTest, TextIntoIntegersAndBit)
    {
        const Target integer{SQL_INTEGER};
        const Target smallint{SQL_SMALLINT};
        const Target utinyint{SQL_TINYINT, -1, -1, -1, -1, true};
        RunCases({
            {integer, "  42  ", "", "42"},
            {integer, "42.0", "", "42"},
            {integer, "12.00", "", "12"},
            {integer, "-123456", "", "-123456"},
            {integer, "42.5", "22001", ""},
            {integer, "1.5", "22001", ""},
            {integer, "-0.5", "22001", ""},
            {integer, "abc", "22018", ""},  // letters are invalid text, posted like every other problem
            {integer, "4x", "22018", ""},
            {integer, "   ", "22018", ""},
            {integer, "", "22018", ""},
            {smallint, "inf", "22003/0", ""},
            {smallint, "Infinity", "22003/0", ""},
            {smallint, "INF", "22003/0", ""},
            {smallint, "-inf", "22003/1", ""},
            {smallint, "nan", "22003/2", ""},
            {smallint, "in", "22018", ""},
            {smallint, "-32768", "", "-32768"},
            {smallint, "32768", "22003/0", ""},
            {utinyint, "300", "22003/0", ""},
            {utinyint, "-1", "22003/1", ""},
            {utinyint, "255", "", "255"},
            {Target{SQL_TINYINT}, "-128", "", "-128"},
            {Target{SQL_SMALLINT, -1, -1, -1, -1, true}, "65535", "", "65535"},
            {Target{SQL_INTEGER, -1, -1, -1, -1, true}, "4294967296", "22003/0", ""},
            {Target{SQL_BIGINT}, "-9223372036854775808", "", "-9223372036854775808"},
            {Target{SQL_BIGINT}, "9223372036854775808", "22003/0", ""},
            {Target{SQL_BIGINT, -1, -1, -1, -1, true}, "18446744073709551615", "", "18446744073709551615"},
            {Target{SQL_BIT}, "0", "", "0"},
            {Target{SQL_BIT}, " 1 ", "", "1"},
            {Target{SQL_BIT}, "0.5", "01S07/0", "0"},
            {Target{SQL_BIT}, "1.5", "01S07/1", "1"},
            {Target{SQL_BIT}, "2", "22003/0", ""},
            {Target{SQL_BIT}, "-1", "22003/1", ""},
            {Target{SQL_BIT}, "", "22003/2", ""},
            {Target{SQL_BIT}, "inf", "22003/2", ""},
            {Target{SQL_BIT}, "yes", "22018", ""},
        });
    }

    // A floating value too large for the type is refused, but one too small becomes zero. 1e-320
    // lies under the smallest normal double, about 2.2e-308, and -1e-40 under the smallest normal
    // float, about 1.2e-38; both arrive as zero although a subnormal could represent them. For
    // exact types the integer digits allowed are precision minus scale: -1234.5 needs four, and
    // precision 5 with scale 2 leaves three. Surplus fraction digits pass only when they are
    // zeros, as in 1.20 at scale 1.
    TEST_F(CToSqlCharFunctorTest, TextIntoFloatingAndExactNumbers)
    {
        RunCases({
            {Target{SQL_DOUBLE}, " 2.5 ", "", "2.5"},
            {Target{SQL_DOUBLE}, "inf", "", "inf"},
            {Target{SQL_DOUBLE}, "-Infinity", "", "-inf"},
            {Target{SQL_DOUBLE}, "1e400", "22003/0", ""},
            {Target{SQL_DOUBLE}, "-1e400", "22003/1", ""},
            {Target{SQL_DOUBLE}, "1e-320", "", "0"},
            // A zero keeps the text's sign, and so does a value too small for the type.
            {Target{SQL_DOUBLE}, "-0.0", "", "-0"},
            {Target{SQL_DOUBLE}, "-1e-320", "", "-0"},
            {Target{SQL_DOUBLE}, "0.0", "", "0"},
            {Target{SQL_REAL}, "-0.0", "", "-0"},
            {Target{SQL_REAL}, "-1e-40", "", "-0"},
            {Target{SQL_DOUBLE}, "abc", "22018", ""},
            {Target{SQL_DOUBLE}, "  ", "22018", ""},
            {Target{SQL_FLOAT}, "-0.125", "", "-0.125"},
            {Target{SQL_REAL}, "0.5", "", "0.5"},
            {Target{SQL_REAL}, "1e39", "22003/0", ""},
            {Target{SQL_NUMERIC, -1, 5, 1}, "1.25", "22003/0", ""},
            {Target{SQL_DECIMAL, -1, 5, 1}, "1.25", "22003/0", ""},
            {Target{SQL_DECIMAL, -1, 5, 1}, "1.20", "", "1.2"},
            // Fraction digits the scale cannot hold are refused as out of range, never rounded
            // away, at any scale and sign.
            {Target{SQL_DECIMAL, -1, 5, 0}, "1.5", "22003/0", ""},
            {Target{SQL_NUMERIC, -1, 5, 0}, "1.5", "22003/0", ""},
            {Target{SQL_NUMERIC, -1, 5, 0}, "-1.5", "22003/1", ""},
            {Target{SQL_DECIMAL, -1, 5, 0}, "1.0", "", "1"},
            {Target{SQL_NUMERIC, -1, 5, 0}, "123456", "22003/0", ""},
            {Target{SQL_DECIMAL, -1, 5, 0}, "123456", "22003/0", ""},  // DECIMAL keeps its precision too
            {Target{SQL_DECIMAL, -1, 5, 0}, "12345", "", "12345"},
            {Target{SQL_NUMERIC, -1, 5, 2}, "-123.45", "", "-123.45"},
            {Target{SQL_NUMERIC, -1, 5, 2}, "-1234.5", "22003/1", ""},
            {Target{SQL_NUMERIC, -1, 10, 2}, "1e3", "", "1000.00"},
            {Target{SQL_NUMERIC, -1, 10, 2}, " 0.5 ", "", "0.50"},
            {Target{SQL_NUMERIC, -1, 10, 2}, "inf", "22003/0", ""},
            {Target{SQL_NUMERIC, -1, 10, 2}, "-inf", "22003/1", ""},
            {Target{SQL_NUMERIC, -1, 10, 2}, "NaN", "22003/2", ""},
            {Target{SQL_NUMERIC, -1, 10, 2}, "x1", "22018", ""},
            {Target{SQL_NUMERIC, -1, 10, 2}, "  ", "22018", ""},
        });
    }

    // Text that does not parse, or that names a day which does not exist such as 2023-02-29, gives
    // 22018. Text that parses but would lose something gives 22008: a time of day other than
    // midnight into a date, or nonzero fraction digits beyond the precision. At precision 2, .120
    // passes and .125 does not. A date alone becomes midnight of that day as a timestamp, but is
    // invalid for a time.
    TEST_F(CToSqlCharFunctorTest, TextIntoDatesTimesAndTimestamps)
    {
        RunCases({
            {Target{SQL_TYPE_DATE}, "2024-02-29", "", "2024-2-29"},
            {Target{SQL_TYPE_DATE}, " 2024-02-29 ", "", "2024-2-29"},
            {Target{SQL_TYPE_DATE}, "2023-02-29", "22018", ""},
            {Target{SQL_TYPE_DATE}, "2024-01-01 10:00:00", "22008", ""},
            {Target{SQL_TYPE_DATE}, "2024-01-01 00:00:00", "", "2024-1-1"},
            {Target{SQL_TYPE_DATE}, "{d '2024-03-05'}", "", "2024-3-5"},
            {Target{SQL_TYPE_DATE}, "{x '2024-03-05'}", "22018", ""},
            {Target{SQL_TYPE_DATE}, "10:00:00", "22018", ""},
            {Target{SQL_TYPE_DATE}, "+2024-01-01", "22018", ""},
            {Target{SQL_TYPE_DATE}, "   ", "22018", ""},
            {Target{SQL_TYPE_TIME, -1, 3}, "10:20:30.125", "", "10:20:30.125000000"},
            {Target{SQL_TYPE_TIME, -1, 2}, "10:20:30.125", "22008", ""},
            {Target{SQL_TYPE_TIME, -1, 2}, "10:20:30.120", "", "10:20:30.120000000"},
            {Target{SQL_TYPE_TIME, -1, 0}, "2024-01-01", "22018", ""},
            {Target{SQL_TYPE_TIME, -1, 0}, "00:00:00", "", "0:0:0.0"},
            {Target{SQL_TYPE_TIME, -1, 9}, "{t '01:02:03.123456789'}", "", "1:2:3.123456789"},
            {Target{SQL_TYPE_TIME, -1, 0}, "25:00:00", "22018", ""},
            {Target{SQL_TYPE_TIMESTAMP, -1, 6}, "2024-01-02 03:04:05.123456", "", "2024-1-2 3:4:5.123456000"},
            {Target{SQL_TYPE_TIMESTAMP, -1, 3}, "2024-01-02 03:04:05.1234", "22008", ""},
            {Target{SQL_TYPE_TIMESTAMP, -1, 3}, "2024-01-02 03:04:05.1230", "", "2024-1-2 3:4:5.123000000"},
            {Target{SQL_TYPE_TIMESTAMP, -1, 0}, "2024-01-02", "", "2024-1-2 0:0:0.0"},
            {Target{SQL_TYPE_TIMESTAMP, -1, 6}, "{ts '2024-01-02 03:04:05'}", "", "2024-1-2 3:4:5.0"},
            {Target{SQL_TYPE_TIMESTAMP, -1, 6}, "noon", "22018", ""},
        });
    }

    // Text with a time but no date needs a date from the clock, so the test compares with the
    // local date it computes itself. TZ is set for the process during the conversion and put back
    // before the checks.
    TEST_F(CToSqlCharFunctorTest, ABareTimeIntoATimestampTakesTodaysLocalDate)
    {
        const char* const previous = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        // Afterwards previous is only compared with null, to tell an unset variable from an empty
        // one.
        const std::string saved = (nullptr == previous) ? "" : previous;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        const CToSqlTest::Outcome outcome = Run(SQL_C_CHAR, "10:11:12", Target{SQL_TYPE_TIMESTAMP, -1, 0});
        // A TZ that was unset is removed again, not set to empty, as the two can select different
        // zones. tzset then makes the C library read the restored value.
        if (nullptr == previous)
        {
            ::unsetenv("TZ");
        }
        else
        {
            ::setenv("TZ", saved.c_str(), 1);
        }
        ::tzset();
        EXPECT_EQ("", outcome.m_result);
        EXPECT_EQ(std::to_string(today.tm_year + 1900) + "-" + std::to_string(today.tm_mon + 1) + "-" +
                      std::to_string(today.tm_mday) + " 10:11:12.0",
            CToSqlValueText(Target{SQL_TYPE_TIMESTAMP}, outcome));
    }

    // An INTERVAL literal must carry the target's own qualifier, so '5' HOUR into a day interval
    // is 22018. 24 hours or 60 minutes in a lower field are carried up: "1:60" becomes 2 hours 0
    // minutes. Months are not carried, so "1-12" is invalid. A leading field with too many digits,
    // or seconds with more fraction digits than the precision holds, gives 22015 with 0 for a
    // positive and 1 for a negative value. 123 days needs leading precision 3.
    TEST_F(CToSqlCharFunctorTest, TextIntoEveryIntervalType)
    {
        RunCases({
            {Target{SQL_INTERVAL_DAY}, "-5", "", "-5"},
            {Target{SQL_INTERVAL_DAY}, "0", "", "0"},
            {Target{SQL_INTERVAL_DAY}, "-0", "", "0"},  // zero is never negative
            {Target{SQL_INTERVAL_DAY}, "123", "22015/0", ""},
            {Target{SQL_INTERVAL_DAY, -1, -1, -1, 3}, "123", "", "123"},
            {Target{SQL_INTERVAL_DAY}, "INTERVAL '5' DAY", "", "5"},
            {Target{SQL_INTERVAL_DAY}, "INTERVAL '5' HOUR", "22018", ""},
            {Target{SQL_INTERVAL_DAY}, "five", "22018", ""},
            {Target{SQL_INTERVAL_DAY_TO_HOUR}, "3 04", "", "3:4"},
            {Target{SQL_INTERVAL_DAY_TO_HOUR}, "3 24", "", "4:0"},  // hours beyond a day fold into days
            {Target{SQL_INTERVAL_DAY_TO_MINUTE}, "-3 04:05", "", "-3:4:5"},
            {Target{SQL_INTERVAL_DAY_TO_SECOND, -1, 6}, "3 04:05:06.5", "", "3:4:5:6:500000"},
            {Target{SQL_INTERVAL_HOUR}, "25", "", "25"},
            {Target{SQL_INTERVAL_HOUR_TO_MINUTE}, "25:30", "", "25:30"},
            {Target{SQL_INTERVAL_HOUR_TO_MINUTE}, "1:60", "", "2:0"},
            {Target{SQL_INTERVAL_HOUR_TO_SECOND, -1, 3}, "1:02:03.25", "", "1:2:3:250"},
            {Target{SQL_INTERVAL_MINUTE}, "90", "", "90"},
            {Target{SQL_INTERVAL_MINUTE_TO_SECOND, -1, 0}, "2:03", "", "2:3:0"},
            {Target{SQL_INTERVAL_MONTH}, "14", "", "14"},
            {Target{SQL_INTERVAL_SECOND, -1, 2}, "-12.34", "", "-12:34"},
            {Target{SQL_INTERVAL_SECOND, -1, 2}, "12.345", "22015/0", ""},
            {Target{SQL_INTERVAL_SECOND, -1, 2}, "-12.345", "22015/1", ""},
            {Target{SQL_INTERVAL_YEAR}, "12", "", "12"},
            {Target{SQL_INTERVAL_YEAR}, "INTERVAL '1-06' YEAR TO MONTH", "22018", ""},
            {Target{SQL_INTERVAL_YEAR_TO_MONTH}, "1-06", "", "1:6"},
            {Target{SQL_INTERVAL_YEAR_TO_MONTH}, "-1-06", "", "-1:6"},
            {Target{SQL_INTERVAL_YEAR_TO_MONTH}, "1-12", "22018", ""},
            {Target{SQL_INTERVAL_YEAR_TO_MONTH}, "INTERVAL '2-03' YEAR TO MONTH", "", "2:3"},
        });
    }

    // The bare, braced and {guid '...'} forms give the same value, and letter case is not kept:
    // the text read back is in capitals. A GUID that is one digit short or contains a letter such
    // as g gives 22003/2, not 22018.
    TEST_F(CToSqlCharFunctorTest, TextIntoGuids)
    {
        const Target guid{SQL_GUID};
        RunCases({
            {guid, "12345678-9abc-DEF0-1234-56789abcdef0", "", "12345678-9ABC-DEF0-1234-56789ABCDEF0"},
            {guid, "{12345678-9abc-def0-1234-56789abcdef0}", "", "12345678-9ABC-DEF0-1234-56789ABCDEF0"},
            {guid, "{guid '12345678-9abc-def0-1234-56789abcdef0'}", "", "12345678-9ABC-DEF0-1234-56789ABCDEF0"},
            {guid, "12345678-9abc-def0-1234-56789abcdef", "22003/2", ""},
            {guid, "12345678-9abc-def0-1234-56789abcdefg", "22003/2", ""},
            {guid, "  ", "22003/2", ""},
        });
    }

    TEST_F(CToSqlCharFunctorTest, WideTextBeyondOneByteIsInvalidForEveryParsedTarget)
    {
        // The length is passed because the text contains zero bytes, at which a plain C string
        // would end. Read as little-endian, the bytes are the units 0x0031 and 0x0100. The second
        // has a low byte of 0, so taking just the low bytes would hide the character instead of
        // refusing it.
        const std::string wide = std::string("1\0\x00\x01", 4);  // "1" and U+0100
        for (const std::int16_t type : {SQL_INTEGER, SQL_BIT, SQL_NUMERIC, SQL_TYPE_DATE, SQL_INTERVAL_DAY, SQL_GUID, SQL_VARBINARY, SQL_DOUBLE})
        {
            EXPECT_EQ("22018", Run(SQL_C_WCHAR, wide, Target{type, 10}).m_result) << type;
        }
        // An odd byte count loses its last byte.
        EXPECT_EQ("42", CToSqlValueText(Target{SQL_INTEGER}, Run(SQL_C_WCHAR, CToSqlTest::Utf16("42") + "7", Target{SQL_INTEGER})));
    }

    // Two digits make one byte, and the column size cuts the result: AABBCC into two bytes leaves
    // AA BB with 01004. A column size of 0 sets no limit, so "0xABCD" arrives whole.
    TEST_F(CToSqlCharFunctorTest, HexadecimalTextIntoBinary)
    {
        struct Case
        {
            std::int64_t m_columnSize;
            std::string m_text;
            std::string m_result;
            std::string m_bytes;
        };
        const Case cases[] = {
            {10, "0x0aFf", "", "\x0a\xff"},
            {0, "0xABCD", "", "\xab\xcd"},
            {0, "ABC", "", "\xab"},                       // the odd last digit is dropped
            {10, "0x1", "", ""},                           // the prefix is skipped, one digit is nothing
            {10, "0X12  ", "", "\x12"},                    // trailing blanks are dropped
            {10, "GG", "22018", ""},
            {10, "AB CD", "22018", ""},                    // a blank inside the digits
            {10, " ABCD", "22018", ""},                    // leading blanks are not dropped
            {10, "0x", "22018", ""},                       // too short for a prefix
            {2, "AABBCC", "01004", "\xaa\xbb"},
            {1, "ABCD", "01004", "\xab"},
            {0, "", "", ""},
        };
        for (const Case& c : cases)
        {
            for (const bool wide : {false, true})
            {
                for (const std::int16_t type : {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY})
                {
                    const CToSqlTest::Outcome outcome =
                        Run(wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? CToSqlTest::Utf16(c.m_text) : c.m_text, Target{type, c.m_columnSize});
                    EXPECT_EQ(c.m_result, outcome.m_result) << c.m_text << " " << type;
                    // Truncation still delivers bytes, so they are checked for 01004 as well as
                    // for success.
                    if (c.m_result != "22018")
                    {
                        EXPECT_EQ(c.m_bytes, outcome.Text()) << c.m_text << " " << type;
                        EXPECT_EQ(c.m_bytes.size(), outcome.m_convertedLength) << c.m_text;
                    }
                }
            }
        }
    }

    TEST_F(CToSqlCharFunctorTest, BinaryTargetsAreSizedFromEachValue)
    {
        // One converter for values of any length: "0xABCD" needs 3 bytes of room (2 used),
        // a longer value later gets more.
        const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_CHAR, Target{SQL_VARBINARY, 0});
        using NarrowHex = VekCToSqlConverter<CToSqlFunctor<TDW_C_CHAR, TDW_SQL_VARBINARY>>;
        // The cast to a reference throws std::bad_cast if the converter is of another class.
        // functor refers into the converter, so later size queries show what the most recent run
        // left there.
        auto& functor = dynamic_cast<NarrowHex&>(*converter).GetFunctor();
        EXPECT_EQ("\xab\xcd", Run(*converter, SQL_C_CHAR, "0xABCD", Target{SQL_VARBINARY, 0}).Text());
        // The estimate is half the text length, 6 / 2 = 3, and counts the prefix that the
        // conversion then skips.
        EXPECT_EQ(3U, functor.GetMaxTargetSize());
        EXPECT_EQ(std::string(500, '\x11'), Run(*converter, SQL_C_CHAR, std::string(1000, '1'), Target{SQL_VARBINARY, 0}).Text());
        // 1000 digits give 500 bytes although the first run had settled on 3.
        EXPECT_EQ(500U, functor.GetMaxTargetSize());

        const std::unique_ptr<ICToSqlConverter> wide = MakeConverter(SQL_C_WCHAR, Target{SQL_VARBINARY, 0});
        Run(*wide, SQL_C_WCHAR, CToSqlTest::Utf16("ABCD"), Target{SQL_VARBINARY, 0});
        using WideHex = VekCToSqlConverter<CToSqlFunctor<TDW_C_WCHAR, TDW_SQL_VARBINARY>>;
        // Wide text is measured in characters, not bytes: "ABCD" takes 8 bytes but is 4 digits, so
        // the size is 2.
        EXPECT_EQ(2U, dynamic_cast<WideHex&>(*wide).GetFunctor().GetMaxTargetSize());
    }

    TEST_F(CToSqlCharFunctorTest, PrecisionsThatValuesCannotHoldAreRefusedWhenTheConverterIsMade)
    {
        // Fractional precisions above 9 are refused by the metadata itself; leading precisions
        // reach the converter as the descriptor set them.
        EXPECT_EQ("InvalidLeadingPrecision", Testing::RaisedKey([&] { MakeConverter(SQL_C_CHAR, Target{SQL_INTERVAL_YEAR, -1, -1, -1, 0}); }));
        EXPECT_EQ("InvalidLeadingPrecision", Testing::RaisedKey([&] { MakeConverter(SQL_C_CHAR, Target{SQL_INTERVAL_HOUR, -1, -1, -1, 10}); }));
        EXPECT_EQ("<none>", Testing::RaisedKey([&] { MakeConverter(SQL_C_CHAR, Target{SQL_INTERVAL_HOUR, -1, -1, -1, 9}); }));
        EXPECT_EQ("<none>", Testing::RaisedKey([&] { MakeConverter(SQL_C_CHAR, Target{SQL_TYPE_TIME, -1, 9}); }));
    }

    namespace
    {
        // Gives the converter class expected for each SQL type of one source row, in order, so
        // that entry i belongs to TDW_SQL_CHAR + i. Pointers are stored because type_info cannot
        // be copied; the objects they point at live until the program ends. Character targets get
        // nullptr.
        template <int C, int... Ss>
        std::vector<const std::type_info*> CToSqlExpectedTypes(std::integer_sequence<int, Ss...>)
        {
            // The index arrives as an integral_constant, so its value is part of the argument's
            // type and can serve as a template argument. A plain int parameter could not.
            auto one = [](auto in_s) -> const std::type_info* {
                constexpr int s = decltype(in_s)::value;
                // In a generic lambda, if constexpr leaves the branch not taken uninstantiated, so
                // the pair class is not formed for a character target.
                if constexpr (CToSqlCells::IsCharacterTarget(s))
                {
                    return nullptr;
                }
                else
                {
                    return &typeid(VekCToSqlConverter<CToSqlFunctor<static_cast<TDWType>(C), static_cast<TDWType>(s)>>);
                }
            };
            return {one(std::integral_constant<int, TDW_SQL_CHAR + Ss>())...};
        }
    }

    // Checks two things: that converters exist for exactly the filled cells, and that each cell of
    // the two text rows with a target other than text yields its own class.
    TEST_F(CToSqlCharFunctorTest, EveryCellOfTheTextRowsMakesItsOwnConverterAndNoOtherCellIsFilledYet)
    {
        const auto rowTypes = [](int in_c) {
            // The + 1 includes TDW_SQL_GUID itself. The row has to be a template argument, so the
            // runtime index picks one of two instantiations.
            constexpr auto seq = std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_CHAR + 1>();
            return (TDW_C_CHAR == in_c) ? CToSqlExpectedTypes<TDW_C_CHAR>(seq) : CToSqlExpectedTypes<TDW_C_WCHAR>(seq);
        };
        auto sqlMetadata = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR);
        // target is built on sqlMetadata and has to reflect later changes to it, as the loops
        // below rename the type there and pass the same target each time. sqlMetadata is declared
        // first and therefore destroyed last.
        const std::unique_ptr<SqlData> target = m_dataFactory.CreateNewSqlData(sqlMetadata.get());
        for (int c = 0; c < TDW_TYPE_COUNT; ++c)
        {
            for (int s = 0; s < TDW_TYPE_COUNT; ++s)
            {
                // Every row is built: each filled cell has its converter.
                const bool built = CToSqlCells::IsFilled(c, s);
                EXPECT_EQ(built, m_converters.HasCToSqlConverter(static_cast<TDWType>(c), static_cast<TDWType>(s))) << c << "," << s;
                if ((TDW_C_DEFAULT == c) || built)
                {
                    continue;
                }
                // Every pair without a converter is refused by name, with the exception's class.
                SqlCData source(&m_cMetadataFactory, SQL_C_CHAR);
                // The source is made as an ordinary SQL_C_CHAR and renamed afterwards, because c
                // runs over every type index and not only over those of C types.
                source.GetMetadata()->SetTDWType(static_cast<TDWType>(c));
                sqlMetadata->SetTDWType(static_cast<TDWType>(s));
                EXPECT_THROW(m_converters.CreateNewCToSqlConverter(source, *target, &m_warnings), InvalidTypeConversionException)
                    << c << "," << s;
            }
        }
        // The pair converters of the two rows, by class (makers may share an address once
        // the linker folds identical code).
        for (const int c : {TDW_C_CHAR, TDW_C_WCHAR})
        {
            const auto expected = rowTypes(c);
            for (int s = TDW_SQL_CHAR; s <= TDW_SQL_GUID; ++s)
            {
                // nullptr stands for a character target, whose class is not compared here.
                if (nullptr == expected[s - TDW_SQL_CHAR])
                {
                    continue;
                }
                // The holder's metadata names the cell; precisions every target accepts.
                SqlCData source(&m_cMetadataFactory, (TDW_C_CHAR == c) ? SQL_C_CHAR : SQL_C_WCHAR);
                SetWideEncoding(source);
                sqlMetadata->SetTDWType(static_cast<TDWType>(s));
                sqlMetadata->SetPrecision(2);
                sqlMetadata->SetIntervalPrecision(2);
                const std::unique_ptr<ICToSqlConverter> converter = m_converters.CreateNewCToSqlConverter(source, *target, &m_warnings);
                // typeid on the dereferenced pointer gives the dynamic class of the converter, not
                // the interface it is held by.
                EXPECT_EQ(*expected[s - TDW_SQL_CHAR], typeid(*converter)) << c << "," << s;
            }
        }
    }
}
