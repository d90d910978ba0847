/*
 * Wraps the real client and, as the test settings say, checks requests, rewrites statements and
 * makes calls fail at chosen points. Requests are checked before they are forwarded, so one that
 * fails a check never reaches the server, and response statuses are overwritten last.
 * ExecuteStatement prepares the later calls: it marks an INSERT whose status poll is to fail, and
 * registers a SELECT so that FetchResults can number its fetches and fail a chosen one. The marks
 * belong to one connection, the fetch counts to the whole process. The test-settings lock guards
 * the one-shot switches, m_operationsLock the marks and the registry's own lock the counts.
 */
#include "HiveClient/TolvaTCLIServiceTestClient.h"

#include <deque>
#include <map>

#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using apache::thrift::transport::TTransportException;

    namespace
    {
        constexpr const char* TEST_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        // The class name as log records carry it; it differs from the C++ class name, so search a
        // log for this text.
        constexpr const char* TEST_CLIENT_LOG_CLASS = "QOTCLIServiceTestClient";
        constexpr const char* TEST_CLIENT_TRANSPORT_ERROR = "Error Emulation: Thrift Transport Exception.";
        constexpr const char* TEST_CLIENT_SQLSTATE_MESSAGE = "SQLState emulation error.";
        // 42240 + 8: the number that the thread-safe client's log would spell
        // SPARK_CLI_SERVICE_PROTOCOL_V8, its base being 0xA500 = 42240.
        constexpr std::int64_t TEST_CLIENT_EXPECTED_PROTOCOL = 42248;

        /// The process-wide fetch counts of registered operations, with their registration
        /// order for the bound. Never destroyed: a fetch may run while the process exits.
        struct TestClientOperationRegistry
        {
            // Guards both containers. Each GUID in m_counts has an entry in m_order, but not the
            // reverse: forgetting an operation leaves its m_order entry behind until
            // ExecuteStatement trims the queue.
            std::mutex m_lock;
            std::map<std::string, std::uint32_t> m_counts;
            std::deque<std::string> m_order;
        };

        // The language runs the initialization of a local static once even when threads race for
        // the first use. The reference comes back unlocked: callers take m_lock before they touch
        // the containers.
        TestClientOperationRegistry& s_operationFetchCounts()
        {
            static TestClientOperationRegistry* registry = new TestClientOperationRegistry();
            return *registry;
        }

        // Erases the count only. Finding the entry in m_order would mean a walk through the queue,
        // so it stays there as a stale one. A GUID that was never registered is no error.
        void TestClientForget(const std::string& in_guid)
        {
            TestClientOperationRegistry& registry = s_operationFetchCounts();
            std::lock_guard<std::mutex> lock(registry.m_lock);
            registry.m_counts.erase(in_guid);
        }

        // Raises a failed expectation as a driver error under a message key, with the parameters
        // its text needs. As it never returns, callers need no return or break after it.
        [[noreturn]] void TestClientThrow(const char16_t* in_key,
                                          const std::vector<Support::LocalizableString>& in_parameters = {})
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(in_key), in_parameters);
        }

        /// Key catalog calls must run asynchronously and ask for direct results.
        template <typename TRequest>
        void TestClientCheckKeyRequest(const TRequest& in_request)
        {
            // For runAsync the value counts, while for getDirectResults below it is enough that
            // the field was set at all.
            if (!in_request.runAsync)
            {
                TestClientThrow(u"TolvaGetPkFkAsyncNotSetError");
            }
            if (!in_request.__isset.getDirectResults)
            {
                TestClientThrow(u"TolvaGetPkFkGetDirectResultsNotSetError");
            }
        }

        // The callers' keywords end in a space, so the match needs the keyword as the very first
        // text and a space right after it: "DELETE FROM t" counts, but a statement with leading
        // blanks or a line break after DELETE does not.
        bool TestClientBeginsWith(const std::string& in_statement, const char* in_keyword)
        {
            return Support::StartsWithNoCase(in_statement, in_keyword);
        }
    }

    // The client must not be null, since calls use it unchecked. in_socketRef may point into the
    // very decorator that in_client owns: moving the unique_ptr leaves that object where it is, so
    // the slot stays valid. The settings are kept by reference and must outlive this object;
    // switches changed later take effect on the next call.
    TolvaTCLIServiceTestClient::TolvaTCLIServiceTestClient(std::unique_ptr<TolvaTCLIServiceIf> in_client,
                                                           Support::ILogger* in_logger,
                                                           TolvaSettings& in_settings,
                                                           apache::thrift::transport::TSocket** in_socketRef) :
        TolvaTCLIServiceIf(in_socketRef, in_logger),
        m_client(std::move(in_client)),
        m_logger(in_logger),
        m_settings(in_settings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        KELVO_LOG_WARNING(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS,
                          "Error emulation is on for this server connection: statements and results may be changed "
                          "and failures are injected. Use it for testing only.");
    }

    TolvaTCLIServiceTestClient::~TolvaTCLIServiceTestClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
    }

    // Tells "registered, not fetched yet" (0) from "not registered" (-1). After three fetches the
    // answer is 3, with emulated failures counted too. It returns to -1 once the operation is
    // cancelled, closed or pushed out by newer ones.
    std::int64_t TolvaTCLIServiceTestClient::GetOperationFetchCount(const std::string& in_guid)
    {
        TestClientOperationRegistry& registry = s_operationFetchCounts();
        std::lock_guard<std::mutex> lock(registry.m_lock);
        const auto found = registry.m_counts.find(in_guid);
        return (registry.m_counts.end() == found) ? -1 : static_cast<std::int64_t>(found->second);
    }

    // Takes the switch by reference so that it is read here, under the lock. Passed by value, it
    // would be read at the call, before the lock is held.
    bool TolvaTCLIServiceTestClient::SettingOn(const bool& in_switch) const
    {
        // The one-shot switches change while other threads use the connection.
        Support::CriticalSection* const lock = m_settings.m_testClientSettings.m_testSettingsLock;
        // Without a lock in the settings the switch is read unguarded.
        if (nullptr == lock)
        {
            return in_switch;
        }
        Support::CriticalSectionLock held(*lock);
        return in_switch;
    }

    // Tests and clears in one hold of the lock, so of two INSERTs running at once only one gets
    // true. Reading with SettingOn and clearing afterwards would let both through. An answer of
    // false changes nothing, the blocking switch included.
    bool TolvaTCLIServiceTestClient::TakeInsertSwitch(bool& io_switch)
    {
        TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;
        // A pointer, because the lock may be absent; when there is one, it is held until the
        // method returns.
        std::unique_ptr<Support::CriticalSectionLock> held;
        if (nullptr != test.m_testSettingsLock)
        {
            held = std::make_unique<Support::CriticalSectionLock>(*test.m_testSettingsLock);
        }
        if (!io_switch)
        {
            return false;
        }
        io_switch = false;
        test.m_isUseBlockingExecuteStatementFor1stInsert = false;
        return true;
    }

    // Compares the setting with the call's name exactly, so one setting picks one call. The server
    // has already done its work by then: only the answer is turned into an error.
    void TolvaTCLIServiceTestClient::EmulateSqlState(const char* in_rpc, thrift_cli::TStatus& io_status)
    {
        if (m_settings.m_testClientSettings.m_apiCallForSqlStateEmulation != in_rpc)
        {
            return;
        }
        io_status.statusCode = thrift_cli::TStatusCode::ERROR_STATUS;
        io_status.__set_errorMessage(TEST_CLIENT_SQLSTATE_MESSAGE);
        io_status.__set_sqlState(m_settings.m_testClientSettings.m_emulatedSqlState);
    }

    // Chosen by the response type's name, not the call's. It leaves status.statusCode alone, so
    // the poll itself succeeds and reports an operation that failed, whereas EmulateSqlState makes
    // the poll fail.
    void TolvaTCLIServiceTestClient::EmulateOperationState(thrift_cli::TGetOperationStatusResp& io_status)
    {
        if ("TGetOperationStatusResp" != m_settings.m_testClientSettings.m_apiCallForSqlStateEmulation)
        {
            return;
        }
        io_status.__set_operationState(thrift_cli::TOperationState::ERROR_STATE);
        io_status.__set_errorMessage(TEST_CLIENT_SQLSTATE_MESSAGE);
        io_status.__set_sqlState(m_settings.m_testClientSettings.m_emulatedSqlState);
    }

    // Each branch leaves by an exception, so no case falls into the next. Any number without a
    // case of its own, 1 for example, becomes a transport error, whose type is not TIMED_OUT.
    void TolvaTCLIServiceTestClient::RaiseFetchFailure(std::int32_t in_type)
    {
        switch (in_type)
        {
            case 0:
                TestClientThrow(u"TolvaEmulatedFetchErrorException");
            case 2:
                throw sasl::SaslExceedRecBufSizeException();
            case 3:
                // An exception of no known type: the threads that fetch must survive it.
                throw 1;
            default:
                throw TTransportException(TEST_CLIENT_TRANSPORT_ERROR);
        }
    }

    void TolvaTCLIServiceTestClient::OpenSession(thrift_cli::TOpenSessionResp& out_response,
                                                 const thrift_cli::TOpenSessionReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        // Checks the protocol number that the driver is about to offer. The field must be set as
        // well as right, because an unset one would not be sent.
        if (m_settings.m_testClientSettings.m_isTestOpenSessionReqMaxClientProtocolVer)
        {
            if (!in_request.__isset.client_protocol_i64)
            {
                TestClientThrow(u"TolvaClientProtocolI64FieldNotSetError");
            }
            if (TEST_CLIENT_EXPECTED_PROTOCOL != in_request.client_protocol_i64)
            {
                TestClientThrow(u"TolvaUnexpectedClientProtocolI64Error",
                                Support::LocalizableStringVecBuilder(2)
                                    .AddParameter(std::to_string(in_request.client_protocol_i64))
                                    .AddParameter(std::to_string(TEST_CLIENT_EXPECTED_PROTOCOL))
                                    .GetParameters());
            }
        }
        m_client->OpenSession(out_response, in_request);
        EmulateSqlState("OpenSession", out_response.status);
    }

    void TolvaTCLIServiceTestClient::ExecuteStatement(thrift_cli::TExecuteStatementResp& out_response,
                                                      const thrift_cli::TExecuteStatementReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;
        // A copy, since the caller's request is const and the statement and runAsync may be
        // changed below.
        thrift_cli::TExecuteStatementReq request(in_request);
        if (test.m_isConvertDeleteStmtToSelect1 && TestClientBeginsWith(request.statement, "DELETE "))
        {
            request.statement = "SELECT 1";
        }
        // Judged after the rewrite above: a DELETE sent as "SELECT 1" counts as a SELECT from here
        // on, so its operation is registered for fetch counting.
        const bool isInsert = TestClientBeginsWith(request.statement, "INSERT ");
        if (isInsert && SettingOn(test.m_isUseBlockingExecuteStatementFor1stInsert))
        {
            request.runAsync = false;
        }
        // The two row-limit checks work together: this one demands a limit while its test switch
        // is on, the next forbids one while the driver's own option is off. With the switch on and
        // the option off no request passes, so a test has to turn on both.
        if (test.m_isEnableTestSetMaxRowsInResult && !request.__isset.resultRowLimit)
        {
            TestClientThrow(u"TolvaResultRowLimitNotSetError");
        }
        if (!m_settings.m_isEnableMaxRowsInResult && request.__isset.resultRowLimit)
        {
            TestClientThrow(u"TolvaResultRowLimitSetError");
        }
        m_client->ExecuteStatement(out_response, request);
        const auto code = out_response.status.statusCode;
        // A statement that the server refused uses up no one-shot switch and registers nothing;
        // the switches wait for the next INSERT that succeeds.
        if ((thrift_cli::TStatusCode::SUCCESS_STATUS == code) || (thrift_cli::TStatusCode::SUCCESS_WITH_INFO_STATUS == code))
        {
            const std::string& guid = out_response.operationHandle.operationId.guid;
            // The one-shot switches are taken under the lock, so one INSERT of the connection
            // fires them whichever thread runs it; while either is on, nothing is registered.
            if (isInsert && TakeInsertSwitch(test.m_isInsertStmtTTransportExceptionAtExecuteStatement))
            {
                // The INSERT has run on the server by now. Dropping the handle and throwing gives
                // the caller what a reply lost on the way would: no knowledge of the outcome and
                // no operation to ask about.
                out_response.__isset.operationHandle = false;
                throw TTransportException(TEST_CLIENT_TRANSPORT_ERROR);
            }
            // With both switches on, the first INSERT fails above and leaves this one on for the
            // second INSERT.
            if (isInsert && TakeInsertSwitch(test.m_isInsertStmtTTransportExceptionAtGetOperationStatus))
            {
                // The status poll that removes the mark may run on another thread.
                std::lock_guard<std::mutex> lock(m_operationsLock);
                m_operationsToFailAtGetOperationStatus.insert(guid);
            }
            else if (!SettingOn(test.m_isInsertStmtTTransportExceptionAtExecuteStatement) &&
                     !SettingOn(test.m_isInsertStmtTTransportExceptionAtGetOperationStatus) &&
                     TestClientBeginsWith(request.statement, "SELECT "))
            {
                TestClientOperationRegistry& registry = s_operationFetchCounts();
                std::lock_guard<std::mutex> lock(registry.m_lock);
                // A GUID that is still counted starts again at 0 and keeps its place in the queue;
                // only a new one is appended.
                if (registry.m_counts.insert_or_assign(guid, 0).second)
                {
                    registry.m_order.push_back(guid);
                }
                // Operations that are never closed would keep their entries for good.
                while (registry.m_counts.size() > MAX_COUNTED_OPERATIONS)
                {
                    // The front entry may be stale; erasing it then changes nothing and the loop
                    // goes on to the next. It ends before the queue is empty, as each counted GUID
                    // has an entry. With 4097 counts and one stale entry in front, two entries are
                    // popped and one count goes.
                    registry.m_counts.erase(registry.m_order.front());
                    registry.m_order.pop_front();
                }
                // Stale entries pile up while operations are closed properly, because the count
                // then stays under the bound and the loop above never pops. Past 8192 entries the
                // queue is rebuilt from the GUIDs still counted, in their old order.
                if (registry.m_order.size() > 2 * MAX_COUNTED_OPERATIONS)
                {
                    std::deque<std::string> live;
                    for (const std::string& entry : registry.m_order)
                    {
                        if (0 != registry.m_counts.count(entry))
                        {
                            live.push_back(entry);
                        }
                    }
                    registry.m_order.swap(live);
                }
            }
        }
        // Comes after the registration, so an operation may be counted although its caller sees an
        // error.
        EmulateSqlState("ExecuteStatement", out_response.status);
        if (out_response.__isset.directResults && out_response.directResults.__isset.operationStatus)
        {
            // Direct results carry the answers of later calls, which may then never be made. Each
            // part is therefore treated under the name of the call it stands for.
            thrift_cli::TSparkDirectResults& direct = out_response.directResults;
            EmulateSqlState("GetOperationStatus", direct.operationStatus.status);
            EmulateOperationState(direct.operationStatus);
            if (direct.__isset.resultSet)
            {
                EmulateSqlState("FetchResults", direct.resultSet.status);
            }
        }
    }

    void TolvaTCLIServiceTestClient::GetOperationStatus(thrift_cli::TGetOperationStatusResp& out_response,
                                                        const thrift_cli::TGetOperationStatusReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        // While this switch is on, any status poll of the connection fails, whatever its
        // operation: the test expects that none is made.
        if (m_settings.m_testClientSettings.m_isEnableTestGetOperationStatusOnAsyncPkFk)
        {
            TestClientThrow(u"TolvaGetOperationStatusCalledOnGetPkFkRunAsync");
        }
        {
            std::lock_guard<std::mutex> lock(m_operationsLock);
            // erase both looks up and removes the mark, so one poll fails without reaching the
            // server and a repeated poll goes through.
            if (0 != m_operationsToFailAtGetOperationStatus.erase(in_request.operationHandle.operationId.guid))
            {
                throw TTransportException(TEST_CLIENT_TRANSPORT_ERROR);
            }
        }
        m_client->GetOperationStatus(out_response, in_request);
        EmulateSqlState("GetOperationStatus", out_response.status);
        EmulateOperationState(out_response);
    }

    void TolvaTCLIServiceTestClient::FetchResults(thrift_cli::TFetchResultsResp& out_response,
                                                  const thrift_cli::TFetchResultsReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        const TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;
        if (test.m_isCheckExpectedMaxBytesPerFetchRequest)
        {
            if (!in_request.__isset.maxBytes)
            {
                TestClientThrow(u"TolvaMaxBytesFieldNotSetError");
            }
            // The cast makes a negative size a huge number, so -1 does not match an ordinary
            // expected size.
            if (static_cast<std::uint64_t>(in_request.maxBytes) != test.m_expectedMaxBytesPerFetchRequest)
            {
                TestClientThrow(u"TolvaUnexpectedMaxBytesError", Support::LocalizableStringVecBuilder(2)
                                                                     .AddParameter(std::to_string(in_request.maxBytes))
                                                                     .AddParameter(std::to_string(test.m_expectedMaxBytesPerFetchRequest))
                                                                     .GetParameters());
            }
        }
        bool found = false;
        std::pair<bool, TolvaFetchErrEmulationMode> failure{false, FETCH_ERR_EMULATION_SERVER};
        {
            TestClientOperationRegistry& registry = s_operationFetchCounts();
            std::lock_guard<std::mutex> lock(registry.m_lock);
            // An operation that was not registered has no number for its fetches, so none of them
            // is made to fail here.
            const auto counted = registry.m_counts.find(in_request.operationHandle.operationId.guid);
            if (registry.m_counts.end() != counted)
            {
                // Looked up before the count goes up, so fetches are numbered from 0: an entry
                // under 2 fails the third fetch. The entry is copied out because the failure is
                // raised after the lock is released.
                const auto entry = test.m_fetchErrEmulationInfo.find(counted->second);
                if (test.m_fetchErrEmulationInfo.end() != entry)
                {
                    found = true;
                    failure = entry->second;
                }
                // Goes up for a fetch that is about to fail too, so a retry has the next number
                // and does not meet the same entry again.
                ++counted->second;
            }
        }
        // The entry's flag picks the moment. True fails before the server is asked, so its rows
        // are still there to fetch; false lets the fetch run and then fails, so the rows were
        // delivered but the caller gets an exception.
        if (found && failure.first)
        {
            RaiseFetchFailure(failure.second);
        }
        m_client->FetchResults(out_response, in_request);
        if (found)
        {
            RaiseFetchFailure(failure.second);
        }
        EmulateSqlState("FetchResults", out_response.status);
    }

    void TolvaTCLIServiceTestClient::GetPrimaryKeys(thrift_cli::TGetPrimaryKeysResp& out_response,
                                                    const thrift_cli::TGetPrimaryKeysReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        TestClientCheckKeyRequest(in_request);
        m_client->GetPrimaryKeys(out_response, in_request);
    }

    void TolvaTCLIServiceTestClient::GetCrossReference(thrift_cli::TGetCrossReferenceResp& out_response,
                                                       const thrift_cli::TGetCrossReferenceReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        TestClientCheckKeyRequest(in_request);
        m_client->GetCrossReference(out_response, in_request);
    }

    void TolvaTCLIServiceTestClient::CancelOperation(thrift_cli::TCancelOperationResp& out_response,
                                                     const thrift_cli::TCancelOperationReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        // Forgotten before the call, so the count is gone even when the server cannot be reached.
        TestClientForget(in_request.operationHandle.operationId.guid);
        m_client->CancelOperation(out_response, in_request);
    }

    void TolvaTCLIServiceTestClient::CloseOperation(thrift_cli::TCloseOperationResp& out_response,
                                                    const thrift_cli::TCloseOperationReq& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);
        TestClientForget(in_request.operationHandle.operationId.guid);
        // An empty GUID names no operation; closing one means that the caller lost or never had a
        // handle, which the test is to see.
        if (in_request.operationHandle.operationId.guid.empty())
        {
            TestClientThrow(u"TolvaEmptyGuidInCloseOperationError");
        }
        m_client->CloseOperation(out_response, in_request);
    }

