// The fault-emulating decorator over an in-memory service: statement rewriting, injected
// transport failures, failed fetches, SQLSTATE emulation and request checks.
#include "HiveClient/TolvaTCLIServiceTestClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace thrift_cli = apache::hive::service::cli::thrift;
using Kelvo::Tolva::TolvaTCLIServiceTestClient;

namespace
{
    /// A service in memory: every statement succeeds with a new operation id; the calls
    /// that reach it are counted and the statements kept.
    class EmulatedService : public thrift_cli::TCLIServiceNull
    {
    public:
        // Records the statement and its runAsync flag at the same index in two vectors, so a test
        // can see what the decorator sent on, not what the caller asked for.
        void ExecuteStatement(thrift_cli::TExecuteStatementResp& out_response, const thrift_cli::TExecuteStatementReq& in_request) override
        {
            m_statements.push_back(in_request.statement);
            m_runAsync.push_back(in_request.runAsync);
            out_response.status.statusCode = thrift_cli::TStatusCode::SUCCESS_STATUS;
            out_response.__set_operationHandle(thrift_cli::TOperationHandle());
            // The id comes from the count after the push: the first statement of a fixture gets
            // "op-1", the second "op-2". Each fixture starts again at "op-1" because the vector is
            // its own.
            out_response.operationHandle.operationId.guid = "op-" + std::to_string(m_statements.size());
            // Both a status and a result set are filled in, so a statement's answer carries every
            // nested status that the SQLSTATE test expects to see overwritten.
            thrift_cli::TSparkDirectResults direct;
            direct.__set_operationStatus(thrift_cli::TGetOperationStatusResp());
            direct.__set_resultSet(thrift_cli::TFetchResultsResp());
            out_response.__set_directResults(direct);
        }

        void GetOperationStatus(thrift_cli::TGetOperationStatusResp& out_response, const thrift_cli::TGetOperationStatusReq&) override
        {
            ++m_polls;
            out_response.__set_operationState(thrift_cli::TOperationState::FINISHED_STATE);
        }

        void FetchResults(thrift_cli::TFetchResultsResp& out_response, const thrift_cli::TFetchResultsReq&) override
        {
            ++m_fetches;
            out_response.__set_hasMoreRows(true);
        }

        // Leaves the response untouched; the count alone tells a test whether the request got past
        // the decorator's checks.
        void OpenSession(thrift_cli::TOpenSessionResp&, const thrift_cli::TOpenSessionReq&) override
        {
            ++m_opens;
        }

        std::vector<std::string> m_statements;
        std::vector<bool> m_runAsync;
        int m_polls = 0;
        int m_fetches = 0;
        int m_opens = 0;
    };

    // Builds the chain test client, thread-safe client, in-memory service, and keeps a raw pointer
    // to the innermost one for inspection. Tests change m_settings after construction and expect
    // the client to follow, so the chain has to work on this very object and not on a copy.
    struct EmulationFixture
    {
        EmulationFixture() : m_logger(Kelvo::Support::LOG_WARNING)
        {
            // Set before the client is built, because the warning the first test counts is logged
            // without a single call being made.
            m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
            auto service = std::make_unique<EmulatedService>();
            // The raw pointer has to be taken before the move empties the unique_ptr. It does not
            // own the service and is valid only as long as the client chain keeps it.
            m_service = service.get();
            auto threadSafe = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceThreadSafeClient>(std::move(service), m_settings,
                                                                                              nullptr, nullptr);
            // Fetched while threadSafe still owns the client; after the next line the local
            // pointer is empty.
            auto* socketRef = threadSafe->GetTSocketPtrRef();
            m_client = std::make_unique<TolvaTCLIServiceTestClient>(std::move(threadSafe), &m_logger, m_settings, socketRef);
        }

