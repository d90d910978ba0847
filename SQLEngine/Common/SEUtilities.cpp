#include "SQLEngine/Common/SEUtilities.h"

#include <cstddef>
#include <string>

#include "DSI/DSIExecutingCall.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        /// A name of a kind; a null name marks a kind without one.
        struct SEKindName
        {
            std::int32_t m_kind;
            const char* m_name;
        };

        /// A type name and its SQL type code.
        struct SETypeName
        {
            const char* m_name;
            std::int16_t m_sqlType;
        };

        template <std::size_t N>
        constexpr bool SEKindsInOrder(const SEKindName (&in_names)[N])
        {
            for (std::size_t index = 0; index < N; ++index)
            {
                if (static_cast<std::size_t>(in_names[index].m_kind) != index)
                {
                    return false;
                }
            }
            return true;
        }

        constexpr SEKindName SE_AGGR_FN_NAMES[] = {
            {SE_FUNCT_AVG, "AVG"},
            {SE_FUNCT_COUNT, "COUNT"},
            {SE_FUNCT_COUNT_STAR, nullptr},
            {SE_FUNCT_MAX, "MAX"},
            {SE_FUNCT_MIN, "MIN"},
            {SE_FUNCT_STDDEV, "STDDEV"},
            {SE_FUNCT_STDDEV_POP, "STDDEV_POP"},
            {SE_FUNCT_SUM, "SUM"},
            {SE_FUNCT_VAR, "VAR"},
            {SE_FUNCT_VAR_POP, "VAR_POP"},
        };
        static_assert(SEKindsInOrder(SE_AGGR_FN_NAMES));

        constexpr SEKindName SE_ARITHMETIC_FN_NAMES[] = {
            {SE_ARITH_PLUS, "addition"},
            {SE_ARITH_MINUS, "subtraction"},
            {SE_ARITH_MULTIPLY, "multiplication"},
            {SE_ARITH_DIVIDE, "division"},
            {SE_ARITH_NEGATE, "negation"},
        };
        static_assert(SEKindsInOrder(SE_ARITHMETIC_FN_NAMES));

        /// The operator map of the arithmetic expression texts ("(" left op right ")").
        constexpr SEKindName SE_ARITHMETIC_OPERATORS[] = {
            {SE_ARITH_PLUS, "+"},
            {SE_ARITH_MINUS, "-"},
            {SE_ARITH_MULTIPLY, "*"},
            {SE_ARITH_DIVIDE, "/"},
        };
        static_assert(SEKindsInOrder(SE_ARITHMETIC_OPERATORS));

        constexpr SEKindName SE_COMPARISON_NAMES[] = {
            {SE_COMP_EQ, "EQ"},
            {SE_COMP_NE, "NE"},
            {SE_COMP_GT, "GT"},
            {SE_COMP_GE, "GE"},
            {SE_COMP_LT, "LT"},
            {SE_COMP_LE, "LE"},
        };
        static_assert(SEKindsInOrder(SE_COMPARISON_NAMES));

        /// Date-part keywords in the order they are tried; the index is the date part.
        constexpr const char* SE_DATE_PART_KEYWORDS[] = {
            "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEK", "QUARTER", "DAYOFWEEK"};
        static_assert(std::size(SE_DATE_PART_KEYWORDS) == SE_DATEPART_NONE);

        constexpr SETypeName SE_ODBC_TYPE_NAMES[] = {
            {"SQL_BIGINT", -5},
            {"SQL_BINARY", -2},
            {"SQL_BIT", -7},
            {"SQL_CHAR", 1},
            {"SQL_DECIMAL", 3},
            {"SQL_DOUBLE", 8},
            {"SQL_FLOAT", 6},
            {"SQL_GUID", -11},
            {"SQL_INTEGER", 4},
            {"SQL_LONGVARBINARY", -4},
            {"SQL_LONGVARCHAR", -1},
            {"SQL_NUMERIC", 2},
            {"SQL_REAL", 7},
            {"SQL_SMALLINT", 5},
            {"SQL_TYPE_DATE", 91},
            {"SQL_DATE", 91},
            {"SQL_TYPE_TIME", 92},
            {"SQL_TIME", 92},
            {"SQL_TYPE_TIMESTAMP", 93},
            {"SQL_TIMESTAMP", 93},
            {"SQL_TINYINT", -6},
            {"SQL_VARBINARY", -3},
            {"SQL_VARCHAR", 12},
            {"SQL_WCHAR", -8},
            {"SQL_WVARCHAR", -9},
            {"SQL_WLONGVARCHAR", -10},
            {"SQL_INTERVAL_DAY", 103},
            {"SQL_INTERVAL_DAY_TO_HOUR", 108},
            {"SQL_INTERVAL_DAY_TO_MINUTE", 109},
            {"SQL_INTERVAL_DAY_TO_SECOND", 110},
            {"SQL_INTERVAL_HOUR", 104},
            {"SQL_INTERVAL_HOUR_TO_MINUTE", 111},
            {"SQL_INTERVAL_HOUR_TO_SECOND", 112},
            {"SQL_INTERVAL_MINUTE", 105},
            {"SQL_INTERVAL_MINUTE_TO_SECOND", 113},
            {"SQL_INTERVAL_MONTH", 102},
            {"SQL_INTERVAL_SECOND", 106},
            {"SQL_INTERVAL_YEAR", 101},
            {"SQL_INTERVAL_YEAR_TO_MONTH", 107},
        };

        /// The underscores of "INTERVAL_DAY TO SECOND" and "INTERVAL_HOUR TO SECOND" belong to
        /// those keys: CAST has always accepted these two spellings, and only these.
        constexpr SETypeName SE_SQL92_TYPE_NAMES[] = {
            {"CHARACTER", 1},
            {"CHAR", 1},
            {"CHARACTER VARYING", 12},
            {"CHAR VARYING", 12},
            {"VARCHAR", 12},
            {"NATIONAL CHARACTER", -8},
            {"NATIONAL CHAR", -8},
            {"NCHAR", -8},
            {"NATIONAL CHARACTER VARYING", -9},
            {"NATIONAL CHAR VARYING", -9},
            {"NCHAR VARYING", -9},
            {"BIT", -7},
            {"NUMERIC", 2},
            {"DECIMAL", 3},
            {"DEC", 3},
            {"INTEGER", 4},
            {"INT", 4},
            {"SMALLINT", 5},
            {"DATE", 91},
            {"TIME", 92},
            {"TIMESTAMP", 93},
            {"FLOAT", 6},
            {"REAL", 7},
            {"DOUBLE PRECISION", 8},
            {"INTERVAL DAY", 103},
            {"INTERVAL DAY TO HOUR", 108},
            {"INTERVAL DAY TO MINUTE", 109},
            {"INTERVAL_DAY TO SECOND", 110},
            {"INTERVAL HOUR", 104},
            {"INTERVAL HOUR TO MINUTE", 111},
            {"INTERVAL_HOUR TO SECOND", 112},
            {"INTERVAL MINUTE", 105},
            {"INTERVAL MINUTE TO SECOND", 113},
            {"INTERVAL MONTH", 102},
            {"INTERVAL SECOND", 106},
            {"INTERVAL YEAR", 101},
            {"INTERVAL YEAR TO MONTH", 107},
        };

        /// A kind without a name.
        [[noreturn]] void SEThrowNoName(const char* in_file, int in_line)
        {
            KELVO_TRACE_THROW(SEInvalidArgumentException);
            throw SEInvalidArgumentException(SEMakeSourceParams(in_file, in_line));
        }

        template <std::size_t N>
        const char* SEFindKindName(const SEKindName (&in_names)[N], std::int32_t in_kind, const char* in_file, int in_line)
        {
            if ((in_kind < 0) || (static_cast<std::size_t>(in_kind) >= N) || (nullptr == in_names[in_kind].m_name))
            {
                SEThrowNoName(in_file, in_line);
            }
            return in_names[in_kind].m_name;
        }

        template <std::size_t N>
        std::int16_t SEFindTypeName(const SETypeName (&in_names)[N], const kelvo_wstring& in_typeName)
        {
            if (in_typeName.IsNull())
            {
                return 0;
            }
            const std::string name = in_typeName.GetAsUTF8();
            for (const SETypeName& entry : in_names)
            {
                if (Support::EqualsNoCase(name, entry.m_name))
                {
                    return entry.m_sqlType;
                }
            }
            return 0;
        }
    }

    void SECheckLikeEscapeCharacter(const Support::kelvo_wstring& in_escape)
    {
        if (1 != in_escape.GetLength())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ESC_CHAR), {Support::LocalizableString(in_escape)});
        }
    }

    std::set<std::int32_t> SEFindLikeEscapedPositions(const Support::kelvo_wstring& in_pattern, const Support::kelvo_wstring& in_escape)
    {
        std::set<std::int32_t> escaped;
        const char16_t escape = in_escape.GetConstBuffer()[0];
        const std::int32_t length = in_pattern.GetLength();
        const char16_t* units = in_pattern.GetConstBuffer();
        for (std::int32_t position = 0; position < length; ++position)
        {
            if (escape != units[position])
            {
                continue;
            }
            const std::int32_t next = position + 1;
            if ((next >= length) || ((escape != units[next]) && (u'%' != units[next]) && (u'_' != units[next])))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ESC_SQNCE));
            }
            escaped.insert(next);
            // The escaped character is taken, even when it is the escape character.
            position = next;
        }
        return escaped;
    }

    namespace
    {
        /// The query time-out state of the calls running on this thread, in one place: a
        /// cancellation point finds all of it through one thread-local address.
        struct CallClock
        {
            /// The end of the call running on this thread, when it has a query time-out.
            std::chrono::steady_clock::time_point m_deadline;
            bool m_hasDeadline = false;
            /// The time-out of the innermost call, when its clock starts at the first reading
            /// (0: none waiting); only the innermost call's can wait, as a call made inside a
            /// waiting one starts the waiting clock first.
            std::uint32_t m_waitingTimeoutMs = 0;
            /// The clock is read at every m_pointsPerReading-th cancellation point. Points are
            /// passed once per row or per block, whose work ranges from nanoseconds to tens of
            /// milliseconds: after each reading the count follows the work seen since the
            /// last, shrinking at once to the points that fit in SE_READING_GAP when a reading
            /// comes later, and doubling (up to SE_MOST_POINTS_PER_READING) while one comes
            /// within half of it, so that the time-out is seen within about a gap or one
            /// point's work, at about a reading per gap.
            std::uint32_t m_pointsSinceReading = 0;
            std::uint32_t m_pointsPerReading = 1;
            std::chrono::steady_clock::time_point m_lastReading;

            /// Sets the points before the next reading from the time since the last one.
            void AdaptPointsPerReading(std::chrono::steady_clock::time_point in_reading);

            /// Ends the call in_timeoutMs after in_start, unless it ends earlier already.
            void KeepEarlierDeadline(std::chrono::steady_clock::time_point in_start, std::uint32_t in_timeoutMs);

            /// Starts the waiting time-out's clock at the reading.
            void StartWaitingTimeout(std::chrono::steady_clock::time_point in_reading);
        };

        thread_local CallClock t_clock;
        constexpr std::chrono::steady_clock::duration SE_READING_GAP = std::chrono::milliseconds(1);
        constexpr std::uint32_t SE_MOST_POINTS_PER_READING = 1024;
        /// A call starts reading within this many points, whatever the last call's work was.
        constexpr std::uint32_t SE_POINTS_TO_FIRST_READING = 16;

        void CallClock::AdaptPointsPerReading(std::chrono::steady_clock::time_point in_reading)
        {
            const std::chrono::steady_clock::duration gap = in_reading - m_lastReading;
            m_lastReading = in_reading;
            if (gap > SE_READING_GAP)
            {
                // gap > SE_READING_GAP > 0: the quotient is below m_pointsPerReading.
                const auto fitting = (static_cast<std::int64_t>(m_pointsPerReading) * SE_READING_GAP.count()) / gap.count();
                m_pointsPerReading = (fitting > 1) ? static_cast<std::uint32_t>(fitting) : 1;
            }
            else if ((gap < (SE_READING_GAP / 2)) && (m_pointsPerReading < SE_MOST_POINTS_PER_READING))
            {
                m_pointsPerReading *= 2;
            }
        }

        void CallClock::KeepEarlierDeadline(std::chrono::steady_clock::time_point in_start, std::uint32_t in_timeoutMs)
        {
            const std::chrono::steady_clock::time_point end = in_start + std::chrono::milliseconds(in_timeoutMs);
            if (!m_hasDeadline || (end < m_deadline))
            {
                m_deadline = end;
                m_hasDeadline = true;
            }
        }

        void CallClock::StartWaitingTimeout(std::chrono::steady_clock::time_point in_reading)
        {
            if (0 != m_waitingTimeoutMs)
            {
                KeepEarlierDeadline(in_reading, m_waitingTimeoutMs);
                m_waitingTimeoutMs = 0;
            }
        }
    }

    void CheckAndThrowIfCanceled(const std::atomic<bool>& in_isCanceled)
    {
        if (in_isCanceled.load())
        {
            KELVO_THROW(SESqlEngineException(Support::DIAG_OPER_CANCELED, kelvo_wstring(SE_EK_OPERATION_CANCELED)));
        }
        CallClock& clock = t_clock;
        if ((clock.m_hasDeadline || (0 != clock.m_waitingTimeoutMs)) && (++clock.m_pointsSinceReading >= clock.m_pointsPerReading))
        {
            clock.m_pointsSinceReading = 0;
            const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
            clock.AdaptPointsPerReading(now);
            clock.StartWaitingTimeout(now);
            if (now >= clock.m_deadline)
            {
                KELVO_THROW(SESqlEngineException(Support::DIAG_TIMEOUT_EXPIRED, kelvo_wstring(SE_EK_QUERY_TIMEOUT_EXPIRED)));
            }
        }
    }

    SELocalCallDeadline::SELocalCallDeadline(std::uint32_t in_timeoutMs, Start in_start) noexcept
    {
        CallClock& clock = t_clock;
        if (clock.m_pointsPerReading > SE_POINTS_TO_FIRST_READING)
        {
            clock.m_pointsPerReading = SE_POINTS_TO_FIRST_READING;
        }
        // Inside the application's call that executes, the time-out counts from its start.
        std::chrono::steady_clock::time_point callStart;
        const bool isInExecutingCall = (0 != in_timeoutMs) && DSI::DSIExecutingCall::GetStart(callStart);
        // A call inside one whose clock waits starts that clock now: the outer end this guard
        // puts back is then a time, never a wait it would start again later.
        const bool readsClock =
            (0 != clock.m_waitingTimeoutMs) || ((0 != in_timeoutMs) && !isInExecutingCall && (Start::AtCall == in_start));
        const std::chrono::steady_clock::time_point now =
            readsClock ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        clock.StartWaitingTimeout(now);
        m_outerDeadline = clock.m_deadline;
        m_hadOuterDeadline = clock.m_hasDeadline;
        if (0 == in_timeoutMs)
        {
            return;
        }
        if (isInExecutingCall)
        {
            clock.KeepEarlierDeadline(callStart, in_timeoutMs);
            return;
        }
        if (Start::AtFirstReading == in_start)
        {
            clock.m_waitingTimeoutMs = in_timeoutMs;
            return;
        }
        clock.KeepEarlierDeadline(now, in_timeoutMs);
    }

    SELocalCallDeadline::~SELocalCallDeadline()
    {
        CallClock& clock = t_clock;
        clock.m_deadline = m_outerDeadline;
        clock.m_hasDeadline = m_hadOuterDeadline;
        clock.m_waitingTimeoutMs = 0;
    }

    kelvo_wstring SEGetStringForAggrFn(std::int32_t in_aggrFnType)
    {
        return kelvo_wstring(SEFindKindName(SE_AGGR_FN_NAMES, in_aggrFnType, __FILE__, __LINE__));
    }

    kelvo_wstring SEGetStringForArithmeticFn(std::int32_t in_arithmeticType)
    {
        return kelvo_wstring(SEFindKindName(SE_ARITHMETIC_FN_NAMES, in_arithmeticType, __FILE__, __LINE__));
    }

    kelvo_wstring SEGetStringForComparisonType(std::int32_t in_comparisonType)
    {
        return kelvo_wstring(SEFindKindName(SE_COMPARISON_NAMES, in_comparisonType, __FILE__, __LINE__));
    }

    kelvo_wstring SEGetStringForScalarFn(std::int32_t in_scalarFnType)
    {
        const AEScalarFnInfo* row = AEFindScalarFn(in_scalarFnType);
        if ((nullptr == row) || (AEScalarFnLabelUse::Nowhere == row->m_labelUse))
        {
            SEThrowNoName(__FILE__, __LINE__);
        }
        return kelvo_wstring(row->m_label);
    }

    const char* SEGetArithmeticOperator(std::int32_t in_arithmeticType)
    {
        return SEFindKindName(SE_ARITHMETIC_OPERATORS, in_arithmeticType, __FILE__, __LINE__);
    }

    SEDatePart SEGetDatePartFromString(const kelvo_wstring& in_keyword)
    {
        if (in_keyword.IsNull())
        {
            return SE_DATEPART_NONE;
        }
        const std::string keyword = in_keyword.GetAsUTF8();
        for (std::size_t index = 0; index < std::size(SE_DATE_PART_KEYWORDS); ++index)
        {
            if (Support::EqualsNoCase(keyword, SE_DATE_PART_KEYWORDS[index]))
            {
                return static_cast<SEDatePart>(index);
            }
        }
        return SE_DATEPART_NONE;
    }

    kelvo_wstring SEQualifyIdentifier(
        bool in_qualify,
        const kelvo_wstring& in_firstQualifier,
        const kelvo_wstring& in_secondQualifier,
        const kelvo_wstring& in_name,
        const kelvo_wstring& in_separator)
    {
        if (!in_qualify)
        {
            return in_name;
        }
        return in_firstQualifier + in_separator + in_secondQualifier + in_separator + in_name;
    }

    std::int16_t SEGetSqlTypeFromOdbcName(const kelvo_wstring& in_typeName)
    {
        return SEFindTypeName(SE_ODBC_TYPE_NAMES, in_typeName);
    }

    std::int16_t SEGetSqlTypeFromSql92Name(const kelvo_wstring& in_typeName)
    {
        return SEFindTypeName(SE_SQL92_TYPE_NAMES, in_typeName);
    }
}
