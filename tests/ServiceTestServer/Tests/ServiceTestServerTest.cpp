/*
 * Drives a scripted Thrift service over real sockets and checks both ends of the exchange. The
 * usual path is to fill the options, build the server from them, add scenarios, faults or a
 * catalog, connect a client to the server's port, send calls and compare the replies with what the
 * server recorded. HTTP cases send raw requests instead, so that status lines and headers can be
 * compared as text. Other cases call the scenario file parser, the pattern matcher, the table
 * definitions and the parameter binding directly. Each test builds its own servers, so records and
 * call numbers start afresh.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>
#include <lz4frame.h>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "ServiceTestServer/ServiceCatalogStatements.h"
#include "ServiceTestServer/ServiceForwarder.h"
#include "ServiceTestServer/ServiceScenarioFile.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "ServiceTestServer/Tests/ServiceTestClient.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-thriftextension/CurlTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/SaslTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn
// further down so that the child process gets the environment of the test process.
extern char** environ;

using namespace KelvoTest;
using apache::thrift::TApplicationException;

namespace
{
    /// An HTTP POST of an OpenSession call without arguments (sequence id 5), encoded by
    /// hand, with the extra header lines (CR LF each).
    std::string OpenSessionPost(const std::string& in_headers)
    {
        // The call is encoded into memory first because Content-Length has to be known before the
        // body can be appended to the headers.
        auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
        apache::thrift::protocol::TBinaryProtocol protocol(buffer);
        protocol.writeMessageBegin("OpenSession", apache::thrift::protocol::T_CALL, 5);
        protocol.writeStructBegin("args");
        protocol.writeFieldBegin("req", apache::thrift::protocol::T_STRUCT, 1);
        protocol.writeStructBegin("req");
        // A stop straight after the struct begin leaves req without a field on the wire. The
        // second stop below ends the args struct; the binary protocol needs one for each struct,
        // since a reader goes on reading fields until it meets it.
        protocol.writeFieldStop();
        protocol.writeStructEnd();
        protocol.writeFieldEnd();
        protocol.writeFieldStop();
        protocol.writeStructEnd();
        protocol.writeMessageEnd();
        const std::string call = buffer->getBufferAsString();
        // The blank line after Content-Length ends the headers, and the length counts the encoded
        // call alone. The body is binary and holds NUL bytes, so it stays in a std::string with
        // its own size and is never treated as a C string.
        return "POST /cliservice HTTP/1.1\r\nHost: x\r\n" + in_headers + "Content-Length: " + std::to_string(call.size()) +
               "\r\n\r\n" + call;
    }

    // Reduces the records to their method names in the order given, so that a whole sequence of
    // calls can be compared with one expected vector and a failure prints both.
    std::vector<std::string> Methods(const std::vector<ServiceRequestRecord>& in_records)
    {
        std::vector<std::string> methods;
        for (const ServiceRequestRecord& record : in_records)
        {
            methods.push_back(record.m_method);
        }
        return methods;
    }

    /// The Arrow record batch of the schema message and one (possibly compressed) batch
    /// message, read back by Arrow's stream reader.
    std::shared_ptr<arrow::RecordBatch> ReadArrow(const std::string& in_schema, std::string in_batch, bool in_lz4)
    {
        // The batch is a copy owned by this function, so the decompressed bytes can take its place
        // and the reading below is the same for both forms. The schema is never decompressed here.
        if (in_lz4)
        {
            LZ4F_dctx* context = nullptr;
            LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
            std::string plain;
            std::size_t offset = 0;
            char buffer[65536];
            while (offset < in_batch.size())
            {
                // LZ4F_decompress uses both sizes in two directions: going in they are the room in
                // the buffer and the bytes left to read, coming out the bytes written and the
                // bytes taken. They must be set again on each pass. That way the fixed buffer
                // serves a batch of any size.
                std::size_t produced = sizeof(buffer);
                std::size_t consumed = in_batch.size() - offset;
                const std::size_t result = LZ4F_decompress(context, buffer, &produced, in_batch.data() + offset, &consumed, nullptr);
                EXPECT_FALSE(LZ4F_isError(result));
                plain.append(buffer, produced);
                offset += consumed;
                // A result of 0 says that the frame is complete. An error has to end the loop as
                // well: the EXPECT above records the failure but does not return, and input that
                // is no longer consumed would keep the loop going.
                if ((0 == result) || LZ4F_isError(result))
                {
                    break;
                }
            }
            LZ4F_freeDecompressionContext(context);
            in_batch = plain;
        }
        // Arrow's stream reader wants the schema message first and the batch messages after it.
        // Bytes that already are a whole stream are passed in with no schema in front.
        const std::string stream = in_schema + in_batch;
        auto reader = arrow::ipc::RecordBatchStreamReader::Open(
                          std::make_shared<arrow::io::BufferReader>(arrow::Buffer::FromString(stream)))
                          .ValueOrDie();
        // Gives the first batch of the stream and ignores later ones. ValueOrDie ends the process
        // on an error instead of failing the one test, and a stream without a batch gives a null
        // pointer.
        return reader->Next().ValueOrDie();
    }
}

namespace
{
    /// A FetchResults request of in_maxRows rows for the operation of a statement just run on
    /// a new session.
    thrift_cli::TFetchResultsReq ServiceFetchRequest(ServiceTestClient& io_client, const std::string& in_statement,
                                                     std::int64_t in_maxRows)
    {
        // Opens a new session on each call and runs the statement without asking for direct
        // results, so that every page is still to be fetched. The returned request can be sent
        // repeatedly, since the read position is kept by the server and not in the request.
        const thrift_cli::TExecuteStatementResp executed = io_client.Execute(io_client.Open().sessionHandle, in_statement);
        thrift_cli::TFetchResultsReq fetch;
        fetch.operationHandle = executed.operationHandle;
        fetch.maxRows = in_maxRows;
        return fetch;
    }
}

// Transports ---------------------------------------------------------------------------------

namespace
{
    // GoogleTest appends the returned text to the test's name. It must therefore be different for
    // each parameter and may hold only letters, digits and underscores.
    std::string TransportName(const ::testing::TestParamInfo<ServiceTransportKind>& in_info)
    {
        // Indexed by the numeric value of the enum, so the order has to follow the declaration of
        // ServiceTransportKind. A kind added there needs its name at the same place here, or the
        // lookup takes the wrong name or reads past the end.
        static const char* const names[] = {"Tcp", "SaslPlain", "Tls", "Http", "Https"};
        return names[static_cast<int>(in_info.param)];
    }
}

// Empty on purpose: it exists to give TEST_P its parameter type. The servers are built inside the
// test, so nothing is carried from one transport to the next.
class ServiceTestServerTransports : public ::testing::TestWithParam<ServiceTransportKind>
{
};

// Runs one full session over the given transport: open, execute, poll until finished, fetch two
// pages, close the operation and then the session. The replies are checked as they come and the
// server's record afterwards, so a field lost on the way shows up at one end or the other.
TEST_P(ServiceTestServerTransports, GeneratedClientRunsASessionAndTheRecordMatches)
{
    TestCertificateAuthority authority;
    ServiceTestServer::Options options;
    options.m_transport = GetParam();
    if ((ServiceTransportKind::Tls == options.m_transport) || (ServiceTransportKind::Https == options.m_transport))
    {
        // Only the two kinds with TLS need certificate files, and the options must hold them
        // before the server is built. The client below is given the authority's root whatever the
        // transport.
        ServiceTestServer::MakeTlsFiles(authority, options);
    }
    ServiceTestServer server(options);
    ServiceScenario scenario = ServiceThreeRows();
    // Two polls answer RUNNING and the third FINISHED. The expected list of states, the three
    // GetOperationStatus records and the call number 3 checked at the end all follow from this
    // value.
    scenario.m_runningPolls = 2;
    server.AddScenario(scenario);

    ServiceTestClient client(options.m_transport, server.Port(), authority.Root().m_certFile);
    const thrift_cli::TOpenSessionResp session = client.Open();
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, session.status.statusCode);
    EXPECT_EQ(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9, session.serverProtocolVersion);

    const thrift_cli::TExecuteStatementResp executed = client.Execute(session.sessionHandle, "SELECT id, name FROM t");
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode);
    std::vector<thrift_cli::TOperationState::type> states;
    // Limited to ten polls, so that an operation that stays RUNNING fails the comparison below
    // instead of hanging the test.
    for (int poll = 0; poll < 10; ++poll)
    {
        thrift_cli::TGetOperationStatusReq request;
        request.operationHandle = executed.operationHandle;
        thrift_cli::TGetOperationStatusResp status;
        client->GetOperationStatus(status, request);
        states.push_back(status.operationState);
        if (thrift_cli::TOperationState::RUNNING_STATE != status.operationState)
        {
            break;
        }
    }
    EXPECT_EQ((std::vector<thrift_cli::TOperationState::type>{thrift_cli::TOperationState::RUNNING_STATE,
                                                               thrift_cli::TOperationState::RUNNING_STATE,
                                                               thrift_cli::TOperationState::FINISHED_STATE}),
              states);

    thrift_cli::TFetchResultsReq fetch;
    fetch.operationHandle = executed.operationHandle;
    // Two rows a page split the three scripted rows into pages of 2 and 1, which is what makes
    // hasMoreRows true on the first fetch and false on the second.
    fetch.maxRows = 2;
    thrift_cli::TFetchResultsResp page;
    client->FetchResults(page, fetch);
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, page.status.statusCode);
    EXPECT_TRUE(page.hasMoreRows);
    ASSERT_EQ(2u, page.results.columns.size());
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), page.results.columns[0].i32Val.values);
    // The mask has one bit for each row, lowest bit first. The byte 0x02 sets bit 1, so the second
    // row of this page has a null name and the first does not.
    EXPECT_EQ(std::string(1, '\x02'), page.results.columns[1].stringVal.nulls);
    client->FetchResults(page, fetch);
    EXPECT_FALSE(page.hasMoreRows);
    // The same request was sent again and the page starts at row 2, the number of rows already
    // delivered. Offsets count through the whole result, not within a page.
    EXPECT_EQ(2, page.results.startRowOffset);
    EXPECT_EQ((std::vector<std::string>{"three"}), page.results.columns[1].stringVal.values);

    thrift_cli::TCloseOperationReq closeOperation;
    closeOperation.operationHandle = executed.operationHandle;
    thrift_cli::TCloseOperationResp closedOperation;
    client->CloseOperation(closedOperation, closeOperation);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, closedOperation.status.statusCode);
    thrift_cli::TCloseSessionReq closeSession;
    closeSession.sessionHandle = session.sessionHandle;
    thrift_cli::TCloseSessionResp closedSession;
    client->CloseSession(closedSession, closeSession);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, closedSession.status.statusCode);

    const std::vector<ServiceRequestRecord> records = server.Requests();
    // The order of this list is what the fixed indexes below rely on: 0 is the open, 1 the
    // execute, 2 to 4 the polls and 5 the first fetch. A call added to the session above moves
    // them.
    EXPECT_EQ((std::vector<std::string>{"OpenSession", "ExecuteStatement", "GetOperationStatus", "GetOperationStatus",
                                        "GetOperationStatus", "FetchResults", "FetchResults", "CloseOperation",
                                        "CloseSession"}),
              Methods(records));
    const auto& open = records[0].As<thrift_cli::TOpenSessionReq>();
    EXPECT_TRUE(open.__isset.client_protocol);
    EXPECT_TRUE(open.__isset.username);
    EXPECT_FALSE(open.__isset.password);
    // These are the field ids that really came over the wire, kept apart from the decoded struct.
    // The ids 1 and 2 are the protocol and the user name; no id for a password is there, which
    // agrees with its unset flag.
    EXPECT_EQ((std::vector<std::int16_t>{1, 2}), records[0].m_sentFields);
    EXPECT_EQ("alice", open.username);
    const auto& execute = records[1].As<thrift_cli::TExecuteStatementReq>();
    EXPECT_EQ("SELECT id, name FROM t", execute.statement);
    EXPECT_TRUE(execute.runAsync);
    // The generated writer sends runAsync and queryTimeout, whose flags start set.
    EXPECT_EQ((std::vector<std::int16_t>{1, 2, 4, 5}), records[1].m_sentFields);
    EXPECT_FALSE(execute.__isset.getDirectResults);
    EXPECT_EQ(session.sessionHandle, execute.sessionHandle);
    EXPECT_EQ(2, records[5].As<thrift_cli::TFetchResultsReq>().maxRows);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(1, records[i].m_connection) << i;
        // The generated client sends sequence id 0 with every call.
        EXPECT_EQ(0, records[i].m_sequenceId) << i;
    }
    // Call numbers count for each method separately. Index 4 is the fifth request of the session
    // but the third GetOperationStatus, hence 3.
    EXPECT_EQ(3, records[4].m_callNumber);
    // The client is still connected here, so the count went back to 0 because of the CloseSession
    // call and not because a connection ended.
    EXPECT_EQ(0, server.OpenSessions());
}

// Each value becomes one run of the test above under the name from TransportName. A new transport
// is not exercised until it is added to this list.
INSTANTIATE_TEST_SUITE_P(EachTransport, ServiceTestServerTransports,
                         ::testing::Values(ServiceTransportKind::Tcp, ServiceTransportKind::Sasl, ServiceTransportKind::Tls,
                                           ServiceTransportKind::Http, ServiceTransportKind::Https),
                         TransportName);

// The SASL handshake is part of connecting, so a refused password shows up as an exception from
// the client's constructor and not as an error status of a later call.
TEST(ServiceTestServerSasl, WrongPasswordIsRefusedAndAnyPasswordPassesWhenAsked)
{
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Sasl;
    {
        // The inner scope ends this server before the option is changed and a second one is built.
        // The records read below therefore belong to the second server alone and hold no trace of
        // the refused attempt.
        ServiceTestServer server(options);
        EXPECT_ANY_THROW(ServiceTestClient(ServiceTransportKind::Sasl, server.Port(), "", "alice", "wrong"));
    }
    options.m_acceptAnyPassword = true;
    ServiceTestServer server(options);
    ServiceTestClient client(ServiceTransportKind::Sasl, server.Port(), "", "anonymous", "anything");
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, client.Open().status.statusCode);
    // One connection gives one SASL record. It names the user whose password was presented even
    // though the server was told to accept whatever came.
    const std::vector<SaslServerRecord> records = server.SaslRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("PLAIN", records[0].m_startMechanism);
    EXPECT_EQ(std::vector<std::string>{"anonymous"}, records[0].m_checkedUsers);
    EXPECT_TRUE(records[0].m_authenticated);
}

// Shows two answers that come in place of a service reply: a request without a Basic header gets
// 401, and one with the header gets the queued 503. Both bodies are empty, since neither request
// is meant to reach a Thrift call.
TEST(ServiceTestServerHttp, NoneAuthenticationWantsABasicHeaderAndScriptedRepliesComeFirst)
{
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Http;
    options.m_httpRequireBasic = true;
    ServiceTestServer server(options);
    const std::string refused =
        ServiceHttpExchange(server.Port(), "POST /cliservice HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The same form is used for other status lines and messages below.
    EXPECT_EQ(0u, refused.rfind("HTTP/1.1 401", 0)) << refused;

    // Queued after the refused request has been answered, so that the next request is the one that
    // takes this reply.
    server.Http().AddReply(HttpLengthResponse("", "503 Service Unavailable", "Retry-After: 7\r\n"));
    const std::string busy = ServiceHttpExchange(server.Port(), "POST /cliservice HTTP/1.1\r\nHost: x\r\n"
                                                                "Authorization: Basic dG9rZW46\r\nContent-Length: 0\r\n\r\n");
    EXPECT_NE(std::string::npos, busy.find("503 Service Unavailable"));
    EXPECT_NE(std::string::npos, busy.find("Retry-After: 7"));
    const std::vector<HttpRecordedRequest> requests = server.Http().Requests();
    // The HTTP record counts the refused request too, which is why the one with the header is
    // found at index 1.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("Basic dG9rZW46", requests[1].Header("Authorization"));
}

// Sends a call that can be decoded, unlike the empty posts of the test above, because the cookie
// is checked on an answer that the service itself gives.
TEST(ServiceTestServerHttp, ServiceRepliesSetTheScriptedCookie)
{
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Http;
    options.m_httpSetCookie = "session=abc";
    ServiceTestServer server(options);
    const std::string answer = ServiceHttpExchange(server.Port(), OpenSessionPost(""));
    // The line breaks on both sides are part of the search, so it finds a whole header line with
    // nothing after the value.
    EXPECT_NE(std::string::npos, answer.find("\r\nSet-Cookie: session=abc\r\n")) << answer;
    const std::vector<ServiceRequestRecord> records = server.Requests();
    ASSERT_EQ(1u, records.size());
    // The hand-written call carries 5 where a generated client sends 0, so this shows that the
    // recorded id is the one read from the wire.
    EXPECT_EQ(5, records[0].m_sequenceId);
    // The decoded request has client_protocol set from the IDL's default; the wire had no field.
    EXPECT_TRUE(records[0].As<thrift_cli::TOpenSessionReq>().__isset.client_protocol);
    EXPECT_TRUE(records[0].m_sentFields.empty());
}

// Sessions -----------------------------------------------------------------------------------

TEST(ServiceTestServerSessions, VersionInfosAndNamespaceAreAnsweredAsScripted)
{
    ServiceTestServer::Options options;
    options.m_namespace = ServiceNamespaceAnswer::Present;
    options.m_canUseMultipleCatalogs = true;
    // Puts the agreed version into the session handle as well. The handle's own field is checked
    // apart from the one in the response.
    options.m_protocolInHandle = true;
    ServiceTestServer server(options);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TOpenSessionReq request;
    // V7 lies below the V9 that a default client and server agree on, so the answer shows that the
    // server goes down to what the client asks for instead of naming its own highest version.
    request.__set_client_protocol(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V7);
    // The infos are answered in the order they were asked for: the version first and the name
    // second. The two indexes below depend on that order.
    request.__set_getInfos({thrift_cli::TGetInfoType::CLI_DBMS_VER, thrift_cli::TGetInfoType::CLI_DBMS_NAME});
    thrift_cli::TOpenSessionResp response;
    client->OpenSession(response, request);
    EXPECT_EQ(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V7, response.serverProtocolVersion);
    EXPECT_EQ(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V7, response.sessionHandle.serverProtocolVersion);
    ASSERT_EQ(2u, response.getInfos.size());
    EXPECT_EQ("3.5.0", response.getInfos[0].stringValue);
    EXPECT_EQ("Spark SQL", response.getInfos[1].stringValue);
    EXPECT_EQ("spark_catalog", response.initialNamespace.catalogName);
    EXPECT_EQ("default", response.initialNamespace.schemaName);
    EXPECT_TRUE(response.canUseMultipleCatalogs);
}

TEST(ServiceTestServerSessions, AProtocolAboveTheServersIsRefused)
{
    ServiceTestServer server;
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    // Passed as a plain number because it has to lie above the highest version the server takes by
    // default. The refusal is an ordinary reply with an error status and no session handle, so the
    // client does not throw.
    const thrift_cli::TOpenSessionResp response = client.Open(0xA50A);
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, response.status.statusCode);
    EXPECT_FALSE(response.__isset.sessionHandle);
}

TEST(ServiceTestServerSessions, ASessionClosedWithItsConnectionIsInvalidOnAnother)
{
    ServiceTestServer::Options options;
    options.m_closeSessionsWithConnection = true;
    ServiceTestServer server(options);
    thrift_cli::TSessionHandle handle;
    {
        // The block destroys this client, and with it the connection, while the copy of the
        // session handle outside lives on.
        ServiceTestClient first(ServiceTransportKind::Tcp, server.Port());
        handle = first.Open().sessionHandle;
        EXPECT_EQ(1, server.OpenSessions());
    }
    // The server learns of the closed socket in its own time, not at the moment the client is
    // destroyed. Without this wait the session could still be counted and the check for 0 would
    // fail now and then.
    server.WaitForClosedConnections(1);
    EXPECT_EQ(0, server.OpenSessions());
    ServiceTestClient second(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TExecuteStatementResp response = second.Execute(handle, "select 1");
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, response.status.statusCode);
    EXPECT_EQ(0, response.status.errorCode);
    // The first session of a new server has the identifier ending in 1, so the whole message can
    // be compared as fixed text.
    EXPECT_EQ("Invalid SessionHandle: SessionHandle [00000000-0000-0000-0000-000000000001]", response.status.errorMessage);
    // Connections are numbered from 1 in the order they come, so the second client's call is
    // recorded under 2 although it used the first client's handle.
    EXPECT_EQ(2, server.Requests("ExecuteStatement")[0].m_connection);
}

// Results ------------------------------------------------------------------------------------

TEST(ServiceTestServerResults, DirectResultsAnswerTheScriptedParts)
{
    // The mask says which parts the scenario is willing to send, and the row limit is what the
    // client asks for. The four flags are the parts expected in the reply. Both inputs matter for
    // the last flag, since an operation with rows left is not closed.
    struct Case
    {
        unsigned m_parts;
        std::int64_t m_maxRows;
        bool m_status, m_metadata, m_rows, m_close;
    };
    // Parts outside the mask are left out even if nothing else stands against them: in the third
    // case all three rows fit into the limit of 10, yet neither metadata nor a close is sent,
    // because the mask names the status and the rows only.
    const Case cases[] = {
        {DIRECT_ALL, 10, true, true, true, true},
        {DIRECT_ALL, 2, true, true, true, false}, // rows left: the operation stays open
        {DIRECT_STATUS | DIRECT_RESULT_SET, 10, true, false, true, false},
        {DIRECT_METADATA, 10, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        ServiceTestServer server;
        ServiceScenario scenario = ServiceThreeRows();
        scenario.m_directParts = c.m_parts;
        server.AddScenario(scenario);
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        const thrift_cli::TExecuteStatementResp response =
            client.Execute(client.Open().sessionHandle, "select * from t", c.m_maxRows);
        const thrift_cli::TSparkDirectResults& direct = response.directResults;
        EXPECT_EQ(c.m_status, direct.__isset.operationStatus) << c.m_parts;
        EXPECT_EQ(c.m_metadata, direct.__isset.resultSetMetadata) << c.m_parts;
        EXPECT_EQ(c.m_rows, direct.__isset.resultSet) << c.m_parts;
        EXPECT_EQ(c.m_close, direct.__isset.closeOperation) << c.m_parts;
        if (c.m_rows)
        {
            // Three rows are scripted: a limit of 2 leaves one behind, so more rows are announced,
            // and a limit of 10 leaves none. The check is made only where a result set is
            // expected.
            EXPECT_EQ(c.m_maxRows < 3, direct.resultSet.hasMoreRows);
        }
        // Read from the server's record, which shows that the third argument of Execute travels as
        // the row limit inside getDirectResults.
        EXPECT_EQ(c.m_maxRows,
                  server.Requests("ExecuteStatement")[0].As<thrift_cli::TExecuteStatementReq>().getDirectResults.maxRows);
    }
}

TEST(ServiceTestServerResults, ArrowBatchesReadBackWithAndWithoutLz4)
{
    for (const bool lz4 : {false, true})
    {
        ServiceTestServer server;
        ServiceScenario scenario = ServiceThreeRows();
        scenario.m_format = ServiceResultFormat::ArrowBatches;
        scenario.m_lz4 = lz4;
        // Cuts the three rows into batches of 2 and 1. The row limit of 10 lets both into the one
        // direct answer, so no fetch is needed.
        scenario.m_rowsPerBatch = 2;
        server.AddScenario(scenario);
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        const thrift_cli::TExecuteStatementResp executed = client.Execute(client.Open().sessionHandle, "select * from t", 10);
        const thrift_cli::TGetResultSetMetadataResp& metadata = executed.directResults.resultSetMetadata;
        EXPECT_EQ(thrift_cli::TSparkRowSetFormat::ARROW_BASED_SET, metadata.resultFormat);
        EXPECT_EQ(lz4, metadata.lz4Compressed);
        const std::vector<thrift_cli::TSparkArrowBatch>& batches = executed.directResults.resultSet.results.arrowBatches;
        ASSERT_EQ(2u, batches.size());
        EXPECT_EQ(2, batches[0].rowCount);
        EXPECT_EQ(1, batches[1].rowCount);
        // The schema travels once, in the metadata, and the batches do not repeat it. Each batch
        // is therefore read with the same schema message put in front, and only the batch is
        // compressed.
        const auto first = ReadArrow(metadata.arrowSchema, batches[0].batch, lz4);
        ASSERT_EQ(2, first->num_rows());
        // Row 1 of the first batch is the second scripted row: the id 2 with a null name.
        EXPECT_EQ(2, std::static_pointer_cast<arrow::Int32Array>(first->column(0))->Value(1));
        EXPECT_TRUE(first->column(1)->IsNull(1));
        const auto second = ReadArrow(metadata.arrowSchema, batches[1].batch, lz4);
        // Row numbers start again in each batch, so the third row of the result is row 0 here.
        EXPECT_EQ("three", std::static_pointer_cast<arrow::StringArray>(second->column(1))->GetString(0));
    }
}

TEST(ServiceTestServerResults, ANullTypedColumnGoesAsArrowsNullTypeBeforeADecimal)
{
    // The driver reads a NULL-typed column as Arrow's null type (no buffers): a text column in
    // its place would shift every later column's buffers.
    ServiceTestServer server;
    ServiceScenario scenario;
    scenario.m_pattern = "select null, 1.5";
    scenario.m_columns = {{"NULL", thrift_cli::TTypeId::NULL_TYPE},
                          {"1.5", thrift_cli::TTypeId::DECIMAL_TYPE, {{"precision", 2}, {"scale", 1}}}};
    // The first column is null in both rows and the decimal only in the second. That way a real
    // value and a null are both read from the column behind the null-typed one.
    scenario.m_rows = {{std::nullopt, "1.5"}, {std::nullopt, std::nullopt}};
    scenario.m_format = ServiceResultFormat::ArrowBatches;
    scenario.m_decimalsAsArrow = true;
    server.AddScenario(scenario);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TExecuteStatementResp executed = client.Execute(client.Open().sessionHandle, "select null, 1.5", 10);
    const thrift_cli::TGetResultSetMetadataResp& metadata = executed.directResults.resultSetMetadata;
    const std::vector<thrift_cli::TSparkArrowBatch>& batches = executed.directResults.resultSet.results.arrowBatches;
    // No batch size is set in this scenario, so both rows arrive in one batch and one read covers
    // them.
    ASSERT_EQ(1u, batches.size());
    const auto batch = ReadArrow(metadata.arrowSchema, batches[0].batch, false);
    ASSERT_EQ(2, batch->num_rows());
    EXPECT_EQ(arrow::Type::NA, batch->column(0)->type_id());
    // An array of Arrow's null type has no validity bitmap; its null count is simply its length,
    // here 2.
    EXPECT_EQ(2, batch->column(0)->null_count());
    ASSERT_EQ(arrow::Type::DECIMAL128, batch->column(1)->type_id());
    EXPECT_EQ("1.5", std::static_pointer_cast<arrow::Decimal128Array>(batch->column(1))->FormatValue(0));
    EXPECT_TRUE(batch->column(1)->IsNull(1));
}

TEST(ServiceTestServerResults, AResultLinkDownloadsFromTheFileEndpoint)
{
    ServiceTestServer server;
    ServiceScenario scenario = ServiceThreeRows();
    scenario.m_format = ServiceResultFormat::ResultLinks;
    server.AddScenario(scenario);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TExecuteStatementResp executed = client.Execute(client.Open().sessionHandle, "select * from t", 10);
    const auto& links = executed.directResults.resultSet.results.resultLinks;
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(3, links[0].rowCount);
    // The Thrift calls use the TCP port, while the links point at the server's separate HTTP port.
    // The prefix has to match exactly, since the rest of the link is used as a request path.
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    ASSERT_EQ(0u, links[0].fileLink.rfind(prefix, 0));
    // An HTTP request line wants the path alone, so scheme, host and port are cut off. The links
    // hold whatever the server put after the port, and it is sent back unchanged.
    const std::string body = ServiceHttpBody(ServiceHttpExchange(
        server.HttpPort(), "GET " + links[0].fileLink.substr(prefix.size()) + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(links[0].bytesNum, static_cast<std::int64_t>(body.size()));
    // A result file is a whole Arrow IPC stream, read with the schema it holds.
    const auto batch = ReadArrow(std::string(), body, false);
    EXPECT_EQ(3, batch->num_rows());
    EXPECT_EQ("name", batch->schema()->field(1)->name());
}

TEST(ServiceTestServerResults, ExpiredLinksComeFirstAndLinksAreAnsweredAgainFromTheRowAskedFor)
{
    ServiceTestServer server;
    ServiceScenario scenario = ServiceThreeRows();
    scenario.m_format = ServiceResultFormat::ResultLinks;
    scenario.m_lz4 = true;
    // One row a file gives three files for three rows. A page of two rows then holds two links and
    // leaves one, which the steps below need in order to go back by one row.
    scenario.m_rowsPerBatch = 1;
    // The one expired page is the first: its links carry the expiry time 1000. The links answered
    // after it must have a greater one, as the check with EXPECT_LT shows.
    scenario.m_expiredLinkPages = 1;
    server.AddScenario(scenario);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TFetchResultsReq fetch = ServiceFetchRequest(client, "select * from t", 2);
    thrift_cli::TFetchResultsResp page;
    client->FetchResults(page, fetch);
    ASSERT_EQ(2u, page.results.resultLinks.size());
    EXPECT_EQ(1000, page.results.resultLinks[0].expiryTime);
    EXPECT_EQ(1, page.results.resultLinks[1].startRowOffset);
    // Asked again from row 1: the links from there, not expired.
    fetch.__set_startRowOffset(1);
    // The position stands at row 2 after the first page. The offset 1 lies before it, so the
    // server goes back and answers rows 1 and 2: two links again, with nothing left after them.
    client->FetchResults(page, fetch);
    ASSERT_EQ(2u, page.results.resultLinks.size());
    EXPECT_EQ(1, page.results.resultLinks[0].startRowOffset);
    EXPECT_LT(1000, page.results.resultLinks[0].expiryTime);
    EXPECT_FALSE(page.hasMoreRows);
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    // The second link of this page is row 2, the one named three. With compression on, the
    // downloaded file as a whole is an LZ4 frame and the Arrow stream, schema included, is inside
    // it.
    const std::string body = ServiceHttpBody(ServiceHttpExchange(
        server.HttpPort(), "GET " + page.results.resultLinks[1].fileLink.substr(prefix.size()) + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    const auto batch = ReadArrow(std::string(), body, true);
    ASSERT_EQ(1, batch->num_rows());
    EXPECT_EQ("three", std::static_pointer_cast<arrow::StringArray>(batch->column(1))->GetString(0));
    // A row after the position is not a request to go back: the next page as usual.
    fetch.__set_startRowOffset(5);
    // The position is now 3, the end of the result, and 5 lies beyond it. The offset is ignored,
    // and the usual next page at the end has no links.
    client->FetchResults(page, fetch);
    EXPECT_TRUE(page.results.resultLinks.empty());
}

TEST(ServiceTestServerResults, PagesFollowMaxRowsEmptyPagesOffsetsAndFetchOrientation)
{
    ServiceTestServer::Options options;
    // Makes this server refuse to fetch backwards, which the last request of the test relies on.
    options.m_allowFetchPrior = false;
    ServiceTestServer server(options);
    ServiceScenario scenario = ServiceThreeRows();
    // The first fetch gives no rows but says that more will come. A client therefore has to go by
    // hasMoreRows and not by an empty page when it decides whether to stop.
    scenario.m_emptyPages = 1;
    // Makes the reported offset differ from the true one: the first page with rows starts at row 0
    // of the result, as the empty page moved nothing, but says 1.
    scenario.m_wrongStartRowOffset = true;
    // In the row form each cell is an object of its own, and a null is a value field that is not
    // set. There is no bit mask as in the column form, so the check on row 1 looks at the flag.
    scenario.m_format = ServiceResultFormat::Rows;
    server.AddScenario(scenario);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TFetchResultsReq fetch = ServiceFetchRequest(client, "select * from t", 2);
    thrift_cli::TFetchResultsResp page;
    client->FetchResults(page, fetch);
    EXPECT_TRUE(page.hasMoreRows);
    EXPECT_TRUE(page.results.rows.empty());
    client->FetchResults(page, fetch);
    ASSERT_EQ(2u, page.results.rows.size());
    EXPECT_EQ(1, page.results.startRowOffset);
    EXPECT_FALSE(page.results.rows[1].colVals[1].stringVal.__isset.value);
    // Goes back to the start of the result. The first row has the id 1 again, and the empty page
    // does not come a second time, or there would be no row to look at.
    fetch.orientation = thrift_cli::TFetchOrientation::FETCH_FIRST;
    client->FetchResults(page, fetch);
    EXPECT_EQ(1, page.results.rows[0].colVals[0].i32Val.value);
    fetch.orientation = thrift_cli::TFetchOrientation::FETCH_PRIOR;
    client->FetchResults(page, fetch);
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, page.status.statusCode);
}

TEST(ServiceTestServerResults, ErrorsComeFromExecuteOrFromThePollAndStagingIsAnnounced)
{
    ServiceTestServer server;
    ServiceScenario atExecute;
    atExecute.m_pattern = "bad";
    atExecute.m_error = true;
    atExecute.m_sqlState = "42703";
    atExecute.m_errorCode = 7;
    atExecute.m_message = "column not found";
    server.AddScenario(atExecute);
    // A copy, so message, state and code are the same as above. Only the moment differs: the
    // execute call succeeds and the operation then reports the failure in its status.
    ServiceScenario atPoll = atExecute;
    atPoll.m_pattern = "late";
    atPoll.m_errorAtPoll = true;
    server.AddScenario(atPoll);
    // The pattern is in lower case while the statement sent below starts with PUT. The test
    // therefore also relies on patterns being matched without regard to case.
    ServiceScenario staging = ServiceThreeRows("put .*");
    staging.m_staging = true;
    server.AddScenario(staging);

    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;
    const thrift_cli::TExecuteStatementResp bad = client.Execute(session, "bad");
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, bad.status.statusCode);
    EXPECT_EQ("42703", bad.status.sqlState);
    EXPECT_EQ(7, bad.status.errorCode);
    // The row limit asks for direct results, so the answer a poll would give comes within this
    // reply. The call succeeded as such, and the error is found one level down, in the operation
    // status.
    const thrift_cli::TExecuteStatementResp late = client.Execute(session, "late", 10);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, late.status.statusCode);
    EXPECT_EQ(thrift_cli::TOperationState::ERROR_STATE, late.directResults.operationStatus.operationState);
    EXPECT_EQ("column not found", late.directResults.operationStatus.errorMessage);
    const thrift_cli::TExecuteStatementResp put = client.Execute(session, "PUT 'x' INTO 'y'", 10);
    EXPECT_TRUE(put.directResults.resultSetMetadata.isStagingOperation);
    // A statement that no scenario takes is answered with an error status and not with an empty
    // result, so a missing scenario is noticed at once.
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, client.Execute(session, "unscripted").status.statusCode);
    ServiceScenario broken;
    broken.m_pattern = "select (";
    // A pattern that is no regular expression is refused when it is added. The error reaches the
    // code that wrote the pattern and does not wait for a statement to arrive.
    EXPECT_THROW(server.AddScenario(broken), std::regex_error);

    // Direct results closed the staging operation already.
    thrift_cli::TCloseOperationReq close;
    close.operationHandle = put.operationHandle;
    thrift_cli::TCloseOperationResp closed;
    client->CloseOperation(closed, close);
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, closed.status.statusCode);
    // Only the text before the identifier is compared, because the identifier itself is not known
    // here. On a failure the whole message is printed.
    EXPECT_EQ(0u, closed.status.errorMessage.rfind("Invalid OperationHandle: OperationHandle [opType=EXECUTE_STATEMENT, "
                                                   "getHandleIdentifier()=",
                                                   0))
        << closed.status.errorMessage;
}

TEST(ServiceTestServerResults, NativeParametersChooseTheScenarioAndReachTheJournal)
{
    // The process id keeps test processes that run at the same time from writing into one journal.
    const std::string journal = ::testing::TempDir() + "/service-journal-" + std::to_string(::getpid()) + ".jsonl";
    // Removes what an earlier process with the same id may have left. The four lines expected
    // below assume that the journal holds this run and nothing else.
    std::remove(journal.c_str());
    ServiceTestServer::Options options;
    options.m_journalFile = journal;
    ServiceTestServer server(options);
    // The pattern is a regular expression, so the parentheses and the question marks are escaped.
    // In the statement sent below they are plain characters.
    ServiceScenario second = ServiceThreeRows("insert into t values \\(\\?, \\?\\)");
    second.m_hasResultSet = false;
    second.m_modifiedRows = 2;
    // With a list set, the scenario takes a statement only if the values agree one by one, the
    // null included. The quote and semicolon in the first value show that it is compared and
    // journalled as data.
    second.m_parameters = std::vector<ServiceCell>{"it's; DROP TABLE t", std::nullopt};
    server.AddScenario(second);
    // Has the same pattern but no list of values, so it takes what the scenario above does not.
    // The exact values give 2 modified rows; a second value that is not null, or no values at all,
    // give 1.
    ServiceScenario any = second;
    any.m_modifiedRows = 1;
    any.m_parameters.reset();
    server.AddScenario(any);

    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;
    struct Case
    {
        std::vector<ServiceCell> m_values;
        // A double, like the row count in the operation handle that it is compared with.
        double m_modifiedRows;
    };
    const Case cases[] = {{{"it's; DROP TABLE t", std::nullopt}, 2}, {{"it's; DROP TABLE t", "x"}, 1}, {{}, 1}};
    for (const Case& c : cases)
    {
        thrift_cli::TExecuteStatementReq request;
        request.sessionHandle = session;
        request.statement = "insert into t values (?, ?)";
        std::vector<thrift_cli::TSparkParameter> parameters;
        for (const ServiceCell& value : c.m_values)
        {
            thrift_cli::TSparkParameter parameter;
            // Ordinals count from 1. The size is read before the parameter is added, so the first
            // one gets 0 + 1 and the second 1 + 1.
            parameter.__set_ordinal(static_cast<std::int32_t>(parameters.size() + 1));
            parameter.__set_type("STRING");
            // A null parameter keeps its ordinal and type but has no value field. The journal
            // shows it in the same way: the entry with ordinal 2 has no value key.
            if (value)
            {
                thrift_cli::TSparkParameterValue text;
                text.__set_stringValue(*value);
                parameter.__set_value(text);
            }
            parameters.push_back(parameter);
        }
        // Set even if the list is empty. The third case has no parameters, and its journal line
        // still shows an empty list.
        request.__set_parameters(parameters);
        thrift_cli::TExecuteStatementResp response;
        client->ExecuteStatement(response, request);
        ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode);
        EXPECT_EQ(c.m_modifiedRows, response.operationHandle.modifiedRowCount);
    }

    // The server is still running while the file is read, so the journal line of a call must have
    // been written by the time its reply has arrived. One open and three executes make the four
    // lines.
    std::ifstream stream(journal);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(R"({"method":"OpenSession","call":1})", lines[0]);
    EXPECT_EQ(R"j({"method":"ExecuteStatement","call":1,"statement":"insert into t values (?, ?)","parameters":)j"
              R"j([{"ordinal":1,"type":"STRING","value":"it's; DROP TABLE t"},{"ordinal":2,"type":"STRING"}]})j",
              lines[1]);
    EXPECT_EQ(R"j({"method":"ExecuteStatement","call":3,"statement":"insert into t values (?, ?)","parameters":[]})j",
              lines[3]);
    std::remove(journal.c_str());
}

// Faults and gates ---------------------------------------------------------------------------

TEST(ServiceTestServerFaults, AFaultHappensAtTheScriptedCallNumberOnly)
{
    ServiceTestServer server;
    // The number counts calls of this one method, so the OpenSession before it does not use it up.
    // The first and the third GetInfo are answered as usual.
    server.AddFault({"GetInfo", 2, ServiceFaultKind::ExceptionReply, "scripted failure"});
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TGetInfoReq request;
    request.sessionHandle = client.Open().sessionHandle;
    request.infoType = thrift_cli::TGetInfoType::CLI_DBMS_NAME;
    thrift_cli::TGetInfoResp response;
    client->GetInfo(response, request);
    EXPECT_EQ("Spark SQL", response.infoValue.stringValue);
    try
    {
        client->GetInfo(response, request);
        // Reached only if the second call returned normally. It marks the test as failed but does
        // not leave it, so the third call is still made.
        ADD_FAILURE() << "no exception reply";
    }
    catch (const TApplicationException& exception)
    {
        EXPECT_STREQ("scripted failure", exception.what());
    }
    // Sent on the same client: an exception reply is a complete message, so the stream stays in
    // step and the connection can go on being used.
    client->GetInfo(response, request);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode);
    EXPECT_EQ(3u, server.Requests("GetInfo").size());
}

TEST(ServiceTestServerFaults, EachFaultReachesTheClientAsItsKindOfFailure)
{
    struct Case
    {
        ServiceFaultKind m_kind;
        const char* m_name;
        /// 0: a transport failure, 1: an application exception, 2: a protocol failure,
        /// 3: an INVALID_HANDLE status.
        int m_failure;
        // Whether the server had read the call before it failed. If so, there are two records
        // together with the open, otherwise one.
        bool m_recorded;
    };
    const Case cases[] = {
        {ServiceFaultKind::DropBeforeReading, "drop before reading", 0, false},
        {ServiceFaultKind::DropAfterReading, "drop after reading", 0, true},
        {ServiceFaultKind::MissingRequiredField, "missing required field", 2, true},
        {ServiceFaultKind::InvalidHandle, "invalid handle", 3, true},
    };
    for (const Case& c : cases)
    {
        ServiceTestServer server;
        server.AddFault({"CloseSession", 1, c.m_kind, "x"});
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        thrift_cli::TCloseSessionReq request;
        request.sessionHandle = client.Open().sessionHandle;
        thrift_cli::TCloseSessionResp response;
        // Starts with a value that no case expects, as does the 4 for a reply with some other
        // status. An outcome that was not foreseen then fails the comparison below under the name
        // of its case.
        int failure = -1;
        try
        {
            client->CloseSession(response, request);
            failure = (thrift_cli::TStatusCode::INVALID_HANDLE_STATUS == response.status.statusCode) ? 3 : 4;
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            // The three exception types are siblings below Thrift's common base class, so none
            // hides another and the order of the handlers does not matter.
            failure = 0;
        }
        catch (const TApplicationException&)
        {
            failure = 1;
        }
        catch (const apache::thrift::protocol::TProtocolException&)
        {
            // Here a reply did come, but it lacks a field that the generated reader insists on.
            // The exception arises in the client while it decodes.
            failure = 2;
        }
        EXPECT_EQ(c.m_failure, failure) << c.m_name;
        // The open is recorded in each case, so a count of 1 means that the CloseSession was
        // dropped before it was read.
        EXPECT_EQ(c.m_recorded ? 2u : 1u, server.Requests().size()) << c.m_name;
    }
}

TEST(ServiceTestServerFaults, AWrongMethodNameRepliesUnderAnotherNameWithTheSameSequenceId)
{
    // Read by hand: the generated client skips a misnamed reply and waits for another.
    ServiceTestServer server;
    server.AddFault({"CloseSession", 1, ServiceFaultKind::WrongMethodName, "x"});
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TCloseSessionReq request;
    request.sessionHandle = client.Open().sessionHandle;
    client->send_CloseSession(request);
    std::string name;
    apache::thrift::protocol::TMessageType type;
    std::int32_t sequenceId = -1;
    client->getInputProtocol()->readMessageBegin(name, type, sequenceId);
    EXPECT_EQ("CloseSessionOther", name);
    EXPECT_EQ(apache::thrift::protocol::T_REPLY, type);
    // The id in the reply is compared with the one the server recorded for the request, which
    // leaves the name as the part that does not fit.
    EXPECT_EQ(server.Requests("CloseSession")[0].m_sequenceId, sequenceId);
    // The rest is the whole result, as the method's own reply would be.
    thrift_cli::TCLIService_CloseSession_result result;
    // Goes on in the stream exactly where the message header ended. Nothing may be read from the
    // protocol in between, or the result struct would be decoded from the wrong place.
    result.read(client->getInputProtocol().get());
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, result.success.status.statusCode);
}

TEST(ServiceTestServerFaults, OversizeAnnouncementsComeWithoutABodyAndTheConnectionEnds)
{
    // Read by hand: the generated readers would size a container to the announcement.
    using apache::thrift::protocol::TType;
    for (const ServiceFaultKind kind : {ServiceFaultKind::HugeListCount, ServiceFaultKind::OversizeBinary})
    {
        ServiceTestServer server;
        server.AddFault({"GetInfo", 1, kind, "x"});
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        thrift_cli::TGetInfoReq request;
        request.sessionHandle = client.Open().sessionHandle;
        client->send_GetInfo(request);
        apache::thrift::protocol::TProtocol& input = *client->getInputProtocol();
        std::string name;
        apache::thrift::protocol::TMessageType type;
        std::int32_t sequenceId = 0;
        input.readMessageBegin(name, type, sequenceId);
        EXPECT_EQ("GetInfo", name);
        TType fieldType;
        std::int16_t fieldId = 0;
        // The reads go down through the nested structs in wire order: the result, its success
        // field, the response in it, the status field of that, and then the fields of the status.
        // Each read takes bytes from the stream, so none of them can be left out or moved.
        input.readStructBegin(name);
        input.readFieldBegin(name, fieldType, fieldId); // success
        input.readStructBegin(name);
        input.readFieldBegin(name, fieldType, fieldId); // status
        EXPECT_EQ(1, fieldId);
        input.readStructBegin(name);
        // The first field of the status is the code, which is sent in full with the value 0. The
        // announcement that has nothing behind it is in the field after it.
        input.readFieldBegin(name, fieldType, fieldId);
        std::int32_t code = -1;
        input.readI32(code);
        EXPECT_EQ(0, code);
        input.readFieldBegin(name, fieldType, fieldId);
        if (ServiceFaultKind::HugeListCount == kind)
        {
            EXPECT_EQ(apache::thrift::protocol::T_LIST, fieldType);
            TType elementType;
            std::uint32_t size = 0;
            // Takes the list header alone, that is the element type and the count. No element is
            // read, and none of the announced 1000000000 was sent.
            input.readListBegin(elementType, size);
            EXPECT_EQ(1000000000u, size);
        }
        else
        {
            EXPECT_EQ(apache::thrift::protocol::T_STRING, fieldType);
            // A string on the wire starts with its length as a 32-bit integer, so that is read on
            // its own. Reading the field as a string would try to take the announced number of
            // bytes.
            std::int32_t length = 0;
            input.readI32(length);
            EXPECT_EQ(0x7FFFFFF0, length);
        }
        std::int8_t more = 0;
        // A transport exception for a single further byte shows two things: nothing follows the
        // announcement, and the server ended the connection instead of leaving the reader waiting.
        EXPECT_THROW(input.readByte(more), apache::thrift::transport::TTransportException);
    }
}

// Catalog ------------------------------------------------------------------------------------

TEST(ServiceTestServerCatalog, CatalogCallsAndClientStatementsReadTheModel)
{
    ServiceCatalogModel model;
    // The schemas of a catalog are a list of their own, separate from the tables. SHOW SCHEMAS is
    // expected to give back this list in this order.
    model.m_schemas["spark_catalog"] = {"default", "sales"};
    ServiceCatalogTable orders;
    orders.m_catalog = "spark_catalog";
    orders.m_schema = "sales";
    orders.m_name = "orders";
    orders.m_columns = {{"id", thrift_cli::TTypeId::BIGINT_TYPE, "BIGINT", false, ""},
                        {"note", thrift_cli::TTypeId::STRING_TYPE, "STRING", true, "free text"}};
    orders.m_primaryKey = {"id"};
    // The copies keep the columns and the key of orders. The recent view differs in name and type,
    // and the temporary one also in its schema.
    ServiceCatalogTable recent = orders;
    recent.m_name = "recent";
    recent.m_type = "VIEW";
    ServiceCatalogTable scratch = orders;
    // A temporary view belongs to no schema. It is expected all the same in the listings of tables
    // and of views for sales below.
    scratch.m_schema.clear();
    scratch.m_name = "scratch";
    scratch.m_type = "TEMPORARY VIEW";
    model.m_tables = {orders, recent, scratch};
    ServiceCatalogProcedure refresh{"spark_catalog", "sales", "refresh_orders", "nightly", {{"since", "IN", "DATE", "date"}}};
    model.m_procedures = {refresh};
    ServiceTestServer server;
    server.SetCatalog(model);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;

    thrift_cli::TGetColumnsReq columns;
    columns.sessionHandle = session;
    // A pattern and not a plain name: it takes sales and leaves default. The percent sign stands
    // for any run of characters, as the pattern test below works out in detail.
    columns.__set_schemaName("sa%");
    columns.__set_tableName("orders");
    thrift_cli::TSparkGetDirectResults direct;
    direct.maxRows = 100;
    columns.__set_getDirectResults(direct);
    thrift_cli::TGetColumnsResp columnsResponse;
    client->GetColumns(columnsResponse, columns);
    const auto& columnCells = columnsResponse.directResults.resultSet.results.columns;
    // The answer has 18 columns, of which two are looked at: index 3 holds the column names and
    // index 4 the number for their type, -5 for the BIGINT column and 12 for the STRING one.
    ASSERT_EQ(18u, columnCells.size());
    EXPECT_EQ((std::vector<std::string>{"id", "note"}), columnCells[3].stringVal.values);
    EXPECT_EQ((std::vector<std::int32_t>{-5, 12}), columnCells[4].i32Val.values);
    EXPECT_EQ(thrift_cli::TOperationType::GET_COLUMNS, columnsResponse.operationHandle.operationType);

    // Each entry is a statement, the index of the result column to look at and all values expected
    // in it. The comparison covers order and number of rows, so an extra row fails as well.
    struct Case
    {
        const char* m_statement;
        std::size_t m_column;
        std::vector<std::string> m_values;
    };
    // Patterns after SHOW have a form of their own: a star takes any run and a bar separates
    // alternatives. ORD*|rec* takes orders through the first, without regard to case, and recent
    // through the second, but not scratch. The two long queries read the procedure in the model
    // and its one parameter.
    const Case cases[] = {
        {"SHOW SCHEMAS", 0, {"default", "sales"}},
        {"SHOW TABLES IN `spark_catalog`.`sales`", 1, {"orders", "recent", "scratch"}},
        {"SHOW VIEWS IN sales", 1, {"recent", "scratch"}},
        {"SHOW TABLES IN sales LIKE 'ORD*|rec*'", 1, {"orders", "recent"}},
        {"DESC spark_catalog.sales.orders", 1, {"BIGINT", "STRING"}},
        {"SHOW FUNCTIONS LIKE 'up*'", 0, {"upper"}},
        {"set", 0, {"spark.sql.ansi.enabled"}},
        {"SET -v", 1, {"false"}},
        {"select version()", 0, {"3.5.0"}},
        {"SELECT routine_catalog, routine_schema, routine_name, comment FROM `spark_catalog`.information_schema.routines "
         "WHERE routine_type = 'PROCEDURE' AND routine_schema LIKE 'sa%' ORDER BY routine_catalog, routine_schema, "
         "routine_name",
         2,
         {"refresh_orders"}},
        {"SELECT p.specific_catalog, p.specific_schema, p.specific_name, p.parameter_name, p.parameter_mode, p.is_result, "
         "p.data_type, p.full_data_type, p.numeric_precision, p.numeric_precision_radix, p.numeric_scale, "
         "p.character_maximum_length, p.character_octet_length, p.ordinal_position, p.parameter_default, p.comment FROM "
         "`spark_catalog`.information_schema.parameters p JOIN `spark_catalog`.information_schema.routines r ON "
         "p.specific_catalog = r.specific_catalog AND p.specific_schema = r.specific_schema AND p.specific_name = "
         "r.specific_name WHERE r.routine_type = 'PROCEDURE' AND p.parameter_name LIKE 'si%' ORDER BY p.specific_catalog, "
         "p.specific_schema, p.specific_name, p.ordinal_position",
         3,
         {"since"}},
    };
    for (const Case& c : cases)
    {
        const thrift_cli::TExecuteStatementResp response = client.Execute(session, c.m_statement, 100);
        ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode) << c.m_statement;
        // The at() call throws if the result has too few columns, so a wrong shape fails the test
        // and does not read past the end.
        EXPECT_EQ(c.m_values, response.directResults.resultSet.results.columns.at(c.m_column).stringVal.values)
            << c.m_statement;
    }
    // The SHOW pattern above is case-blind; a catalog call's LIKE of the same expression stays
    // case-sensitive.
    EXPECT_FALSE(ServiceCatalogStatements::Like("ORD%", "orders"));
    EXPECT_FALSE(client.Execute(session, "USE sales").operationHandle.hasResultSet);
    // A table that is not in the model gives an error with its own SQL state, where a listing that
    // finds nothing would succeed without rows.
    const thrift_cli::TExecuteStatementResp missing = client.Execute(session, "DESC nowhere", 10);
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, missing.status.statusCode);
    EXPECT_EQ("42P01", missing.status.sqlState);
}

TEST(ServiceTestServerCatalog, LikePatterns)
{
    struct Case
    {
        const char* m_pattern;
        const char* m_text;
        bool m_matches;
    };
    // A percent sign takes any run, also an empty one, and an underscore exactly one character.
    // For %a_ on aab the run takes the first a, the letter the second and the underscore the b. On
    // aba the last but one character is b, so nothing fits. Characters with a meaning in regular
    // expressions, such as the dot in a.c, stand for themselves.
    const Case cases[] = {{"", "any", true},       {"%", "", true},        {"a_c", "abc", true}, {"a_c", "abbc", false},
                          {"a\\_c", "abc", false}, {"a\\_c", "a_c", true}, {"a.c", "abc", false}, {"A%", "abc", false},
                          // Runs and single characters never take a line feed or a carriage return.
                          {"%", "a\nb", false}, {"a%", "a\r", false}, {"_", "\n", false}, {"a\nb", "a\nb", true},
                          {"%b%", "abc", true}, {"%a%a", "aaa", true}, {"a%%b", "ab", true}, {"%x", "abc", false},
                          {"%a_", "aab", true}, {"%a_", "aba", false}, {"a\\%", "a%", true}, {"a\\%", "ab", false},
                          {"a\\\\b", "a\\b", true}, {"(a|b)[c]", "(a|b)[c]", true}, {"^a$", "a", false},
                          // A backslash before a letter or digit keeps its expression meaning.
                          {"\\d", "1", true}, {"\\d", "d", false},
                          // One character is one byte of the UTF-8 text.
                          {"_", "\xc3\xa9", false}, {"__", "\xc3\xa9", true}, {"\xc3%", "\xc3\xa9t\xc3\xa9", true}};
    // Twice: the second pass tests the patterns the first one compiled and kept.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_matches, ServiceCatalogStatements::Like(c.m_pattern, c.m_text)) << c.m_pattern << " " << c.m_text;
        }
    }
    // A trailing backslash escapes nothing: the pattern is refused as before.
    EXPECT_THROW(ServiceCatalogStatements::Like("a\\", "a"), std::regex_error);
    // Many runs over a long text that almost matches: every run is tried at every place at
    // once, never one choice after another.
    const std::string text(4000, 'a');
    // The text has no b at all, so the first pattern fails only once every placement of its runs
    // is ruled out. The second has the same runs without the b and must match.
    EXPECT_FALSE(ServiceCatalogStatements::Like("%a%a%a%a%a%b", text));
    EXPECT_TRUE(ServiceCatalogStatements::Like("%a%a%a%a%a%", text));
    // Longer patterns than the direct reading takes answer as well.
    const std::string name(70, 'x');
    // Here the 70 literal characters are followed by y for the underscore and z for the run. The
    // second check shows that a run refuses a line feed in a long pattern just as in a short one.
    EXPECT_TRUE(ServiceCatalogStatements::Like(name + "_%", name + "yz"));
    EXPECT_FALSE(ServiceCatalogStatements::Like(name + "%", name + "\n"));
}

TEST(ServiceTestServerCatalog, TableDefinitionsChangeTheCatalog)
{
    ServiceCatalogModel model;
    ServiceCatalogTable old;
    old.m_catalog = "spark_catalog";
    old.m_schema = "default";
    old.m_name = "old";
    model.m_tables.push_back(old);
    // Turns the catalog into one line of text a table: the full name, then each column with its
    // type as written and its enum value. It holds the model by reference and so shows the state
    // at the moment of the call.
    const auto describe = [&model] {
        std::vector<std::string> tables;
        for (const ServiceCatalogTable& table : model.m_tables)
        {
            std::string text = table.m_catalog + "." + table.m_schema + "." + table.m_name + ":";
            for (const ServiceCatalogColumn& column : table.m_columns)
            {
                text += " " + column.m_name + " " + column.m_typeName + "/" + thrift_cli::to_string(column.m_type);
            }
            tables.push_back(text);
        }
        return tables;
    };
    struct Case
    {
        const char* m_statement;
        std::vector<std::string> m_tables;
    };
    // The statements work on one model, one after the other, and each list is the state after all
    // of them so far, so an entry cannot be moved alone. Names without a schema go to default, and
    // tmp_1 finds TMP_1, so case does not count. DECIMAL(10, 2) is kept without its blank.
    const Case cases[] = {
        {"CREATE TEMPORARY TABLE `sales`.`TMP_1` (`a` INT, `d` DECIMAL(10, 2), `s` VARCHAR(5)) ROW FORMAT DELIMITED "
         "FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n'",
         {"spark_catalog.default.old:", "spark_catalog.sales.TMP_1: a INT/INT_TYPE d DECIMAL(10,2)/DECIMAL_TYPE s VARCHAR(5)/VARCHAR_TYPE"}},
        {"create table t (x string)",
         {"spark_catalog.default.old:", "spark_catalog.sales.TMP_1: a INT/INT_TYPE d DECIMAL(10,2)/DECIMAL_TYPE s VARCHAR(5)/VARCHAR_TYPE",
          "spark_catalog.default.t: x STRING/STRING_TYPE"}},
        {"DROP TABLE IF EXISTS `sales`.`tmp_1`", {"spark_catalog.default.old:", "spark_catalog.default.t: x STRING/STRING_TYPE"}},
        // Not a definition: nothing changes.
        {"INSERT INTO t VALUES ('x')", {"spark_catalog.default.old:", "spark_catalog.default.t: x STRING/STRING_TYPE"}},
        {"DROP TABLE old", {"spark_catalog.default.t: x STRING/STRING_TYPE"}},
    };
    for (const Case& c : cases)
    {
        // Changes the model in place. It is called for each statement whether or not that is a
        // definition, which is why the INSERT is part of the list.
        ServiceCatalogStatements::Define(model, c.m_statement);
        EXPECT_EQ(c.m_tables, describe()) << c.m_statement;
    }
    // The first CREATE named a schema that the model did not have, and it must have been added to
    // the list. If the catalog's entry is absent, the lookup makes an empty one, the search
    // returns its end and the check fails.
    EXPECT_NE(model.m_schemas["spark_catalog"].end(),
              std::find(model.m_schemas["spark_catalog"].begin(), model.m_schemas["spark_catalog"].end(), "sales"));
}

// Side endpoints -----------------------------------------------------------------------------

TEST(ServiceTestServerEndpoints, StatusDocumentAndTokenRefresh)
{
    // This server speaks Thrift over TCP. The status document and the token refresh are asked for
    // on its separate HTTP port.
    ServiceTestServer server;
    server.SetStatusServices({{"node-a", "127.0.0.1", 10001, 1}, {"node-b", "127.0.0.2", 10002, 0}});
    const std::string status =
        ServiceHttpBody(ServiceHttpExchange(server.HttpPort(), "GET /status/json/ HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Compared as a whole text, so the order of the keys and the lack of blanks belong to what is
    // expected. The nodes appear in the order they were set.
    EXPECT_EQ("{\"services\":[{\"connection_host\":\"node-a\",\"connection_address\":\"127.0.0.1\",\"port\":10001,"
              "\"status\":1},{\"connection_host\":\"node-b\",\"connection_address\":\"127.0.0.2\",\"port\":10002,"
              "\"status\":0}]}",
              status);

    // The blanks around the colon are there on purpose. The last check finds them in the recorded
    // request, so the body is kept as it came and is not rewritten from parsed JSON.
    const std::string body = "{\"currentToken\" : \"old\"}";
    const std::string refresh = "POST /v1/authentication/refresh HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // The same request is sent twice. Until a token has been set the route answers 401; afterwards
    // it hands out exactly that token, and the token named in the request makes no difference.
    EXPECT_NE(std::string::npos, ServiceHttpExchange(server.HttpPort(), refresh).find("401 Unauthorized"));
    server.SetRefreshToken("new.token.value");
    EXPECT_EQ("{\"token\":\"new.token.value\"}", ServiceHttpBody(ServiceHttpExchange(server.HttpPort(), refresh)));
    EXPECT_EQ(body, server.Http().Requests().back().m_body);
}

// Life cycle ---------------------------------------------------------------------------------

TEST(ServiceTestServerProgram, TheScenarioFileIsReadOrRefusedWithTheReason)
{
    // One document fills the options, scenarios, faults, gates and the catalog. The checks look at
    // the parsed values only and start no server, so the port and the file names in it are not
    // used.
    const ServiceScenarioFile file = ServiceScenarioFile::Parse(
        R"({"port": 10000, "transport": "sasl", "acceptAnyPassword": true, "forwardPort": 10001, "forwardWaitMs": 250,
            "scenarios": [{"pattern": "select 1", "columns": [{"name": "a", "type": "BIGINT"}], "rows": [["1"], [null]],
                           "runningPolls": 2, "format": "arrow", "lz4": true, "directParts": ["status", "close"]},
                          {"pattern": "update .*", "modifiedRows": 3, "parameters": ["7", null],
                           "columns": [{"name": "d", "type": "DECIMAL", "precision": 10, "scale": 2}]},
                          {"pattern": "bad", "error": {"sqlState": "42000", "errorCode": 5, "message": "no", "atPoll": true}}],
            "faults": [{"method": "FetchResults", "call": 2, "kind": "dropAfterReading"}], "journal": "/tmp/j.jsonl",
            "gates": [{"method": "FetchResults", "call": 3}],
            "catalog": {"schemas": {"main": ["a", "b"]},
                        "tables": [{"catalog": "main", "schema": "a", "name": "t", "columns": [{"name": "c", "type": "INT"}]}]}})");
    EXPECT_EQ(10000, file.m_options.m_port);
    EXPECT_EQ(ServiceTransportKind::Sasl, file.m_options.m_transport);
    EXPECT_TRUE(file.m_options.m_acceptAnyPassword);
    EXPECT_EQ(10001, file.m_options.m_forwardPort);
    EXPECT_EQ(250, file.m_options.m_forwardWait.count());
    // The document has no key for this. The version assumed for a client that names none is then
    // the highest one the server takes.
    EXPECT_EQ(file.m_options.m_maxProtocol, file.m_options.m_protocolWithoutClientProtocol);
    ASSERT_EQ(3u, file.m_scenarios.size());
    EXPECT_EQ(thrift_cli::TTypeId::BIGINT_TYPE, file.m_scenarios[0].m_columns[0].m_type);
    EXPECT_FALSE(file.m_scenarios[0].m_rows[1][0].has_value());
    EXPECT_EQ(ServiceResultFormat::ArrowBatches, file.m_scenarios[0].m_format);
    // The scenario with a number of modified rows has no result set, even though a column is
    // listed for it.
    EXPECT_FALSE(file.m_scenarios[1].m_hasResultSet);
    EXPECT_EQ(3, file.m_scenarios[1].m_modifiedRows);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"precision", 10}, {"scale", 2}}), file.m_scenarios[1].m_columns.at(0).m_qualifiers);
    // A null in the JSON list becomes an empty cell. A scenario without the key has no list at
    // all, as the next check shows, and that is different from an empty list: it takes a statement
    // whatever its parameters are.
    EXPECT_EQ((std::vector<ServiceCell>{"7", std::nullopt}), file.m_scenarios[1].m_parameters);
    EXPECT_FALSE(file.m_scenarios[0].m_parameters.has_value());
    EXPECT_EQ("/tmp/j.jsonl", file.m_options.m_journalFile);
    // The names of the parts are joined into one bit mask. Without the key all parts are sent, as
    // in the second scenario. The braces give the expected value the unsigned type of the field.
    EXPECT_EQ(unsigned{DIRECT_STATUS | DIRECT_CLOSE}, file.m_scenarios[0].m_directParts);
    EXPECT_EQ(unsigned{DIRECT_ALL}, file.m_scenarios[1].m_directParts);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"FetchResults", 3}}), file.m_gates);
    EXPECT_TRUE(file.m_scenarios[2].m_errorAtPoll);
    ASSERT_EQ(1u, file.m_faults.size());
    EXPECT_EQ(ServiceFaultKind::DropAfterReading, file.m_faults[0].m_kind);
    // The document has no list of catalogs of its own; main is known from the entries below it.
    EXPECT_EQ((std::vector<std::string>{"main"}), file.m_catalog.m_catalogs);
    EXPECT_EQ("INT", file.m_catalog.m_tables.at(0).m_columns.at(0).m_typeName);

    const ServiceScenarioFile links = ServiceScenarioFile::Parse(
        R"({"transport": "http", "httpTls": true, "tlsChainFile": "/c.pem", "tlsKeyFile": "/k.pem",
            "scenarios": [{"pattern": "x", "columns": [{"name": "d", "type": "DECIMAL", "precision": 38, "scale": 18},
                                                       {"name": "v", "type": "VARCHAR", "length": 20}],
                           "rows": [["1.5", "a"], [null, "b"]], "repeatRows": 5, "format": "links", "rowsPerBatch": 2,
                           "expiredLinkPages": 1, "timestampsAsArrow": true}]})");
    EXPECT_TRUE(links.m_options.m_httpTls);
    EXPECT_EQ("/c.pem", links.m_options.m_tlsChainFile);
    const ServiceScenario& repeated = links.m_scenarios.at(0);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"precision", 38}, {"scale", 18}}), repeated.m_columns[0].m_qualifiers);
    // The length of a VARCHAR is stored under the qualifier characterMaximumLength, while
    // precision and scale keep the names they have in the file.
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"characterMaximumLength", 20}}), repeated.m_columns[1].m_qualifiers);
    // The number is the total of rows and not the number of copies: the two given rows are taken
    // in turn until there are 5. Row 3 is 3 mod 2 = 1, the row with the b, and row 4 is 4 mod 2 =
    // 0, the row with 1.5.
    ASSERT_EQ(5u, repeated.m_rows.size());
    EXPECT_EQ("b", repeated.m_rows[3][1]);
    EXPECT_EQ("1.5", repeated.m_rows[4][0]);
    EXPECT_EQ(2u, repeated.m_rowsPerBatch);
    EXPECT_EQ(1, repeated.m_expiredLinkPages);
    EXPECT_TRUE(repeated.m_timestampsAsArrow);

    struct Case
    {
        const char* m_json;
        const char* m_reason;
    };
    // Each document is paired with a piece of the message it must cause. Comparing only a piece
    // leaves the rest of the wording free to change, but the piece names the key or the rule, so a
    // refusal for another reason is noticed.
    const Case cases[] = {
        {"[]", "not a JSON object"},
        {R"({"port": 70000})", "\"port\" must be between"},
        {R"({"forwardPort": -1})", "\"forwardPort\" must be between"},
        {R"({"forwardWaitMs": -1})", "\"forwardWaitMs\" must not be negative"},
        {R"({"transport": "udp"})", "unknown transport"},
        {R"({"scenarios": [{"columns": []}]})", "needs a \"pattern\""},
        {R"({"scenarios": [{"pattern": "x", "columns": [{"name": "a", "type": "WIDE"}]}]})", "unknown column type"},
        {R"({"scenarios": [{"pattern": "x", "columns": [{"name": "a"}], "rows": [["1", "2"]]}]})", "one cell per column"},
        {R"({"scenarios": [{"pattern": "x", "columns": [{"name": "a"}], "rows": [[1]]}]})", "a string or null"},
        {R"({"faults": [{"method": "GetInfo", "kind": "melt"}]})", "unknown fault kind"},
        {R"({"scenarios": [{"pattern": "x", "parameters": "1"}]})", "\"parameters\" must be an array"},
        {R"({"scenarios": [{"pattern": "x", "parameters": [1]}]})", "a parameter value is a string or null"},
        {R"({"scenarios": [{"pattern": "x", "directParts": ["all"]}]})", "unknown direct result part"},
        {R"({"gates": [{"call": 1}]})", "a gate needs a \"method\""},
        {R"({"tlsChainFile": "/c.pem"})", "go together"},
        {R"({"scenarios": [{"pattern": "x", "columns": [{"name": "a"}], "repeatRows": 3}]})", "\"repeatRows\" needs rows"},
        {R"({"scenarios": [{"pattern": "x", "rowsPerBatch": -1}]})", "\"rowsPerBatch\" must not be negative"},
        {R"({"scenarios": [{"pattern": "x", "expiredLinkPages": 1001}]})", "\"expiredLinkPages\" must be between"},
        {R"({"scenarios": [{"pattern": "x", "columns": [{"name": "a", "length": 3000000000}]}]})", "\"length\" is too large"},
    };
    for (const Case& c : cases)
    {
        try
        {
            ServiceScenarioFile::Parse(c.m_json);
            // Runs only if the document was accepted. Without it a rule that is no longer enforced
            // would pass through the loop unnoticed.
            ADD_FAILURE() << c.m_json;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.m_reason)) << error.what();
        }
    }
}

namespace
{
    /// The status line of an answer of ServiceHttpExchange.
    std::string StatusLine(const std::string& in_answer)
    {
        // If the answer has no line break, the search gives npos and the whole text is returned. A
        // broken answer is then seen in full in the failed comparison.
        return in_answer.substr(0, in_answer.find("\r\n"));
    }

    /// The service of a scenario file whose sign-in the identity provider vouches for.
    std::unique_ptr<ServiceTestServer> ServiceWithFileGate(const LoopbackIdentityProvider& in_idp, const std::string& in_auth,
                                                           std::shared_ptr<ServiceAuthState>& out_state)
    {
        // The text passed in is pasted after the provider's address and CA file as further members
        // of the auth object. It has to be valid JSON members with no comma in front or behind.
        ServiceScenarioFile file = ServiceScenarioFile::Parse(R"({"transport": "http", "auth": {"identityProvider": ")" +
                                                              in_idp.Url("") + R"(", "caFile": ")" + in_idp.CaFile() +
                                                              "\", " + in_auth + "}}");
        // The caller gets a share in the state that the sign-in counts into, so it can read the
        // accepted and refused numbers while the server is running.
        out_state = file.m_authState;
        return std::make_unique<ServiceTestServer>(file.m_options);
    }

    /// A token of the provider's client-credentials grant.
    std::string ClientCredentialsToken(LoopbackIdentityProvider& io_idp)
    {
        // The provider has to know the client before the form below names it.
        io_idp.AddClient("svc", "svc-secret");
        const std::string form = "grant_type=client_credentials&client_id=svc&client_secret=svc-secret";
        const CurlTestPage page = CurlTestFetch(io_idp.Url("/token"), io_idp.CaFile(), &form);
        rapidjson::Document answer;
        answer.Parse(page.m_body.c_str());
        // Anything but an object with this member gives an empty string, and the caller has to
        // check for it. A body that is no JSON leaves the document null, so the first condition
        // covers that case too.
        return (answer.IsObject() && answer.HasMember("access_token")) ? answer["access_token"].GetString() : std::string();
    }
}

TEST(ServiceTestServerProgram, FileGatesCheckBearerTokensWithTheIdentityProvider)
{
    for (const bool opaque : {false, true})
    {
        SCOPED_TRACE(opaque ? "opaque token" : "signed token");
        LoopbackIdentityProvider idp;
        // The kind of token is chosen before the first one is issued. All the steps after this
        // line are the same, so both kinds have to be accepted, refused and revoked alike.
        opaque ? idp.SetOpaqueTokens(true) : idp.EnableSignedTokens();
        std::shared_ptr<ServiceAuthState> state;
        const auto server = ServiceWithFileGate(idp, R"("mode": "bearer", "refusals": [403])", state);
        const std::string token = ClientCredentialsToken(idp);
        ASSERT_FALSE(token.empty());
        const std::string bearer = "Authorization: Bearer " + token + "\r\n";

        // The scripted refusal comes first, whatever the token.
        EXPECT_EQ("HTTP/1.1 403 Forbidden", StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost(bearer))));
        EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost(bearer))));
        EXPECT_EQ("HTTP/1.1 401 Unauthorized", StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost(""))));
        EXPECT_EQ("HTTP/1.1 401 Unauthorized",
                  StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost("Authorization: Bearer forged.token.value\r\n"))));
        // The token was accepted a moment ago and is refused after this. An earlier acceptance is
        // therefore not enough for the gate to let it through again.
        idp.RevokeAll();
        EXPECT_EQ("HTTP/1.1 401 Unauthorized", StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost(bearer))));
        // Five requests were sent. One was accepted; the scripted 403, the missing token, the
        // forged one and the revoked one were refused. Only the accepted request reached the
        // service, hence the single OpenSession.
        EXPECT_EQ(1, state->Accepted());
        EXPECT_EQ(4, state->Refused());
        EXPECT_EQ(1u, server->Requests("OpenSession").size());
    }
}

TEST(ServiceTestServerProgram, FileGatesRunTheSamlRedirectAndCookie)
{
    LoopbackIdentityProvider idp;
    std::shared_ptr<ServiceAuthState> state;
    const auto server = ServiceWithFileGate(idp, R"("mode": "saml", "cookieMaxAge": 60)", state);

    // Carries no credential, only the port on which a driver would listen. The answer sends the
    // browser to the provider with that port in the query, so the provider knows where the token
    // has to go.
    const std::string redirect =
        ServiceHttpExchange(server->Port(), OpenSessionPost("X-Hive-Token-Response-Port: 4567\r\n"));
    EXPECT_EQ("HTTP/1.1 302 Found", StatusLine(redirect));
    const std::string location = "Location: " + idp.SamlUrl() + "?port=4567\r\n";
    ASSERT_NE(std::string::npos, redirect.find(location)) << redirect;
    // What the browser gets there: the page that posts the token to the driver's listener.
    const CurlTestPage page = CurlTestFetch(idp.SamlUrl() + "?port=4567", idp.CaFile());
    const std::size_t at = page.m_body.find("name=\"token\" value=\"");
    ASSERT_NE(std::string::npos, at) << page.m_body;
    // The text searched for is 20 characters long, so the token starts 20 after the place found
    // and ends before the next quote.
    const std::string token = page.m_body.substr(at + 20, page.m_body.find('"', at + 20) - at - 20);

    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    const std::string traded = ServiceHttpExchange(server->Port(), OpenSessionPost(bearer));
    EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(traded));
    const std::size_t cookieAt = traded.find("Set-Cookie: hive.server2.auth=");
    ASSERT_NE(std::string::npos, cookieAt) << traded;
    EXPECT_NE(std::string::npos, traded.find("; Max-Age=60", cookieAt));
    // The header name with its colon and blank is 12 characters long. What is cut out runs from
    // the cookie's name to the first semicolon, so attributes such as Max-Age stay behind and the
    // rest can be sent back in a Cookie header.
    const std::string cookie = traded.substr(cookieAt + 12, traded.find(';', cookieAt) - cookieAt - 12);
    // The token is traded once; the cookie serves from then on.
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost(bearer))));
    EXPECT_EQ("HTTP/1.1 200 OK",
              StatusLine(ServiceHttpExchange(server->Port(), OpenSessionPost("Cookie: " + cookie + "\r\n"))));
    // The two are the first use of the token and the request with the cookie. The redirect and the
    // second use of the token do not count as accepted.
    EXPECT_EQ(2, state->Accepted());
}

TEST(ServiceTestServerProgram, FileGatesAreRefusedWithTheReason)
{
    // A complete pair of provider settings, pasted into the entries whose mistake lies elsewhere.
    // Without it they could be refused for the missing provider and not for the rule they test.
    const std::string provider = R"("identityProvider": "https://localhost:1", "caFile": "/ca.pem")";
    // The document is a std::string here and not a plain literal, because several entries are put
    // together from pieces.
    const struct
    {
        std::string m_json;
        const char* m_reason;
    } cases[] = {
        {R"({"transport": "tcp", "auth": {"mode": "bearer", )" + provider + "}}", "needs the http or https transport"},
        {R"({"transport": "https", "auth": "bearer"})", "\"auth\" must be an object"},
        {R"({"transport": "http", "auth": {"mode": "kerberos", )" + provider + "}}", "unknown sign-in mode"},
        {R"({"transport": "http", "auth": {"mode": "bearer", "identityProvider": "http://localhost:1", "caFile": "/ca.pem"}})",
         "must be an https address"},
        {R"({"transport": "http", "auth": {"mode": "bearer", "identityProvider": "https://localhost:1"}})", "\"caFile\""},
        {R"({"transport": "http", "auth": {"mode": "saml", "cookieMaxAge": -1, )" + provider + "}}", "must not be negative"},
        {R"({"transport": "http", "auth": {"mode": "oci", "refusals": [200], )" + provider + "}}", "from 400 to 599"},
        {R"({"transport": "https", "tlsChainFile": "/chain.pem"})", "go together"},
    };
    for (const auto& c : cases)
    {
        try
        {
            ServiceScenarioFile::Parse(c.m_json);
            ADD_FAILURE() << c.m_json;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.m_reason)) << error.what();
        }
    }
    // The opposite case: a complete section over https is accepted and leaves a gate in the
    // options, which shows that the refusals above come from their mistakes and not from the
    // section as such.
    const ServiceScenarioFile file =
        ServiceScenarioFile::Parse(R"({"transport": "https", "auth": {"mode": "oci", )" + provider + "}}");
    EXPECT_EQ(ServiceTransportKind::Https, file.m_options.m_transport);
    EXPECT_TRUE(static_cast<bool>(file.m_options.m_httpGate));
}

TEST(ServiceTestServerProgram, ServesAScenarioFileOnThePortItReportsAndExitsOnASignal)
{
    // Port 0: the program binds a free port itself and names it, so that no other test can
    // take the port between a choice made here and the program's bind.
    std::uint16_t port = 0;
    const std::string folder = ::testing::TempDir();
    const std::string scenarioFile = folder + "/service-scenarios.json";
    const std::string outputFile = folder + "/service-program.out";
    // The stream is a temporary, destroyed at the end of this statement. That writes out and
    // closes the file before the program that reads it is started.
    std::ofstream(scenarioFile) << "{\"port\": " << port
                                << ", \"transport\": \"tcp\", \"scenarios\": [{\"pattern\": \"select 42\","
                                   " \"columns\": [{\"name\": \"v\", \"type\": \"INT\"}], \"rows\": [[\"42\"]]}],"
                                   " \"gates\": [{\"method\": \"ExecuteStatement\", \"call\": 1}]}";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output, descriptor 1, to a file. It is truncated on opening, so a
    // port line left by an earlier run cannot be taken for this one's.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = KELVO_SERVICE_TEST_SERVER_PROGRAM;
    // The C interface wants pointers to char that are not const, but it does not write through
    // them. Both strings have to outlive the call, and the null pointer marks the end of the list.
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(scenarioFile.c_str()), nullptr};
    pid_t pid = 0;
    // Returns the error number directly and does not set errno, so 0 is success. The process id
    // filled in here is needed for the signals and the wait below.
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&actions);

    // The program writes its line once it listens; until then a connect is refused.
    std::unique_ptr<ServiceTestClient> client;
    while (!client)
    {
        // Opened anew on each pass, so that it sees what the program has written in the meantime.
        // A file that is still missing or empty just leads to another pass.
        std::ifstream output(outputFile);
        std::string line;
        // If the line has no line break yet, getline stops at the end of the file and sets eof.
        // Asking for !eof therefore accepts a complete line only; otherwise a port of which just
        // the first digits are written could be taken for the whole.
        if (std::getline(output, line) && (0 == line.rfind("listening ", 0)) && !output.eof())
        {
            // The word and its blank are 10 characters, and the number starts after them.
            port = static_cast<std::uint16_t>(std::stoul(line.substr(10)));
            ASSERT_NE(0, port);
            client = std::make_unique<ServiceTestClient>(ServiceTransportKind::Tcp, port);
        }
        else
        {
            std::this_thread::yield();
        }
    }
    // The execution's reply waits at its gate until SIGUSR1 opens it (whether the signal
    // comes before the call or while it waits); the program goes on serving.
    const thrift_cli::TSessionHandle session = client->Open().sessionHandle;
    thrift_cli::TExecuteStatementResp response;
    // The call blocks until the gate opens, so it runs on a thread of its own while this one sends
    // the signal. The thread writes the response through a reference, so it may be read only after
    // the join.
    std::thread caller([&] { response = client->Execute(session, "select 42", 10); });
    ASSERT_EQ(0, ::kill(pid, SIGUSR1));
    caller.join();
    EXPECT_EQ((std::vector<std::int32_t>{42}), response.directResults.resultSet.results.columns.at(0).i32Val.values);
    // The gate names the first call only, so the second execution is answered without another
    // signal. It also shows that the first signal did not end the program.
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, client->Execute(session, "select 42", 10).status.statusCode);
    // Closes the connection before the program is told to stop, so that it has no client left when
    // the signal comes.
    client.reset();
    ASSERT_EQ(0, ::kill(pid, SIGTERM));
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // The program has to take the signal and leave by an ordinary exit. Were it ended by the
    // signal itself, this would be false and the exit status below would mean nothing.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// Native parameters bound into the text for a stock server: typed literals, quoted and
// escaped, only at markers outside literals, quoted names and comments.
TEST(ServiceForwarderParameters, MarkersBecomeTypedLiteralsQuotedAndEscaped)
{
    // An empty optional leaves the value field unset, which is how a NULL parameter travels. It
    // keeps its type, and the bound text needs that for the cast.
    const auto parameter = [](std::int32_t in_ordinal, const std::string& in_type, std::optional<std::string> in_value) {
        thrift_cli::TSparkParameter made;
        made.__set_ordinal(in_ordinal);
        made.__set_type(in_type);
        if (in_value)
        {
            thrift_cli::TSparkParameterValue value;
            value.__set_stringValue(*in_value);
            made.__set_value(value);
        }
        return made;
    };
    struct Case
    {
        const char* m_what;
        std::string m_statement;
        std::vector<thrift_cli::TSparkParameter> m_parameters;
        std::string m_bound;
    };
    // Texts become quoted literals with backslash escapes, dates and timestamps literals with
    // their keyword, bytes a hexadecimal literal and the rest a cast of quoted text. The digits of
    // 9007199254740993, one more than a double can count without gaps, thus stay as they are. The
    // binary value has an explicit length of 3 because a NUL would end it otherwise; its bytes 00
    // FF 41 become X'00FF41'.
    const Case cases[] = {
        {"text with a quote and a backslash", "select ?", {parameter(1, "STRING", "it's a \\ path")},
         R"(select 'it\'s a \\ path')"},
        {"an attempt to end the literal", "select * from t where name = ?", {parameter(1, "VARCHAR", "x' or '1'='1")},
         R"(select * from t where name = 'x\' or \'1\'=\'1')"},
        {"Unicode", "select ?", {parameter(1, "STRING", "Zürich 北京")}, "select 'Zürich 北京'"},
        {"NULL of a type", "select ?, ?", {parameter(1, "INTEGER", std::nullopt), parameter(2, "STRING", std::nullopt)},
         "select CAST(NULL AS INTEGER), CAST(NULL AS STRING)"},
        {"DECIMAL", "select ?", {parameter(1, "DECIMAL(10,2)", "-12.50")}, "select CAST('-12.50' AS DECIMAL(10,2))"},
        {"DATE and TIMESTAMP", "select ?, ?",
         {parameter(1, "DATE", "2026-12-17"), parameter(2, "TIMESTAMP", "2026-12-17 10:11:12.5")},
         "select DATE '2026-12-17', TIMESTAMP '2026-12-17 10:11:12.5'"},
        {"BINARY with a NUL", "select ?", {parameter(1, "BINARY", std::string("\x00\xff" "A", 3))}, "select X'00FF41'"},
        {"numbers and booleans", "select ?, ?, ?",
         {parameter(1, "BIGINT", "9007199254740993"), parameter(2, "DOUBLE", "0.25"), parameter(3, "BOOLEAN", "true")},
         "select CAST('9007199254740993' AS BIGINT), CAST('0.25' AS DOUBLE), CAST('true' AS BOOLEAN)"},
        {"by ordinal, not by order sent", "values (?, ?)", {parameter(2, "STRING", "b"), parameter(1, "STRING", "a")},
         "values ('a', 'b')"},
        {"markers in literals, quoted names and comments stay", "select '?', `a?`, \"?\" -- ?\n, ? /* ? */",
         {parameter(1, "INTEGER", "7")}, "select '?', `a?`, \"?\" -- ?\n, CAST('7' AS INTEGER) /* ? */"},
        {"an escaped quote inside a literal", R"(select 'a\'?', ?)", {parameter(1, "STRING", "x")}, R"(select 'a\'?', 'x')"},
        {"a type that is no type name is sent as text", "select ?", {parameter(1, "INT) , (SELECT 1", "5")}, "select '5'"},
        {"a marker without a parameter stays", "select ?, ?", {parameter(1, "STRING", "a")}, "select 'a', ?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_what);
        // Only markers outside literals, quoted names and comments are counted. In the entry with
        // five question marks before the last comment, the fifth is the first real marker and
        // takes ordinal 1. A type goes into a cast unquoted, so one that is not a plain type name
        // must not get there.
        EXPECT_EQ(c.m_bound, ServiceForwarder::BindParameters(c.m_statement, c.m_parameters));
    }
    // With no parameters at all the statement comes back unchanged, its marker included.
    EXPECT_EQ("select ?", ServiceForwarder::BindParameters("select ?", {}));
}

