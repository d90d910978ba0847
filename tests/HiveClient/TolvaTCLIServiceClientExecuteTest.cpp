// Statement execution of the service client: polling to a final state, direct results, the
// query timeout, the untranslated fall back, what runs again after a lost connection, and the
// transaction statements.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <thrift/TApplicationException.h>

#include "Core/TolvaTelemetryHandler.h"
#include "HiveClient/TolvaExecuteTestSupport.h"
#include "shared-thriftextension/Source/Utils/TETCLIServiceUtils.h"

using namespace KelvoTest;

namespace
{
    /// A statement that runs for the given number of polls and ends in the state.
    ServiceScenario ExecuteEndingIn(const std::string& in_pattern, tcli::TOperationState::type in_state, int in_polls)
    {
        // Only the poll count and the final state are overridden; the pattern and the three rows
        // stay as SessionThreeRows set them, so a row with FINISHED_STATE still has a result to
        // give.
        ServiceScenario scenario = SessionThreeRows(in_pattern);
        scenario.m_runningPolls = in_polls;
        scenario.m_finalState = in_state;
        return scenario;
    }

    TEST(TolvaTCLIServiceClientExecute, FinalStatesGiveAResultOrTheirError)
    {
        struct Row
        {
            const char* m_name;
            ServiceScenario m_scenario;
            // An empty key means the statement is expected to succeed. The flag checks in the loop
            // depend on this, as they compare the key's emptiness with the context's flags.
            const char* m_key;
            const char* m_state;
        };
        ServiceScenario error = SessionThreeRows("select .*");
        error.m_runningPolls = 1;
        error.m_error = true;
        error.m_errorAtPoll = true;
        error.m_sqlState = "42S02";
        error.m_message = "table not found";
        // Copied after all the error fields are filled in, so the two scenarios differ in the code
        // alone. Code 0 gives the key without a code, code 7 gives the other key, and the state
        // 42S02 is the same for both.
        ServiceScenario coded = error;
        coded.m_errorCode = 7;
        // Without a code (0) the server's text and state say it all; a real code is shown.
        const Row rows[] = {
            {"FINISHED", ExecuteEndingIn("select .*", tcli::TOperationState::FINISHED_STATE, 2), "", ""},
            {"ERROR", error, "TolvaServerStatusErrorWithoutCode", "42S02"},
            {"ERROR with a code", coded, "TolvaTCLIServiceClientStatusError", "42S02"},
            {"CANCELED", ExecuteEndingIn("select .*", tcli::TOperationState::CANCELED_STATE, 1),
             "TolvaServerStatusErrorWithoutCode", "HY008"},
            {"TIMEDOUT", ExecuteEndingIn("select .*", tcli::TOperationState::TIMEDOUT_STATE, 1),
             "TolvaServerStatusErrorWithoutCode", "HY000"},
            {"UKNOWN", ExecuteEndingIn("select .*", tcli::TOperationState::UKNOWN_STATE, 0),
             "TolvaServerStatusErrorWithoutCode", "HY000"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // A fresh fixture for each row gives it its own server and session, so the count of
            // sent statements below starts from nothing and no scenario of an earlier row can
            // match.
            ExecuteFixture fixture;
            fixture.m_server.AddScenario(row.m_scenario);
            auto context = fixture.Context("select * from t");
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_EQ(row.m_key, outcome.m_key);
            EXPECT_EQ(row.m_state, outcome.m_state);
            // Both flags must agree with the outcome: set when no error was raised, clear when one
            // was. A failed statement must not look executed, because a second Execute on an
            // executed context sends nothing.
            EXPECT_EQ(outcome.m_key.empty(), context->m_isExecuted);
            EXPECT_EQ(outcome.m_key.empty(), context->m_isSucceeded);
            // Holds for the failing rows too: an error reported by the server is final and does
            // not lead to another send of the same text.
            EXPECT_EQ(1u, fixture.Sent("select * from t"));
        }
    }

    TEST(TolvaTCLIServiceClientExecute, AStateOutsideTheServiceIsNamedByItsNumber)
    {
        ExecuteFixture fixture;
        // The cast makes a value that the named states used in these tests do not cover. Thrift
        // enums arrive as plain integers, so a client can receive such a number and must be able
        // to report it.
        ServiceScenario scenario = ExecuteEndingIn("select .*", static_cast<tcli::TOperationState::type>(1000), 0);
        // With the server's message emptied, the text checked below can only have been composed by
        // the client.
        scenario.m_message.clear();
        fixture.m_server.AddScenario(scenario);
        auto context = fixture.Context("select 1");
        EXPECT_THROW(fixture.Client().Execute(*context), Kelvo::Support::ErrorException);
        // The composed text is written into the response kept by the context, so it can still be
        // read there after the exception has left Execute.
        EXPECT_EQ("ExecuteStatement finished with operation state: UNKNOWN(1000)",
                  context->m_executeResponse.status.errorMessage);
    }

    TEST(TolvaTCLIServiceClientExecute, DirectResultsSkipTheFirstPoll)
    {
        for (const bool direct : {false, true})
        {
            SCOPED_TRACE(direct ? "direct results" : "no direct results");
            ExecuteFixture fixture;
            fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
            fixture.Client();
            // Set after the first call to Client() and before Execute, the order the neighbouring
            // tests also use when they change this setting.
            fixture.m_settings.m_isDirectResultsEnabledForSession = direct;
            auto context = fixture.Context("select * from t");
            fixture.Client().Execute(*context);
            // With direct results the final status comes back inside the execute reply, so no poll
            // is needed. Without them one poll is needed to learn that the statement has finished.
            EXPECT_EQ(direct ? 0u : 1u, fixture.m_server.Requests("GetOperationStatus").size());
            EXPECT_EQ(direct, context->m_hasDirectResultSet);
            EXPECT_EQ(direct, context->m_hasDirectCloseOperation);
            // The execute reply has already reported the operation as closed, so the handle no
            // longer owes the server a close request. Without direct results that duty stays with
            // the handle.
            EXPECT_EQ(direct, !context->m_operationHandle.m_mustClose);
            EXPECT_TRUE(context->m_isExecuted);
            EXPECT_EQ(2, context->GetResultColumns().m_currentColumns->GetColumnCount());
        }
    }

    TEST(TolvaTCLIServiceClientExecute, WithoutRunAsyncTheReplyAloneDecides)
    {
        ExecuteFixture fixture;
        fixture.m_settings.m_useAsyncExec = false;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        fixture.Client();
        // Direct results would also remove the poll, as the test above shows. They are switched
        // off so that the zero polls below can only come from the synchronous execution.
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        EXPECT_EQ(0u, fixture.m_server.Requests("GetOperationStatus").size());
        // The last ExecuteStatement request is the one that belongs to this test, whatever was
        // sent before it on the session.
        EXPECT_FALSE(fixture.m_server.Requests("ExecuteStatement").back().As<tcli::TExecuteStatementReq>().runAsync);
    }

    TEST(TolvaTCLIServiceClientExecute, TheRequestCarriesTheCapabilitiesOnce)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        // Executed already: nothing more is sent.
        fixture.Client().Execute(*context);
        const auto requests = fixture.m_server.Requests("ExecuteStatement");
        // Asserted rather than expected, since the next line indexes the first request. One
        // request after two Execute calls also proves that the second call returned without
        // sending.
        ASSERT_EQ(1u, requests.size());
        const auto& request = requests[0].As<tcli::TExecuteStatementReq>();
        EXPECT_TRUE(request.runAsync);
        EXPECT_TRUE(request.canReadArrowResult);
        // The parameter list is marked as set although it is empty, so the field travels as an
        // empty list instead of being left out. The two checks have to be read together.
        EXPECT_TRUE(request.__isset.parameters);
        EXPECT_TRUE(request.parameters.empty());
        EXPECT_TRUE(request.useArrowNativeTypes.decimalAsArrow);
        EXPECT_FALSE(request.useArrowNativeTypes.timestampAsArrow);
        EXPECT_FALSE(requests[0].Sent(13)) << "no resultRowLimit without max rows";
    }