        // Asks for runAsync = true, so a false in m_runAsync can only come from the decorator. An
        // emulated failure leaves as an exception, and the caller then gets no response to look
        // at.
        thrift_cli::TExecuteStatementResp Execute(const std::string& in_statement)
        {
            thrift_cli::TExecuteStatementReq request;
            request.statement = in_statement;
            request.runAsync = true;
            thrift_cli::TExecuteStatementResp response;
            m_client->ExecuteStatement(response, request);
            return response;
        }

        // Sets nothing but the operation id. In particular maxBytes stays unset, which matters
        // once the check for that field is switched on.
        thrift_cli::TFetchResultsResp Fetch(const std::string& in_guid)
        {
            thrift_cli::TFetchResultsReq request;
            request.operationHandle.operationId.guid = in_guid;
            thrift_cli::TFetchResultsResp response;
            m_client->FetchResults(response, request);
            return response;
        }

        void Poll(const std::string& in_guid)
        {
            thrift_cli::TGetOperationStatusReq request;
            request.operationHandle.operationId.guid = in_guid;
            thrift_cli::TGetOperationStatusResp response;
            m_client->GetOperationStatus(response, request);
        }

        // Declared ahead of m_settings, which receives their addresses: members are built in
        // declaration order and destroyed in reverse, so the locks outlive the settings, and
        // m_client goes first of all.
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        KelvoTest::RecordingLogger m_logger;
        EmulatedService* m_service = nullptr;
        std::unique_ptr<TolvaTCLIServiceTestClient> m_client;
    };

    /// "none", the error key, "transport", "sasl" or "unknown" for what the call threw.
    std::string Outcome(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const sasl::SaslExceedRecBufSizeException&)
        {
            return "sasl";
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            return "transport";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            // Yields the message key, so a test can name the exact check that refused the call
            // instead of just seeing that something was thrown.
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        catch (...)
        {
            // Catches whatever matches none of the handlers above, including types not derived
            // from std::exception; the fetch test expects this for mode 3.
            return "unknown";
        }
        return "none";
    }
}

TEST(TolvaTCLIServiceTestClient, EveryConnectionWarnsThatResultsMayChange)
{
    // No call is made here: the one expected entry has to come from constructing the client.
    EmulationFixture fixture;
    ASSERT_EQ(1u, fixture.m_logger.Count());
    EXPECT_EQ("LogWarning", fixture.m_logger.Entries()[0].m_operation);
}

TEST(TolvaTCLIServiceTestClient, DeleteBecomesSelectOneAndIsCountedForFetches)
{
    EmulationFixture fixture;
    // Switched on after the client exists, so the conversion must be looked up when the statement
    // is executed.
    fixture.m_settings.m_testClientSettings.m_isConvertDeleteStmtToSelect1 = true;
    // The mixed case shows that the DELETE keyword is recognised whatever its case.
    const std::string guid = fixture.Execute("dElEtE FROM t").operationHandle.operationId.guid;
    EXPECT_EQ(std::vector<std::string>{"SELECT 1"}, fixture.m_service->m_statements);
    // Zero means registered but not fetched yet; -1, expected after the close below, means the id
    // is not in the registry. The count is read through the class, not through the client
    // instance.
    EXPECT_EQ(0, TolvaTCLIServiceTestClient::GetOperationFetchCount(guid));
    fixture.Fetch(guid);
    EXPECT_EQ(1, TolvaTCLIServiceTestClient::GetOperationFetchCount(guid));
    thrift_cli::TCloseOperationReq close;
    close.operationHandle.operationId.guid = guid;
    thrift_cli::TCloseOperationResp closed;
    fixture.m_client->CloseOperation(closed, close);
    EXPECT_EQ(-1, TolvaTCLIServiceTestClient::GetOperationFetchCount(guid));
}

