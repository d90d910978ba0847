// The thread-safe decorator's request, response and handle records, the session id it
// hands to the connection's telemetry, and what it says of a call a time-out ended.
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"

namespace thrift_cli = apache::hive::service::cli::thrift;
using Kelvo::Tolva::TolvaSettings;
using Kelvo::Tolva::TolvaTCLIServiceThreadSafeClient;
using KelvoTest::RecordingLogger;

namespace
{
    /// Answers OpenSession with a fixed protocol and ExecuteStatement with a fixed handle.
    class LoggedCallsInner : public thrift_cli::TCLIServiceNull
    {
    public:
        void OpenSession(thrift_cli::TOpenSessionResp& out_response, const thrift_cli::TOpenSessionReq&) override
        {
            // Cast from a plain integer, so that a case can answer with a number from either
            // protocol family, such as 9 or 42248.
            out_response.serverProtocolVersion = static_cast<thrift_cli::TProtocolVersion::type>(m_protocol);
            // Two raw bytes, not text; the records and the telemetry are expected to show them in
            // hexadecimal as "01ab".
            out_response.sessionHandle.sessionId.guid = std::string("\x01\xab", 2);
        }

        void ExecuteStatement(thrift_cli::TExecuteStatementResp& out_response, const thrift_cli::TExecuteStatementReq&) override
        {
            out_response.operationHandle.operationId.guid = std::string("\x0f\x10", 2);
            out_response.operationHandle.operationType = thrift_cli::TOperationType::EXECUTE_STATEMENT;
            out_response.operationHandle.hasResultSet = true;
            // The modified row count is an optional field: __set_ also marks it as present, and
            // the handle records depend on that mark.
            if (m_withRowCount)
            {
                out_response.operationHandle.__set_modifiedRowCount(3);
            }
        }

        std::int32_t m_protocol = 42248;
        bool m_withRowCount = false;
    };

    struct LoggedCallsFixture
    {
        // Defaults to DEBUG because the records under test are written at that level; a test
        // passes another level to see what remains without them.
        explicit LoggedCallsFixture(Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_DEBUG) : m_logger(in_level)
        {
            auto inner = std::make_unique<LoggedCallsInner>();
            m_inner = inner.get();
            m_client = std::make_unique<TolvaTCLIServiceThreadSafeClient>(std::move(inner), m_settings, &m_logger, nullptr);
        }

        /// The DEBUG records, in order.
        std::vector<std::string> Debug() const
        {
            std::vector<std::string> texts;
            for (const RecordingLogger::Entry& entry : m_logger.Entries())
            {
                if ("LogDebug" == entry.m_operation)
                {
                    texts.push_back(entry.m_message);
                }
            }
            return texts;
        }

        // Compares whole records, not parts of them, so any surplus text in a record makes the
        // match fail.
        bool Logged(const std::string& in_text) const
        {
            for (const std::string& text : Debug())
            {
                if (text == in_text)
                {
                    return true;
                }
            }
            return false;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        RecordingLogger m_logger;
        LoggedCallsInner* m_inner = nullptr;
        std::unique_ptr<TolvaTCLIServiceThreadSafeClient> m_client;
    };