    TEST(TolvaTCLIServiceClientExecute, AnEmptyStatementIsRefusedBeforeAnythingIsSent)
    {
        ExecuteFixture fixture;
        auto context = fixture.Context("");
        ExpectErrorKey("TolvaExecuteNullQueryError", [&] { fixture.Client().Execute(*context); });
        EXPECT_TRUE(fixture.Statements().empty());
    }

    /// A statement that never ends under a 5-second time-out; every reading of the clock is
    /// one second later than the one before.
    void NeverEndingUnderAFiveSecondTimeout(ExecuteFixture& io_fixture, std::uint64_t& io_now)
    {
        // A poll count of -1 keeps the operation running for good, so only the time-out can end
        // the wait.
        io_fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", -1));
        io_fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
        io_fixture.m_settings.m_queryTimeoutOverride = 5;
        // The reading is in milliseconds and the counter moves on after each one: 0, 1000, 2000
        // and so on. Time therefore depends on how often the client asks, and an added or removed
        // clock reading in the client changes the poll counts the tests expect.
        io_fixture.Client().SetExecutionClock([&io_now] { return (io_now++) * 1000; });
        io_fixture.m_settings.m_isDirectResultsEnabledForSession = false;
    }

    TEST(TolvaTCLIServiceClientExecute, TheQueryTimeoutCancelsWhenItRunsOut)
    {
        ExecuteFixture fixture;
        std::uint64_t now = 0;
        NeverEndingUnderAFiveSecondTimeout(fixture, now);
        auto context = fixture.Context("select * from t");
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        EXPECT_EQ("TolvaQueryExecTimeoutError", outcome.m_key);
        EXPECT_EQ("HYT00", outcome.m_state);
        // The execute call reads the clock at 1 second (the time left for its reply); checked
        // at 2 to 4 seconds (a poll each), refused at 5: the time-out, not a second past it.
        EXPECT_EQ(3u, fixture.m_server.Requests("GetOperationStatus").size());
        ASSERT_EQ(1u, fixture.m_server.Requests("CancelOperation").size());
        // The cancel must name the operation that the execute reply handed back. Comparing the
        // guid shows that the statement itself was cancelled and not some other operation.
        EXPECT_EQ(context->m_executeResponse.operationHandle.operationId.guid,
                  fixture.m_server.Requests("CancelOperation")[0].As<tcli::TCancelOperationReq>().operationHandle.operationId.guid);
    }