TEST(TolvaTCLIServiceTestClient, FetchFailuresByFetchNumberBeforeOrAfterTheCall)
{
    struct Case
    {
        // Zero-based number of the fetch to fail: 0 is the first fetch of the operation, 2 the
        // third.
        std::uint32_t m_fetch;
        bool m_before;
        // Cast to the emulation mode below. By the expected outcomes, 0 throws the driver's error,
        // 1 a transport exception, 2 the SASL buffer exception and 3 something no specific handler
        // knows.
        std::int32_t m_type;
        std::string m_outcome;
        // Counts the fetches the service saw, the failing one included if it fails after the call.
        // For {2, false, 1}, fetches 0 and 1 succeed and the third reaches the service before
        // throwing, giving 3; with m_before true the failing fetch does not arrive, so the count
        // stays 0 for fetch 0.
        int m_reachedBeforeFailure;
    } cases[] = {
        {0, true, 1, "transport", 0},
        {2, false, 1, "transport", 3},
        {0, false, 0, "TolvaEmulatedFetchErrorException", 1},
        {0, true, 2, "sasl", 0},
        {0, true, 3, "unknown", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_outcome);
        EmulationFixture fixture;
        // Maps the fetch number to the pair of "before the call" and mode, so a single entry fails
        // a single fetch.
        fixture.m_settings.m_testClientSettings.m_fetchErrEmulationInfo = {
            {c.m_fetch, {c.m_before, static_cast<Kelvo::Tolva::TolvaFetchErrEmulationMode>(c.m_type)}}};
        // Executing through the client is what registers the id for counting; the fetch numbers
        // below are relative to this operation.
        const std::string guid = fixture.Execute("SELECT * FROM t").operationHandle.operationId.guid;
        // Uses up the fetches before the chosen one, each of which must pass. With m_fetch 0 the
        // loop does not run.
        for (std::uint32_t fetch = 0; fetch < c.m_fetch; ++fetch)
        {
            EXPECT_EQ("none", Outcome([&] { fixture.Fetch(guid); }));
        }
        EXPECT_EQ(c.m_outcome, Outcome([&] { fixture.Fetch(guid); }));
        // Has to be checked before the unregistered fetch below, which also reaches the service
        // and would raise the count by one.
        EXPECT_EQ(c.m_reachedBeforeFailure, fixture.m_service->m_fetches);
        // Operations that were not registered are never failed.
        EXPECT_EQ("none", Outcome([&] { fixture.Fetch("not-registered"); }));
    }
}

TEST(TolvaTCLIServiceTestClient, InsertFailuresFireOnceForTheConnection)
{
    {
        EmulationFixture fixture;
        auto& test = fixture.m_settings.m_testClientSettings;
        test.m_isInsertStmtTTransportExceptionAtGetOperationStatus = true;
        test.m_isUseBlockingExecuteStatementFor1stInsert = true;
        // The request says runAsync = true, but the service must see false for this first INSERT
        // because of the blocking switch.
        const std::string first = fixture.Execute("INSERT INTO t VALUES (1)").operationHandle.operationId.guid;
        EXPECT_EQ(std::vector<bool>{false}, fixture.m_service->m_runAsync);
        // The first poll of the INSERT fails and uses up the emulation; the second poll of the
        // same operation then goes through.
        EXPECT_EQ("transport", Outcome([&] { fixture.Poll(first); }));
        EXPECT_EQ("none", Outcome([&] { fixture.Poll(first); }));
        const std::string second = fixture.Execute("insert into t values (2)").operationHandle.operationId.guid;
        EXPECT_EQ("none", Outcome([&] { fixture.Poll(second); }));
        // The client clears the switch in the shared settings object itself, which is how the
        // failure is kept to one per connection.
        EXPECT_FALSE(test.m_isInsertStmtTTransportExceptionAtGetOperationStatus);
        // Only the first INSERT was made blocking. The second, written in lower case, kept the
        // caller's true.
        EXPECT_EQ((std::vector<bool>{false, true}), fixture.m_service->m_runAsync);
    }
    {
        EmulationFixture fixture;
        fixture.m_settings.m_testClientSettings.m_isInsertStmtTTransportExceptionAtExecuteStatement = true;
        // A statement that is not an INSERT leaves the switch on.
        EXPECT_EQ("none", Outcome([&] { fixture.Execute("SELECT 2"); }));
        // Built by hand instead of through Execute, because the response has to be inspected after
        // the exception.
        thrift_cli::TExecuteStatementReq request;
        request.statement = "INSERT INTO t VALUES (1)";
        thrift_cli::TExecuteStatementResp response;
        EXPECT_EQ("transport", Outcome([&] { fixture.m_client->ExecuteStatement(response, request); }));
        // The service did set a handle, since the next check shows that the INSERT arrived. The
        // caller must still see none, as if the connection had broken before the answer came back.
        EXPECT_FALSE(response.__isset.operationHandle);
        // Two statements arrived, "SELECT 2" and the INSERT, so this failure is raised after the
        // call and not instead of it.
        EXPECT_EQ(2u, fixture.m_service->m_statements.size());
        EXPECT_EQ("none", Outcome([&] { fixture.Execute("INSERT INTO t VALUES (2)"); }));
    }
}

