// Failures a fetch stored in the row-set buffer, raised on the application's thread; and the
// client of the cancellation test.
#include <string>

#include <gtest/gtest.h>

#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaTCLICancelTestServiceClient.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaRowSetBuffer;

namespace
{
    // The buffer comes straight from the factory and no server has filled it, so a test can set
    // its failure members by hand and know that nothing else is stored. The caller owns it.
    std::unique_ptr<TolvaRowSetBuffer> FailureBuffer(const Kelvo::Tolva::TolvaSettings& in_settings)
    {
        return TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, in_settings, true);
    }

    TEST(TolvaTCLIServiceClientFetchFailure, EachStoredFailureGivesItsError)
    {
        // One stored failure and the error it must become. The first entry stores nothing and
        // serves as the control: the check has to leave a buffer without a failure alone.
        struct Row
        {
            const char* m_name;
            // A plain function pointer, so the lambdas in the table cannot capture anything.
            // Whatever a failure consists of has to be written through the buffer reference.
            void (*m_store)(TolvaRowSetBuffer&);
            const char* m_key;
            const char* m_state;
        };
        const Row rows[] = {
            {"nothing stored", [](TolvaRowSetBuffer&) {}, "", ""},
            {"page too large", [](TolvaRowSetBuffer& b) { b.m_hasSaslBufferError = true; }, "TolvaFetchSizeTooBig", "HY000"},
            {"server text",
             [](TolvaRowSetBuffer& b) {
                 // Flag and text are stored separately, and the key depends on both: with the text
                 // the failure is the server's own error, while the next entry sets the flag alone
                 // and gets the generic fetch error.
                 b.m_hasServerError = true;
                 b.m_serverErrorMessage = "disk full";
             },
             "TolvaFetchServerError", "HY000"},
            {"server error without text", [](TolvaRowSetBuffer& b) { b.m_hasServerError = true; }, "TolvaGenericRSFetchError",
             "HY000"},
            {"lost connection",
             [](TolvaRowSetBuffer& b) {
                 // A lost connection carries the link failure state 08S01, unlike the size and
                 // server errors around it, which carry HY000. An application can tell from it
                 // that the connection has to be opened again.
                 b.m_hasConnectionError = true;
                 b.m_connectionErrorMessage = "reset by peer";
             },
             "TolvaConnFailedWithError", "08S01"},
            {"expired token",
             [](TolvaRowSetBuffer& b) {
                 // The flag selects the error key, but the state comes from the response status:
                 // the 28000 set below is the state expected of the raised error.
                 b.m_isTokenExpired = true;
                 b.m_fetchResultsResp.status.__set_statusCode(tcli::TStatusCode::ERROR_STATUS);
                 b.m_fetchResultsResp.status.__set_errorMessage("token expired");
                 b.m_fetchResultsResp.status.__set_sqlState("28000");
             },
             "TolvaFetchTokenError", "28000"},
            // A server state of NUL bytes is no state: the driver's own replaces it.
            {"expired token with NUL state",
             [](TolvaRowSetBuffer& b) {
                 b.m_isTokenExpired = true;
                 b.m_fetchResultsResp.status.__set_statusCode(tcli::TStatusCode::ERROR_STATUS);
                 b.m_fetchResultsResp.status.__set_errorMessage("token expired");
                 // The explicit length matters. Built from the literal alone, the string would end
                 // at the first NUL and hold the two characters HY; with the length it holds five
                 // characters, three of them NUL, which is the case wanted here.
                 b.m_fetchResultsResp.status.__set_sqlState(std::string("HY\0\0\0", 5));
             },
             "TolvaFetchTokenError", "HY000"},
            {"unexpected", [](TolvaRowSetBuffer& b) { b.m_hasUnexpectedError = true; }, "TolvaGenericRSFetchError", "HY000"},
            {"failed status",
             [](TolvaRowSetBuffer& b) {
                 // No flag is set here: an error status in the response is a failure by itself,
                 // and the state the server gave with it, HY010, reaches the application
                 // unchanged.
                 b.m_fetchResultsResp.status.__set_statusCode(tcli::TStatusCode::ERROR_STATUS);
                 b.m_fetchResultsResp.status.__set_errorMessage("operation closed");
                 b.m_fetchResultsResp.status.__set_sqlState("HY010");
             },
             "TolvaServerStatusErrorWithoutCode", "HY010"},
            // The first match wins: the size error before the connection's.
            {"two stored",
             [](TolvaRowSetBuffer& b) {
                 // The connection error is stored first and the size error second, and the size
                 // error is still the one raised. With the entries that store one failure each,
                 // this pins an order of precedence between the flags.
                 b.m_hasConnectionError = true;
                 b.m_hasSaslBufferError = true;
             },
             "TolvaFetchSizeTooBig", "HY000"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // Fixture and buffer are built anew for each entry, so a flag stored by one entry
            // cannot decide the outcome of the next.
            ExecuteFixture fixture;
            auto buffer = FailureBuffer(fixture.m_settings);
            row.m_store(*buffer);
            // The call is made without an execution context, so what is raised here depends on the
            // buffer and the client's settings. The outcome object turns the exception into a key
            // and a state that can be compared.
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer); });
            EXPECT_EQ(row.m_key, outcome.m_key);
            EXPECT_EQ(row.m_state, outcome.m_state);
        }
    }

    TEST(TolvaTCLIServiceClientFetchFailure, AFailedStatusIsRaisedOnceThenTheGenericError)
    {
        ExecuteFixture fixture;
        auto buffer = FailureBuffer(fixture.m_settings);
        // No flag and no state are set, just the status and its text, so the first check has
        // nothing but the response to go by.
        buffer->m_fetchResultsResp.status.__set_statusCode(tcli::TStatusCode::ERROR_STATUS);
        buffer->m_fetchResultsResp.status.__set_errorMessage("operation closed");
        EXPECT_EQ("TolvaServerStatusErrorWithoutCode",
                  ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer); }).m_key);
        // Same buffer, no fetch in between: raising the status has changed what the buffer yields.
        // It still counts as failed, so a caller that checks again cannot mistake it for a good
        // page, but the server's text is not reported twice.
        EXPECT_EQ("TolvaGenericRSFetchError", ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer); }).m_key);
    }

    TEST(TolvaTCLIServiceClientFetchFailure, AFetchThatLostTheServerRaisesOnTheCallersThreadAndStopsTheHeartbeat)
    {
        ExecuteFixture fixture;
        // With reconnecting allowed, the client would try to resume the fetch on a new connection.
        // Turned off, the dropped reply stays a failure, which is what this test needs.
        fixture.m_settings.m_isAutoReconnect = false;
        fixture.m_settings.m_rowsFetchedPerBlock = 1;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        fixture.Client();
        // Without direct results the rows do not come along with the reply to the statement, so
        // the fetch below has to send a FetchResults request, and that request is the one the
        // fault hits.
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        // The test keeps its own share of the link beside the one given to the context, so it can
        // still ask whether the link was stopped after the client has dealt with the context.
        auto link = std::make_shared<Kelvo::Tolva::TolvaFetchHeartbeatLink>(&fixture.Client());
        context->m_fetchHeartbeat.Replace(link);
        // The fault is addressed by call number. It is added after the statement ran, so NextCall
        // names the request that the fetch below is about to send.
        fixture.m_server.AddFault({"FetchResults", fixture.NextCall("FetchResults"), ServiceFaultKind::DropAfterReading});

        auto buffer = FailureBuffer(fixture.m_settings);
        // The fetching side keeps the failure; nothing is raised there.
        EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
        // The fetch has failed, yet the heartbeat is untouched. Stopping it belongs to the check
        // that raises the error, not to the fetch that stores it.
        EXPECT_FALSE(link->IsStopped());
        // The context is passed along this time because it holds the heartbeat link. The check has
        // to do two things with this call: raise the stored connection error and stop the link.
        const ExecuteOutcome outcome =
            ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer, *context); });
        EXPECT_EQ("TolvaConnFailedWithError", outcome.m_key);
        EXPECT_EQ("08S01", outcome.m_state);
        EXPECT_TRUE(link->IsStopped());
    }

    TEST(TolvaTCLIServiceClientFetchFailure, UnderTheHeartbeatStopTestTheStopProvesItselfInsteadOfTheFailure)
    {
        ExecuteFixture fixture;
        // The setting changes how a stored failure is reported. In the table test above, the same
        // unexpected-error flag without this setting gives TolvaGenericRSFetchError.
        fixture.m_settings.m_isEnableTestStopHeartbeat = true;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        // The context is created but not executed. The check needs it as the way to the heartbeat,
        // not for a running operation.
        auto context = fixture.Context("select * from t");
        auto buffer = FailureBuffer(fixture.m_settings);
        buffer->m_hasUnexpectedError = true;
        // Without a context there is no heartbeat to stop, so the failure is reported as one the
        // heartbeat test did not catch. The second call differs just in the context argument and
        // reports the successful stop.
        EXPECT_EQ("TolvaUncaughtHeartbeatTestFetchError",
                  ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer); }).m_key);
        EXPECT_EQ("TolvaHeartbeatSuccessfullyStopped",
                  ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer, *context); }).m_key);
    }

    /// What the first fetch of the two-column, three-row result reads and raises.
    struct FirstFetch
    {
        // The answer of FetchNext. False alone is ambiguous, since a finished result and a failed
        // fetch both give it, so the outcome below is recorded beside it.
        bool m_hasRows = false;
        std::uint32_t m_rows = 0;
        // Taken for good pages as well as refused ones, so a page that delivers rows but also
        // leaves a failure behind is noticed.
        ExecuteOutcome m_outcome;
    };

    // Runs one statement on a server of its own and fetches a single page. The result is plain
    // values, because the buffer and the fixture it was read from are gone when the function
    // returns.
    FirstFetch FetchFirstPage(const ServiceScenario& in_scenario, bool in_isRowBased, bool in_isDirect)
    {
        ServiceServerOptions options;
        if (in_isRowBased)
        {
            // Servers before the columnar protocol send row-based pages.
            options.m_fixedProtocol = tcli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V5;
        }
        ExecuteFixture fixture(options);
        fixture.m_server.AddScenario(in_scenario);
        fixture.Client();
        // Written once the client exists and before the statement is executed, so it holds the
        // wanted value when Execute runs. It decides whether the first page comes with the
        // statement's reply or through a FetchResults request.
        fixture.m_settings.m_isDirectResultsEnabledForSession = in_isDirect;
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        auto buffer = FailureBuffer(fixture.m_settings);
        FirstFetch fetch;
        fetch.m_hasRows = fixture.Client().FetchNext(*buffer, *context);
        fetch.m_rows = buffer->m_rowSetRowCount;
        // The check runs on the buffer the fetch has just filled and before anything else touches
        // it, because raising a failure can change what the buffer reports next.
        fetch.m_outcome = ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer, *context); });
        return fetch;
    }

    /// A page of columns or rows narrower or wider than the result is the server's fault: it
    /// is refused, never read as a result without rows nor with a column dropped unseen, and
    /// the refusal is the driver's own (not a status the server sent).
    TEST(TolvaTCLIServiceClientFetchFailure, APageOfAnotherWidthThanTheResultIsRefused)
    {
        // The result has two columns, so width 2 is the good page, 0 and 1 are too narrow and 3 is
        // too wide. Column pages and row pages are refused with different keys, which shows that
        // each format has a check of its own.
        struct Row
        {
            bool m_isRowBased;
            std::size_t m_width;
            const char* m_key;
        };
        const Row rows[] = {
            {false, 0, "TolvaRowSetColumnCountError"}, {false, 1, "TolvaRowSetColumnCountError"},
            {false, 3, "TolvaRowSetColumnCountError"}, {false, 2, ""},
            {true, 0, "TolvaRowSetRowWidthError"},     {true, 1, "TolvaRowSetRowWidthError"},
            {true, 3, "TolvaRowSetRowWidthError"},     {true, 2, ""},
        };
        for (const Row& row : rows)
        {
            // With direct results the first page arrives in the reply to the statement, otherwise
            // in a reply to FetchResults. The width must be checked on both ways into the buffer.
            for (const bool isDirect : {false, true})
            {
                SCOPED_TRACE(std::string(row.m_isRowBased ? "rows" : "columns") + " of width " +
                             std::to_string(row.m_width) + (isDirect ? ", direct results" : ""));
                ServiceScenario scenario = SessionThreeRows("select \\* from t");
                scenario.m_format = row.m_isRowBased ? ServiceResultFormat::Rows : ServiceResultFormat::Columns;
                // Changes the width of the pages while the scenario keeps its two described
                // columns, which is how page and description come to disagree.
                scenario.m_rowSetWidth = row.m_width;
                const FirstFetch fetch = FetchFirstPage(scenario, row.m_isRowBased, isDirect);
                EXPECT_EQ(row.m_key, fetch.m_outcome.m_key);
                if ('\0' == row.m_key[0])
                {
                    // Width 2 agrees with the description: the one page carries the three rows of
                    // the scenario.
                    EXPECT_TRUE(fetch.m_hasRows);
                    EXPECT_EQ(3u, fetch.m_rows);
                }
                else
                {
                    // A refused page gives false, just as the end of a result does. The HY000
                    // error is what keeps the caller from taking it for an empty result.
                    EXPECT_FALSE(fetch.m_hasRows);
                    EXPECT_EQ("HY000", fetch.m_outcome.m_state);
                }
            }
        }
    }

    /// A reply the client cannot read is the driver's finding and says so; an exception the
    /// server answered is the server's. Neither is worded as an error code the server sent.
    TEST(TolvaTCLIServiceClientFetchFailure, AnUnreadableReplyIsTheDriversFindingAnExceptionReplyTheServers)
    {
        // A way for the reply to go wrong and the key that names who is at fault. The first two
        // replies cannot be read by the client; the third is readable and carries an exception.
        struct Row
        {
            ServiceFaultKind m_kind;
            const char* m_key;
        };
        const Row rows[] = {
            {ServiceFaultKind::MissingRequiredField, "TolvaServerReplyUnreadable"},
            {ServiceFaultKind::WrongMethodName, "TolvaServerReplyUnreadable"},
            {ServiceFaultKind::ExceptionReply, "TolvaFetchServerError"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_key);
            ExecuteFixture fixture;
            // No reconnect may step in, so the failure of the one faulty call is what the buffer
            // holds when it is checked.
            fixture.m_settings.m_isAutoReconnect = false;
            fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
            fixture.Client();
            fixture.m_settings.m_isDirectResultsEnabledForSession = false;
            auto context = fixture.Context("select * from t");
            fixture.Client().Execute(*context);
            fixture.m_server.AddFault({"FetchResults", fixture.NextCall("FetchResults"), row.m_kind, "page lost"});
            auto buffer = FailureBuffer(fixture.m_settings);
            EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
            const ExecuteOutcome outcome =
                ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer, *context); });
            EXPECT_EQ(row.m_key, outcome.m_key);
            // Raised once; the next check finds the generic error, as after a failed status.
            EXPECT_EQ("TolvaGenericRSFetchError",
                      ExecuteOutcomeOf([&] { fixture.Client().ThrowOnFetchFailure(*buffer); }).m_key);
        }
    }

    TEST(TolvaTCLIServiceClientFetchFailure, TheCancellationTestClientWantsACancellationInTime)
    {
        // The flag is the value the cancellation has from the start, and the milliseconds are the
        // step the test clock advances with each reading. Together they decide which of the three
        // keys comes out.
        struct Row
        {
            const char* m_name;
            const char* m_text;
            bool m_isCancelled;
            std::uint64_t m_millisecondsPerReading;
            const char* m_key;
        };
        // The clock is read at the start and at the end, so the measured time equals one step.
        // With 4999 the readings are 4999 and 9998, 4999 ms apart, which is four whole seconds and
        // within the limit of 4. With 5000 they are 5000 and 10000, five whole seconds, which is
        // over it.
        const Row rows[] = {
            {"completed", "select * from t", false, 0, "TolvaQueryCancelNotCompleted"},
            {"failed otherwise", "select * from missing", false, 0, "TolvaQueryCancelNotCompleted"},
            {"cancelled in time", "select * from t", true, 0, "TolvaQueryCancelled"},
            // Four whole seconds pass between the start and the cancellation: still in time.
            {"cancelled after four seconds", "select * from t", true, 4999, "TolvaQueryCancelled"},
            {"cancelled too late", "select * from t", true, 5000, "TolvaExceededMaxQueryCancellationTime"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            ExecuteFixture fixture;
            fixture.m_settings.m_queryCancellationTestMaxDuration = 4;
            fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
            // A statement the server refuses ends without a cancellation too, and it gets the same
            // key as one that completed: this client reports that the cancellation did not take
            // place, not the server's error.
            fixture.m_server.AddScenario(SessionRefusing("select \\* from missing"));
            fixture.Client();
            // The client under test is a second one beside the fixture's. It is given the
            // fixture's pool and session by dereferencing them, so both must exist by now; the
            // call to fixture.Client() comes before it for that reason.
            Kelvo::Tolva::TolvaTCLICancelTestServiceClient client(&fixture.m_logger, fixture.m_settings, nullptr, nullptr,
                                                                  *fixture.m_pool, *fixture.m_session, fixture.m_listeners);
            std::uint64_t now = 0;
            // The clock adds the step before it returns, so the first reading is already one step
            // and not zero. Only the difference between readings counts. The lambda refers to a
            // local of this iteration and must not be called after it.
            const std::uint64_t step = row.m_millisecondsPerReading;
            // The start and the end are the only readings without a query timeout.
            client.SetExecutionClock([&now, step] { return now += step; });
            // The flag is set before Execute starts rather than from another thread, so the
            // outcome does not depend on timing.
            std::atomic<bool> cancel{row.m_isCancelled};
            auto context = client.CreateQueryExecutionContext(row.m_text, cancel, false, nullptr, nullptr, nullptr);
            EXPECT_EQ(row.m_key, ExecuteOutcomeOf([&] { client.Execute(*context); }).m_key);
        }
    }
}