    // The statement is said to be cancelled on the server only when the server took the
    // cancel (above); a cancel that got no answer leaves the outcome unknown, and the error
    // says so.
    TEST(TolvaTCLIServiceClientExecute, ATimeoutWhoseCancelIsLostLeavesTheOutcomeUnknown)
    {
        ExecuteFixture fixture;
        std::uint64_t now = 0;
        NeverEndingUnderAFiveSecondTimeout(fixture, now);
        // The server reads the cancel and then drops the connection without a reply. That is why
        // the request still counts as received below, while the client has no confirmation to base
        // its error on.
        fixture.m_server.AddFault({"CancelOperation", fixture.NextCall("CancelOperation"), ServiceFaultKind::DropAfterReading, "lost"});
        auto context = fixture.Context("select * from t");
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        EXPECT_EQ("TolvaQueryExecTimeoutOutcomeUnknown", outcome.m_key);
        EXPECT_EQ("HYT00", outcome.m_state);
        EXPECT_EQ(1u, fixture.m_server.Requests("CancelOperation").size());
    }

    // A time-out that ran out before the statement was sent says it was not run, and nothing
    // is sent.
    TEST(TolvaTCLIServiceClientExecute, ATimeoutBeforeSendingSaysTheStatementDidNotRun)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
        fixture.m_settings.m_queryTimeoutOverride = 5;
        // The time-out starts at 0; every later reading is past it.
        std::uint64_t readings = 0;
        // The first reading returns 0 and starts the time-out; the next returns 10000 ms, already
        // beyond the 5 second limit. The limit is thus passed at the first check, before the
        // request goes out.
        fixture.Client().SetExecutionClock([&readings] { return (0 == readings++) ? 0 : 10000; });
        auto context = fixture.Context("select * from t");
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        EXPECT_EQ("TolvaQueryExecTimeoutNotSent", outcome.m_key);
        EXPECT_EQ("HYT00", outcome.m_state);
        // The error key claims that the statement was not sent, and this count is what backs the
        // claim.
        EXPECT_EQ(0u, fixture.Sent("select * from t"));
    }

    // A time-out while the server holds the execution's reply: no handle came back, so no
    // cancel can be sent; the error says the statement's outcome is unknown, never that it
    // was cancelled on the server.
    TEST(TolvaTCLIServiceClientExecute, ATimeoutWhileTheReplyIsHeldLeavesTheOutcomeUnknown)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
        // No execution clock is installed in this test, so the one second is really waited out
        // while the reply is held.
        fixture.m_settings.m_queryTimeoutOverride = 1;
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        // The gate is bound to the number of the next ExecuteStatement call, so it has to be added
        // before Execute makes that call.
        auto gate = fixture.m_server.AddGate("ExecuteStatement", fixture.NextCall("ExecuteStatement"));
        auto context = fixture.Context("select * from t");
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        // Opened only once the outcome has been taken. Released earlier, the reply could arrive
        // within the limit and the statement would simply succeed.
        gate->Open();
        EXPECT_EQ("TolvaQueryExecTimeoutOutcomeUnknown", outcome.m_key);
        EXPECT_EQ("HYT00", outcome.m_state);
        EXPECT_TRUE(fixture.m_server.Requests("CancelOperation").empty());
        // The server did receive the statement, which separates this case from the time-out before
        // sending: it may have run, so the error cannot say that it did not.
        EXPECT_EQ(1u, fixture.Sent("select * from t"));
    }

    TEST(TolvaTCLIServiceClientExecute, AnOverrideOfZeroDisablesTheTimeout)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", 20));
        fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
        // Zero together with the override flag means no limit at all, not a limit that has already
        // run out.
        fixture.m_settings.m_queryTimeoutOverride = 0;
        std::uint64_t now = 0;
        // Each reading is 1000 seconds after the last, so the 20 running polls seem to take hours.
        // If zero were treated as a real limit, the first check would already fail.
        fixture.Client().SetExecutionClock([&now] { return (now++) * 1000000; });
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        EXPECT_TRUE(context->m_isExecuted);
        EXPECT_TRUE(fixture.m_server.Requests("CancelOperation").empty());
    }

    TEST(TolvaTCLIServiceClientExecute, ACancelledContextRaisesHY008AtTheNextCheck)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        auto context = fixture.Context("select * from t");
        // The flag is raised after the context was created and is still seen by Execute, so the
        // context follows the live flag and does not keep the value from its creation.
        fixture.m_cancel = true;
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key);
        EXPECT_EQ("HY008", outcome.m_state);
        EXPECT_TRUE(fixture.Statements().empty());
    }

    TEST(TolvaTCLIServiceClientExecute, ASemanticErrorFallsBackToTheUntranslatedText)
    {
        const std::string original = "select {fn ucase(name)} from t";
        for (const bool disabled : {false, true})
        {
            SCOPED_TRACE(disabled ? "fall back disabled" : "fall back");
            ExecuteFixture fixture;
            fixture.m_settings.m_isDisableTranslatedToOriginalQueryFallback = disabled;
            // The translated text is refused and the original text has a scenario of its own that
            // accepts it. The two patterns do not overlap, so the server's answer shows which text
            // it was given.
            fixture.m_server.AddScenario(SessionRefusing("select upper\\(name\\) from t"));
            fixture.m_server.AddScenario(SessionThreeRows("select \\{fn ucase\\(name\\)\\} from t"));
            auto context = fixture.Context("select upper(name) from t", false, &original);
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_EQ(disabled ? "TolvaHQLSyntaxOrSemanticError" : "", outcome.m_key);
            // The order is part of the check: the translated text goes first and the original
            // follows only after the refusal. With the fall back disabled the list ends after the
            // first text and the refusal reaches the caller.
            const std::vector<std::string> expected =
                disabled ? std::vector<std::string>{"select upper(name) from t"}
                         : std::vector<std::string>{"select upper(name) from t", original};
            EXPECT_EQ(expected, fixture.Statements());
        }
    }

    TEST(TolvaTCLIServiceClientExecute, SemanticErrorsAreRecognised)
    {
        struct Row
        {
            // Codes from 10000 to 19999 count as semantic errors whatever the state and message
            // say; 20000 is just outside the range.
            std::int32_t m_code;
            // The state is matched by its beginning: 42000x still counts because it starts with
            // 42000, while 4200 is too short to match.
            const char* m_state;
            // With code 0 and no state the message alone can decide, through the name of the Spark
            // exception or the parse error tag in brackets.
            const char* m_message;
            bool m_isSemantic;
        };
        const Row rows[] = {{10000, "", "", true},       {19999, "HY000", "x", true},       {20000, "", "x", false},
                            {0, "42000", "", true},      {0, "42000x", "", true},           {0, "4200", "", false},
                            {0, "", "org.apache.spark.sql.AnalysisException: t", true},
                            {0, "", "[PARSE_SYNTAX_ERROR] at 1", true}, {0, "08S01", "connection lost", false}};
        for (const Row& row : rows)
        {
            tcli::TStatus status;
            status.statusCode = tcli::TStatusCode::ERROR_STATUS;
            status.errorCode = row.m_code;
            status.sqlState = row.m_state;
            status.errorMessage = row.m_message;
            EXPECT_EQ(row.m_isSemantic, Kelvo::Tolva::TolvaTCLIServiceClient::IsSemanticAnalysisError(status))
                << row.m_code << " " << row.m_state << " " << row.m_message;
        }
    }

    TEST(TolvaTCLIServiceClientExecute, AfterALostConnectionOnlyRowReturningStatementsRunAgain)
    {
        struct Row
        {
            const char* m_text;
            // Most of the writing rows leave this false, so the client cannot rely on the flag to
            // recognise a write. It has to find the writing word in the text, also behind a
            // comment or after a leading FROM or WITH clause.
            bool m_isNoResultSet;
            bool m_isReexecuteInsert;
            // Counts the first send as well: 2 means that the statement was run again on the new
            // connection, 1 that it was not.
            std::size_t m_sent;
            const char* m_key;
        };
        const Row rows[] = {
            {"select * from t", false, false, 2, ""},
            // A table whose name is a writing word is read like any other.
            {"select * from load", false, false, 2, ""},
            {"UPDATE t SET a = 1", true, false, 1, "TolvaInsertErrorCausingReconnect"},
            {"DELETE FROM t", false, false, 1, "TolvaInsertErrorCausingReconnect"},
            {"/* c */ INSERT INTO t VALUES (1)", false, false, 1, "TolvaInsertErrorCausingReconnect"},
            {"-- c\nDROP TABLE t", false, false, 1, "TolvaInsertErrorCausingReconnect"},
            // Writing statements that do not start like one.
            {"FROM t INSERT INTO u SELECT a", false, false, 1, "TolvaInsertErrorCausingReconnect"},
            {"WITH c AS (SELECT 1) INSERT INTO t SELECT * FROM c", false, false, 1, "TolvaInsertErrorCausingReconnect"},
            {"/* c */ INSERT INTO t VALUES (1)", false, true, 2, ""},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_text);
            ExecuteFixture fixture;
            fixture.m_settings.m_isReexecuteInsertAfterReconnect = row.m_isReexecuteInsert;
            ServiceScenario scenario = SessionThreeRows(".*");
            fixture.Client();
            fixture.m_server.AddScenario(scenario);
            // The connection drops after the server has read the statement, so the client cannot
            // know whether it ran. Reading rows twice does no harm, but a repeated INSERT could
            // store its rows twice, hence the error unless the setting allows it.
            fixture.m_server.AddFault({"ExecuteStatement", fixture.NextCall("ExecuteStatement"),
                                       ServiceFaultKind::DropAfterReading, "lost"});
            auto context = fixture.Context(row.m_text, row.m_isNoResultSet);
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_EQ(row.m_key, outcome.m_key);
            EXPECT_EQ(row.m_sent, fixture.Sent(row.m_text));
        }
    }

    // A reply left half read closes the connection before the next call: a statement refused
    // there never reached the server, so it is sent on the new connection (once), whatever it
    // does; it is no re-send.
    TEST(TolvaTCLIServiceClientExecute, AStatementNeverSentGoesOutOnTheNewConnection)
    {
        for (const char* text : {"INSERT INTO t VALUES (1)", "select * from t"})
        {
            SCOPED_TRACE(text);
            ExecuteFixture fixture;
            // The running poll, with direct results off, forces at least one GetOperationStatus
            // call, and the fault below needs that call to take effect.
            fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 1", 1));
            fixture.m_server.AddScenario(SessionThreeRows(".*"));
            fixture.Client();
            fixture.m_settings.m_isDirectResultsEnabledForSession = false;
            // The poll of an earlier statement is answered with a list that never comes.
            fixture.m_server.AddFault({"GetOperationStatus", fixture.NextCall("GetOperationStatus"), ServiceFaultKind::HugeListCount,
                                       "half"});
            auto earlier = fixture.Context("select 1");
            // It only matters that the earlier statement fails and leaves its reply half read;
            // which error it reports is left open.
            EXPECT_FALSE(ExecuteOutcomeOf([&] { fixture.Client().Execute(*earlier); }).m_key.empty());
            // Marked as having no result set for both texts, so even a statement that looks like a
            // write must go out after the reconnect.
            auto context = fixture.Context(text, true);
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_EQ("", outcome.m_key);
            EXPECT_TRUE(context->m_isExecuted);
            // One send in total: the attempt on the closed connection never reached the server and
            // does not count.
            EXPECT_EQ(1u, fixture.Sent(text));
        }
    }

    TEST(TolvaTCLIServiceClientExecute, ALostPollResumesTheSameOperation)
    {
        for (const bool sameHandle : {true, false})
        {
            SCOPED_TRACE(sameHandle ? "resumed" : "run again");
            ExecuteFixture fixture;
            fixture.m_settings.m_isExecWithSameOpHdlAfterReconnect = sameHandle;
            // Two running polls keep the operation unfinished when its first poll is lost, so
            // there is still something to resume.
            fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", 2));
            fixture.Client();
            fixture.m_settings.m_isDirectResultsEnabledForSession = false;
            fixture.m_server.AddFault({"GetOperationStatus", fixture.NextCall("GetOperationStatus"),
                                       ServiceFaultKind::DropAfterReading, "lost"});
            auto context = fixture.Context("select * from t");
            fixture.Client().Execute(*context);
            EXPECT_TRUE(context->m_isExecuted);
            // When the handle is kept, polling goes on against the same operation and the text is
            // sent once. Otherwise the statement starts over and the server sees it twice.
            EXPECT_EQ(sameHandle ? 1u : 2u, fixture.Sent("select * from t"));
        }
    }

    TEST(TolvaTCLIServiceClientExecute, ASecondLostConnectionIsALinkFailure)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        fixture.Client();
        // Read once, before either fault is added. The faults then hit this call and the one after
        // it, which are the first send and its single repeat.
        const int next = fixture.NextCall("ExecuteStatement");
        fixture.m_server.AddFault({"ExecuteStatement", next, ServiceFaultKind::DropAfterReading, "lost"});
        fixture.m_server.AddFault({"ExecuteStatement", next + 1, ServiceFaultKind::DropAfterReading, "lost"});
        auto context = fixture.Context("select * from t");
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
        // The repeat is not repeated again. Even a plain select, which may run again after one
        // loss, ends in a link failure after the second.
        EXPECT_EQ("TolvaConnFailedWithError", outcome.m_key);
        EXPECT_EQ("08S01", outcome.m_state);
    }

    TEST(TolvaTCLIServiceClientExecute, TransactionsRunAsStatements)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionAccepting("COMMIT|ROLLBACK|SET AUTOCOMMIT=(TRUE|FALSE)"));
        fixture.Client();
        // Opening the session may already have sent statements. Remembering the count lets the
        // comparison below look only at what the four calls added.
        const std::size_t before = fixture.Statements().size();
        fixture.Client().SendCommit();
        fixture.Client().SendRollback();
        fixture.Client().SetAutocommit(true);
        fixture.Client().SetAutocommit(false);
        const std::vector<std::string> statements = fixture.Statements();
        const std::vector<std::string> expected{"COMMIT", "ROLLBACK", "SET AUTOCOMMIT=TRUE", "SET AUTOCOMMIT=FALSE"};
        EXPECT_EQ(expected, std::vector<std::string>(statements.begin() + static_cast<std::ptrdiff_t>(before), statements.end()));
    }

    TEST(TolvaTCLIServiceClientExecute, CancelBeforeAnyHandleWaitsThenSendsNothing)
    {
        ExecuteFixture fixture;
        // The context is never executed, so no handle will turn up. A zero time-out ends the wait
        // for one at once and keeps the test from blocking.
        fixture.m_settings.m_cancelTimeout = 0;
        auto context = fixture.Context("select * from t");
        fixture.Client().AsyncCancelQuery(*context);
        EXPECT_TRUE(fixture.m_server.Requests("CancelOperation").empty());
    }
}