TEST(ServiceTestServerTelemetry, FlagAndPostRoutesAnswerFromTheScenarioFileAndReachTheJournal)
{
    const std::string journal = ::testing::TempDir() + "/telemetry-journal-" + std::to_string(::getpid()) + ".jsonl";
    std::remove(journal.c_str());
    ServiceScenarioFile file = ServiceScenarioFile::Parse(
        R"({"transport": "http", "journal": ")" + journal +
        R"(", "telemetry": {"flags": {"flags": [{"name": "f", "value": "true"}], "ttl_seconds": 60}}})");
    // The object from the file is kept as compact JSON text in the same key order. This text is
    // what the route sends, so the reply below is compared with the option itself.
    EXPECT_EQ(R"({"flags":[{"name":"f","value":"true"}],"ttl_seconds":60})", file.m_options.m_featureFlagsAnswer);
    ServiceTestServer server(file.m_options);

    // The end of this path differs from the one used with the second server below, and both get
    // the flags. The fixed part in front decides the route.
    const std::string flag = ServiceHttpExchange(
        server.Port(), "GET /api/2.0/connector-service/feature-flags/ODBC/1.0 HTTP/1.1\r\nHost: x\r\n"
                       "Authorization: Bearer t0k\r\n\r\n");
    EXPECT_EQ(file.m_options.m_featureFlagsAnswer, ServiceHttpBody(flag));
    // The reply counts the entries of protoLogs, here 2. The empty items list adds nothing to the
    // number.
    const std::string posted = R"({"uploadTime":1,"items":[],"protoLogs":["{}","{}"]})";
    const std::string post = ServiceHttpExchange(
        server.Port(), "POST /telemetry-ext HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(posted.size()) +
                           "\r\n\r\n" + posted);
    EXPECT_EQ(R"({"numProtoSuccess":2})", ServiceHttpBody(post));
    // Other paths stay unknown.
    EXPECT_EQ(0u, ServiceHttpExchange(server.Port(), "GET /telemetry-ext HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 404", 0));

    std::ifstream stream(journal);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    // Three requests were sent, but the one for an unknown path leaves no line. Only the flag
    // request and the post are journalled.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(R"({"method":"FeatureFlags","call":1,"authorization":"Bearer t0k"})", lines[0]);
    // The post had no Authorization header, which is written as an empty text and not left out.
    // The comparison ends where the body starts.
    EXPECT_EQ(0u, lines[1].rfind(R"({"method":"TelemetryPost","call":1,"authorization":"","records":2,"body":)", 0))
        << lines[1];
    std::remove(journal.c_str());

    // A failing post and a flag answer that is no JSON, sent as written.
    file = ServiceScenarioFile::Parse(R"({"transport": "http", "telemetry": {"flags": "{not json", "postStatus": 503}})");
    ServiceTestServer failing(file.m_options);
    EXPECT_EQ("{not json", ServiceHttpBody(ServiceHttpExchange(
                               failing.Port(), "GET /api/2.0/connector-service/feature-flags/x HTTP/1.1\r\nHost: x\r\n\r\n")));
    EXPECT_EQ(0u, ServiceHttpExchange(failing.Port(),
                                      "POST /telemetry-ext HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}")
                      .rfind("HTTP/1.1 503", 0));
    // The first document has a telemetry section without flags, and the second has flags but the
    // status 7, which is no HTTP status code.
    for (const char* bad : {R"({"telemetry": {}})", R"({"telemetry": {"flags": "{}", "postStatus": 7}})"})
    {
        EXPECT_THROW(ServiceScenarioFile::Parse(bad), std::runtime_error) << bad;
    }
}

