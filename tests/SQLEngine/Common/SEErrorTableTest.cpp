/*
 * Checks the SQL engine's error and name tables, its exceptions, its cancel and time-out points
 * and its message file. The table tests walk the error types and compare each record with a list
 * of SQLSTATE ranges kept here by hand. The exception tests look at the state, component, key and
 * parameters that a thrown failure carries, often through CaptureFailure, which turns a throw into
 * a value to inspect. The time-out tests depend on scope: a deadline or executing-call object
 * counts while it lives, so the nested blocks are part of what is tested. The last test reads the
 * English message file and looks up the error table's keys in it.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIExecutingCall.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/MessageComponents.h"
#include "Support/SQLState.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// The SQLSTATE of every error type, written out from the ranges of the table.
    std::string ExpectedSqlStateOfError(std::int32_t in_type)
    {
        // Spans are inclusive at both ends, and a single type is written with both ends equal. A
        // state may own several spans: 42000 has 4, 30 to 122, 164 and 170 to 172. Together the
        // spans cover 0 to 172 with no gap and no overlap, so the order of the rows does not
        // affect the answer.
        const std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> ranges = {
            {"07002", {{0, 0}}},
            {"07006", {{1, 3}}},
            {"21000", {{5, 5}}},
            {"21S01", {{6, 6}}},
            {"22001", {{7, 7}}},
            {"22003", {{8, 13}, {168, 168}}},
            {"22012", {{14, 14}}},
            {"22015", {{16, 18}}},
            {"22018", {{19, 27}}},
            {"22019", {{28, 28}}},
            {"22025", {{29, 29}}},
            {"42000", {{4, 4}, {30, 122}, {164, 164}, {170, 172}}},
            {"42S01", {{123, 123}}},
            {"42S02", {{124, 124}}},
            {"42S11", {{125, 125}}},
            {"42S12", {{126, 126}}},
            {"42S22", {{127, 130}}},
            {"HY000", {{15, 15}, {131, 148}, {165, 166}, {169, 169}}},
            {"HY001", {{167, 167}}},
            {"HY004", {{149, 149}}},
            {"HY105", {{150, 150}}},
            {"HYC00", {{151, 163}}},
        };
        for (const auto& [state, spans] : ranges)
        {
            for (const auto& [first, last] : spans)
            {
                // Type 168, for example, fails the span 8 to 13 of 22003 and matches its second
                // span, 168 to 168.
                if ((in_type >= first) && (in_type <= last))
                {
                    return state;
                }
            }
        }
        // No SQLSTATE reads "none", so a type that no span covers fails the comparison in the
        // caller. A type added after 172 needs a span here as well.
        return "none";
    }

    TEST(SESqlErrorTable, EveryRecordSitsAtItsTypeWithTheStateOfItsRange)
    {
        // Both ends are included, so the last type is checked too.
        for (std::int32_t type = SE_ERR_MIN; type <= SE_ERR_MAX; ++type)
        {
            const SESqlErrorRec& record = SESqlError::GetErrorRec(static_cast<SESqlErrorType>(type));
            // The state alone would not show a record that sits at the wrong type when both types
            // share a state, as 8 to 13 do. The record's own type does.
            EXPECT_EQ(type, record.m_sqlErrType);
            EXPECT_EQ(ExpectedSqlStateOfError(type), Kelvo::Support::SQLState(record.m_diagState).GetCString())
                << "error type " << type;
            EXPECT_NE(nullptr, record.m_messageKey);
        }
    }

    TEST(SESqlErrorTable, KeysOfTheEdgesOfTheTable)
    {
        // The keys are written out here so that a record whose key was exchanged with another's is
        // noticed, which a check for a non-null key cannot do.
        const std::vector<std::pair<SESqlErrorType, const char16_t*>> cases = {
            {SE_ERR_INVALID_NUM_PARAMS, u"InvalidNumberParameters"},
            {SE_ERR_DIVISION_BY_ZERO, u"DivisionByZero"},
            {SE_ERR_INVALID_DATAENGINE_PROP, u"InvalidDataEngineProp"},
            {SE_ERR_PARAM_HAS_NO_DEFAULT, u"DefaultSpecForNonDefaultParam"},
            {SE_ERR_UPSERT_VALUE_EXPR_REFERENCES_TABLE, u"UPSERTValueExpressionReferencesTable"},
            {SE_ERR_INVALID_VALUE, u"InvalidValueError"},
        };
        for (const auto& [type, key] : cases)
        {
            // Both sides are wrapped in strings because comparing the char16_t pointers would
            // compare addresses, not text.
            EXPECT_EQ(kelvo_wstring(key), kelvo_wstring(SESqlError::GetErrorRec(type).m_messageKey));
        }
        // These two numbers tie the enumerators to the spans of ExpectedSqlStateOfError, which are
        // written as plain numbers: 14 is the one type of 22012, and 172 ends the last span of
        // 42000.
        EXPECT_EQ(14, SE_ERR_DIVISION_BY_ZERO);
        EXPECT_EQ(172, SE_ERR_MAX);
    }

    TEST(SESqlErrorTable, TypesOutsideTheTableAreInternalErrors)
    {
        // The values lie one step outside each end of the range 0 to 172. EXPECT_THROW also
        // accepts types derived from std::runtime_error.
        EXPECT_THROW(SESqlError::GetErrorRec(static_cast<SESqlErrorType>(-1)), std::runtime_error);
        EXPECT_THROW(SESqlError::GetErrorRec(static_cast<SESqlErrorType>(173)), std::runtime_error);
    }

    TEST(SESqlErrorException, CarriesTheRecordsStateKeyAndPosition)
    {
        // The braces matter: with parentheses this line would declare a function taking an
        // SESqlError, not an exception object.
        const SESqlErrorException plain{SESqlError(SE_ERR_DIVISION_BY_ZERO)};
        EXPECT_EQ(Kelvo::Support::DIAG_DIV_BY_ZERO, plain.GetDiagState());
        EXPECT_STREQ("22012", Kelvo::Support::SQLState(plain.GetDiagState()).GetCString());
        EXPECT_EQ(Kelvo::Support::SQL_ENGINE_ERROR, plain.GetComponentId());
        EXPECT_EQ(kelvo_wstring(u"DivisionByZero"), plain.GetMessageKeyOrText());
        // An error made without a position reports -1 for both row and column.
        EXPECT_EQ(-1, plain.GetRowNumber());
        EXPECT_EQ(-1, plain.GetColumnNumber());

        // Row and column get different numbers, 3 and 2, so that a swap of the two would show.
        const SESqlErrorException placed(
            SESqlError(SE_ERR_RIGHT_DATA_TRUNCATION, 3, 2), {Kelvo::Support::LocalizableString(kelvo_wstring(u"x"))});
        EXPECT_EQ(3, placed.GetRowNumber());
        EXPECT_EQ(2, placed.GetColumnNumber());
        // The assertion stops the test before the first parameter of an empty list could be read.
        ASSERT_EQ(1U, placed.GetMessageParameters().size());
        EXPECT_EQ(kelvo_wstring(u"x"), placed.GetMessageParameters()[0]);
    }

    TEST(SESqlEngineExceptions, ComponentsKeysAndSourcePositions)
    {
        // The path is cut to its file name and the line number becomes text, so the two parameters
        // are Engine.cpp and 42.
        const SEInvalidArgumentException argument(SEMakeSourceParams("/some/folder/Engine.cpp", 42));
        EXPECT_EQ(Kelvo::Support::SQL_ENGINE_ERROR, argument.GetComponentId());
        EXPECT_EQ(kelvo_wstring(u"InvalidArgument"), argument.GetMessageKeyOrText());
        ASSERT_EQ(2U, argument.GetMessageParameters().size());
        EXPECT_EQ(kelvo_wstring(u"Engine.cpp"), argument.GetMessageParameters()[0]);
        EXPECT_EQ(kelvo_wstring(u"42"), argument.GetMessageParameters()[1]);

        // The operation's name comes first, which makes three parameters. This exception reports
        // the support component, while the invalid argument above reports the engine's.
        const SEInvalidOperationException operation(SEMakeOperationParams("RegisterListener", "a/B.cpp", 7));
        EXPECT_EQ(Kelvo::Support::SUPPORT_ERROR, operation.GetComponentId());
        EXPECT_EQ(kelvo_wstring(u"InvalidOperation"), operation.GetMessageKeyOrText());
        ASSERT_EQ(3U, operation.GetMessageParameters().size());
        EXPECT_EQ(kelvo_wstring(u"RegisterListener"), operation.GetMessageParameters()[0]);

        const SELogicErrorException logic(SEMakeSourceParams("L.cpp", 1));
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, logic.GetDiagState());
        EXPECT_EQ(kelvo_wstring(u"LogicError"), logic.GetMessageKeyOrText());
    }

    TEST(SESqlEngineExceptions, CancelCheckRaisesHY008OnlyWhenSet)
    {
        std::atomic<bool> isCanceled{false};
        EXPECT_NO_THROW(CheckAndThrowIfCanceled(isCanceled));
        isCanceled = true;
        // The flag is captured by reference, so the check sees the value just set. The same call
        // with the flag clear has already passed without a throw.
        const KelvoTest::Failure failure = CaptureFailure([&] { CheckAndThrowIfCanceled(isCanceled); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ(Kelvo::Support::DIAG_OPER_CANCELED, failure.m_state);
        EXPECT_EQ(Kelvo::Support::SQL_ENGINE_ERROR, failure.m_component);
        EXPECT_EQ("OperationCanceled", failure.m_keyOrText);
    }

    TEST(SESqlEngineExceptions, CallTimeOutsNestAndEndWithTheirCall)
    {
        // Whether the cancellation points of a call end it once a time-out that has surely
        // passed (the thread slept beyond it) is the call's: a clock is read at one point in
        // a thousand at most, so the points are passed well beyond that.
        const std::atomic<bool> isCanceled{false};
        // The cancel flag stays false throughout, so a time-out is the expected reason for the
        // loop to end early. The result is true when something was thrown.
        const auto endsWithHYT00 = [&] {
            const KelvoTest::Failure failure = CaptureFailure([&] {
                // At one reading in a thousand points, 4096 points leave room for about four
                // readings.
                for (int i = 0; i < 4096; ++i)
                {
                    CheckAndThrowIfCanceled(isCanceled);
                }
            });
            // Running to the end is accepted here, and so is a time-out. A failure with another
            // state is reported, so it cannot pass unnoticed as the expected end.
            EXPECT_TRUE(!failure.m_thrown || (Kelvo::Support::DIAG_TIMEOUT_EXPIRED == failure.m_state)) << failure.m_keyOrText;
            return failure.m_thrown;
        };
        // Twenty milliseconds is far beyond the one-millisecond time-outs used below, so no result
        // hangs on a close race.
        const auto passTime = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        using Start = SELocalCallDeadline::Start;
        for (const Start start : {Start::AtCall, Start::AtFirstReading})
        {
            SCOPED_TRACE(Start::AtCall == start ? "clock at the call" : "clock at the first reading");
            {
                // The time-out is in milliseconds and holds until the end of this block. The
                // object is not used by name again; its lifetime is what counts.
                const SELocalCallDeadline call(1, start);
                // A clock that starts at the first reading starts at these points (whether
                // they pass within the millisecond is the machine's speed).
                endsWithHYT00();
                // For a clock that waits for its first reading, the points passed just above have
                // started it, so this sleep uses up the millisecond. Without them the clock would
                // start only after the sleep.
                passTime();
                EXPECT_TRUE(endsWithHYT00());
                {
                    // A call inside keeps the earlier end, whether its own clock waits or not.
                    const SELocalCallDeadline inner(3600000, start);
                    // The inner call alone would have an hour left, yet the points end at once
                    // because the outer end has already passed.
                    EXPECT_TRUE(endsWithHYT00());
                }
            }
            // The next call has no time-out of the last one.
            EXPECT_FALSE(endsWithHYT00());
            {
                // A call made while the outer call's clock waits starts that clock: the
                // outer time-out outlives the inner call.
                const SELocalCallDeadline outer(1, Start::AtFirstReading);
                {
                    // A time-out of 0 sets no limit of its own. No cancellation point is passed
                    // before the sleep, so only the making of this inner call can have started the
                    // outer clock.
                    const SELocalCallDeadline inner(0, start);
                }
                passTime();
                // Had the outer clock still been waiting, it would start inside this loop, and the
                // result would depend on whether 4096 points take longer than a millisecond.
                EXPECT_TRUE(endsWithHYT00());
            }
            {
                // An hour-long time-out does not end a call here, wherever its clock starts.
                const SELocalCallDeadline call(3600000, start);
                EXPECT_FALSE(endsWithHYT00());
            }
        }
    }

    TEST(SESqlEngineExceptions, InsideTheExecutingCallATimeOutCountsFromTheCallsStart)
    {
        // The application's call is given a start an hour back, as if its prepare had taken
        // the hour: a one-second time-out of any piece of work inside it has passed, wherever
        // that piece's own clock would start. Outside the call, the same piece has its second.
        using Start = SELocalCallDeadline::Start;
        using std::chrono::hours;
        // One row describes a piece of work: whether an application call surrounds it, its
        // time-out and clock, and whether its points are expected to end it.
        struct Case
        {
            const char* m_label;
            bool m_isInCall;
            // Read only when m_isInCall is set; in the rows outside a call it has no effect.
            hours m_callStartedAgo;
            std::uint32_t m_timeoutMs;
            Start m_start;
            bool m_ends;
        };
        // In the first row the call started an hour ago with 1000 ms allowed, so its end passed 59
        // minutes and 59 seconds ago. In the third row the call starts now with 3600000 ms, which
        // leaves an hour. In the rows outside a call the piece has its full second, which the 4096
        // points are expected not to use up.
        const Case cases[] = {
            {"inside, clock at the call", true, hours(1), 1000, Start::AtCall, true},
            {"inside, clock at the first reading", true, hours(1), 1000, Start::AtFirstReading, true},
            {"inside, the call's time-out not passed", true, hours(0), 3600000, Start::AtCall, false},
            {"inside, no time-out", true, hours(1), 0, Start::AtCall, false},
            {"outside, clock at the call", false, hours(1), 1000, Start::AtCall, false},
            {"outside, clock at the first reading", false, hours(1), 1000, Start::AtFirstReading, false},
        };
        const std::atomic<bool> isCanceled{false};
        const auto endsWithHYT00 = [&] {
            const KelvoTest::Failure failure = CaptureFailure([&] {
                for (int i = 0; i < 4096; ++i)
                {
                    CheckAndThrowIfCanceled(isCanceled);
                }
            });
            EXPECT_TRUE(!failure.m_thrown || (Kelvo::Support::DIAG_TIMEOUT_EXPIRED == failure.m_state)) << failure.m_keyOrText;
            return failure.m_thrown;
        };
        // Read once and before the cases, so that each start is set back from the same moment. The
        // steady clock is not moved by changes to the system time.
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            // Empty for the rows outside a call. It is declared before the two pieces and lives to
            // the end of the pass, so both run inside the same call.
            std::optional<Kelvo::DSI::DSIExecutingCall> call;
            if (c.m_isInCall)
            {
                call.emplace(now - c.m_callStartedAgo);
            }
            {
                // Two pieces one after the other (the execution, then the opening of its
                // result) each end when the call's time-out has passed.
                const SELocalCallDeadline first(c.m_timeoutMs, c.m_start);
                EXPECT_EQ(c.m_ends, endsWithHYT00());
            }
            {
                // A new piece does not get a fresh allowance: in the first row its own second has
                // barely begun, but the time is counted from the call's start an hour ago.
                const SELocalCallDeadline second(c.m_timeoutMs, c.m_start);
                EXPECT_EQ(c.m_ends, endsWithHYT00());
            }
        }
        {
            // A marker inside the call keeps the outer call's start, also after the inner
            // one ends; once the outer call ends, the next piece counts from its own start.
            const Kelvo::DSI::DSIExecutingCall outer(now - hours(1));
            {
                // If this marker's later start replaced the outer one, the one-second piece below
                // would still have time left and would not end.
                const Kelvo::DSI::DSIExecutingCall inner(now);
                const SELocalCallDeadline piece(1000);
                EXPECT_TRUE(endsWithHYT00());
            }
            // The inner marker is gone and the outer one still lives, so the hour-old start
            // applies again.
            const SELocalCallDeadline piece(1000);
            EXPECT_TRUE(endsWithHYT00());
        }
        // No marker is alive here, so the second runs from the making of this piece.
        const SELocalCallDeadline piece(1000);
        EXPECT_FALSE(endsWithHYT00());
    }

    TEST(SENameTables, KindsAndTheirNames)
    {
        EXPECT_EQ(kelvo_wstring(u"AVG"), SEGetStringForAggrFn(0));
        EXPECT_EQ(kelvo_wstring(u"VAR_POP"), SEGetStringForAggrFn(9));
        EXPECT_EQ(kelvo_wstring(u"division"), SEGetStringForArithmeticFn(3));
        EXPECT_EQ(kelvo_wstring(u"negation"), SEGetStringForArithmeticFn(4));
        EXPECT_EQ(kelvo_wstring(u"LE"), SEGetStringForComparisonType(5));
        // The message names tell the forms of one function apart by a suffix: 7 is LOCATE with two
        // arguments and 61 is RAND with one.
        EXPECT_EQ(kelvo_wstring(u"LOCATE2"), SEGetStringForScalarFn(7));
        EXPECT_EQ(kelvo_wstring(u"RAND1"), SEGetStringForScalarFn(61));
        EXPECT_EQ(kelvo_wstring(u"UPPER"), SEGetStringForScalarFn(75));
        // Kind 3 has both a name, "division" above, and an operator symbol.
        EXPECT_STREQ("/", SEGetArithmeticOperator(3));
    }

    TEST(SENameTables, KindsWithoutANameThrowWithTheirPosition)
    {
        // The kinds are chosen at the edges and in the holes. Aggregate 2 lies between the named
        // kinds 0 and 9, while -1 and 10 lie outside them. Scalar 30, EXTRACT, is a real function
        // without a message name. Arithmetic kind 4 has the name "negation" but no operator
        // symbol.
        const std::vector<std::function<void()>> calls = {
            [] { SEGetStringForAggrFn(2); },        [] { SEGetStringForAggrFn(10); },
            [] { SEGetStringForAggrFn(-1); },       [] { SEGetStringForArithmeticFn(5); },
            [] { SEGetStringForComparisonType(6); }, [] { SEGetStringForScalarFn(30); },
            [] { SEGetStringForScalarFn(AE_SCALAR_FN_COUNT); },     [] { SEGetArithmeticOperator(4); },
        };
        for (const auto& call : calls)
        {
            const KelvoTest::Failure failure = CaptureFailure(call);
            // Without a throw the other fields have nothing to say, so the test stops here.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
            EXPECT_EQ(Kelvo::Support::SQL_ENGINE_ERROR, failure.m_component);
            ASSERT_EQ(2U, failure.m_parameters.size());
            // Only the file name is compared. The second parameter, the line, is left unchecked so
            // that edits to that source file do not break the test.
            EXPECT_EQ("SEUtilities.cpp", failure.m_parameters[0]);
        }
    }

    TEST(SENameTables, DatePartsIgnoreCase)
    {
        EXPECT_EQ(SE_DATEPART_QUARTER, SEGetDatePartFromString(kelvo_wstring(u"quarter")));
        EXPECT_EQ(SE_DATEPART_DAYOFWEEK, SEGetDatePartFromString(kelvo_wstring(u"DayOfWeek")));
        EXPECT_EQ(SE_DATEPART_YEAR, SEGetDatePartFromString(kelvo_wstring(u"YEAR")));
        // A text that is not exactly a part's name gives SE_DATEPART_NONE and does not throw,
        // unlike the kinds without a name above. The same holds for an empty string.
        EXPECT_EQ(SE_DATEPART_NONE, SEGetDatePartFromString(kelvo_wstring(u"DAYS")));
        EXPECT_EQ(SE_DATEPART_NONE, SEGetDatePartFromString(kelvo_wstring()));
    }

    TEST(SENameTables, TypeNameMapsIgnoreCaseAndKeepTheUnderscoredIntervalKeys)
    {
        struct Case
        {
            // Chooses which of the two lookups the row goes through.
            bool m_isOdbcName;
            const char16_t* m_name;
            // The expected SQL type code, where 0 stands for a name the chosen map does not hold.
            std::int16_t m_type;
        };
        // The maps do not share their spellings: INTEGER is unknown to the ODBC map and
        // SQL_INTEGER to the SQL-92 one. Among the intervals, "INTERVAL_DAY TO SECOND" gives 110
        // and the form with a space gives 0, while "INTERVAL YEAR TO MONTH" is found with its
        // space as 107.
        const std::vector<Case> cases = {
            {true, u"SQL_GUID", -11},
            {true, u"sql_wlongvarchar", -10},
            {true, u"SQL_Interval_Minute_To_Second", 113},
            {true, u"SQL_DATE", 91},
            {true, u"INTEGER", 0},
            {false, u"double precision", 8},
            {false, u"National Char Varying", -9},
            {false, u"INTERVAL_DAY TO SECOND", 110},
            {false, u"interval_hour to second", 112},
            {false, u"INTERVAL DAY TO SECOND", 0},
            {false, u"INTERVAL HOUR TO SECOND", 0},
            {false, u"INTERVAL YEAR TO MONTH", 107},
            {false, u"SQL_INTEGER", 0},
            {false, u"", 0},
        };
        for (const Case& entry : cases)
        {
            const kelvo_wstring name(entry.m_name);
            EXPECT_EQ(entry.m_type, entry.m_isOdbcName ? SEGetSqlTypeFromOdbcName(name) : SEGetSqlTypeFromSql92Name(name))
                << name.GetAsUTF8();
        }
        // The rows above build their strings from a character pointer, so the default-constructed
        // string is tried separately.
        EXPECT_EQ(0, SEGetSqlTypeFromSql92Name(kelvo_wstring()));
    }

    TEST(SENameTables, QualifiedIdentifiers)
    {
        // With true the three parts are joined by the separator given last. With false only the
        // third part comes back, and the others and the separator are ignored.
        EXPECT_EQ(
            kelvo_wstring(u"c.s.t"),
            SEQualifyIdentifier(true, kelvo_wstring(u"c"), kelvo_wstring(u"s"), kelvo_wstring(u"t"), kelvo_wstring(u".")));
        EXPECT_EQ(
            kelvo_wstring(u"t"),
            SEQualifyIdentifier(false, kelvo_wstring(u"c"), kelvo_wstring(u"s"), kelvo_wstring(u"t"), kelvo_wstring(u".")));
    }
}

namespace
{
    /// The keys of the engine's message file.
    std::set<std::string> SqlEngineMessageKeys()
    {
        // The file name is appended directly, so the configured folder has to end with a slash. If
        // the file cannot be opened, the text is empty and the next expectation fails.
        std::ifstream file(std::string(KELVO_SQLENGINE_MESSAGES) + "en-US/SQLEngineMessages.xml");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns a set.
        EXPECT_NE(std::string::npos, text.find("<Package DefaultComponent=\"SQLEngine\" ID=\"4\">"));
        std::set<std::string> keys;
        // An entry matches only with its attributes in this order and spacing and with a text that
        // is not empty. A key whose text is empty is therefore left out and shows up as missing in
        // the test below.
        const std::regex key("<Error Key=\"([A-Za-z0-9]+)\" NativeErrorCode=\"[0-9]+\">[^<]+</Error>");
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
        {
            // The insertion reports false for a key already in the set, which is how a duplicate
            // entry is found.
            EXPECT_TRUE(keys.insert((*it)[1].str()).second) << "twice: " << (*it)[1].str();
        }
        return keys;
    }

    TEST(SqlEngineMessages, EveryEngineKeyHasAText)
    {
        const std::set<std::string> keys = SqlEngineMessageKeys();
        for (std::int32_t type = SE_ERR_MIN; type <= SE_ERR_MAX; ++type)
        {
            const std::string name =
                kelvo_wstring(SESqlError::GetErrorRec(static_cast<SESqlErrorType>(type)).m_messageKey).GetAsUTF8();
            // A set holds a key at most once, so the count is 1 when the key is present and 0 when
            // it is missing.
            EXPECT_EQ(1U, keys.count(name)) << name;
        }
        // These keys are raised by exceptions outside the error table, so the loop over the types
        // does not look them up by type.
        for (const char16_t* extra :
             {SE_EK_LOGIC_ERROR, SE_EK_INVALID_PT, KV_EK_INVALID_ARG, SE_EK_OPERATION_CANCELED, SE_EK_QUERY_TIMEOUT_EXPIRED, AE_EK_INVALID_AET,
              SE_EK_RESULT_SET_NOT_OPEN, SE_EK_SET_OPERATION_NOT_RUN_HERE})
        {
            EXPECT_EQ(1U, keys.count(kelvo_wstring(extra).GetAsUTF8())) << kelvo_wstring(extra).GetAsUTF8();
        }
        // The parser's keys are spelled out as literals and must match the file letter for letter.
        for (const char* parserKey : {"ParsingFailure", "UknownParsingFailure", "LexerScannerInitFail", "LexerFatalError",
                                      "SyntaxError", "TopAndLimit", "NulCharacterInStatement", "TooManyParameterMarkers",
                                      "LeadingPrecisionRangeError", "FractionalPrecisionRangeError"})
        {
            EXPECT_EQ(1U, keys.count(parserKey)) << parserKey;
        }
        // The lookups above cannot notice an entry they do not name, but the total can. It has to
        // change with each key added to or removed from the file.
        EXPECT_EQ(188U, keys.size());
    }
}