namespace
{
    TEST(TolvaTCLIServiceClientExecute, AnUnknownServiceCallBecomesTheDriversError)
    {
        // Only the exception type for an unknown method is turned into the driver's error, which
        // lets the caller report a call that the server does not offer.
        const apache::thrift::TApplicationException unknown(apache::thrift::TApplicationException::UNKNOWN_METHOD,
                                                            "Invalid method name: 'GetCrossReference'");
        ExpectErrorKey("TolvaUnknownThriftClientAPI",
                       [&] { Kelvo::Tolva::TolvaTCLIServiceClient::ThrowOnUnknownThriftApi(unknown, "GetCrossReference"); });
        const apache::thrift::TApplicationException other(apache::thrift::TApplicationException::INTERNAL_ERROR, "boom");
        // Any other type, here an internal error, must come out as the Thrift exception it was, so
        // that it is not mistaken for a missing call.
        EXPECT_THROW(Kelvo::Tolva::TolvaTCLIServiceClient::ThrowOnUnknownThriftApi(other, "GetPrimaryKeys"),
                     apache::thrift::TApplicationException);
    }

    TEST(TolvaTCLIServiceClientExecute, OperationStatusRepliesAreLoggedFieldByField)
    {
        // Created at debug level so that the field dump is recorded; the entries are compared
        // below in the order in which they were logged.
        RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        tcli::TGetOperationStatusResp response;
        // The generated setters also mark the field as set. The two fields set here therefore log
        // a value, while the untouched error code and message appear only as false flags.
        response.__set_operationState(static_cast<tcli::TOperationState::type>(1000));
        response.__set_sqlState("HY000");
        Kelvo::ThriftExtension::TETCLIServiceUtils::LogTGetOperationStatusResp(response, &logger);
        std::vector<std::string> lines;
        for (const RecordingLogger::Entry& entry : logger.Entries())
        {
            lines.push_back(entry.m_message);
        }
        // All the flags come first, then the values of the set fields. The number 1000 is logged
        // as an unknown state, without the digits that the execute error shows.
        const std::vector<std::string> expected{"__isset.errorCode=false",    "__isset.errorMessage=false",
                                                "__isset.operationState=true", "__isset.sqlState=true",
                                                "operationState=Unknown Operation State", "sqlState=HY000"};
        EXPECT_EQ(expected, lines);
    }
}