TEST(TolvaTCLIServiceTestClient, SqlStateEmulationOverwritesTheNamedStatus)
{
    // Each name selects one place in the ExecuteStatement answer: the statement's own status, the
    // direct operation status, the direct operation state or the direct fetch status. The other
    // three must stay as they were. The last row differs from the first only in case and changes
    // nothing, so the name is compared case-sensitively.
    struct Case
    {
        std::string m_api;
        bool m_statementStatus;
        bool m_directStatus;
        bool m_directState;
        bool m_directFetch;
    } cases[] = {
        {"ExecuteStatement", true, false, false, false},
        {"GetOperationStatus", false, true, false, false},
        {"TGetOperationStatusResp", false, false, true, false},
        {"FetchResults", false, false, false, true},
        {"executestatement", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_api);
        EmulationFixture fixture;
        fixture.m_settings.m_testClientSettings.m_apiCallForSqlStateEmulation = c.m_api;
        fixture.m_settings.m_testClientSettings.m_emulatedSqlState = "42S02";
        const thrift_cli::TExecuteStatementResp response = fixture.Execute("SELECT 1");
        EXPECT_EQ(c.m_statementStatus, thrift_cli::TStatusCode::ERROR_STATUS == response.status.statusCode);
        EXPECT_EQ(c.m_directStatus, "42S02" == response.directResults.operationStatus.status.sqlState);
        // The state is a separate field from the status checked above: "TGetOperationStatusResp"
        // changes the state and leaves the SQLSTATE alone, while "GetOperationStatus" does the
        // reverse.
        EXPECT_EQ(c.m_directState, thrift_cli::TOperationState::ERROR_STATE == response.directResults.operationStatus.operationState);
        EXPECT_EQ(c.m_directFetch, thrift_cli::TStatusCode::ERROR_STATUS == response.directResults.resultSet.status.statusCode);
        if (c.m_statementStatus)
        {
            EXPECT_EQ("SQLState emulation error.", response.status.errorMessage);
        }
    }
}

