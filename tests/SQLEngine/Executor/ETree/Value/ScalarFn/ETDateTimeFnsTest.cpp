/*
 * Drives the date and time functions of the expression tree through their factory and compares
 * what they answer with fixed texts, numbers and the C library's calendar. Helper functions wrap
 * plain values in literal nodes, describe them with SQL metadata, build and open the function, and
 * read one value through an ETDataRequest. The tests are mostly tables of rows run in a loop, so a
 * new case is usually one more row. The metadata is handed over as raw pointers, so the helpers
 * keep the owners in local variables until the value has been read. The week test skips the
 * factory and calls ETCalendar directly.
 */
#include <sqlext.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../Support/TypedDataWrapper/TDWTestHelpers.h"
#include "../../ETreeTestSupport.h"
#include "ScalarFnTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCalendar.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;
        using Support::TDWTimestamp;

        // The time fields default to zero, so Stamp(2021, 1, 1) is midnight with no fraction. The
        // fraction is in nanoseconds: 600000000 is 0.6 seconds. The year is signed because the
        // tables also use years before 1.
        TDWTimestamp Stamp(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day, std::uint16_t in_hour = 0,
            std::uint16_t in_minute = 0, std::uint16_t in_second = 0, std::uint32_t in_fraction = 0)
        {
            return Support::Testing::RawTimestamp(in_year, in_month, in_day, in_hour, in_minute, in_second, in_fraction);
        }

        // Month to second are padded to two digits and the fraction to nine, but the year is
        // written as it is. Year -1 therefore reads "-1-06-01 00:00:00.000000000", which is the
        // form the expected texts must have.
        std::string StampText(const TDWTimestamp& in_value)
        {
            // Even the widest fields that Stamp accepts, a six-character year, five-digit fields
            // and a ten-digit fraction, need 48 bytes with the terminator.
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%d-%02u-%02u %02u:%02u:%02u.%09u", in_value.Year, in_value.Month,
                in_value.Day, in_value.Hour, in_value.Minute, in_value.Second, in_value.Fraction);
            return buffer;
        }

        /// The function of the id over the nodes read as the expected types, opened.
        ETValueExprPtr OpenedCall(SEScalarFnId in_id, Support::SqlTypeMetadata* in_result,
                                  const std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& in_expected,
                                  std::vector<ETValueExprPtr> in_nodes)
        {
            ETScalarFnCall call;
            call.m_id = in_id;
            call.m_result = in_result;
            for (const auto& type : in_expected)
            {
                // The call only borrows the metadata. The caller stays the owner and must keep
                // both in_expected and in_result alive while it uses the function.
                call.m_expected.push_back(type.get());
            }
            // The nodes move into the list in operand order, so the position of a node must match
            // the position of its type in m_expected.
            ETValueExprPtr fn(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(in_nodes))));
            // Opened here once, so that callers can go straight to RetrieveData.
            fn->Open();
            return fn;
        }

        /// TIMESTAMPADD or TIMESTAMPDIFF through the factory; the result as text.
        std::string RunDateFn(SEScalarFnId in_id, const char* in_interval, std::int64_t in_count, const TDWTimestamp& in_from, const TDWTimestamp& in_to)
        {
            // Declared before the function, so it is destroyed after it: locals go in reverse
            // order, and the metadata outlives the node that was given pointers to it.
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> owned;
            owned.push_back(Metadata(SQL_VARCHAR));
            std::vector<ETValueExprPtr> nodes;
            // The interval is an ordinary text operand, the first of three, and not a setting on
            // the call. That is how the tables can pass lower case or unknown names.
            nodes.emplace_back(new ScalarFnTesting::BytesValue(in_interval));
            // The second operand depends on the function: a BIGINT count for TIMESTAMPADD, a start
            // timestamp for TIMESTAMPDIFF. The parameter that does not apply, in_from or in_count,
            // is not read.
            if (SE_FN_TIMESTAMPADD == in_id)
            {
                owned.push_back(Metadata(SQL_BIGINT));
                nodes.emplace_back(new ETFixedLiteral<std::int64_t>(in_count));
            }
            else
            {
                owned.push_back(Metadata(SQL_TYPE_TIMESTAMP));
                nodes.emplace_back(new ETFixedLiteral<TDWTimestamp>(in_from));
            }
            // The third operand is a timestamp in both cases: the one the count is added to, or
            // the end of the span that starts at in_from.
            owned.push_back(Metadata(SQL_TYPE_TIMESTAMP));
            nodes.emplace_back(new ETFixedLiteral<TDWTimestamp>(in_to));
            // This choice and the cast of the buffer at the end must agree, since the buffer is
            // untyped: a TDWTimestamp for TIMESTAMPADD, a 64-bit integer for TIMESTAMPDIFF.
            std::unique_ptr<Support::SqlTypeMetadata> result =
                Metadata((SE_FN_TIMESTAMPADD == in_id) ? SQL_TYPE_TIMESTAMP : SQL_BIGINT);
            ETValueExprPtr fn = OpenedCall(in_id, result.get(), owned, std::move(nodes));
            ETDataRequest request(result.get(), true);
            fn->RetrieveData(request);
            const void* buffer = request.GetSqlData()->GetBuffer();
            return (SE_FN_TIMESTAMPADD == in_id) ? StampText(*static_cast<const TDWTimestamp*>(buffer))
                                                 : std::to_string(*static_cast<const std::int64_t*>(buffer));
        }

        /// DATE_FORMAT of the timestamp by the pattern through the factory: the text, "NULL",
        /// or the refusal's first parameter.
        std::string FormatDate(const TDWTimestamp* in_value, const char* in_pattern)
        {
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> owned;
            owned.push_back(Metadata(SQL_TYPE_TIMESTAMP));
            owned.push_back(Metadata(SQL_VARCHAR));
            // Applies to the pattern's type just pushed, not to the timestamp's, so it has to
            // follow the second push_back.
            owned.back()->SetLength(1000);
            std::vector<ETValueExprPtr> nodes;
            if (nullptr == in_value)
            {
                // An IntValue of nullopt serves as the NULL of either operand. The declared type
                // stays TIMESTAMP or VARCHAR, only the value is absent.
                nodes.emplace_back(new ETTesting::IntValue(std::nullopt));
            }
            else
            {
                nodes.emplace_back(new ETFixedLiteral<TDWTimestamp>(*in_value));
            }
            if (nullptr == in_pattern)
            {
                nodes.emplace_back(new ETTesting::IntValue(std::nullopt));
            }
            else
            {
                nodes.emplace_back(new ScalarFnTesting::BytesValue(in_pattern));
            }
            std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(SQL_VARCHAR);
            result->SetLength(4096);
            // Built and opened outside the try block: an error raised at this stage leaves the
            // helper as an exception, and only one raised while the value is retrieved turns into
            // a "refused: " text.
            ETValueExprPtr fn = OpenedCall(SE_FN_DATE_FORMAT, result.get(), owned, std::move(nodes));
            ETDataRequest request(result.get(), true);
            request.SetMaxSize(-1);
            try
            {
                fn->RetrieveData(request);
            }
            catch (const Support::ErrorException& e)
            {
                const auto parameters = e.GetMessageParameters();
                // A refusal without parameters gives a bare "refused: ", which matches no row, so
                // it shows up as a failed comparison and not as a read past the end of the list.
                return "refused: " + (parameters.empty() ? std::string() : parameters[0].GetAsUTF8());
            }
            const Support::SqlData* data = request.GetSqlData();
            // NULL is asked for before the buffer is touched. The text is taken by its length,
            // which lets the empty pattern's empty answer differ from "NULL".
            return data->IsNull() ? std::string("NULL") : std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        }

        // The server's pattern letters, as the server writes them (each expected text is the
        // server's answer to the same pattern), and what the driver does not format refused by
        // name.
        TEST(ETDateTimeFns, DateFormatWritesTheServersPatterns)
        {
            // The hour has two digits while minute and second have one, so the padding shows. The
            // fraction is cut to the number of S letters: .123456 under SSS gives 123.
            const TDWTimestamp leap = Stamp(2024, 2, 29, 13, 4, 5, 123456000);
            // Hour 0 is 12 AM on the twelve-hour clock. The fraction .987654 tells cutting from
            // rounding: S gives 9 and SS gives 98, where rounding would make the latter 99.
            const TDWTimestamp midnight = Stamp(2024, 2, 29, 0, 4, 5, 987654000);
            // The other edge of the twelve-hour clock: hour 12 stays 12 and becomes PM.
            const TDWTimestamp noon = Stamp(2024, 12, 31, 12, 0, 0);
            // A one-digit year shows the padding by letter count: y gives 5, yy 05, yyy 005 and
            // yyyy 0005.
            const TDWTimestamp early = Stamp(5, 3, 1, 13, 4, 5);
            const struct
            {
                // A pointer, so that nullptr can mean a NULL timestamp. The values pointed to are
                // the locals above, which live as long as the table.
                const TDWTimestamp* m_value;
                const char* m_pattern;
                std::string m_expected;
            } cases[] = {
                {&leap, "yyyy-MM-dd HH:mm:ss.SSS", "2024-02-29 13:04:05.123"},
                {&leap, "a EEE EEEE MMM MMMM y M d H", "PM Thu Thursday Feb February 2024 2 29 13"},
                {&leap, "E EE yy yyy yyyyy yyyyyy", "Thu Thu 24 2024 02024 002024"},
                {&midnight, "hh:mm a h S SS SSSSSS SSSSSSSSS", "12:04 AM 12 9 98 987654 987654000"},
                {&noon, "h a EE MMM dd/MM", "12 PM Tue Dec 31/12"},
                {&early, "y yyy yyyy yy", "5 005 0005 05"},
                {&leap, "yyyy'T'HH", "2024T13"},
                {&leap, "'at' HH", "at 13"},
                {&leap, "yyyy''MM", "2024'02"},
                {&leap, "'it''s' yyyy", "it's 2024"},
                {&leap, "dd/MM/yyyy, HH.mm", "29/02/2024, 13.04"},
                {&leap, "", ""},
                {nullptr, "yyyy", "NULL"},
                {&leap, nullptr, "NULL"},
                // The server answers an era ("G") and optional sections; the driver refuses
                // them rather than answer otherwise.
                {&leap, "yyyy G", "refused: date_format pattern letter 'G'"},
                {&leap, "yyyy[-MM]", "refused: date_format pattern character '['"},
                {&leap, "EEEEE", "refused: date_format pattern letter 'EEEEE'"},
                {&leap, "yyyyyyy", "refused: date_format pattern letter 'yyyyyyy'"},
                {&leap, "HH o'clock", "refused: date_format pattern letter 'o'"},
                {&leap, "yyyy 'x", "refused: date_format pattern text without its closing quote"},
                // A pattern refused for the rows of no value too: the server reads it first.
                {nullptr, "G", "refused: date_format pattern letter 'G'"},
            };
            for (const auto& c : cases)
            {
                // The pattern goes into the failure message because the expected text does not
                // identify a row: "NULL" and the refusal of 'G' each occur twice.
                EXPECT_EQ(c.m_expected, FormatDate(c.m_value, c.m_pattern)) << (nullptr == c.m_pattern ? "NULL" : c.m_pattern);
            }
        }

        TEST(ETDateTimeFns, TimestampAddAndDiff)
        {
            struct Case
            {
                // Selects which of the next fields count: TIMESTAMPADD rows use m_count and m_to,
                // TIMESTAMPDIFF rows use m_from and m_to.
                SEScalarFnId m_id;
                const char* m_interval;
                std::int64_t m_count;
                TDWTimestamp m_from;
                TDWTimestamp m_to;
                std::string m_expected;
            };
            // Fills m_from in the TIMESTAMPADD rows, where RunDateFn does not read it.
            const TDWTimestamp none;
            // Adding months keeps the day or falls back to the month's last: January 31 plus one
            // month is February 28 in 2021 and 29 in 2024. Three quarters are nine months, so
            // 2023-11-30 becomes 2024-08-30. One year before year 1 is year -1, as there is no
            // year 0. Among the differences, 59 seconds across a minute boundary count as 0
            // minutes, but 0.2 seconds across a second boundary count as 1 second, because the
            // fractions are dropped first. Thirteen days back is -1 week, truncated toward zero.
            const std::vector<Case> cases = {
                {SE_FN_TIMESTAMPADD, "SQL_TSI_MONTH", 1, none, Stamp(2021, 1, 31, 10), "2021-02-28 10:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_MONTH", 1, none, Stamp(2024, 1, 31), "2024-02-29 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_MONTH", 12, none, Stamp(2020, 12, 15), "2021-12-15 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_MONTH", -1, none, Stamp(2021, 3, 31), "2021-02-28 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_YEAR", 1, none, Stamp(2020, 2, 29), "2021-02-28 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_YEAR", 4, none, Stamp(2020, 2, 29), "2024-02-29 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_YEAR", -1, none, Stamp(1, 6, 1), "-1-06-01 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_QUARTER", 3, none, Stamp(2023, 11, 30), "2024-08-30 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_SECOND", -1, none, Stamp(2021, 1, 1), "2020-12-31 23:59:59.000000000"},
                {SE_FN_TIMESTAMPADD, "sql_tsi_day", 1, none, Stamp(2024, 2, 28), "2024-02-29 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_DAY", 1, none, Stamp(1900, 2, 28), "1900-03-01 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_WEEK", 1, none, Stamp(9999, 12, 24), "9999-12-31 00:00:00.000000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_FRAC_SECOND", 1500000000, none, Stamp(2021, 1, 1, 0, 0, 0, 600000000), "2021-01-01 00:00:02.100000000"},
                {SE_FN_TIMESTAMPADD, "SQL_TSI_FRAC_SECOND", -700000000, none, Stamp(2021, 1, 1, 0, 0, 0, 600000000), "2020-12-31 23:59:59.900000000"},
                // TIMESTAMPDIFF counts as the text sent to the server does: DAY and WEEK by
                // calendar dates, MONTH to YEAR by the server's months_between, truncated.
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_DAY", 0, Stamp(2021, 1, 1, 12), Stamp(2021, 1, 2, 11, 59), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_DAY", 0, Stamp(2024, 2, 29, 23), Stamp(2024, 3, 1, 1), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_DAY", 0, Stamp(2024, 3, 1, 1), Stamp(2024, 2, 29, 23), "-1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_DAY", 0, Stamp(2020, 2, 28), Stamp(2020, 3, 1), "2"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_WEEK", 0, Stamp(2021, 1, 1, 23), Stamp(2021, 1, 8, 1), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_HOUR", 0, Stamp(2021, 1, 1, 10, 30), Stamp(2021, 1, 1, 9), "-1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MINUTE", 0, Stamp(2021, 1, 1, 10, 0, 59), Stamp(2021, 1, 1, 10, 1, 58), "0"},
                // The last days of two months are whole months apart.
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 1, 31), Stamp(2021, 2, 28), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 2, 28), Stamp(2021, 1, 31), "-1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 1, 30), Stamp(2021, 2, 28), "0"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 1, 15), Stamp(2022, 3, 15), "14"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 1, 15, 12), Stamp(2021, 2, 15, 1), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_MONTH", 0, Stamp(2021, 1, 15), Stamp(2021, 2, 14, 23, 59, 59), "0"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_QUARTER", 0, Stamp(2021, 1, 31), Stamp(2021, 4, 30), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_YEAR", 0, Stamp(2020, 2, 29), Stamp(2021, 2, 28), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_YEAR", 0, Stamp(2020, 3, 1), Stamp(2021, 2, 28), "0"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_YEAR", 0, Stamp(2020, 2, 29), Stamp(2024, 2, 29), "4"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_SECOND", 0, Stamp(2021, 1, 1, 10, 0, 0, 900000000), Stamp(2021, 1, 1, 10, 0, 1, 100000000), "1"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_FRAC_SECOND", 0, Stamp(2021, 1, 1, 10, 0, 0, 900000000), Stamp(2021, 1, 1, 10, 0, 1, 100000000), "200000000"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_FRAC_SECOND", 0, Stamp(-9999, 1, 1), Stamp(9999, 12, 31), "630819590400000000000"},
                {SE_FN_TIMESTAMPDIFF, "SQL_TSI_WEEK", 0, Stamp(2021, 1, 14), Stamp(2021, 1, 1), "-1"},
            };
            for (const Case& c : cases)
            {
                // Names the row in failures, since the loop reports them all from the same source
                // line.
                SCOPED_TRACE(std::string(c.m_interval) + " " + c.m_expected);
                // The text is a marker for the row that has to throw and is not compared with a
                // result. A signed 64-bit count of nanoseconds spans about 292 years either way,
                // far less than the years between these two dates.
                if (c.m_expected == "630819590400000000000")
                {
                    // The nanoseconds between the first and the last representable days do
                    // not fit 64 bits.
                    EXPECT_THROW(RunDateFn(c.m_id, c.m_interval, c.m_count, c.m_from, c.m_to), SESqlErrorException);
                    continue;
                }
                // An exception fails only its own row. Without the outer macro it would end the
                // test and the later rows would not run.
                EXPECT_NO_THROW(EXPECT_EQ(c.m_expected, RunDateFn(c.m_id, c.m_interval, c.m_count, c.m_from, c.m_to)));
            }
        }

        TEST(ETDateTimeFns, TimestampAddRefusesOverflowAndYearsOutOfRange)
        {
            struct Case
            {
                const char* m_interval;
                std::int64_t m_count;
            };
            // The rows start from the last nanosecond of 9999, so a single day or year already
            // leaves the range. The large counts aim at the multiplications: INT64_MIN / 100 hours
            // fits 64 bits, but not once turned into seconds by 3600. A product that wrapped could
            // look like a small, valid count, so it has to be caught before the date is computed.
            // The last row is a name that is no interval, refused with the same exception type.
            const std::vector<Case> cases = {
                {"SQL_TSI_YEAR", 1},                      // year 10000
                {"SQL_TSI_DAY", 1},                       // 10000-01-01
                {"SQL_TSI_WEEK", INT64_MAX / 3},          // 7 x count wraps
                {"SQL_TSI_QUARTER", INT64_MAX / 2},       // 3 x count wraps
                {"SQL_TSI_MONTH", INT64_MAX},
                {"SQL_TSI_SECOND", INT64_MAX},
                {"SQL_TSI_FRAC_SECOND", INT64_MAX},
                {"SQL_TSI_HOUR", INT64_MIN / 100},
                {"SQL_TSI_NONSENSE", 1},
            };
            for (const Case& c : cases)
            {
                EXPECT_THROW(RunDateFn(SE_FN_TIMESTAMPADD, c.m_interval, c.m_count, TDWTimestamp(), Stamp(9999, 12, 31, 23, 59, 59, 999999999)),
                    SESqlErrorException)
                    << c.m_interval << " " << c.m_count;
            }
        }

        TEST(ETDateTimeFns, WeeksOfEveryDayFrom1900To2100)
        {
            // The C library's ISO week (%V) and Sunday week (%U) are independent oracles.
            int mismatches = 0;
            // The day number is used as days since 1970-01-01. 1900-01-01 is then -25567, so the
            // seconds below start negative, and by 2100 they pass 4.1 billion, which takes a
            // time_t wider than 32 bits.
            for (std::int64_t day = ETCalendar::DayNumber(1900, 1, 1); day <= ETCalendar::DayNumber(2100, 12, 31); ++day)
            {
                const time_t seconds = static_cast<time_t>(day * 86400);
                std::tm fields{};
                // Converted in UTC, so the machine's time zone cannot move midnight to a
                // neighbouring day.
                gmtime_r(&seconds, &fields);
                // std::tm counts years from 1900 and months from 0, hence the two corrections.
                const TDWTimestamp value = Stamp(static_cast<std::int16_t>(fields.tm_year + 1900),
                    static_cast<std::uint16_t>(fields.tm_mon + 1), static_cast<std::uint16_t>(fields.tm_mday));
                char iso[8];
                std::strftime(iso, sizeof(iso), "%V", &fields);
                // std::atoi drops the leading zero of "%V": "01" compares as 1.
                if (std::atoi(iso) != ETCalendar::WeekIso(value))
                {
                    ++mismatches;
                    ADD_FAILURE() << StampText(value) << " ISO week " << iso << " got " << ETCalendar::WeekIso(value);
                }
                // Both sides count the weekday from Sunday as 0.
                EXPECT_EQ(fields.tm_wday, ETCalendar::DayOfWeek(value.Year, value.Month, value.Day));
                // tm_yday starts at 0 and DayOfYear at 1, so January 1 is 1 on both sides after
                // the correction.
                EXPECT_EQ(fields.tm_yday + 1, ETCalendar::DayOfYear(value.Year, value.Month, value.Day));
                // Ends the loop at the sixth wrong ISO week, so that one broken rule does not
                // print a failure for thousands of days.
                if (mismatches > 5)
                {
                    break;
                }
            }
            struct Case
            {
                TDWTimestamp m_value;
                std::int32_t m_week;
                std::int32_t m_isoWeek;
            };
            // Week starts week 1 on January 1 and a new week each Sunday: Sunday 2022-01-02 is
            // already in week 2. The ISO week belongs to the year that holds its Thursday, so
            // 2021-01-01 is in week 53 of 2020 and 2024-12-31 in week 1 of 2025.
            const std::vector<Case> cases = {
                {Stamp(2023, 1, 1), 1, 52},
                {Stamp(2023, 1, 8), 2, 1},
                {Stamp(2022, 1, 2), 2, 52},
                {Stamp(2021, 1, 1), 1, 53},
                {Stamp(2024, 12, 31), 53, 1},
                {Stamp(2024, 12, 28), 52, 52},
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(c.m_week, ETCalendar::Week(c.m_value)) << StampText(c.m_value);
                EXPECT_EQ(c.m_isoWeek, ETCalendar::WeekIso(c.m_value)) << StampText(c.m_value);
            }
        }
    }
}

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// EXTRACT(keyword FROM a literal of in_type) through the factory.
        template <typename T>
        std::int32_t Extract(const char* in_keyword, std::int16_t in_type, const T& in_value)
        {
            std::unique_ptr<Support::SqlTypeMetadata> keywordType = Metadata(SQL_VARCHAR);
            std::unique_ptr<Support::SqlTypeMetadata> valueType = Metadata(in_type);
            std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(SQL_INTEGER);
            // Filled in here and not through OpenedCall, which does not set the keyword that
            // EXTRACT needs.
            ETScalarFnCall call;
            call.m_id = SE_FN_EXTRACT;
            call.m_result = result.get();
            call.m_expected = {keywordType.get(), valueType.get()};
            // The keyword travels twice, as a field of the call and as the first operand node.
            // Both are made from in_keyword, so they cannot disagree.
            call.m_extractKeyword = Support::kelvo_wstring(in_keyword);
            std::vector<ETValueExprPtr> nodes;
            nodes.emplace_back(new ScalarFnTesting::BytesValue(in_keyword));
            nodes.emplace_back(new ETFixedLiteral<T>(in_value));
            ETValueExprPtr fn(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            fn->Open();
            ETDataRequest request(result.get(), true);
            fn->RetrieveData(request);
            // Read as 32 bits because the result was declared SQL_INTEGER, whatever T is.
            return *static_cast<const std::int32_t*>(request.GetSqlData()->GetBuffer());
        }

        TEST(ETDateTimeFns, ExtractReadsTheFieldWithTheIntervalsSign)
        {
            // The 5 nanoseconds must not show: SECOND answers the whole 59.
            const TDWTimestamp stamp = Stamp(2024, 2, 29, 13, 45, 59, 5);
            Support::TDWDate date;
            date.Year = 1999;
            date.Month = 12;
            date.Day = 31;
            Support::TDWDaySecondInterval span;
            span.Day = 3;
            span.Hour = 4;
            span.Minute = 5;
            span.Second = 6;
            // The interval holds magnitudes and one sign for all of them. EXTRACT puts that sign
            // on the single field: DAY gives -3 and SECOND gives -6.
            span.IsNegative = true;
            Support::TDWYearMonthInterval months;
            months.Year = 2;
            months.Month = 11;
            EXPECT_EQ(2024, Extract("YEAR", SQL_TYPE_TIMESTAMP, stamp));
            // The lower case keyword is accepted like the upper case ones.
            EXPECT_EQ(13, Extract("hour", SQL_TYPE_TIMESTAMP, stamp));
            EXPECT_EQ(59, Extract("SECOND", SQL_TYPE_TIMESTAMP, stamp));
            EXPECT_EQ(31, Extract("DAY", SQL_TYPE_DATE, date));
            EXPECT_EQ(-3, Extract("DAY", SQL_INTERVAL_DAY_TO_SECOND, span));
            EXPECT_EQ(-6, Extract("SECOND", SQL_INTERVAL_DAY_TO_SECOND, span));
            EXPECT_EQ(11, Extract("MONTH", SQL_INTERVAL_YEAR_TO_MONTH, months));
        }
    }
}
