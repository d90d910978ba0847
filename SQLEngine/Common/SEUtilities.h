#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// Kinds of aggregate functions, arithmetic operations and comparisons as the engine
    /// names them in messages and generated SQL.
    enum SEAggrFunctionType : std::int32_t
    {
        SE_FUNCT_AVG = 0,
        SE_FUNCT_COUNT = 1,
        SE_FUNCT_COUNT_STAR = 2,
        SE_FUNCT_MAX = 3,
        SE_FUNCT_MIN = 4,
        SE_FUNCT_STDDEV = 5,
        SE_FUNCT_STDDEV_POP = 6,
        SE_FUNCT_SUM = 7,
        SE_FUNCT_VAR = 8,
        SE_FUNCT_VAR_POP = 9
    };

    enum SEArithmeticExprType : std::int32_t
    {
        SE_ARITH_PLUS = 0,
        SE_ARITH_MINUS = 1,
        SE_ARITH_MULTIPLY = 2,
        SE_ARITH_DIVIDE = 3,
        SE_ARITH_NEGATE = 4,

        // The same kinds by the names of the operations.
        SE_ARITH_ADDITION = SE_ARITH_PLUS,
        SE_ARITH_SUBTRACTION = SE_ARITH_MINUS,
        SE_ARITH_MULTIPLICATION = SE_ARITH_MULTIPLY,
        SE_ARITH_DIVISION = SE_ARITH_DIVIDE,
        SE_ARITH_NEGATION = SE_ARITH_NEGATE
    };

    enum SEComparisonType : std::int32_t
    {
        SE_COMP_EQ = 0,
        SE_COMP_NE = 1,
        SE_COMP_GT = 2,
        SE_COMP_GE = 3,
        SE_COMP_LT = 4,
        SE_COMP_LE = 5
    };

    /// Date parts of TIMESTAMPADD, TIMESTAMPDIFF and EXTRACT; SE_DATEPART_NONE when a keyword
    /// names none.
    enum SEDatePart : std::int32_t
    {
        SE_DATEPART_YEAR = 0,
        SE_DATEPART_MONTH = 1,
        SE_DATEPART_DAY = 2,
        SE_DATEPART_HOUR = 3,
        SE_DATEPART_MINUTE = 4,
        SE_DATEPART_SECOND = 5,
        SE_DATEPART_WEEK = 6,
        SE_DATEPART_QUARTER = 7,
        SE_DATEPART_DAYOFWEEK = 8,
        SE_DATEPART_NONE = 9
    };

    /// Raises the cancel error (HY008, "OperationCanceled") when the statement's cancel flag
    /// is set, and the time-out error (HYT00, "QueryTimeoutExpired") once the query time-out of
    /// the call running on this thread has passed (SELocalCallDeadline); the engine's loops call
    /// it at their cancellation points.
    void CheckAndThrowIfCanceled(const std::atomic<bool>& in_isCanceled);

    /// The query time-out of one call into work the engine does itself (an execute, a row move,
    /// a cell read), for as long as the guard lives: the cancellation points on this thread
    /// end the call with HYT00 once in_timeoutMs have passed. 0 sets no time-out; a call
    /// inside another keeps the earlier end of the two. Inside the application's call that
    /// executes the statement (DSI::DSIExecutingCall), the time-out counts from that call's
    /// start, so that its prepare and each piece of its execution share one time-out.
    class SELocalCallDeadline
    {
    public:
        /// When the time-out's clock starts: at the call, or at the first reading of the clock
        /// at a cancellation point within it, so that a call that does little (a cell read)
        /// reads no clock of its own; such a call's time-out is longer by the work of the
        /// cancellation points passed before the reading.
        enum class Start
        {
            AtCall,
            AtFirstReading
        };

        explicit SELocalCallDeadline(std::uint32_t in_timeoutMs, Start in_start = Start::AtCall) noexcept;
        ~SELocalCallDeadline();

        SELocalCallDeadline(const SELocalCallDeadline&) = delete;
        SELocalCallDeadline& operator=(const SELocalCallDeadline&) = delete;

    private:
        std::chrono::steady_clock::time_point m_outerDeadline;
        bool m_hadOuterDeadline;
    };

    /// Refuses a LIKE escape character that is not exactly one character (a wildcard may be
    /// one, as on the server): SESqlErrorException InvalidEscapeChar with the escape as its
    /// parameter, of the server's state.
    void SECheckLikeEscapeCharacter(const Support::kelvo_wstring& in_escape);

    /// The positions of the characters of a LIKE pattern that an escape makes literal (the
    /// escape one character, SECheckLikeEscapeCharacter): SESqlErrorException
    /// InvalidEscapeSequence for an escape followed by anything but itself, "%" or "_", or by
    /// nothing, as the server refuses such a pattern when it compiles the statement.
    std::set<std::int32_t> SEFindLikeEscapedPositions(const Support::kelvo_wstring& in_pattern, const Support::kelvo_wstring& in_escape);

    /// The names of the kinds; a kind without a name raises SEInvalidArgumentException.
    Support::kelvo_wstring SEGetStringForAggrFn(std::int32_t in_aggrFnType);
    Support::kelvo_wstring SEGetStringForArithmeticFn(std::int32_t in_arithmeticType);
    Support::kelvo_wstring SEGetStringForComparisonType(std::int32_t in_comparisonType);

    /// The name of a scalar function kind (0 to 75); kinds 7, 8, 16, 17, 23, 25, 60 and 61
    /// carry the suffix that tells their variants apart ("LOCATE2" ...).
    Support::kelvo_wstring SEGetStringForScalarFn(std::int32_t in_scalarFnType);

    /// The operator text of an arithmetic kind (+, -, *, /); other kinds raise
    /// SEInvalidArgumentException.
    const char* SEGetArithmeticOperator(std::int32_t in_arithmeticType);

    /// The date part a keyword names, ignoring case; SE_DATEPART_NONE for any other text.
    SEDatePart SEGetDatePartFromString(const Support::kelvo_wstring& in_keyword);

    /// "first<sep>second<sep>name" when the flag is set, else the name alone.
    Support::kelvo_wstring SEQualifyIdentifier(
        bool in_qualify,
        const Support::kelvo_wstring& in_firstQualifier,
        const Support::kelvo_wstring& in_secondQualifier,
        const Support::kelvo_wstring& in_name,
        const Support::kelvo_wstring& in_separator);

    /// The SQL type code of an ODBC type name ("SQL_INTEGER") or of an SQL-92 type name
    /// ("DOUBLE PRECISION"), ignoring case; 0 when the name is not known.
    std::int16_t SEGetSqlTypeFromOdbcName(const Support::kelvo_wstring& in_typeName);
    std::int16_t SEGetSqlTypeFromSql92Name(const Support::kelvo_wstring& in_typeName);
}