TEST(TolvaTCLIServiceTestClient, RequestChecksRefuseBeforeSending)
{
    EmulationFixture fixture;
    auto& test = fixture.m_settings.m_testClientSettings;
    test.m_isTestOpenSessionReqMaxClientProtocolVer = true;
    test.m_isCheckExpectedMaxBytesPerFetchRequest = true;
    test.m_expectedMaxBytesPerFetchRequest = 1000;
    thrift_cli::TOpenSessionReq open;
    thrift_cli::TOpenSessionResp opened;
    EXPECT_EQ("TolvaClientProtocolI64FieldNotSetError", Outcome([&] { fixture.m_client->OpenSession(opened, open); }));
    // One below the value accepted further down, so the check has to be exact and not merely
    // "field is set".
    open.__set_client_protocol_i64(42247);
    EXPECT_EQ("TolvaUnexpectedClientProtocolI64Error", Outcome([&] { fixture.m_client->OpenSession(opened, open); }));
    open.__set_client_protocol_i64(42248);
    EXPECT_EQ("none", Outcome([&] { fixture.m_client->OpenSession(opened, open); }));
    // Three attempts were made, but only the last reached the service; the two refusals happened
    // before sending.
    EXPECT_EQ(1, fixture.m_service->m_opens);

    thrift_cli::TFetchResultsReq fetch;
    thrift_cli::TFetchResultsResp fetched;
    EXPECT_EQ("TolvaMaxBytesFieldNotSetError", Outcome([&] { fixture.m_client->FetchResults(fetched, fetch); }));
    // One byte short of the expected 1000, which must be told apart from the unset field refused
    // just above.
    fetch.__set_maxBytes(999);
    EXPECT_EQ("TolvaUnexpectedMaxBytesError", Outcome([&] { fixture.m_client->FetchResults(fetched, fetch); }));
    EXPECT_EQ(0, fixture.m_service->m_fetches);

    thrift_cli::TGetPrimaryKeysReq keys;
    thrift_cli::TGetPrimaryKeysResp keysAnswer;
    // The checks run in order: runAsync is examined first, and once it is set the missing
    // direct-results request is reported. No switch particular to them has been turned on in this
    // test.
    EXPECT_EQ("TolvaGetPkFkAsyncNotSetError", Outcome([&] { fixture.m_client->GetPrimaryKeys(keysAnswer, keys); }));
    keys.runAsync = true;
    EXPECT_EQ("TolvaGetPkFkGetDirectResultsNotSetError", Outcome([&] { fixture.m_client->GetPrimaryKeys(keysAnswer, keys); }));

    thrift_cli::TCloseOperationResp closed;
    EXPECT_EQ("TolvaEmptyGuidInCloseOperationError",
              Outcome([&] { fixture.m_client->CloseOperation(closed, thrift_cli::TCloseOperationReq()); }));

    // Turned on only now; from here on a poll is refused before it reaches the service, so m_polls
    // stays 0.
    test.m_isEnableTestGetOperationStatusOnAsyncPkFk = true;
    EXPECT_EQ("TolvaGetOperationStatusCalledOnGetPkFkRunAsync", Outcome([&] { fixture.Poll("op"); }));
    EXPECT_EQ(0, fixture.m_service->m_polls);

    // Execute sets no result row limit, so with this switch on its request is refused and the
    // statement list stays empty.
    test.m_isEnableTestSetMaxRowsInResult = true;
    EXPECT_EQ("TolvaResultRowLimitNotSetError", Outcome([&] { fixture.Execute("SELECT 1"); }));
    EXPECT_TRUE(fixture.m_service->m_statements.empty());
}

TEST(TolvaTCLIServiceTestClient, FetchRegistryIsBounded)
{
    EmulationFixture fixture;
    std::string first;
    // The "<=" executes one statement more than the registry may hold, which is the smallest
    // number that forces an entry out.
    for (std::size_t i = 0; i <= TolvaTCLIServiceTestClient::MAX_COUNTED_OPERATIONS; ++i)
    {
        const std::string guid = fixture.Execute("SELECT 1").operationHandle.operationId.guid;
        if (first.empty())
        {
            first = guid;
        }
    }
    // The oldest registration made room for the newest.
    EXPECT_EQ(-1, TolvaTCLIServiceTestClient::GetOperationFetchCount(first));
    // Ids start at "op-1" for i = 0, so the last pass, with i equal to the maximum, got "op-"
    // followed by the maximum plus 1. It must still be registered, with no fetches.
    EXPECT_EQ(0, TolvaTCLIServiceTestClient::GetOperationFetchCount(
                     "op-" + std::to_string(TolvaTCLIServiceTestClient::MAX_COUNTED_OPERATIONS + 1)));
}
