// The first-generation thread-safe client against the first-generation test server: its trace
// and parameter lines, the masked statement, the exceptions it lets pass and its use as the
// database manager's executor.
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "HiveServer1TestServer/Tests/HiveServer1TestClient.h"
#include <stdexcept>
#include "Support/RecordingLogger.h"

using Kelvo::Tolva::ITolvaHS1Executor;
using Kelvo::Tolva::TolvaThriftHiveThreadSafeClient;
using KelvoTest::HiveServer1TestServer;
using KelvoTest::RecordingLogger;
namespace hive = Apache::Hadoop::Hive;

namespace
{
    // Server, logger, connection and client are built in the order of the members: the connection
    // needs the server's port, and the client is handed the protocol and the logger's address.
    // Destruction runs backwards, so the client can still log its end.
    struct HS1ClientFixture
    {
        explicit HS1ClientFixture(Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_TRACE)
            : m_logger(in_level), m_connection(m_server.Port())
        {
            KelvoTest::HS1Catalog catalog;
            catalog.m_databases["sales"] = {{"orders", {{"id", "int", ""}}, {{"1"}}}};
            m_server.SetCatalog(catalog);
            // Built last, after the catalog is set; the constructor already logs, which is why
            // Lines leaves entrance entries out.
            m_client = std::make_unique<TolvaThriftHiveThreadSafeClient>(m_connection.m_protocol, &m_logger);
        }

        /// The client's lines after construction: operation, function and text.
        std::vector<std::string> Lines() const
        {
            std::vector<std::string> lines;
            for (const RecordingLogger::Entry& entry : m_logger.Entries())
            {
                // Checked for each entry, entrance lines included, so a wrong namespace or class
                // name fails any test that calls Lines.
                EXPECT_EQ("Kelvo::QuarventisODBC", entry.m_namespace);
                EXPECT_EQ("QOThriftHiveThreadSafeClient", entry.m_className);
                if ("LogFunctionEntrance" != entry.m_operation)
                {
                    lines.push_back(entry.m_operation + " " + entry.m_functionName + " " + entry.m_message);
                }
            }
            return lines;
        }

        HiveServer1TestServer m_server;
        RecordingLogger m_logger;
        KelvoTest::HS1TestConnection m_connection;
        std::unique_ptr<TolvaThriftHiveThreadSafeClient> m_client;
    };

    // A fetchN reply carrying the server's error.
    void FetchError(const std::string& in_method, std::int32_t in_sequenceId, apache::thrift::protocol::TProtocol& io_output)
    {
        using namespace apache::thrift::protocol;
        // The hook writes a whole reply by hand: message header, result struct, field 1 with the
        // exception struct, and a stop for each struct. Flushing is left to the server, which does
        // it after the hook returns.
        io_output.writeMessageBegin(in_method, T_REPLY, in_sequenceId);
        io_output.writeStructBegin("result");
        io_output.writeFieldBegin("ex", T_STRUCT, 1);
        hive::HiveServerException error;
        error.__set_message("fetch failed");
        error.__set_errorCode(7);
        error.__set_SQLState("HY000");
        io_output.writeStructBegin("HiveServerException");
        io_output.writeFieldBegin("message", T_STRING, 1);
        io_output.writeString(error.message);
        io_output.writeFieldEnd();
        io_output.writeFieldBegin("errorCode", T_I32, 2);
        io_output.writeI32(error.errorCode);
        io_output.writeFieldEnd();
        io_output.writeFieldStop();
        io_output.writeStructEnd();
        io_output.writeFieldEnd();
        io_output.writeFieldStop();
        io_output.writeStructEnd();
        io_output.writeMessageEnd();
    }
}

TEST(TolvaThriftHiveThreadSafeClient, FailingFetchIsTracedAndReleasesTheLock)
{
    HS1ClientFixture fixture;
    // The fault hits the first fetchN; the empty text is not used by this kind.
    fixture.m_server.AddFault({"fetchN", 1, KelvoTest::HS1FaultKind::RawReply, "", FetchError});
    std::vector<std::string> rows{"earlier"};
    try
    {
        fixture.m_client->fetchN(rows, 100);
        // Reached when fetchN returns normally; without it a swallowed error would pass the test.
        FAIL() << "the server's error was not passed on";
    }
    catch (const hive::HiveServerException& e)
    {
        EXPECT_EQ("fetch failed", e.message);
        EXPECT_EQ(7, e.errorCode);
    }
    // The leave line is expected although fetchN threw: enter and leave have to pair up on the
    // error path too.
    EXPECT_EQ((std::vector<std::string>{"LogDebug fetchN \n    numRows = 100", "LogTrace fetchN +++++ profile enter +++++",
                                        "LogTrace fetchN +++++ profile leave +++++"}),
              fixture.Lines());
    // Another thread gets the lock and the connection is in step.
    std::vector<std::string> databases;
    // launch::async forces a new thread. On this thread a lock that can be taken twice would hide
    // one that was never released; get waits for the call and passes on its exception.
    std::async(std::launch::async, [&] { fixture.m_client->get_all_databases(databases); }).get();
    EXPECT_EQ((std::vector<std::string>{"default", "sales"}), databases);
}