namespace
{
    TEST(TolvaTCLIServiceClientExecute, CatalogPollingEndsOnTimeoutOrCancel)
    {
        for (const bool isCancelled : {false, true})
        {
            SCOPED_TRACE(isCancelled ? "cancelled" : "timed out");
            ExecuteFixture fixture;
            fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", -1));
            // Makes Execute return on the reply alone. With asynchronous execution it would poll
            // this endless operation itself and time out before the catalog polling is reached.
            fixture.m_settings.m_useAsyncExec = false;
            fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
            fixture.m_settings.m_queryTimeoutOverride = 5;
            std::uint64_t now = 0;
            fixture.Client().SetExecutionClock([&now] { return (now++) * 1000; });
            fixture.m_settings.m_isDirectResultsEnabledForSession = false;
            // Sent without waiting: the operation stays RUNNING, as a slow catalog call would.
            auto sent = fixture.Context("select * from t", true);
            fixture.Client().Execute(*sent);
            auto catalog = fixture.Context("catalog call", true);
            // Raised only after Execute has returned, as a cancelled context would otherwise be
            // refused there and leave no handle to poll.
            fixture.m_cancel = isCancelled;
            tcli::TStatus status;
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] {
                // The catalog context supplies the cancel flag and the time-out, while the handle
                // comes from the statement sent before. The last argument only names the call.
                fixture.Client().PollAsyncOpStatus(*catalog, sent->m_executeResponse.operationHandle, status, "GetTables");
            });
            EXPECT_EQ(isCancelled ? "TolvaQueryCancelled" : "TolvaQueryExecTimeoutError", outcome.m_key);
            EXPECT_EQ(isCancelled ? "HY008" : "HYT00", outcome.m_state);
            // Checked at 1 to 4 seconds (a poll each), refused at 5.
            EXPECT_EQ(isCancelled ? 0u : 4u, fixture.m_server.Requests("GetOperationStatus").size());
            // Either ending must stop the operation on the server, so one cancel is sent in both
            // cases. The cancel flag is seen before the first poll, hence the zero polls above.
            EXPECT_EQ(1u, fixture.m_server.Requests("CancelOperation").size());
        }
    }
}

namespace
{
    TEST(TolvaTCLIServiceClientExecute, TheTelemetryLearnsTheStatementsOperationId)
    {
        ExecuteFixture fixture;
        Kelvo::Tolva::TolvaTelemetryHandler telemetry;
        fixture.m_settings.m_telemetryHandler = &telemetry;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        const std::string& guid = context->m_executeResponse.operationHandle.operationId.guid;
        // An empty guid would make the expected text empty as well, and the comparison would then
        // prove nothing.
        ASSERT_FALSE(guid.empty());
        std::string expected;
        // Read as unsigned so that bytes from 0x80 up do not turn negative and index outside the
        // digits. The byte 0xA7, for example, gives 10 and 7, written as a7.
        for (const unsigned char byte : guid)
        {
            static constexpr char DIGITS[] = "0123456789abcdef";
            expected += DIGITS[byte >> 4];
            expected += DIGITS[byte & 15];
        }
        EXPECT_EQ(expected, telemetry.GetSqlStatementId());
        // The handler is declared after the fixture and so is destroyed before it. Clearing the
        // pointer keeps the settings from referring to a dead handler while the fixture is torn
        // down.
        fixture.m_settings.m_telemetryHandler = nullptr;
    }
}
