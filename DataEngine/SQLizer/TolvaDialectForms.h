#pragma once
// The server-dialect texts of ODBC's date, time and interval functions and literals and of
// the scalar functions older servers lack. Each takes the texts of its arguments, already
// generated, and appends the server's form; the dialect generator calls them for the nodes
// it rewrites. All refusals are ErrorException (HY000) with a driver message key; nothing is
// appended then.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class IParameterSource;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// Reads the value of a parameter sent at execution, which its source does not hold: a
    /// holder of the parameter's type over the pieces received for parameter set in_set
    /// (from 1), its bytes kept in io_bytes while the holder is used. Raises when nothing
    /// arrived for it.
    using TolvaPushedValueReader = std::function<std::unique_ptr<Support::SqlData>(
        DSI::IParameterSource& in_source, std::uint32_t in_set, std::string& io_bytes)>;

    /// Raises the dialect's ErrorException (HY000) with the driver message key and its
    /// parameters.
    [[noreturn]] void ThrowDialectError(const char16_t* in_key, const std::vector<std::string>& in_parameters = {});

    /// Whether the server's Hive version is above major.minor.
    bool IsHiveVersionAbove(const TolvaSettings& in_settings, std::uint16_t in_major, std::uint16_t in_minor);

    /// The nine ODBC interval names of TIMESTAMPADD and TIMESTAMPDIFF.
    enum class TolvaTimestampInterval
    {
        FracSecond,
        Second,
        Minute,
        Hour,
        Day,
        Week,
        Month,
        Quarter,
        Year
    };

    /// The interval of a generated interval argument: the quoted name ('SQL_TSI_DAY'), in
    /// any letter case. Any other text raises "TolvaUnsupportedTimestampInterval".
    TolvaTimestampInterval ParseTimestampInterval(const std::string& in_text);

    /// TIMESTAMPADD: ts + make_interval(...) on servers that have it (3.0.0; 3.0.1 for seconds),
    /// else the older date_add, add_months or Unix-seconds form. FRAC_SECOND needs
    /// make_interval; seconds need a 1.5 server. ODBC's result is a TIMESTAMP: a ts that is
    /// not one (in_isTimestamp false: a date) is cast to TIMESTAMP first, since the server
    /// adds days to a DATE as a DATE.
    void GenerateTimestampAdd(const std::string& in_interval,
                              const std::string& in_count,
                              const std::string& in_timestamp,
                              const TolvaSettings& in_settings,
                              std::string& io_out,
                              bool in_isTimestamp = true);

    /// make_interval(...) with the count at the interval's position (quarters as 3 months,
    /// FRAC_SECOND counts, which ODBC gives in billionths of a second, as seconds times
    /// 0.000000001).
    void GenerateMakeIntervalFunction(TolvaTimestampInterval in_interval, const std::string& in_count, std::string& io_out);

    /// TIMESTAMPADD for servers without make_interval.
    void GenerateLegacyTimestampAdd(TolvaTimestampInterval in_interval,
                                    const std::string& in_count,
                                    const std::string& in_timestamp,
                                    const TolvaSettings& in_settings,
                                    std::string& io_out);

    /// TIMESTAMPDIFF as a whole number of intervals (truncated toward zero) on every server
    /// version: YEAR, QUARTER and MONTH through months_between (needs a 1.5 server), WEEK and
    /// DAY through DATEDIFF, the rest through Unix seconds (1.5 and later); FRAC_SECOND, in
    /// billionths of a second, as the difference of the two instants' unix_micros times 1000
    /// (3.1.0 and later, refused before).
    void GenerateTimestampDiff(const std::string& in_interval,
                               const std::string& in_start,
                               const std::string& in_end,
                               const TolvaSettings& in_settings,
                               std::string& io_out);

    /// The SQL_FN_TSI_ bits of the intervals GenerateTimestampAdd writes for the server of
    /// the settings (it refuses the others).
    std::uint32_t GetTimestampAddIntervals(const TolvaSettings& in_settings);

    /// The SQL_FN_TSI_ bits of the intervals GenerateTimestampDiff writes for the server of
    /// the settings (it refuses the others).
    std::uint32_t GetTimestampDiffIntervals(const TolvaSettings& in_settings);

    /// CAST((months_between(end ,start) [/ 12 | / 3]) AS INT).
    void GenerateMonthsBetween(TolvaTimestampInterval in_interval,
                               const std::string& in_start,
                               const std::string& in_end,
                               std::string& io_out);

    /// WEEK: the week of the year, 1 to 53, weeks starting on Sunday and week 1 holding
    /// January 1 (the server's WEEKOFYEAR counts ISO weeks: December 31 may be its week 1).
    /// The argument appears twice: a text that would grow past TOLVA_MAX_REWRITE_BYTES raises
    /// "TolvaRewrittenTextTooLong".
    void GenerateWeek(const std::string& in_argument, std::string& io_out);

    /// A time literal (the text without quotes) as the server's nearest form: the text
    /// 'HH:MM:SS[.fff]' (the server has no TIME type; its time functions read that text). The
    /// text may hold only digits and the separators of GenerateTimestampLiteral.
    void GenerateTimeLiteral(const std::string& in_value, std::string& io_out);

    /// CURTIME(), CURRENT_TIME and CURRENT_TIME(precision): the current time of day as the
    /// text 'HH:MM:SS' with in_fractionDigits digits of the second after a point (at most 6,
    /// the server's resolution).
    void GenerateCurrentTime(std::int32_t in_fractionDigits, std::string& io_out);

    /// CURRENT_TIMESTAMP(precision): the current timestamp with in_fractionDigits digits of
    /// the second, the rest cut off (the server's own CURRENT_TIMESTAMP(p) takes only 6 and
    /// more, and holds microseconds).
    void GenerateCurrentTimestamp(std::int32_t in_fractionDigits, std::string& io_out);

    /// INSERT(s, start, length, replacement): the server's overlay(s PLACING replacement FROM
    /// start FOR length).
    void GenerateInsertFunction(const std::string& in_text,
                                const std::string& in_start,
                                const std::string& in_length,
                                const std::string& in_replacement,
                                std::string& io_out);

    /// LENGTH(s): the characters of s without its trailing blanks.
    void GenerateLengthFunction(const std::string& in_text, std::string& io_out);

    /// TRUNCATE(x, d): x cut toward zero at d digits after the point (before it when d is
    /// negative), through the server's FLOOR and CEIL with a scale. The server reads a double
    /// there as DECIMAL(30, 15) and a REAL (in_isReal) as DECIMAL(14, 7), and refuses a value
    /// those cannot hold: an approximate x (in_isApproximate) of magnitude 1e15 or more (1e7
    /// for a REAL) is cut by its remainder instead (such values carry no digits below 0.125,
    /// so for d of 0 or more it is x itself; an infinity stays itself), and the result is a
    /// DOUBLE again. x appears up to eight times and d four: a text that would grow past
    /// TOLVA_MAX_REWRITE_BYTES raises "TolvaRewrittenTextTooLong".
    void GenerateTruncateFunction(const std::string& in_value,
                                  const std::string& in_digits,
                                  bool in_isApproximate,
                                  bool in_isReal,
                                  std::string& io_out);

    /// Whether date and timestamp literals inside INSERT VALUES keep their typed form (servers
    /// 3 and later, whose columns refuse a bare string) rather than being bare strings.
    bool TypedLiteralsInInsertValues(const TolvaSettings& in_settings);

    /// A timestamp literal (the text without quotes): a bare string inside INSERT VALUES
    /// before server 3, TIMESTAMP '...' on servers 2 and later, else from_utc_timestamp or unix_timestamp.
    /// The text may hold only digits and the separators "-", ":", ".", and spaces;
    /// anything else raises "TolvaInvalidDateTimeLiteral".
    void GenerateTimestampLiteral(const std::string& in_value,
                                  bool in_isInsertValues,
                                  const TolvaSettings& in_settings,
                                  std::string& io_out);

    /// A date literal: a bare string inside INSERT VALUES before server 3, a midnight timestamp below Hive
    /// dialect level 3, else DATE '...' (a bare string on Hive 1.1 and older).
    void GenerateDateLiteral(const std::string& in_value,
                             bool in_isInsertValues,
                             const TolvaSettings& in_settings,
                             std::string& io_out);

    /// CHAR(code) without the server's CHAR: the character of an ASCII code. Codes above 127
    /// would give a lone byte that is not UTF-8: an integer literal above 127 raises
    /// "TolvaCharCodeOutOfRange"; any other argument gives NULL outside 0 to 127.
    void GenerateCharFunction(const std::string& in_code, std::string& io_out);

    /// LEFT(s, n): SUBSTRING(s, 1, n).
    void GenerateLeftFunction(const std::string& in_text, const std::string& in_count, std::string& io_out);

    /// RIGHT(s, n): the substring from LENGTH(s) - n + 1, never from before the first
    /// character (a start below 1 would count from the end).
    void GenerateRightFunction(const std::string& in_text, const std::string& in_count, std::string& io_out);

    /// ATAN2(a, b) as the quadrant-correct CASE over ATAN(a/b). The form repeats a 8 times
    /// and b 9 times: a text that would grow past TOLVA_MAX_REWRITE_BYTES raises
    /// "TolvaRewrittenTextTooLong".
    void GenerateAtan2Function(const std::string& in_y, const std::string& in_x, std::string& io_out);

    /// The longest text a repeating rewrite may produce: nested rewrites multiply.
    inline constexpr std::size_t TOLVA_MAX_REWRITE_BYTES = 16 * 1024 * 1024;

    /// Refuses a rewrite of in_function whose text would repeat its arguments past
    /// TOLVA_MAX_REWRITE_BYTES: each pair is an argument's size and how often the form writes
    /// it; in_fixedBytes is the size of the form's own text. "TolvaRewrittenTextTooLong".
    void CheckRewriteSize(const char* in_function,
                          std::initializer_list<std::pair<std::size_t, std::size_t>> in_repeats,
                          std::size_t in_fixedBytes);

    /// The target of a CAST or CONVERT as the tree gives it.
    struct TolvaCastTarget
    {
        /// The SQL type code of the function's result.
        std::int16_t m_sqlType = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        /// The number of arguments of the call.
        std::size_t m_argumentCount = 0;
        /// The text of argument 1 when it is a literal (the type name), else null.
        const std::string* m_typeName = nullptr;
        /// The text of argument 2 when it is an unsigned-integer literal (the length), else null.
        const std::string* m_length = nullptr;
    };

    /// CAST(operand AS <the server's type>). Character targets take their name from the
    /// character type name map only ("CastArgumentTypeMismatch" for any other name, which
    /// would otherwise reach the server as text; "CastArgumentsWrongNumber" without one);
    /// types the server cannot name raise "TolvaUnsupportSQLType".
    void GenerateCastFunction(const std::string& in_operand,
                              const TolvaCastTarget& in_target,
                              const TolvaSettings& in_settings,
                              std::string& io_out);

    /// CONCAT(left, right): the server's + does not join strings. The parts around and
    /// between the operands, for a generator that writes the operands in place.
    inline constexpr const char* CONCAT_PARTS[] = {"CONCAT(", ", ", ")"};
    void GenerateConcat(const std::string& in_left, const std::string& in_right, std::string& io_out);

    /// The boolean keyword for a literal written into a BIT column: "FALSE" when its text is
    /// a number equal to zero in any spelling (0, 0.0, -0, 0e5, .0), "TRUE" otherwise.
    const char* BooleanKeywordOfLiteral(const std::string& in_text);

    /// A NULL parameter value typed as the application bound it: CAST(NULL AS <type>) with the
    /// server type of the value's SQL type (STRING for character types).
    void GenerateNullParameterLiteral(const Support::SqlData& in_value, std::string& io_out);

    /// A parameter value written into the statement text as a literal of its SQL type: a NULL
    /// through GenerateNullParameterLiteral (a bare NULL inside INSERT VALUES rows, where the
    /// column types it); character data and GUIDs as UTF-8 between single quotes with
    /// backslash escapes; binary data as X'<hex>'; numbers in the C locale's form whatever the
    /// application's locale: DOUBLE and FLOAT in exponent form (the server's double literal;
    /// -0.0, which a number literal loses, as CAST('-0.0' AS DOUBLE)), REAL as
    /// CAST('<text>' AS FLOAT), NaN and the infinities (which the server would read as column
    /// names) as CAST('NaN' AS DOUBLE) and the like, SMALLINT and TINYINT cast to their type
    /// outside INSERT VALUES rows (an unsigned value beyond the signed range to the next
    /// wider type); dates through
    /// GenerateDateLiteral, timestamps through GenerateTimestampLiteral, times through
    /// GenerateTimeLiteral; BIT as TRUE or FALSE; intervals as typed INTERVAL literals.
    /// Other types raise "TolvaUnknownType".
    void GenerateParameterLiteral(const Support::SqlData& in_value,
                                  bool in_isInsertValues,
                                  const TolvaSettings& in_settings,
                                  std::string& io_out);

    /// Where a parameter's value stands in the statement, which decides its literal's form.
    enum class TolvaValuePlace : std::uint8_t
    {
        /// Anywhere in an expression: a number is typed as the application bound it.
        Expression,
        /// A VALUES row of an INSERT: the target column types the value.
        InsertRow,
        /// A row count (LIMIT, OFFSET): the server takes an INT only there, so a number is
        /// written bare whatever integer type it was bound as.
        RowCount
    };

    /// The literal of parameter in_number (from 1) of parameter set in_set's sources, through
    /// GenerateParameterLiteral (as a VALUES row's value at any place but an expression); a
    /// value sent at execution is read through in_pushed. HY000 "TolvaParameterValueMissing"
    /// when the set has no such parameter, or its value is sent at execution and in_pushed is
    /// null.
    void GenerateParameterSourceLiteral(const std::vector<DSI::IParameterSource*>& in_sources,
                                        std::uint16_t in_number,
                                        std::uint32_t in_set,
                                        const TolvaPushedValueReader* in_pushed,
                                        TolvaValuePlace in_place,
                                        const TolvaSettings& in_settings,
                                        std::string& io_out);

    /// The server's type name of a parameter sent beside the text, whose value text (from
    /// TolvaUtils::GetParameterValueAsString) is in_valueText, standing at in_place: a row
    /// count bound as an integer type is sent as an INT, the only type the server takes there,
    /// when its value fits one (a wider one keeps its type, which the server refuses as it
    /// does its own literal of that value); any other value has the type it was bound as
    /// (TolvaUtils::GetServerTypeNameForParameter).
    void GetNativeParameterTypeName(const Support::SqlData& in_value,
                                    const std::string& in_valueText,
                                    TolvaValuePlace in_place,
                                    std::string& out_typeName);
}