    // Builds in_count parameters with ordinals from 1 and values "41", "42" and so on, so each
    // value can be told from its ordinal in the record. A count of 0 leaves the list empty.
    thrift_cli::TExecuteStatementReq StatementWithParameters(int in_count)
    {
        thrift_cli::TExecuteStatementReq request;
        // The explicit length keeps the trailing zero byte, which a plain C string would drop; the
        // record then shows "ff00".
        request.sessionHandle.sessionId.guid = std::string("\xff\x00", 2);
        request.statement = "SELECT ?";
        for (int i = 1; i <= in_count; ++i)
        {
            thrift_cli::TSparkParameter parameter;
            parameter.ordinal = i;
            parameter.type = "INT";
            parameter.value.stringValue = "4" + std::to_string(i);
            request.parameters.push_back(parameter);
        }
        return request;
    }
}

TEST(TolvaTCLIServiceThreadSafeClient, StatementRecordShowsParameterValuesOnlyWhenAsked)
{
    // The part common to every case. The runAsync line is false because the request builder does
    // not set it.
    const std::string head = "TExecuteStatementReq\n    sessionHandle.sessionId.guid = ff00\n    statement = SELECT ?\n"
                             "    runAsync = false\n";
    struct Case
    {
        // No parameters means no count line at all. Two parameters add the count, and their
        // ordinals, types and values appear only if m_logValues is set. As records are matched
        // whole, the middle row also proves that no value is written when logging is off.
        int m_parameters;
        bool m_logValues;
        std::string m_record;
    } cases[] = {
        {0, false, head},
        {2, false, head + "Parameter Count: 2\n"},
        {2, true, head + "Parameter Count: 2\n\t parameters.ordinal: 1\tparameters.type: INT\tparameters.value.stringValue: 41\n"
                         "\t parameters.ordinal: 2\tparameters.type: INT\tparameters.value.stringValue: 42\n"},
    };
    for (const Case& c : cases)
    {
        LoggedCallsFixture fixture;
        // Changed after the client was built, so the setting has to be read at the time of the
        // call.
        fixture.m_settings.m_enableLogParameters = c.m_logValues;
        thrift_cli::TExecuteStatementResp response;
        fixture.m_client->ExecuteStatement(response, StatementWithParameters(c.m_parameters));
        EXPECT_TRUE(fixture.Logged(c.m_record)) << c.m_record;
    }
}

TEST(TolvaTCLIServiceThreadSafeClient, OperationHandleRecordsFollowTheCall)
{
    for (const bool withRowCount : {false, true})
    {
        LoggedCallsFixture fixture;
        fixture.m_inner->m_withRowCount = withRowCount;
        thrift_cli::TExecuteStatementResp response;
        fixture.m_client->ExecuteStatement(response, StatementWithParameters(0));
        const std::vector<std::string> records = fixture.Debug();
        // The expected records in the order in which they must be written; the row count sits
        // between hasResultSet and guid, and only when the field is present.
        std::vector<std::string> expected{withRowCount ? "__isset.modifiedRowCount=true" : "__isset.modifiedRowCount=false",
                                          "hasResultSet=true"};
        if (withRowCount)
        {
            // The count of 3 is expected in floating-point form with six decimals.
            expected.push_back("modifiedRowCount=3.000000");
        }
        expected.push_back("guid=0f10");
        expected.push_back("operationType=EXECUTE_STATEMENT");
        // The extra one is the request record, written before the handle's. Without a row count
        // that makes 4 + 1 = 5 records, with it 5 + 1 = 6. The assertion also protects the next
        // line, which skips the first record and needs it to exist.
        ASSERT_EQ(expected.size() + 1, records.size());
        EXPECT_EQ(expected, std::vector<std::string>(records.begin() + 1, records.end()));
    }
}

TEST(TolvaTCLIServiceThreadSafeClient, SessionRecordsNameBothProtocolFamilies)
{
    // The number after "V" for the Spark family is the value minus 42240: 42248 gives V8, and an
    // unset field, which is 0, gives V-42240. An answer of 9 is named from the Hive family
    // instead, as V10.
    struct Case
    {
        std::int32_t m_answered;
        bool m_askI64;
        std::string m_request;
        std::string m_response;
    } cases[] = {
        {42248, true, "client_protocol = HIVE_CLI_SERVICE_PROTOCOL_V10\n    client_protocol_i64 = SPARK_CLI_SERVICE_PROTOCOL_V8",
         "serverProtocolVersion = SPARK_CLI_SERVICE_PROTOCOL_V8"},
        {9, false, "client_protocol_i64 = SPARK_CLI_SERVICE_PROTOCOL_V-42240",
         "serverProtocolVersion = HIVE_CLI_SERVICE_PROTOCOL_V10"},
    };
    for (const Case& c : cases)
    {
        LoggedCallsFixture fixture;
        fixture.m_inner->m_protocol = c.m_answered;
        thrift_cli::TOpenSessionReq request;
        request.client_protocol = thrift_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10;
        // The 64-bit field is optional, so one case leaves it unset to pin down what the record
        // then says.
        if (c.m_askI64)
        {
            request.__set_client_protocol_i64(42248);
        }
        thrift_cli::TOpenSessionResp response;
        fixture.m_client->OpenSession(response, request);
        const std::vector<std::string> records = fixture.Debug();
        // Stops the test here if nothing was logged, since front() and back() on an empty vector
        // are undefined.
        ASSERT_FALSE(records.empty());
        // The request record comes first and is searched for a fragment, while the response record
        // comes last and is compared in full.
        EXPECT_NE(std::string::npos, records.front().find(c.m_request)) << records.front();
        EXPECT_EQ("TOpenSessionResp\n    " + c.m_response + "\n    sessionHandle.sessionId.guid = 01ab", records.back());
    }
}

TEST(TolvaTCLIServiceThreadSafeClient, TelemetryLearnsTheSessionAtEveryLogLevel)
{
    // Runs the same call with and without DEBUG records: passing the session id to telemetry must
    // not depend on the code that formats the log.
    for (const Kelvo::Support::LogLevel level : {Kelvo::Support::LOG_INFO, Kelvo::Support::LOG_DEBUG})
    {
        LoggedCallsFixture fixture(level);
        Kelvo::Tolva::TolvaTelemetryHandler telemetry;
        fixture.m_settings.m_isEnableTelemetry = true;
        fixture.m_settings.m_telemetryHandler = &telemetry;
        thrift_cli::TOpenSessionResp response;
        fixture.m_client->OpenSession(response, thrift_cli::TOpenSessionReq());
        // Telemetry gets the id in the same hexadecimal form as the log, not the raw bytes.
        EXPECT_EQ("01ab", telemetry.GetSessionId());
        EXPECT_EQ(1u, telemetry.GetDriverConnectionLogCount());
        // Below DEBUG nothing of the session is written.
        EXPECT_EQ(Kelvo::Support::LOG_INFO == level, fixture.Debug().empty());
    }
}

namespace
{
    /// A connection below the decorator whose calls fail as the case says (or answer), and
    /// which may report a time-out of its own as an HTTP connection does.
    class FailingInner : public Kelvo::Tolva::TolvaTCLIServiceIf
    {
    public:
        FailingInner() : TolvaTCLIServiceIf(nullptr)
        {
        }