TEST(TolvaThriftHiveThreadSafeClient, ParameterLinesNameTheArguments)
{
    HS1ClientFixture fixture;
    // The two leading blanks stay in the log line, which masks all after the equals sign; the
    // server must still see the blanks and the value.
    fixture.m_client->execute("  SET fs.secret.key = abc");
    std::vector<std::string> tables;
    fixture.m_client->get_all_tables(tables, "sales");
    std::vector<hive::FieldSchema> columns;
    // Two arguments give one log entry with a line for each, so the call still makes three
    // entries.
    fixture.m_client->get_schema(columns, "sales", "orders");
    EXPECT_EQ(1u, columns.size());
    EXPECT_EQ((std::vector<std::string>{
                  "LogDebug execute \n    query =   SET fs.secret.key =*****",
                  "LogTrace execute +++++ profile enter +++++",
                  "LogTrace execute +++++ profile leave +++++",
                  "LogDebug get_all_tables \n    db_name = sales",
                  "LogTrace get_all_tables +++++ profile enter +++++",
                  "LogTrace get_all_tables +++++ profile leave +++++",
                  "LogDebug get_schema \n    db_name = sales\n    table_name = orders",
                  "LogTrace get_schema +++++ profile enter +++++",
                  "LogTrace get_schema +++++ profile leave +++++",
              }),
              fixture.Lines());
    // The server got the statement unmasked.
    EXPECT_EQ(std::vector<std::string>{"  SET fs.secret.key = abc"}, fixture.m_server.Calls().front().m_arguments);
}

TEST(TolvaThriftHiveThreadSafeClient, QuietBelowDebugAndUnlockedCallsUntraced)
{
    // At LOG_INFO neither the parameter line nor the enter and leave lines may appear.
    HS1ClientFixture fixture(Kelvo::Support::LOG_INFO);
    fixture.m_client->execute("select * from sales.orders");
    EXPECT_TRUE(fixture.Lines().empty());

    // A second fixture at the default trace level, so an empty log now comes from the calls
    // themselves and not from the level.
    HS1ClientFixture traced;
    std::string version;
    traced.m_client->getVersion(version);
    hive::HiveClusterStatus status;
    traced.m_client->getClusterStatus(status);
    std::vector<std::string> databases;
    traced.m_client->get_databases(databases, "*");
    EXPECT_EQ("0.13", version);
    EXPECT_TRUE(traced.Lines().empty());
}

TEST(TolvaThriftHiveThreadSafeClient, ServesAsTheStatementExecutor)
{
    HS1ClientFixture fixture;
    // The calls go through the interface, so they reach the server only if the client overrides
    // both methods.
    ITolvaHS1Executor& executor = *fixture.m_client;
    executor.execute("use sales");
    executor.clean();
    const std::vector<KelvoTest::HS1CallRecord> calls = fixture.m_server.Calls();
    // ASSERT stops the test here when the count differs, as the indexing below could run past the
    // end.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("execute", calls[0].m_method);
    EXPECT_EQ(std::vector<std::string>{"use sales"}, calls[0].m_arguments);
    EXPECT_EQ("clean", calls[1].m_method);
    // A statement the server refuses reaches the executor's caller as the server's error.
    EXPECT_THROW(executor.execute("use nowhere"), hive::HiveServerException);
}

TEST(TolvaThriftHiveThreadSafeClient, LogsItsLifeAndNeedsALogger)
{
    HS1ClientFixture fixture;
    // Destroys the client while the logger still lives, so that the destructor's entry is in the
    // log before it is read.
    fixture.m_client.reset();
    std::vector<std::string> functions;
    for (const RecordingLogger::Entry& entry : fixture.m_logger.Entries())
    {
        EXPECT_EQ("LogFunctionEntrance", entry.m_operation);
        functions.push_back(entry.m_functionName);
    }
    EXPECT_EQ((std::vector<std::string>{"QOThriftHiveThreadSafeClient", "~QOThriftHiveThreadSafeClient"}), functions);
    // The names were gathered before this, so whatever the failing constructor logs cannot change
    // the check above.
    EXPECT_THROW(TolvaThriftHiveThreadSafeClient(fixture.m_connection.m_protocol, nullptr), std::runtime_error);
}