// The calls the test client only forwards.
#define KELVO_TOLVA_TEST_CLIENT_FORWARDED_RPCS(X) \
    X(CloseSession) \
    X(GetInfo) \
    X(Compile) \
    X(GetTypeInfo) \
    X(GetCatalogs) \
    X(GetSchemas) \
    X(GetTables) \
    X(GetTableTypes) \
    X(GetColumns) \
    X(GetFunctions) \
    X(GetResultSetMetadata) \
    X(GetDelegationToken) \
    X(CancelDelegationToken) \
    X(RenewDelegationToken) \
    X(GetQueryId) \
    X(SetClientInfo)

// Builds the method from the call's name: GetInfo gives TGetInfoResp and TGetInfoReq. A call whose
// types do not follow this pattern cannot go through the list.
#define KELVO_TOLVA_TEST_CLIENT_RPC(in_name)                                                             \
    void TolvaTCLIServiceTestClient::in_name(thrift_cli::T##in_name##Resp& out_response,                  \
                                             const thrift_cli::T##in_name##Req& in_request)               \
    {                                                                                                    \
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEST_CLIENT_LOG_NAMESPACE, TEST_CLIENT_LOG_CLASS);         \
        m_client->in_name(out_response, in_request);                                                     \
    }
    // The header declares its overrides from the shared list, while the list here leaves out those
    // defined by hand above. A call added to the shared list therefore needs an entry here or a
    // body of its own, or the class has an undefined method.
    KELVO_TOLVA_TEST_CLIENT_FORWARDED_RPCS(KELVO_TOLVA_TEST_CLIENT_RPC)
#undef KELVO_TOLVA_TEST_CLIENT_RPC
#undef KELVO_TOLVA_TEST_CLIENT_FORWARDED_RPCS
}