        bool IsLastCallTimedOut() const override
        {
            return m_isOwnTimeOut;
        }

// Defines one override per RPC, forming the request and response types from its name. An empty
// m_fail means the call returns normally with the response untouched. OpenSession is expanded
// separately from the list of forwarded calls.
#define KELVO_TEST_FAILING_RPC(in_name) \
        void in_name(thrift_cli::T##in_name##Resp&, const thrift_cli::T##in_name##Req&) override \
        { \
            if (m_fail) \
            { \
                m_fail(); \
            } \
        }
        KELVO_TEST_FAILING_RPC(OpenSession)
        KELVO_TOLVA_FORWARDED_RPCS(KELVO_TEST_FAILING_RPC)
#undef KELVO_TEST_FAILING_RPC

        std::function<void()> m_fail;
        bool m_isOwnTimeOut = false;
    };
}

// Whoever waits for a reply with a deadline of its own asks the connection whether that
// deadline ended the call: only the transport's time-out counts (the socket's over TCP, the
// one the connection below reports over HTTP), not another failure, and each call answers anew.
TEST(TolvaTCLIServiceThreadSafeClient, TheLastCallSaysWhetherTheTransportsTimeOutEndedIt)
{
    using apache::thrift::transport::TTransportException;
    struct Case
    {
        const char* m_label;
        std::function<void()> m_fail;
        // What the inner connection reports about itself, independent of the exception it throws;
        // m_isTimedOut is what the decorator must then answer.
        bool m_isOwnTimeOut;
        bool m_isTimedOut;
    };
    // The first three cases throw the same exception class with different types, so the type
    // decides and not the class. The last two throw driver errors, where the inner connection's
    // own report makes the difference.
    const Case cases[] = {
        {"the socket's time-out", [] { throw TTransportException(TTransportException::TIMED_OUT, "EAGAIN (timed out)"); }, false, true},
        {"a connection shut down", [] { throw TTransportException(TTransportException::END_OF_FILE, "No more data to read."); },
         false, false},
        {"a connection not open", [] { throw TTransportException(TTransportException::NOT_OPEN, "closed"); }, false, false},
        {"a refused call", [] { throw apache::thrift::TApplicationException("refused"); }, false, false},
        {"the deadline the connection below reports",
         [] { throw Kelvo::Tolva::TolvaWaitLimitReachedException(Kelvo::Support::DIAG_TIMEOUT_EXPIRED, 100,
                                                                 Kelvo::Support::kelvo_wstring(u"TolvaRetryAfterWaitTimedOut")); },
         true, true},
        {"another failure below", [] { throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100,
                                                                            Kelvo::Support::kelvo_wstring(u"TolvaQueryCancelled")); },
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_label);
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        auto inner = std::make_unique<FailingInner>();
        // Refers to the object itself, not to the unique_ptr, so it stays valid after ownership
        // moves into the client and can still be used to change the behaviour between calls.
        FailingInner& below = *inner;
        TolvaTCLIServiceThreadSafeClient client(std::move(inner), settings, nullptr, nullptr);
        below.m_fail = c.m_fail;
        below.m_isOwnTimeOut = c.m_isOwnTimeOut;
        thrift_cli::TGetInfoResp response;
        EXPECT_ANY_THROW(client.GetInfo(response, thrift_cli::TGetInfoReq()));
        // Asked after the exception has left the client, so the verdict has to be stored on the
        // failing path as well.
        EXPECT_EQ(c.m_isTimedOut, client.IsLastCallTimedOut());
        // The next call that is answered says so.
        below.m_fail = nullptr;
        // Both sources of a time-out are cleared before the same client is used again. In the
        // first case the answer has to go from true back to false, which fails if the earlier
        // verdict is kept.
        below.m_isOwnTimeOut = false;
        client.GetInfo(response, thrift_cli::TGetInfoReq());
        EXPECT_FALSE(client.IsLastCallTimedOut());
    }
}
