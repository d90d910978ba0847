/*
 * Builds the server's SQL text for ODBC constructs whose spelling depends on the server: timestamp
 * arithmetic, scalar functions, CASTs, date and time literals and bound parameter values. Most
 * functions take operands that are already SQL text and append one expression to io_out, reading
 * version and feature fields of TolvaSettings to choose its form. Interval work rests on one
 * table, INTERVAL_ROWS, which gives both the accepted names and the make_interval layout. For a
 * bound parameter, GenerateParameterSourceLiteral finds the value and GenerateParameterLiteral
 * picks a literal by SQL type, handing dates and times on to the literal functions. Refusals go
 * through ThrowDialectError, and nothing is kept between calls.
 */
#include "DataEngine/SQLizer/TolvaDialectForms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IParameterSource.h"
#include "Support/ErrorException.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConverter.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr std::int32_t DIALECT_FORMS_COMPONENT = 100;

        /// Whether in_text is a whole number, in the form of an integer's value text, within
        /// the server's INT.
        bool IsIntSizedNumber(const std::string& in_text)
        {
            // Reading into 64 bits lets the range test see values just outside INT: 2147483648
            // parses and is then refused, while a number past 64 bits already fails in from_chars.
            // The ptr test refuses trailing text such as "12.5"; empty text, a leading '+' or a
            // leading space gives a read error.
            std::int64_t number = 0;
            const std::from_chars_result read = std::from_chars(in_text.data(), in_text.data() + in_text.size(), number);
            return (std::errc() == read.ec) && (in_text.data() + in_text.size() == read.ptr) &&
                   (number >= std::numeric_limits<std::int32_t>::min()) && (number <= std::numeric_limits<std::int32_t>::max());
        }
    }

    // Looks nothing up itself: the key and the parameters travel in the exception. Parameters
    // arrive as UTF-8 and are widened one by one, in order, so their order must suit the message
    // behind the key. It never returns, and callers count on that where no return or break follows
    // the call.
    void ThrowDialectError(const char16_t* in_key, const std::vector<std::string>& in_parameters)
    {
        std::vector<Support::LocalizableString> parameters;
        for (const std::string& parameter : in_parameters)
        {
            parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(parameter));
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, DIALECT_FORMS_COMPONENT, Support::kelvo_wstring(in_key),
                                      parameters);
    }

    namespace
    {
        // Declared ahead of its body so that [[noreturn]] stands on the first declaration, as the
        // language requires. GenerateLegacyTimestampAdd leans on it: its FracSecond case has no
        // break and would otherwise run on into Hour.
        [[noreturn]] void ThrowUnsupportedInterval(TolvaTimestampInterval in_interval);

        // One interval as both the parser and the make_interval builder see it. The views point at
        // string literals, so a row can be copied or referred to without any lifetime concern.
        struct IntervalRow
        {
            TolvaTimestampInterval m_interval;
            /// The name as the generated interval argument quotes it.
            std::string_view m_quotedName;
            /// The argument of make_interval (years, months, weeks, days, hours, minutes,
            /// seconds) that takes the count.
            std::size_t m_makeIntervalPosition;
            /// Text of the factor the count is multiplied by in make_interval; empty for 1.
            std::string_view m_makeIntervalFactor;
        };

        // RowOf indexes this array by the enumerator's value, so a row's place must equal the
        // value of its m_interval; a row moved or inserted elsewhere would silently give another
        // interval's name and position. Quarter shares position 1 with Month and differs by the
        // factor 3; FracSecond shares the seconds argument with Second.
        constexpr std::array<IntervalRow, 9> INTERVAL_ROWS = {{
            {TolvaTimestampInterval::FracSecond, "'SQL_TSI_FRAC_SECOND'", 6, "0.000000001"},
            {TolvaTimestampInterval::Second, "'SQL_TSI_SECOND'", 6, ""},
            {TolvaTimestampInterval::Minute, "'SQL_TSI_MINUTE'", 5, ""},
            {TolvaTimestampInterval::Hour, "'SQL_TSI_HOUR'", 4, ""},
            {TolvaTimestampInterval::Day, "'SQL_TSI_DAY'", 3, ""},
            {TolvaTimestampInterval::Week, "'SQL_TSI_WEEK'", 2, ""},
            {TolvaTimestampInterval::Month, "'SQL_TSI_MONTH'", 1, ""},
            {TolvaTimestampInterval::Quarter, "'SQL_TSI_QUARTER'", 1, "3"},
            {TolvaTimestampInterval::Year, "'SQL_TSI_YEAR'", 0, ""},
        }};

        // The index is not range-checked, so in_interval must be an enumerator that has a row.
        // ParseTimestampInterval returns only values taken from the table.
        const IntervalRow& RowOf(TolvaTimestampInterval in_interval)
        {
            return INTERVAL_ROWS[static_cast<std::size_t>(in_interval)];
        }

        // Uses the same message key as ParseTimestampInterval, so an interval this server cannot
        // do and a name nobody knows are reported alike, each with the quoted name.
        void ThrowUnsupportedInterval(TolvaTimestampInterval in_interval)
        {
            ThrowDialectError(u"TolvaUnsupportedTimestampInterval", {std::string(RowOf(in_interval).m_quotedName)});
        }

        // These two fill the seconds argument of make_interval, whose support has a settings flag
        // of its own, so GenerateTimestampAdd tests for them separately.
        bool IsSecondsInterval(TolvaTimestampInterval in_interval)
        {
            return (TolvaTimestampInterval::Second == in_interval) || (TolvaTimestampInterval::FracSecond == in_interval);
        }

        // Quarter and Year belong here because both are whole multiples of a month (3 and 12), so
        // add_months and months_between can serve all three.
        bool IsMonthsInterval(TolvaTimestampInterval in_interval)
        {
            return (TolvaTimestampInterval::Month == in_interval) || (TolvaTimestampInterval::Quarter == in_interval) ||
                   (TolvaTimestampInterval::Year == in_interval);
        }

        /// Unix-second arithmetic and months_between arrived with server 1.5.
        bool HasSecondsArithmetic(const TolvaSettings& in_settings)
        {
            return in_settings.IsServerVersionAtLeast(1, 5, 0);
        }

        /// Every character a date, time or timestamp literal's text may hold: the text is
        /// written between quotes unescaped.
        void CheckDateTimeText(const std::string& in_value)
        {
            // Only the characters are checked, not their order or range, which is left to the
            // server. Empty text fails, and so does a quote, a letter or a 'T' between date and
            // time.
            const bool isPlain = !in_value.empty() && std::all_of(in_value.begin(), in_value.end(), [](char in_char) {
                return (('0' <= in_char) && (in_char <= '9')) || ('-' == in_char) || (':' == in_char) || ('.' == in_char) ||
                       (' ' == in_char);
            });
            if (!isPlain)
            {
                ThrowDialectError(u"TolvaInvalidDateTimeLiteral", {in_value});
            }
        }

        // Adds the quotes and no escaping. The text must have passed CheckDateTimeText or
        // TolvaUtils::EscapeString first, or a quote inside it would end the literal early.
        void AppendQuoted(const std::string& in_value, std::string& io_out)
        {
            io_out += '\'';
            io_out += in_value;
            io_out += '\'';
        }

        /// The type name of a character CAST target, from the map only.
        const char* CharacterTypeName(const std::string& in_name)
        {
            struct NameRow
            {
                std::string_view m_name;
                const char* m_serverName;
            };
            static constexpr NameRow NAMES[] = {
                {"SQL_CHAR", "CHAR"},
                {"SQL_WCHAR", "CHAR"},
                {"CHARACTER", "CHAR"},
                {"NATIONAL CHARACTER", "CHAR"},
                {"NATIONAL CHAR", "CHAR"},
                {"NCHAR", "CHAR"},
                {"CHAR", "CHAR"},
                {"SQL_VARCHAR", "VARCHAR"},
                {"SQL_WVARCHAR", "VARCHAR"},
                {"CHARACTER VARYING", "VARCHAR"},
                {"CHAR VARYING", "VARCHAR"},
                {"NATIONAL CHARACTER VARYING", "VARCHAR"},
                {"NATIONAL CHAR VARYING", "VARCHAR"},
                {"NCHAR VARYING", "VARCHAR"},
                {"VARCHAR", "VARCHAR"},
                // The server's own text type, without a length.
                {"STRING", "STRING"},
            };
            // The whole name must match, in any letter case: "varchar" gives VARCHAR, while
            // "CHAR(10)" matches no row. The caller writes the returned constant, never the text
            // it was given, so a query's own words do not reach the CAST as a type name.
            for (const NameRow& row : NAMES)
            {
                if (Support::EqualsNoCase(in_name.data(), in_name.size(), row.m_name.data(), row.m_name.size()))
                {
                    return row.m_serverName;
                }
            }
            // A null result means the name is unknown; GenerateCastFunction turns it into an
            // error.
            return nullptr;
        }

        // Empty text is not a number here, and a sign, a point or a space also fails. all_of alone
        // would accept the empty string.
        bool IsDigits(const std::string& in_text)
        {
            return !in_text.empty() &&
                   std::all_of(in_text.begin(), in_text.end(), [](char in_char) { return ('0' <= in_char) && (in_char <= '9'); });
        }

        void AppendNumber(std::int64_t in_value, std::string& io_out)
        {
            // The longest 64-bit value, the most negative one, takes 20 characters with its sign,
            // so to_chars cannot run out of room. It writes no terminating zero, which is why the
            // append stops at result.ptr.
            char digits[24];
            const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), in_value);
            io_out.append(digits, result.ptr);
        }
    }

    // GenerateTimestampLiteral and GenerateDateLiteral ask this to choose, in a VALUES row,
    // between a bare quoted string and the typed form used elsewhere.
    bool TypedLiteralsInInsertValues(const TolvaSettings& in_settings)
    {
        // From server 3 on a table's columns take only values of a type they can hold
        // safely: a date or timestamp written as a bare string is refused as a STRING.
        return 3 <= in_settings.m_serverMajorVersion;
    }

    // Strictly above: with 1 and 1 asked for, 1.1 gives false, 1.2 and 2.0 give true. The minor
    // version counts only when the majors are equal.
    bool IsHiveVersionAbove(const TolvaSettings& in_settings, std::uint16_t in_major, std::uint16_t in_minor)
    {
        const std::uint16_t major = in_settings.m_hiveMajorVersion;
        return (in_major < major) || ((in_major == major) && (in_minor < in_settings.m_hiveMinorVersion));
    }

    TolvaTimestampInterval ParseTimestampInterval(const std::string& in_text)
    {
        // The comparison includes the quotes, so the argument must come as 'SQL_TSI_DAY' with its
        // quotes, in any letter case. A bare SQL_TSI_DAY matches no row and ends in the error
        // below.
        for (const IntervalRow& row : INTERVAL_ROWS)
        {
            if (Support::EqualsNoCase(in_text.data(), in_text.size(), row.m_quotedName.data(), row.m_quotedName.size()))
            {
                return row.m_interval;
            }
        }
        ThrowDialectError(u"TolvaUnsupportedTimestampInterval", {in_text});
    }

    void GenerateTimestampAdd(const std::string& in_interval,
                              const std::string& in_count,
                              const std::string& in_timestamp,
                              const TolvaSettings& in_settings,
                              std::string& io_out,
                              bool in_isTimestamp)
    {
        const TolvaTimestampInterval interval = ParseTimestampInterval(in_interval);
        // Second and FracSecond need both flags, the other intervals only the first. On a server
        // with make_interval but without its seconds support, Second therefore still goes to the
        // legacy form, which can do it, and FracSecond goes there to be refused.
        if (!in_settings.m_isSupportsTimestampAddNatively ||
            (IsSecondsInterval(interval) && !in_settings.m_isSupportsTimestampAddSecondsNatively))
        {
            GenerateLegacyTimestampAdd(interval, in_count, in_timestamp, in_settings, io_out);
            return;
        }
        // A value that is already a timestamp is used as it stands; anything else is cast first,
        // so that the interval is added to a TIMESTAMP and not to a string or a date. The text
        // grows in a local and reaches io_out only when complete.
        std::string text = in_isTimestamp ? in_timestamp + " + " : "CAST(" + in_timestamp + " AS TIMESTAMP) + ";
        GenerateMakeIntervalFunction(interval, in_count, text);
        io_out += text;
    }

    // Arguments before the interval's own are written as zeros and those after it are left out.
    // Five days, at position 3, become make_interval(0, 0, 0, 5); two quarters, at position 1 with
    // a factor, become make_interval(0, 3 * 2).
    void GenerateMakeIntervalFunction(TolvaTimestampInterval in_interval, const std::string& in_count, std::string& io_out)
    {
        const IntervalRow& row = RowOf(in_interval);
        io_out += "make_interval(";
        for (std::size_t i = 0; i < row.m_makeIntervalPosition; ++i)
        {
            io_out += "0, ";
        }
        if (!row.m_makeIntervalFactor.empty())
        {
            io_out += row.m_makeIntervalFactor;
            io_out += " * ";
        }
        io_out += in_count;
        io_out += ')';
    }

    // Works on the timestamp's text in the form "yyyy-MM-dd HH:mm:ss.f". The part the interval can
    // change is computed, the rest is cut from the original text, and the two are joined and cast
    // back. io_out is untouched if the interval is refused.
    void GenerateLegacyTimestampAdd(TolvaTimestampInterval in_interval,
                                    const std::string& in_count,
                                    const std::string& in_timestamp,
                                    const TolvaSettings& in_settings,
                                    std::string& io_out)
    {
        std::int64_t multiplier = 1;
        // The 1-based position where the kept tail begins. With 11 the tail is the space and the
        // time after a 10-character date; the seconds arithmetic sets it to 20, so that the tail
        // is just the fraction after a 19-character date and time.
        std::size_t width = 11;
        std::string count = in_count;
        switch (in_interval)
        {
            case TolvaTimestampInterval::FracSecond:
                ThrowUnsupportedInterval(in_interval);
            // Hour, Minute and Second share one path by falling through. Hour sets 3600 first, and
            // the test in Minute leaves a multiplier that is already set alone.
            case TolvaTimestampInterval::Hour:
                multiplier = 3600;
                [[fallthrough]];
            case TolvaTimestampInterval::Minute:
                multiplier = (1 == multiplier) ? 60 : multiplier;
                [[fallthrough]];
            case TolvaTimestampInterval::Second:
                if (!HasSecondsArithmetic(in_settings))
                {
                    ThrowUnsupportedInterval(in_interval);
                }
                width = 20;
                // The count is widened before it is multiplied: 1000000 hours are 3600000000
                // seconds, which an INT cannot hold.
                count = "CAST(" + in_count + " AS BIGINT)";
                break;
            case TolvaTimestampInterval::Week:
                multiplier = 7;
                break;
            case TolvaTimestampInterval::Quarter:
                multiplier = 3;
                break;
            case TolvaTimestampInterval::Year:
                multiplier = 12;
                break;
            case TolvaTimestampInterval::Day:
            case TolvaTimestampInterval::Month:
                break;
        }
        // Day, Month and Second keep the count as it is. For the others the count goes in
        // parentheses, so that an expression is scaled as a whole: 1 + 2 weeks become 7 * (1 + 2),
        // not 7 * 1 + 2.
        if (1 != multiplier)
        {
            std::string scaled;
            AppendNumber(multiplier, scaled);
            count = scaled + " * (" + count + ")";
        }
        std::string text = "CAST(concat(";
        if (IsMonthsInterval(in_interval))
        {
            text += "add_months(" + in_timestamp + ", " + count + "), ";
        }
        else if ((TolvaTimestampInterval::Day == in_interval) || (TolvaTimestampInterval::Week == in_interval))
        {
            text += "date_add(" + in_timestamp + ", " + count + "), ";
        }
        else
        {
            // Adds the seconds to the first 19 characters only, since Unix seconds carry no
            // fraction. Two hours on a time of 10:00:00.5 turn 10:00:00 into 12:00:00 by adding
            // 7200, and the tail then puts ".5" back.
            text += "from_unixtime(unix_timestamp(substring(" + in_timestamp + ", 1, ";
            AppendNumber(static_cast<std::int64_t>(width - 1), text);
            text += ")) + (" + count + ")), ";
        }
        // Appends the untouched tail: the time of day after a date computed by add_months or
        // date_add, the fraction after from_unixtime. Without it, adding a day would reset the
        // time to midnight.
        text += "substring(" + in_timestamp + ", ";
        AppendNumber(static_cast<std::int64_t>(width), text);
        text += ")) AS TIMESTAMP)";
        io_out += text;
    }

    // Gives end minus start, negative when the end is earlier. Each interval takes one of three
    // routes: microseconds for FracSecond, months_between for months and longer, and a difference
    // of days or seconds for the rest.
    void GenerateTimestampDiff(const std::string& in_interval,
                               const std::string& in_start,
                               const std::string& in_end,
                               const TolvaSettings& in_settings,
                               std::string& io_out)
    {
        const TolvaTimestampInterval interval = ParseTimestampInterval(in_interval);
        if (TolvaTimestampInterval::FracSecond == interval)
        {
            // ODBC counts billionths of a second; the server keeps microseconds, which
            // unix_micros (3.1.0) reads whole: UNIX_TIMESTAMP would drop the fraction.
            if (!in_settings.IsServerVersionAtLeast(3, 1, 0))
            {
                ThrowUnsupportedInterval(interval);
            }
            // A microsecond is 1000 billionths of a second, hence the factor: a gap of 3
            // microseconds gives 3000.
            io_out += "((unix_micros(CAST(" + in_end + " AS TIMESTAMP)) - unix_micros(CAST(" + in_start +
                      " AS TIMESTAMP))) * 1000)";
            return;
        }
        // The name covers the month intervals too, because months_between has the same version
        // floor as the seconds arithmetic. Only Day and Week, which need nothing but DATEDIFF,
        // work on every server.
        const bool needsSecondsArithmetic = !((TolvaTimestampInterval::Day == interval) || (TolvaTimestampInterval::Week == interval));
        if (needsSecondsArithmetic && !HasSecondsArithmetic(in_settings))
        {
            ThrowUnsupportedInterval(interval);
        }
        if (IsMonthsInterval(interval))
        {
            // One rule on every server: whole months elapsed, as the server's own
            // months_between counts them (YEAR() differences count calendar boundaries instead).
            GenerateMonthsBetween(interval, in_start, in_end, io_out);
            return;
        }
        // Days are counted between calendar dates and ignore the time of day: from 23:00 to 01:00
        // the next morning is one day, though only 7200 seconds. The seconds form below measures
        // elapsed time instead.
        const std::string days = "DATEDIFF(CAST(" + in_end + " AS STRING), CAST(" + in_start + " AS STRING))";
        const std::string seconds = "(UNIX_TIMESTAMP(" + in_end + ") - UNIX_TIMESTAMP(" + in_start + "))";
        switch (interval)
        {
            case TolvaTimestampInterval::Week:
                // "/" divides as a double: the count of whole weeks is its truncation.
                io_out += "CAST((" + days + " / 7) AS INT)";
                return;
            case TolvaTimestampInterval::Day:
                io_out += "(" + days + ")";
                return;
            case TolvaTimestampInterval::Hour:
                // The cast drops the fraction towards zero, so only whole hours count: 5400
                // seconds are 1.5 hours and give 1, and -5400 give -1. Minutes work the same way.
                io_out += "CAST((" + seconds + " / 3600) AS BIGINT)";
                return;
            case TolvaTimestampInterval::Minute:
                io_out += "CAST((" + seconds + " / 60) AS BIGINT)";
                return;
            default:
                io_out += "(" + seconds + ")";
                return;
        }
    }

    std::uint32_t GetTimestampAddIntervals(const TolvaSettings& in_settings)
    {
        // As GenerateTimestampAdd chooses: make_interval where the server has it (seconds
        // too from 3.0.1), else the legacy forms, whose seconds arithmetic needs a 1.5 server
        // and which have no FRAC_SECOND.
        const bool isNative = in_settings.m_isSupportsTimestampAddNatively;
        const bool isSecondsNative = isNative && in_settings.m_isSupportsTimestampAddSecondsNatively;
        const bool hasSeconds = HasSecondsArithmetic(in_settings);
        // These five have a form on every server, native or legacy, so they carry no condition.
        std::uint32_t intervals = SQL_FN_TSI_DAY | SQL_FN_TSI_WEEK | SQL_FN_TSI_MONTH | SQL_FN_TSI_QUARTER | SQL_FN_TSI_YEAR;
        intervals |= (isNative || hasSeconds) ? (SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR) : 0U;
        // Either route is enough for seconds: a 1.5 server without make_interval still reports
        // them. FRAC_SECOND in the next line has the native route only. Both lines must change
        // together with the routing in GenerateTimestampAdd, or an application is told of an
        // interval that then fails.
        intervals |= (isSecondsNative || hasSeconds) ? SQL_FN_TSI_SECOND : 0U;
        intervals |= isSecondsNative ? SQL_FN_TSI_FRAC_SECOND : 0U;
        return intervals;
    }

    // A bit set here must be an interval GenerateTimestampDiff accepts on the same server. A 1.4
    // server reports days and weeks, a 2.0 server adds all but FRAC_SECOND, and 3.1.0 adds that as
    // well.
    std::uint32_t GetTimestampDiffIntervals(const TolvaSettings& in_settings)
    {
        // As GenerateTimestampDiff chooses: days and weeks everywhere, the rest by seconds
        // arithmetic or months_between (1.5), FRAC_SECOND by unix_micros (3.1.0).
        std::uint32_t intervals = SQL_FN_TSI_DAY | SQL_FN_TSI_WEEK;
        if (HasSecondsArithmetic(in_settings))
        {
            intervals |= SQL_FN_TSI_SECOND | SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR | SQL_FN_TSI_MONTH | SQL_FN_TSI_QUARTER |
                         SQL_FN_TSI_YEAR;
        }
        intervals |= in_settings.IsServerVersionAtLeast(3, 1, 0) ? SQL_FN_TSI_FRAC_SECOND : 0U;
        return intervals;
    }

    void GenerateMonthsBetween(TolvaTimestampInterval in_interval,
                               const std::string& in_start,
                               const std::string& in_end,
                               std::string& io_out)
    {
        // months_between returns a fraction, and the cast cuts it after the division, not before.
        // 30 months give 30 / 12 = 2.5, so 2 years; 7 months give 2.33, so 2 quarters. Any
        // interval other than Year and Quarter is counted in plain months.
        std::string text = "CAST((months_between(" + in_end + " ," + in_start + ")";
        if (TolvaTimestampInterval::Year == in_interval)
        {
            text += " / 12";
        }
        else if (TolvaTimestampInterval::Quarter == in_interval)
        {
            text += " / 3";
        }
        text += ") AS INT)";
        io_out += text;
    }

    void GenerateWeek(const std::string& in_argument, std::string& io_out)
    {
        // The argument is written twice, so nested calls double the text at each level; the check
        // stops that growth before the string is built. The repeat count has to follow the text
        // below. Worked case, January 1 on a Wednesday (4): Saturday the 4th gives (4 + 4 - 2) / 7
        // = 0, week 1, and Sunday the 5th gives 7 / 7 = 1, week 2.
        CheckRewriteSize("WEEK", {{in_argument.size(), 2}}, 100);
        // Day of the year, shifted by the weekday of January 1 (1 for Sunday): the days before
        // the first Sunday make week 1.
        io_out += "(CAST(FLOOR((DAYOFYEAR(" + in_argument + ") + DAYOFWEEK(TRUNC(" + in_argument +
                  ", 'YEAR')) - 2) / 7) AS INT) + 1)";
    }

    // The result is a plain string literal with no type keyword, in and out of a VALUES row alike.
    void GenerateTimeLiteral(const std::string& in_value, std::string& io_out)
    {
        CheckDateTimeText(in_value);
        AppendQuoted(in_value, io_out);
    }

    void GenerateCurrentTime(std::int32_t in_fractionDigits, std::string& io_out)
    {
        io_out += "date_format(current_timestamp(), 'HH:mm:ss";
        // Out-of-range digit counts are pulled in rather than refused: -1 acts as 0 and 9 as 6.
        // Three digits give 'HH:mm:ss.SSS', and none leaves out the point too.
        const std::int32_t digits = std::clamp(in_fractionDigits, 0, 6);
        if (0 < digits)
        {
            io_out += '.';
            io_out.append(static_cast<std::size_t>(digits), 'S');
        }
        io_out += "')";
    }

    void GenerateCurrentTimestamp(std::int32_t in_fractionDigits, std::string& io_out)
    {
        const std::int32_t digits = std::clamp(in_fractionDigits, 0, 6);
        // Six digits are the microseconds the server keeps, so nothing has to be cut.
        if (6 == digits)
        {
            io_out += "current_timestamp()";
            return;
        }
        // The unit is the number of microseconds in the last digit kept: 3 digits give 1000, 0
        // digits give 1000000. Dividing whole and multiplying back clears what lies below it, so
        // .123456 becomes .123000; it cuts and does not round.
        std::string unit = "1";
        unit.append(static_cast<std::size_t>(6 - digits), '0');
        io_out += "timestamp_micros(unix_micros(current_timestamp()) DIV " + unit + " * " + unit + ")";
    }

    void GenerateInsertFunction(const std::string& in_text,
                                const std::string& in_start,
                                const std::string& in_length,
                                const std::string& in_replacement,
                                std::string& io_out)
    {
        // ODBC's argument order is text, start, length, replacement, while overlay wants the
        // replacement second. INSERT('abcdef', 2, 3, 'X') becomes overlay('abcdef' PLACING 'X'
        // FROM 2 FOR 3), which is 'aXef'.
        io_out += "overlay(" + in_text + " PLACING " + in_replacement + " FROM " + in_start + " FOR " + in_length + ")";
    }

    // ODBC's LENGTH leaves trailing blanks out, so they are trimmed first: 'ab' followed by two
    // blanks gives 2.
    void GenerateLengthFunction(const std::string& in_text, std::string& io_out)
    {
        io_out += "LENGTH(RTRIM(" + in_text + "))";
    }

    void GenerateTruncateFunction(const std::string& in_value,
                                  const std::string& in_digits,
                                  bool in_isApproximate,
                                  bool in_isReal,
                                  std::string& io_out)
    {
        // The counts are how often each operand stands in the text built below, 8 and 4 in the
        // approximate form, 3 and 2 in the exact one. Changing either form means counting again.
        CheckRewriteSize("TRUNCATE", {{in_value.size(), in_isApproximate ? 8U : 3U}, {in_digits.size(), in_isApproximate ? 4U : 2U}}, 200);
        const std::string& x = in_value;
        const std::string& d = in_digits;
        // Cuts towards zero by picking the rounding direction from the sign: -1.29 to one digit
        // takes CEIL and gives -1.2, and 1.29 takes FLOOR and gives 1.2. It starts at WHEN,
        // without its CASE, so that the approximate form can put a branch of its own in front.
        const std::string cut = "WHEN " + x + " < 0 THEN CEIL(" + x + ", " + d + ") ELSE FLOOR(" + x + ", " + d + ") END";
        if (!in_isApproximate)
        {
            io_out += "CASE " + cut;
            return;
        }
        // Past the decimal the server reads the value as, the cut is the value less its
        // remainder by the power of ten (the remainder of an approximate value is exact).
        const std::string byRemainder = "CASE WHEN (" + d + ") >= 0 OR ABS(" + x + ") = CAST('Infinity' AS DOUBLE) THEN " + x +
                                        " ELSE (" + x + ") - (" + x + ") % POWER(10, -(" + d + ")) END";
        // Large values take the remainder branch: for 1.5e15 and -15 digits the remainder by 1e15
        // is 0.5e15, which leaves 1e15. With zero or more digits, or an infinite value, that
        // branch returns the value unchanged. Smaller values fall through to the sign test, and
        // the outer cast makes every branch a DOUBLE.
        io_out += "CAST(CASE WHEN ABS(" + x + ") >= " + (in_isReal ? "1e7" : "1e15") + " THEN " + byRemainder + " " + cut +
                  " AS DOUBLE)";
    }

    // Adds up size times count for each operand plus the fixed text, and throws if the rewritten
    // call would pass TOLVA_MAX_REWRITE_BYTES. It has to run before the text is built, since the
    // aim is never to allocate it.
    void CheckRewriteSize(const char* in_function,
                          std::initializer_list<std::pair<std::size_t, std::size_t>> in_repeats,
                          std::size_t in_fixedBytes)
    {
        // Each product is checked before it is summed, so no size can wrap around.
        const std::size_t limit = TOLVA_MAX_REWRITE_BYTES - std::min(in_fixedBytes, TOLVA_MAX_REWRITE_BYTES);
        std::size_t total = 0;
        for (const auto& [size, count] : in_repeats)
        {
            // Dividing the room left replaces a multiplication that could overflow. With 100 bytes
            // left and 3 repeats, a size of 33 passes (99 bytes) and 34 throws. total never
            // exceeds limit, so the subtraction cannot wrap, and a count of 0 is skipped before it
            // could divide.
            if ((0 != count) && (size > (limit - total) / count))
            {
                ThrowDialectError(u"TolvaRewrittenTextTooLong", {in_function});
            }
            total += size * count;
        }
    }

    void GenerateTimestampLiteral(const std::string& in_value,
                                  bool in_isInsertValues,
                                  const TolvaSettings& in_settings,
                                  std::string& io_out)
    {
        CheckDateTimeText(in_value);
        // Order matters: the VALUES case comes first, because a server of major version 2 would
        // otherwise take the TIMESTAMP form below even there.
        if (in_isInsertValues && !TypedLiteralsInInsertValues(in_settings))
        {
            AppendQuoted(in_value, io_out);
        }
        else if (2 <= in_settings.m_serverMajorVersion)
        {
            io_out += "TIMESTAMP ";
            AppendQuoted(in_value, io_out);
        }
        else if (1 <= in_settings.m_hiveVersionLevel)
        {
            io_out += "from_utc_timestamp('" + in_value + "', 'UTC+00:00')";
        }
        else
        {
            // Below the first Hive level the literal is a call that gives Unix seconds, not a
            // value of type TIMESTAMP.
            io_out += "unix_timestamp('" + in_value + "')";
        }
    }

    void GenerateDateLiteral(const std::string& in_value,
                             bool in_isInsertValues,
                             const TolvaSettings& in_settings,
                             std::string& io_out)
    {
        CheckDateTimeText(in_value);
        if (in_isInsertValues && !TypedLiteralsInInsertValues(in_settings))
        {
            AppendQuoted(in_value, io_out);
            return;
        }
        // At these levels a date is written as a timestamp at midnight. The VALUES case has
        // already returned, so false is passed on for it.
        if (in_settings.m_hiveVersionLevel < 3)
        {
            GenerateTimestampLiteral(in_value + " 00:00:00", false, in_settings, io_out);
            return;
        }
        // Above 1.1 the literal carries the DATE keyword; at 1.1 or below the quoted text stands
        // alone.
        if (IsHiveVersionAbove(in_settings, 1, 1))
        {
            io_out += "DATE ";
        }
        AppendQuoted(in_value, io_out);
    }

    void GenerateCharFunction(const std::string& in_code, std::string& io_out)
    {
        // Turns a code into a character by way of its hexadecimal text: 65 becomes '41', which
        // UNHEX reads as one byte, the letter A. One byte is a whole UTF-8 character only up to
        // 127, hence the limit in both branches below.
        const std::string character = "CAST(UNHEX(HEX(CAST(" + in_code + " AS INT))) AS STRING)";
        if (IsDigits(in_code))
        {
            // Leading zeros aside, four digits or more are above 127 whatever they say.
            const std::string::size_type first = std::min(in_code.find_first_not_of('0'), in_code.size());
            // Starts out of range, so a number with more than three significant digits is refused
            // without being parsed and cannot overflow.
            std::int32_t code = 1000;
            if (in_code.size() - first <= 3)
            {
                std::from_chars(in_code.data() + first, in_code.data() + in_code.size(), code);
                // For "000" first equals the size, from_chars gets an empty range and leaves code
                // at 1000, so zero is set by hand. For "0065" first is 2 and the code read is 65.
                code = (first == in_code.size()) ? 0 : code;
            }
            if (127 < code)
            {
                ThrowDialectError(u"TolvaCharCodeOutOfRange", {in_code});
            }
            io_out += character;
            return;
        }
        // The value is known only when the query runs, so the range test goes into the SQL; a code
        // outside 0 to 127, or a NULL, gives NULL, as the CASE has no ELSE.
        io_out += "CASE WHEN CAST(" + in_code + " AS INT) BETWEEN 0 AND 127 THEN " + character + " END";
    }

    void GenerateLeftFunction(const std::string& in_text, const std::string& in_count, std::string& io_out)
    {
        io_out += "SUBSTRING(" + in_text + ", 1, " + in_count + ")";
    }

    void GenerateRightFunction(const std::string& in_text, const std::string& in_count, std::string& io_out)
    {
        // The start is length - count + 1: the last 2 of 'hello' start at 5 - 2 + 1 = 4 and give
        // 'lo'. A count longer than the text makes that zero or negative, which SUBSTRING would
        // not take as the beginning, so GREATEST holds it at 1 and the whole text comes back.
        io_out += "SUBSTRING(" + in_text + ", GREATEST(CAST(LENGTH(" + in_text + ") - (" + in_count + ") + 1 AS INT), 1))";
    }

    void GenerateAtan2Function(const std::string& in_y, const std::string& in_x, std::string& io_out)
    {
        // The first argument appears 8 times, the second 9; the fixed text is under 400 bytes.
        constexpr std::size_t fixedBytes = 400;
        CheckRewriteSize("ATAN2", {{in_y.size(), 8}, {in_x.size(), 9}}, fixedBytes);
        const std::string& a = in_y;
        const std::string& b = in_x;
        std::string text;
        text.reserve(fixedBytes + 8 * a.size() + 9 * b.size());
        // ATAN of the quotient covers only the right half-plane. For a negative second argument
        // the result is moved by pi, up when the first is zero or positive and down when it is
        // negative: (1, -1) gives -pi/4 + pi = 3pi/4. The zero cases follow, so that no branch
        // that applies divides by zero.
        text += "( CASE WHEN (" + b + " > 0) THEN  (ATAN(" + a + "/" + b + ")) ";
        text += "WHEN ((" + b + " < 0) and (" + a + " >= 0)) THEN  (ATAN(" + a + "/" + b + ") + pi()) ";
        text += "WHEN ((" + b + " < 0) and (" + a + " < 0)) THEN  (ATAN(" + a + "/" + b + ") - pi()) ";
        text += "WHEN ((" + b + " = 0) and (" + a + " > 0)) THEN  (pi()/2) ";
        text += "WHEN ((" + b + " = 0) and (" + a + " < 0)) THEN  (-pi()/2) ";
        text += "WHEN ((" + b + " = 0) and (" + a + " = 0)) THEN  0 ";
        // Reached when an argument is NULL, as every comparison with it is then unknown.
        text += "ELSE NULL END)";
        io_out += text;
    }

    void GenerateCastFunction(const std::string& in_operand,
                              const TolvaCastTarget& in_target,
                              const TolvaSettings& in_settings,
                              std::string& io_out)
    {
        // Built apart from io_out, so that an unsupported type or a bad argument leaves the output
        // as it was.
        std::string text = "CAST(" + in_operand + " AS ";
        switch (in_target.m_sqlType)
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            {
                // The arguments are the operand, the type and, if there are three, a length.
                if (in_target.m_argumentCount < 2)
                {
                    ThrowDialectError(u"CastArgumentsWrongNumber", {std::to_string(in_target.m_argumentCount)});
                }
                const char* name = (nullptr == in_target.m_typeName) ? nullptr : CharacterTypeName(*in_target.m_typeName);
                if (nullptr == name)
                {
                    ThrowDialectError(u"CastArgumentTypeMismatch");
                }
                text += name;
                // Leaves before any length is written, since STRING takes none.
                if (std::string_view("STRING") == name)
                {
                    break;
                }
                // An explicit length is used only when it is all digits. Otherwise the configured
                // default applies, on Spark 2.2 or later and when positive; failing that, the type
                // is written without a length.
                if ((3 == in_target.m_argumentCount) && (nullptr != in_target.m_length) && IsDigits(*in_target.m_length))
                {
                    text += "(" + *in_target.m_length + ")";
                }
                else if (in_settings.m_isSpark22OrLater && (0 < in_settings.m_defaultStringColumnLength))
                {
                    text += "(";
                    AppendNumber(in_settings.m_defaultStringColumnLength, text);
                    text += ")";
                }
                break;
            }
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                text += "DECIMAL";
                // Precision and scale are written only from Hive level 4 on; below it the bare
                // DECIMAL keeps the server's own default.
                if (4 <= in_settings.m_hiveVersionLevel)
                {
                    text += "(";
                    AppendNumber(in_target.m_precision, text);
                    text += ",";
                    AppendNumber(in_target.m_scale, text);
                    text += ")";
                }
                break;
            case SQL_INTEGER: text += "INT"; break;
            case SQL_SMALLINT: text += "SMALLINT"; break;
            case SQL_REAL: text += "FLOAT"; break;
            // ODBC's FLOAT is a double-precision type.
            case SQL_FLOAT:
            case SQL_DOUBLE: text += "DOUBLE"; break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY: text += "BINARY"; break;
            case SQL_DATE:
            case SQL_TYPE_DATE: text += "DATE"; break;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP: text += "TIMESTAMP"; break;
            case SQL_BIT: text += "BOOLEAN"; break;
            case SQL_TINYINT: text += "TINYINT"; break;
            case SQL_BIGINT: text += "BIGINT"; break;
            default:
                ThrowDialectError(u"TolvaUnsupportSQLType");
        }
        text += ")";
        io_out += text;
    }

    void GenerateConcat(const std::string& in_left, const std::string& in_right, std::string& io_out)
    {
        io_out += CONCAT_PARTS[0];
        io_out += in_left;
        io_out += CONCAT_PARTS[1];
        io_out += in_right;
        io_out += CONCAT_PARTS[2];
    }

    // Decides whether a literal is zero by reading its text, with no conversion that could
    // underflow. "0", "-0.00" and "0e5" give FALSE, "0.5" gives TRUE at the 5, and text that is no
    // number, such as "", "." or "abc", gives TRUE.
    const char* BooleanKeywordOfLiteral(const std::string& in_text)
    {
        // Only the mantissa decides: an exponent cannot make zero of a non-zero number.
        std::size_t i = ((0 < in_text.size()) && (('+' == in_text[0]) || ('-' == in_text[0]))) ? 1 : 0;
        bool hasDigit = false;
        bool seenPoint = false;
        for (; i < in_text.size(); ++i)
        {
            const char character = in_text[i];
            if ('0' == character)
            {
                hasDigit = true;
            }
            else if (('.' == character) && !seenPoint)
            {
                seenPoint = true;
            }
            else if ((('e' == character) || ('E' == character)) && hasDigit)
            {
                break;
            }
            else
            {
                return "TRUE";
            }
        }
        // With no digit seen, as for a lone sign, the text is not a zero.
        return hasDigit ? "FALSE" : "TRUE";
    }

    // The type comes from the bound value's metadata, so the value may be null but has to carry
    // that metadata.
    void GenerateNullParameterLiteral(const Support::SqlData& in_value, std::string& io_out)
    {
        kelvo_string type;
        TolvaUtils::GetServerTypeNameForParameter(type, in_value);
        // The server's CHAR needs a length; a character NULL is a STRING.
        if ("CHAR" == type)
        {
            type = "STRING";
        }
        io_out += "CAST(NULL AS " + type + ")";
    }

    // Picks the literal in two steps: binary and floating types are read straight from the value's
    // buffer, as their text form would lose or change something, and the rest go through
    // GetParameterValueAsString and are dressed by type. In a VALUES row most casts are dropped.
    void GenerateParameterLiteral(const Support::SqlData& in_value,
                                  bool in_isInsertValues,
                                  const TolvaSettings& in_settings,
                                  std::string& io_out)
    {
        if (in_value.IsNull())
        {
            // A value of a VALUES row takes its column's type: a typed NULL there could only
            // clash with it.
            if (in_isInsertValues)
            {
                io_out += "NULL";
            }
            else
            {
                GenerateNullParameterLiteral(in_value, io_out);
            }
            return;
        }
        const std::int16_t sqlType = in_value.GetMetadata()->GetSqlType();
        switch (sqlType)
        {
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
            {
                const auto* bytes = static_cast<const std::uint8_t*>(in_value.GetBuffer());
                // A missing buffer counts as length 0 and gives the empty literal X''.
                const std::uint32_t length = (nullptr == bytes) ? 0 : in_value.GetLength();
                std::string text = "X'";
                // Makes room for two hexadecimal digits per byte after the two characters of "X'":
                // 3 bytes need 2 + 6 = 8. The cast comes before the doubling, so a length above
                // 2^31 does not wrap in 32 bits.
                text.resize(2 + 2 * static_cast<std::size_t>(length));
                if (0 < length)
                {
                    Support::TypeConverter::ConvertBinaryToHex(bytes, length, &text[2]);
                }
                text += '\'';
                io_out += text;
                return;
            }
            case SQL_FLOAT:
            case SQL_DOUBLE:
            {
                // A number without an exponent is an integer or a decimal to the server (3e9 *
                // 4e9 would overflow, 0.1 would be DECIMAL(1,1)): the exponent form is its
                // double literal. The server reads a number literal through its decimals,
                // which have no negative zero: -0.0 goes as text, which it reads as a double.
                const double value = *static_cast<const double*>(in_value.GetBuffer());
                // -0.0 compares equal to 0.0, so only signbit can tell the two apart.
                if ((0.0 == value) && std::signbit(value))
                {
                    io_out += "CAST('-0.0' AS DOUBLE)";
                    return;
                }
                if (std::isfinite(value))
                {
                    // Without a precision to_chars writes the shortest digits that read back as
                    // the same double, at most 24 characters, so 32 are enough: 0.1 becomes 1e-01
                    // and 3e9 becomes 3e+09.
                    std::array<char, 32> text{};
                    const std::to_chars_result written =
                        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
                    io_out.append(text.data(), written.ptr);
                    return;
                }
                // NaN and the infinities would be read as names.
                io_out += std::isnan(value) ? "CAST('NaN' AS DOUBLE)"
                                            : ((value < 0) ? "CAST('-Infinity' AS DOUBLE)" : "CAST('Infinity' AS DOUBLE)");
                return;
            }
            case SQL_REAL:
            {
                // The server has no float literal: the shortest text that reads back as the
                // same float, cast from text so that no double rounds it on the way.
                const float value = *static_cast<const float*>(in_value.GetBuffer());
                std::string text;
                if (std::isnan(value))
                {
                    text = "NaN";
                }
                else if (std::isinf(value))
                {
                    text = (value < 0) ? "-Infinity" : "Infinity";
                }
                else
                {
                    std::array<char, 32> digits{};
                    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
                    text.assign(digits.data(), written.ptr);
                }
                io_out += "CAST('" + text + "' AS FLOAT)";
                return;
            }
            default:
                break;
        }
        std::string value;
        TolvaUtils::GetParameterValueAsString(value, in_value);
        switch (sqlType)
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
            case SQL_GUID:
            {
                // Character text can hold anything, quotes and backslashes included, so it is
                // escaped before the quotes go round it.
                std::string escaped;
                TolvaUtils::EscapeString(TolvaUtils::GetStringLiteralEscapeMap(), value, escaped);
                AppendQuoted(escaped, io_out);
                return;
            }
            case SQL_SMALLINT:
            case SQL_TINYINT:
            {
                // A bare number is an INT to the server; a VALUES row's column types its value.
                if (in_isInsertValues)
                {
                    io_out += value;
                    return;
                }
                // An unsigned value above the signed type's range takes the next wider type
                // (the server's INT holds every unsigned SMALLINT), as a native parameter does.
                const bool isTinyInt = (SQL_TINYINT == sqlType);
                // Tells which cast is due: TINYINT 5 gives CAST(5 AS TINYINT), an unsigned TINYINT
                // 200 gives CAST(200 AS SMALLINT), SMALLINT 300 gives CAST(300 AS SMALLINT), and
                // an unsigned SMALLINT 40000 stays bare and so is an INT.
                const bool fits = !TolvaUtils::IsAboveSignedRange(in_value);
                if (!fits && !isTinyInt)
                {
                    io_out += value;
                    return;
                }
                io_out += "CAST(" + value + ((isTinyInt && fits) ? " AS TINYINT)" : " AS SMALLINT)");
                return;
            }
            case SQL_NUMERIC:
            case SQL_DECIMAL:
            {
                // A bare number is a DECIMAL of just its digits to the server (1.5000000000 is
                // DECIMAL(11,10)), and the precision of a quotient or product follows from its
                // operands': 1.5000000000 / 7 would give other digits than the DECIMAL(38,10)
                // the application bound. A VALUES row's column types its value, and a bound
                // precision the server's DECIMAL cannot take (above 38) leaves the digits alone.
                const std::int16_t precision = in_value.GetMetadata()->GetPrecision();
                if (in_isInsertValues || (precision < 1) || (precision > 38))
                {
                    io_out += value;
                    return;
                }
                kelvo_string type;
                TolvaUtils::GetServerTypeNameForParameter(type, in_value);
                io_out += "CAST(" + value + " AS " + type + ")";
                return;
            }
            case SQL_BIGINT:
            {
                // A bare number within INT's range is an INT to the server, whose arithmetic
                // would then wrap or fail where the BIGINT the application bound does not; a
                // larger one is a BIGINT already, one above its range a DECIMAL (the next wider
                // type, as a native parameter takes).
                if (in_isInsertValues || !IsIntSizedNumber(value))
                {
                    // 5 gets the cast, while 3000000000 is left bare.
                    io_out += value;
                    return;
                }
                io_out += "CAST(" + value + " AS BIGINT)";
                return;
            }
            case SQL_DATE:
            case SQL_TYPE_DATE:
                GenerateDateLiteral(value, in_isInsertValues, in_settings, io_out);
                return;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                GenerateTimestampLiteral(value, in_isInsertValues, in_settings, io_out);
                return;
            case SQL_TIME:
            case SQL_TYPE_TIME:
                GenerateTimeLiteral(value, io_out);
                return;
            default:
                // Types without a case, SQL_INTEGER among them, are written as their plain text.
                io_out += value;
                return;
        }
    }

    // Finds the value of parameter in_number and writes it as a literal. A value comes from one of
    // two places, the source itself or, when sent in pieces at execution, the in_pushed reader; a
    // parameter with no value to be had is refused by number.
    void GenerateParameterSourceLiteral(const std::vector<DSI::IParameterSource*>& in_sources,
                                        std::uint16_t in_number,
                                        std::uint32_t in_set,
                                        const TolvaPushedValueReader* in_pushed,
                                        TolvaValuePlace in_place,
                                        const TolvaSettings& in_settings,
                                        std::string& io_out)
    {
        // Outside an expression the place types the value (or takes an INT only): it is written as a
        // VALUES row's is.
        const bool isBare = (TolvaValuePlace::Expression != in_place);
        const auto refuse = [&]() {
            ThrowDialectError(u"TolvaParameterValueMissing", {std::to_string(in_number), std::to_string(in_sources.size())});
        };
        // Parameters are numbered from 1, so 0 is refused before the subtraction could wrap.
        if ((0 == in_number) || (in_number > in_sources.size()) || (nullptr == in_sources[in_number - 1]))
        {
            refuse();
        }
        DSI::IParameterSource* const source = in_sources[in_number - 1];
        // A value sent at execution is not in the source (which refuses to be read): its
        // pieces are, joined, wherever the executor kept them.
        if (source->IsPushedValue())
        {
            if (nullptr == in_pushed)
            {
                refuse();
            }
            // Declared before pushed and so destroyed after it: whatever the reader leaves in
            // bytes stays valid for as long as the value is in use. The reader must return a value
            // object even for a NULL, since it is dereferenced.
            std::string bytes;
            const std::unique_ptr<Support::SqlData> pushed = (*in_pushed)(*source, in_set, bytes);
            GenerateParameterLiteral(*pushed, isBare, in_settings, io_out);
            return;
        }
        // Fetched before the null test because a typed NULL needs its metadata.
        const Support::SqlData* const value = source->GetInputSqlData();
        if (source->IsNull())
        {
            // With no data object there is no type to name, so the NULL goes out bare even inside
            // an expression.
            if (isBare || (nullptr == value))
            {
                io_out += "NULL";
                return;
            }
            GenerateNullParameterLiteral(*value, io_out);
            return;
        }
        // Not null and yet no value: refusing stops the statement from running with an invented
        // one.
        if (nullptr == value)
        {
            refuse();
        }
        GenerateParameterLiteral(*value, isBare, in_settings, io_out);
    }

    void GetNativeParameterTypeName(const Support::SqlData& in_value,
                                    const std::string& in_valueText,
                                    TolvaValuePlace in_place,
                                    std::string& out_typeName)
    {
        // A row count has to be an INT for the server, so an integer value that fits is declared
        // INTEGER whatever integer type was bound: a BIGINT 10 becomes INTEGER. A NULL, a number
        // beyond INT or a type that is not an integer keeps the name it has everywhere else.
        if ((TolvaValuePlace::RowCount == in_place) && !in_value.IsNull() && IsIntSizedNumber(in_valueText))
        {
            switch (in_value.GetMetadata()->GetSqlType())
            {
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                case SQL_BIGINT:
                    out_typeName = "INTEGER";
                    return;
                default:
                    break;
            }
        }
        TolvaUtils::GetServerTypeNameForParameter(out_typeName, in_value);
    }
}