// A scenario pattern matches a statement of any length: a 500 KB multi-row INSERT is matched
// (and one that does not fit the pattern is not) without exhausting the serving thread's stack.
TEST(ServiceTestServerScenarios, ALongStatementIsMatchedWithoutRecursionPerCharacter)
{
    ServiceTestServer server;
    ServiceScenario insert;
    // The middle part takes everything between the first parenthesis and the last, with the inner
    // ones and the commas, so this one short pattern covers any number of rows.
    insert.m_pattern = "insert into t values \\(.*\\)";
    insert.m_hasResultSet = false;
    insert.m_modifiedRows = 7;
    server.AddScenario(insert);
    std::string statement = "INSERT INTO t VALUES ";
    // Rows are added until the text reaches 500 * 1024 bytes, so the number of rows follows from
    // their length. The running number makes each row different.
    for (int row = 0; statement.size() < 500 * 1024; ++row)
    {
        statement += "(" + std::to_string(row) + ", 'abcdefghij'), ";
    }
    // Each row adds a comma and a blank, and the last pair is cut off here. The text then ends in
    // the closing parenthesis that the pattern asks for.
    statement.resize(statement.size() - 2);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;
    const thrift_cli::TExecuteStatementResp executed = client.Execute(session, statement);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode) << executed.status.errorMessage;
    EXPECT_FALSE(executed.operationHandle.hasResultSet);
    // The same text with a stray character at its end matches no scenario.
    const thrift_cli::TExecuteStatementResp unmatched = client.Execute(session, statement + " x");
    EXPECT_NE(thrift_cli::TStatusCode::SUCCESS_STATUS, unmatched.status.statusCode);
}
