// The service client against a real Spark Thrift server (started by the ctest fixture, one
// per transport mode): session negotiation and the initial database, statements run through
// the client, result schemas of every basic type, server errors, SASL PLAIN, HTTP with a
// Basic header and clients in the wrong transport mode.
// Arrow first: the ODBC headers define BOOL, one of Arrow's type names.
#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/reader.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaSparkTestSupport.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "ServiceTestServer/ServiceForwarder.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    /// A table with a column of every basic type: one row of values (non-ASCII text too) and
    /// one of NULLs.
    void CreateBasicTypesTable(TolvaTCLIServiceClient& io_client)
    {
        // Dropping first makes the helper repeatable: several tests call it against the same
        // running server, and an INSERT into a table left from an earlier call would give four
        // rows where the tests expect two.
        io_client.ExecuteStatement("DROP TABLE IF EXISTS spark_basic_types", nullptr);
        // The column order is part of the contract. Tests reach columns by position, so dec must
        // stay at index 7, vc at 9 and ch at 10, and a new column belongs at the end.
        io_client.ExecuteStatement(
            "CREATE TABLE spark_basic_types (b BOOLEAN, t TINYINT, s SMALLINT, i INT, l BIGINT, f FLOAT, d DOUBLE, "
            "dec DECIMAL(10,2), str STRING, vc VARCHAR(20), ch CHAR(5), dt DATE, ts TIMESTAMP, bin BINARY) USING parquet",
            nullptr);
        // The values are picked to be exact as text. 1.5 and 2.25 have exact binary forms, 'ch' is
        // shorter than its CHAR(5) and shows the padding, and X'00FF' starts with a zero byte,
        // which text handling that stops at a terminator would lose.
        io_client.ExecuteStatement(
            "INSERT INTO spark_basic_types VALUES "
            "(true, 1, 2, 3, 4, 1.5, 2.25, 12345678.91, 'grüße ☃', 'vc', 'ch', DATE'2024-02-29', "
            "TIMESTAMP'2024-02-29 12:34:56.789', X'00FF'), "
            "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
            nullptr);
    }

    // The ORDER BY fixes the row order the tests index by: the row with i = 3 is row 0 and the row
    // of NULLs is row 1. Without NULLS LAST, Spark's ascending order would put the NULL row first.
    constexpr const char* SPARK_BASIC_TYPES_SELECT = "SELECT * FROM spark_basic_types ORDER BY i NULLS LAST";

    TEST_F(SparkServerTest, TheFirstSessionIsAnsweredWithV10AndPinnedWithoutExtensions)
    {
        SPARK_USE_OR_SKIP("binary");
        // The client connects to the relay's port instead of the server's, so the bytes it sent
        // can be decoded afterwards. The relay is declared outside the inner block because it has
        // to outlive the connection.
        SparkLoopbackRelay relay(m_server.m_port);
        {
            // This connection is destroyed at the end of the block, so whatever it sends while
            // closing is already behind it when the relay's streams are decoded below.
            SparkClientConnection connection(relay.Port(), 0);
            TolvaTCLIServiceClient& client = connection.Start();
            client.TestConnection();
            EXPECT_EQ(spark_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10, connection.m_session->GetServerProtocolVersion());
            EXPECT_EQ(spark_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10, client.GetProtocolVersion());
            EXPECT_TRUE(client.IsColumnBasedRows());
            EXPECT_FALSE(connection.m_settings.m_isDirectResultsEnabledForSession.Load());
            // A second session (after the first is forgotten) asks for the pinned version.
            connection.m_session->CloseSession(client.GetBackendCxn());
            client.TestConnection();
            auto context = connection.Run("SELECT 1");
            EXPECT_TRUE(context->m_isExecuted);
        }
        // Collected over all streams, in order, so the checks do not depend on whether the second
        // session reuses the first network connection.
        std::vector<SparkSentOpenSession> opens;
        for (const std::string& stream : relay.ClientStreams())
        {
            for (const SparkSentCall& call : DecodeSparkCalls(stream))
            {
                // Set for OpenSession calls only; the other calls in the stream are passed over.
                if (call.m_openSession)
                {
                    opens.push_back(*call.m_openSession);
                }
            }
        }
        // A lower bound, since further sessions would be fine as long as they are pinned too. It
        // is an ASSERT because opens[0] is read next.
        ASSERT_GE(opens.size(), 2u);
        // The first asks for the server's highest version; the extension field offering the
        // client's own highest is ignored by this server.
        EXPECT_FALSE(opens[0].m_clientProtocol.has_value());
        // Starts at 1 because the first request is the one that may not name a version; each later
        // one has to.
        for (std::size_t i = 1; i < opens.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "OpenSession " << i);
            ASSERT_TRUE(opens[i].m_clientProtocol.has_value());
            EXPECT_EQ(spark_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10, *opens[i].m_clientProtocol);
            // The 64-bit field may be absent. When it is sent it must repeat the pinned version,
            // or the server could be offered a higher one through it.
            if (opens[i].m_clientProtocolI64)
            {
                EXPECT_EQ(*opens[i].m_clientProtocol, *opens[i].m_clientProtocolI64) << "a pinned session is never offered more";
            }
        }
    }

    TEST_F(SparkServerTest, TheInitialDatabaseIsAppliedWithUse)
    {
        SPARK_USE_OR_SKIP("binary");
        {
            // The database is created over a connection of its own, closed before the tested one
            // starts, because the USE sent for a new session fails if the database does not exist
            // yet.
            SparkClientConnection setup(m_server.m_port, 0);
            setup.Start().ExecuteStatement("CREATE DATABASE IF NOT EXISTS spark_initial_db", nullptr);
        }
        SparkLoopbackRelay relay(m_server.m_port);
        SparkClientConnection connection(relay.Port(), 0);
        // Set before Start, so the name is in the settings by the time the session is opened.
        connection.m_settings.m_initialSchema = "spark_initial_db";
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        auto context = connection.Run("SELECT current_database()");
        const auto rows = connection.FetchAll(*context);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(std::optional<std::string>("spark_initial_db"), rows[0][0]);

        // current_database() shows only the outcome. The sent statements are searched as well, to
        // show that the client got there with a USE of its own.
        bool sawUse = false;
        // The tested client is the only one that goes through the relay, so its stream is the
        // first. at() throws if there is none, which fails the test instead of reading past the
        // end.
        for (const SparkSentCall& call : DecodeSparkCalls(relay.ClientStreams().at(0)))
        {
            // rfind with position 0 can match only at the start, so this is a "begins with" test,
            // in lower case. The database name is looked for anywhere after it, so quoting around
            // the name does not matter.
            if (call.m_execute && (0 == call.m_execute->statement.rfind("use ", 0)) &&
                (std::string::npos != call.m_execute->statement.find("spark_initial_db")))
            {
                sawUse = true;
            }
        }
        EXPECT_TRUE(sawUse) << "no USE of the initial database was sent";
    }

    TEST_F(SparkServerTest, EveryBasicTypeKeepsItsSqlTypeAndValues)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        // The feature level the connection gives a server of this age: decimals keep their
        // precision and scale.
        connection.m_settings.m_hiveVersionLevel = 4;
        TolvaTCLIServiceClient& client = connection.Start();
        CreateBasicTypesTable(client);

        auto context = connection.Run(SPARK_BASIC_TYPES_SELECT);
        const Kelvo::DSI::DSIResultSetColumns* columns = client.GetResultSetSchema(*context);
        ASSERT_NE(nullptr, columns);
        // In column order, as SELECT * returns them. STRING and VARCHAR both map to SQL_VARCHAR,
        // while CHAR keeps a type of its own, and FLOAT is the single-precision SQL_REAL.
        const struct
        {
            const char16_t* m_name;
            std::int16_t m_sqlType;
        } expected[] = {{u"b", SQL_BIT},          {u"t", SQL_TINYINT},  {u"s", SQL_SMALLINT},   {u"i", SQL_INTEGER},
                        {u"l", SQL_BIGINT},       {u"f", SQL_REAL},     {u"d", SQL_DOUBLE},     {u"dec", SQL_DECIMAL},
                        {u"str", SQL_VARCHAR},    {u"vc", SQL_VARCHAR}, {u"ch", SQL_CHAR},      {u"dt", SQL_TYPE_DATE},
                        {u"ts", SQL_TYPE_TIMESTAMP}, {u"bin", SQL_VARBINARY}};
        // The loop below asks for a column per expected entry, so a result with fewer columns must
        // stop the test here.
        ASSERT_EQ(std::size(expected), columns->GetColumnCount());
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            const auto* column = columns->GetColumn(static_cast<std::uint16_t>(i));
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(expected[i].m_name), column->GetName()) << i;
            EXPECT_EQ(expected[i].m_sqlType, column->GetMetadata()->GetSqlType()) << i;
        }
        // The qualifiers of DECIMAL(10,2), VARCHAR(20) and CHAR(5).
        EXPECT_EQ(10, columns->GetColumn(7)->GetMetadata()->GetPrecision());
        EXPECT_EQ(2, columns->GetColumn(7)->GetMetadata()->GetScale());
        EXPECT_EQ(20, columns->GetColumn(9)->GetMetadata()->GetLength());
        EXPECT_EQ(5, columns->GetColumn(10)->GetMetadata()->GetLength());

        const auto rows = connection.FetchAll(*context);
        ASSERT_EQ(2u, rows.size());
        // CHAR(5) comes back padded, so 'ch' has three trailing spaces. The binary value needs its
        // length of 2 spelled out: built from the bare literal, the string would end at the
        // leading zero byte and be empty.
        const std::vector<std::optional<std::string>> first = {
            "true", "1", "2", "3", "4", "1.5", "2.25", "12345678.91", "grüße ☃", "vc", "ch   ", "2024-02-29",
            "2024-02-29 12:34:56.789", std::string("\x00\xff", 2)};
        EXPECT_EQ(first, rows[0]);
        for (std::size_t i = 0; i < rows[1].size(); ++i)
        {
            EXPECT_EQ(std::nullopt, rows[1][i]) << "column " << i;
        }
    }

    TEST_F(SparkServerTest, ASlowQueryIsPolledToFinished)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkLoopbackRelay relay(m_server.m_port);
        SparkClientConnection connection(relay.Port(), 0);
        connection.m_settings.m_asyncExecPollInterval = 50;
        connection.Start().TestConnection();
        // Thread.sleep takes a Java long, hence the cast to BIGINT. The 1500 milliseconds keep the
        // statement running on the server long enough to be polled; only the second column, 7, has
        // a value worth checking.
        auto context = connection.Run("SELECT reflect('java.lang.Thread', 'sleep', CAST(1500 AS BIGINT)) AS slept, 7 AS seven");
        EXPECT_TRUE(context->m_isSucceeded);
        const auto rows = connection.FetchAll(*context);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(std::optional<std::string>("7"), rows[0][1]);
        // The operation's end is read from the server, after the statement was sent.
        std::vector<std::string> methods;
        bool isAsync = false;
        for (const SparkSentCall& call : DecodeSparkCalls(relay.ClientStreams().at(0)))
        {
            methods.push_back(call.m_method);
            if (call.m_execute)
            {
                // runAsync is an optional Thrift field, so its value counts only if __isset says
                // that it was sent. With several statements in the stream the last one decides.
                isAsync = call.m_execute->__isset.runAsync && call.m_execute->runAsync;
            }
        }
        EXPECT_TRUE(isAsync) << "the statement was not sent to run asynchronously";
        // Searching backwards finds the last ExecuteStatement. base() of a reverse iterator points
        // one element further on, so for OpenSession, ExecuteStatement, GetOperationStatus the
        // forward search below starts at index 2 and sees only calls made after the statement.
        const auto sent = std::find(methods.rbegin(), methods.rend(), "ExecuteStatement");
        // Must hold before base() is used: for rend() it is the beginning of the list, and a
        // status call from before any statement would then count.
        ASSERT_NE(methods.rend(), sent);
        EXPECT_NE(methods.end(), std::find(sent.base(), methods.end(), "GetOperationStatus"));
    }

    TEST_F(SparkServerTest, ServerErrorsCarryTheServersText)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        connection.Start();
        // The first statement fails in the parser and the second in the analysis of a well-formed
        // query. Both must end in the same client key and differ only in the server's text.
        const struct
        {
            const char* m_statement;
            const char* m_serverText;
        } cases[] = {{"SELEC 1", "PARSE_SYNTAX_ERROR"}, {"SELECT * FROM spark_no_such_table", "TABLE_OR_VIEW_NOT_FOUND"}};
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_statement);
            std::string text;
            // Two things are checked for each failure: the key, which the client chose, and the
            // text, which has to carry the server's own error name through.
            const std::string key = SparkErrorKey([&] { connection.Run(testCase.m_statement); }, &text);
            EXPECT_EQ("TolvaHQLSyntaxOrSemanticError", key);
            EXPECT_NE(std::string::npos, text.find(testCase.m_serverText)) << text;
        }
        // The session stays usable after the errors.
        EXPECT_TRUE(connection.Run("SELECT 1")->m_isExecuted);
    }

    /// Connects in the transport mode, checks the stock protocol and reads back a word.
    void ExpectConnectsAndSelects(std::uint16_t in_port, std::int32_t in_transportMode, const std::string& in_word)
    {
        // The callers run this once per transport mode; the mode goes into the connection's
        // settings, and all that follows is the same for each of them.
        SparkClientConnection connection(in_port, in_transportMode);
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        EXPECT_EQ(spark_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V10, client.GetProtocolVersion());
        // The word is put between the quotes as it stands, so callers must pass one without a
        // quote or backslash.
        auto context = connection.Run("SELECT '" + in_word + "' AS word");
        const auto rows = connection.FetchAll(*context);
        // An ASSERT returns from this helper only, not from the calling test, and needs a void
        // function. Nothing in the callers depends on the rows, so that is enough.
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(std::optional<std::string>(in_word), rows[0][0]);
    }

    TEST_F(SparkServerTest, SaslPlainConnectsAndRuns)
    {
        SPARK_USE_OR_SKIP("sasl");
        // Transport mode 1 is SASL; 0 is plain binary and 2 is HTTP throughout these tests.
        ExpectConnectsAndSelects(m_server.m_port, 1, "sasl");
    }

    TEST_F(SparkServerTest, HttpWithBasicConnectsAndRuns)
    {
        SPARK_USE_OR_SKIP("http");
        // A socket belongs to the network namespace its thread is in when it is created, so the
        // scope has to be entered before the connection is made and held by a named object until
        // the test ends.
        SparkNetworkNamespaceScope inside(m_server.m_pid);
        if (!inside.IsEntered())
        {
            GTEST_SKIP() << "cannot enter the HTTP server's network namespace (needs root)";
        }
        ExpectConnectsAndSelects(m_server.m_port, 2, "http");
    }

    TEST_F(SparkServerTest, ACutConnectionFailsTheNextCallAndANewConnectionWorks)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkLoopbackRelay relay(m_server.m_port);
        {
            SparkClientConnection connection(relay.Port(), 0);
            connection.Start().TestConnection();
            EXPECT_TRUE(connection.Run("SELECT 1")->m_isExecuted);
            // The statement before has shown that this connection works, so the failure of the
            // next call can only come from the cut.
            relay.Cut();
            // Reconnecting is the fetch path's business; here the call must fail, not hang.
            EXPECT_THROW(connection.Run("SELECT 2"), std::exception);
        }
        // The same relay serves the new client, which shows that the cut ended the existing
        // connection and not the way to the server.
        SparkClientConnection again(relay.Port(), 0);
        again.Start().TestConnection();
        auto context = again.Run("SELECT 3");
        const auto rows = again.FetchAll(*context);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(std::optional<std::string>("3"), rows[0][0]);
        // One stream per client connection. A third would mean that the failing call had quietly
        // reconnected before it threw.
        EXPECT_EQ(2u, relay.ClientStreams().size());
    }

    /// The cells of Arrow batches (each read behind the schema message) as text, in the
    /// forms the columnar rows of a direct fetch take.
    std::vector<std::vector<std::optional<std::string>>> SparkArrowRows(const std::string& in_schema,
                                                                        const std::vector<spark_cli::TSparkArrowBatch>& in_batches)
    {
        // Without a format, to_chars writes the shortest text that reads back as the same value,
        // so 2.25 becomes "2.25". Each type uses its own overload, which keeps a float from
        // showing the digits of its double form. No terminator is written, so the end comes from
        // result.ptr.
        const auto number = [](auto in_value) {
            char text[64];
            const auto result = std::to_chars(text, text + sizeof(text), in_value);
            return std::string(text, result.ptr);
        };
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (const spark_cli::TSparkArrowBatch& batch : in_batches)
        {
            // An Arrow stream must begin with its schema message, but the server sends the schema
            // apart from the batches. Each batch therefore gets a reader of its own over schema
            // and batch bytes joined together. ValueOrDie ends the process on unreadable bytes.
            auto reader = arrow::ipc::RecordBatchStreamReader::Open(
                              std::make_shared<arrow::io::BufferReader>(arrow::Buffer::FromString(in_schema + batch.batch)))
                              .ValueOrDie();
            const std::shared_ptr<arrow::RecordBatch> records = reader->Next().ValueOrDie();
            // Only one record batch is read per entry, so the row count the server states must be
            // that of this batch alone. It is an EXPECT because ASSERT cannot be used in a
            // function that returns a value.
            EXPECT_EQ(batch.rowCount, records->num_rows());
            for (std::int64_t row = 0; row < records->num_rows(); ++row)
            {
                std::vector<std::optional<std::string>> cells;
                for (const std::shared_ptr<arrow::Array>& column : records->columns())
                {
                    // Must come before the typed reads: Value(row) does not look at the validity
                    // bits and would return whatever lies in a NULL slot. The empty emplace_back
                    // adds a nullopt, the form a direct fetch gives NULL.
                    if (column->IsNull(row))
                    {
                        cells.emplace_back();
                        continue;
                    }
                    switch (column->type_id())
                    {
                    case arrow::BooleanType::type_id:
                        cells.emplace_back(static_cast<const arrow::BooleanArray&>(*column).Value(row) ? "true" : "false");
                        break;
                    case arrow::Int8Type::type_id:
                        cells.emplace_back(number(static_cast<int>(static_cast<const arrow::Int8Array&>(*column).Value(row))));
                        break;
                    case arrow::Int16Type::type_id: cells.emplace_back(number(static_cast<const arrow::Int16Array&>(*column).Value(row))); break;
                    case arrow::Int32Type::type_id: cells.emplace_back(number(static_cast<const arrow::Int32Array&>(*column).Value(row))); break;
                    case arrow::Int64Type::type_id: cells.emplace_back(number(static_cast<const arrow::Int64Array&>(*column).Value(row))); break;
                    case arrow::FloatType::type_id: cells.emplace_back(number(static_cast<const arrow::FloatArray&>(*column).Value(row))); break;
                    case arrow::DoubleType::type_id: cells.emplace_back(number(static_cast<const arrow::DoubleArray&>(*column).Value(row))); break;
                    // The raw bytes are kept, zero bytes included, so X'00FF' stays the two-byte
                    // string of the direct fetch.
                    case arrow::BinaryType::type_id: cells.emplace_back(static_cast<const arrow::BinaryArray&>(*column).GetString(row)); break;
                    // Asked for as Arrow decimals; their text is the stock server's.
                    case arrow::Decimal128Type::type_id:
                        // FormatValue applies the scale of the column: the stored integer
                        // 1234567891 with scale 2 becomes "12345678.91".
                        cells.emplace_back(static_cast<const arrow::Decimal128Array&>(*column).FormatValue(row));
                        break;
                    case arrow::Date32Type::type_id:
                    {
                        // Days since 1970-01-01, as the text the direct fetch gives.
                        std::int16_t year = 0;
                        std::uint16_t month = 0;
                        std::uint16_t day = 0;
                        // For example, day 19782 gives year 2024, month 2, day 29, printed below
                        // as "2024-02-29". The zero padding is needed for the text to equal that
                        // of the direct fetch.
                        Kelvo::Tolva::DaysToCivilDate(static_cast<const arrow::Date32Array&>(*column).Value(row), year, month, day);
                        char text[24];
                        std::snprintf(text, sizeof(text), "%04d-%02u-%02u", year, month, day);
                        cells.emplace_back(text);
                        break;
                    }
                    // Everything else is read as a string through an unchecked cast. That fits
                    // STRING, VARCHAR and CHAR, and timestamps when they are sent as text; a
                    // column type with another Arrow layout needs its own case above.
                    default: cells.emplace_back(static_cast<const arrow::StringArray&>(*column).GetString(row)); break;
                    }
                }
                rows.push_back(std::move(cells));
            }
        }
        return rows;
    }

    /// The service test server forwarding to the binary-mode server, answering as the
    /// service does: its own protocol even to a client that names none.
    ServiceServerOptions SparkForwardingOptions(std::uint16_t in_sparkPort)
    {
        ServiceServerOptions options;
        options.m_forwardPort = in_sparkPort;
        // The value is copied here, so a caller that changes m_maxProtocol afterwards has to set
        // this option again too.
        options.m_protocolWithoutClientProtocol = options.m_maxProtocol;
        return options;
    }

    TEST_F(SparkServerTest, AForwardedSelectComesBackAsArrowBatchesEqualToTheDirectFetch)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection direct(m_server.m_port, 0);
        CreateBasicTypesTable(direct.Start());
        auto directContext = direct.Run(SPARK_BASIC_TYPES_SELECT);
        // The rows fetched straight from the stock server are the reference, so the test holds the
        // forwarded path against the direct one and not against fixed text.
        const auto expected = direct.FetchAll(*directContext);
        // Without this check, two empty results would pass as equal further down.
        ASSERT_EQ(2u, expected.size());

        // Declared before the connection that uses it, so it is destroyed after it and still there
        // when the client closes its session.
        ServiceTestServer forwarding(SparkForwardingOptions(m_server.m_port));
        SparkClientConnection connection(forwarding.Port(), 0);
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        // The SPARK protocol versions are numbered above the HIVE ones, so this tells the
        // service's answer from the V10 of the stock server.
        EXPECT_GE(client.GetProtocolVersion(), spark_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1);
        // Switched on by hand once the session is open and before the statement runs, so that the
        // execute request asks for the direct results checked next.
        connection.m_settings.m_isDirectResultsEnabledForSession = true;
        auto context = connection.Run(SPARK_BASIC_TYPES_SELECT);
        ASSERT_TRUE(context->m_executeResponse.__isset.directResults);
        // A reference into the context, not a copy, so the context has to stay alive for all the
        // checks below.
        const spark_cli::TSparkDirectResults& results = context->m_executeResponse.directResults;
        // The execution takes the description out of the direct results into the context.
        EXPECT_TRUE(context->m_hasDirectResultSetMetadata);
        ASSERT_NE(nullptr, context->m_resultSetMetadata);
        const spark_cli::TGetResultSetMetadataResp& metadata = *context->m_resultSetMetadata;
        ASSERT_TRUE(results.__isset.resultSet);
        EXPECT_EQ(spark_cli::TSparkRowSetFormat::ARROW_BASED_SET, metadata.resultFormat);
        ASSERT_TRUE(results.resultSet.results.__isset.arrowBatches);
        // Comparing whole rows covers values, NULLs, padding and row order in one step.
        EXPECT_EQ(expected, SparkArrowRows(metadata.arrowSchema, results.resultSet.results.arrowBatches));
        // The schema travels too: the qualifiers of the stock server's metadata.
        const Kelvo::DSI::DSIResultSetColumns* columns = client.GetResultSetSchema(*context);
        ASSERT_NE(nullptr, columns);
        // Index 7 is the dec column and index 10 the ch column of the table made above.
        EXPECT_EQ(SQL_DECIMAL, columns->GetColumn(7)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_CHAR, columns->GetColumn(10)->GetMetadata()->GetSqlType());
    }

    TEST_F(SparkServerTest, AForwardedCatalogCallListsTheTablesAndAForwardedErrorKeepsItsText)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection direct(m_server.m_port, 0);
        CreateBasicTypesTable(direct.Start());

        ServiceTestServer forwarding(SparkForwardingOptions(m_server.m_port));
        SparkClientConnection connection(forwarding.Port(), 0);
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        spark_cli::TGetTablesReq request;
        // The request is built by hand and sent on the backend connection, so nothing fills in the
        // session for it.
        request.sessionHandle = connection.m_session->GetSession(client.GetBackendCxn());
        // Optional Thrift fields are written only when their __isset flag is on. The __set_
        // functions set value and flag together; a plain assignment would leave the filter out of
        // the request.
        request.__set_schemaName("default");
        // Of the tables these tests create, only spark_basic_types fits the pattern.
        // spark_forward_cancel does not, so one row is right whichever tests ran before.
        request.__set_tableName("spark_basic%");
        spark_cli::TSparkGetDirectResults wanted;
        // Well above the single row expected, so the whole list fits into the direct results and
        // no fetch has to follow.
        wanted.maxRows = 100;
        request.__set_getDirectResults(wanted);
        spark_cli::TGetTablesResp response;
        client.GetBackendCxn()->GetTables(response, request);
        ASSERT_EQ(spark_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode) << response.status.errorMessage;
        ASSERT_TRUE(response.__isset.directResults);
        const auto rows = SparkArrowRows(response.directResults.resultSetMetadata.arrowSchema,
                                         response.directResults.resultSet.results.arrowBatches);
        ASSERT_EQ(1u, rows.size());
        // TABLE_SCHEM, TABLE_NAME, TABLE_TYPE in the stock layout.
        EXPECT_EQ(std::optional<std::string>("default"), rows[0][1]);
        EXPECT_EQ(std::optional<std::string>("spark_basic_types"), rows[0][2]);
        EXPECT_EQ(std::optional<std::string>("TABLE"), rows[0][3]);

        std::string text;
        // The same statement and key as in the direct error test: forwarding must change neither
        // the classification nor the server's text.
        EXPECT_EQ("TolvaHQLSyntaxOrSemanticError",
                  SparkErrorKey([&] { connection.Run("SELECT * FROM spark_no_such_table"); }, &text));
        EXPECT_NE(std::string::npos, text.find("TABLE_OR_VIEW_NOT_FOUND")) << text;
    }

    /// One raw status call through the client's connection.
    spark_cli::TGetOperationStatusResp SparkStatusOf(TolvaTCLIServiceClient& io_client, const spark_cli::TOperationHandle& in_handle)
    {
        spark_cli::TGetOperationStatusReq request;
        request.operationHandle = in_handle;
        spark_cli::TGetOperationStatusResp response;
        // Goes past the client's own polling, so one call yields one state and the test can watch
        // the steps itself.
        io_client.GetBackendCxn()->GetOperationStatus(response, request);
        return response;
    }

    /// Forwarded statements the service does not hold back (no wait): a query, answered running
    /// or ended (the stock server's status call itself waits a while), comes back with the rows
    /// of the direct fetch; one that would run for hours is answered running at every poll, and
    /// its cancel reaches the stock server, which ends it there.
    TEST_F(SparkServerTest, AForwardedStatementStillRunningIsPolledOrCancelledOnTheStockServer)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection direct(m_server.m_port, 0);
        TolvaTCLIServiceClient& directClient = direct.Start();
        CreateBasicTypesTable(directClient);
        // A fresh, empty table gives the count at the end its meaning: 0 rows can only mean that
        // the cancelled INSERT wrote nothing.
        directClient.ExecuteStatement("DROP TABLE IF EXISTS spark_forward_cancel", nullptr);
        directClient.ExecuteStatement("CREATE TABLE spark_forward_cancel (n BIGINT) USING parquet", nullptr);
        auto directContext = direct.Run(SPARK_BASIC_TYPES_SELECT);
        const auto expected = direct.FetchAll(*directContext);

        ServiceServerOptions options = SparkForwardingOptions(m_server.m_port);
        // With no wait the service hands back the operation handle at once, without holding the
        // answer until the statement ends.
        options.m_forwardWait = std::chrono::milliseconds(0);
        ServiceTestServer forwarding(options);
        SparkClientConnection connection(forwarding.Port(), 0);
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        // Run comes back only when a statement has ended, so the one that counts for hours could
        // never be cancelled through it. This lambda sends the bare request and returns the handle
        // while the statement is still running.
        const auto execute = [&](const std::string& in_text) {
            spark_cli::TExecuteStatementReq request;
            request.sessionHandle = connection.m_session->GetSession(client.GetBackendCxn());
            request.statement = in_text;
            request.__set_runAsync(true);
            spark_cli::TExecuteStatementResp response;
            client.GetBackendCxn()->ExecuteStatement(response, request);
            EXPECT_EQ(spark_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode) << response.status.errorMessage;
            return response.operationHandle;
        };

        const spark_cli::TOperationHandle select = execute(SPARK_BASIC_TYPES_SELECT);
        spark_cli::TGetOperationStatusResp status = SparkStatusOf(client, select);
        // There is no pause in the loop; the pace comes from the status call itself. Any state
        // other than RUNNING ends it, and the assertion after it tells success from failure.
        while (spark_cli::TOperationState::RUNNING_STATE == status.operationState)
        {
            status = SparkStatusOf(client, select);
        }
        ASSERT_EQ(spark_cli::TOperationState::FINISHED_STATE, status.operationState) << status.errorMessage;
        spark_cli::TGetResultSetMetadataReq metadataRequest;
        metadataRequest.operationHandle = select;
        spark_cli::TGetResultSetMetadataResp metadata;
        // The execute request asked for no direct results, so the schema has to be fetched
        // separately. Without it the batches cannot be decoded.
        client.GetBackendCxn()->GetResultSetMetadata(metadata, metadataRequest);
        spark_cli::TFetchResultsReq fetch;
        fetch.operationHandle = select;
        // The table has two rows, so one page of up to 100 holds them all and no second fetch is
        // needed.
        fetch.maxRows = 100;
        spark_cli::TFetchResultsResp page;
        client.GetBackendCxn()->FetchResults(page, fetch);
        EXPECT_EQ(expected, SparkArrowRows(metadata.arrowSchema, page.results.arrowBatches));

        // Counts 10^15 rows before it inserts anything: still running at every poll.
        const auto cancelsLogged = [&] {
            std::ifstream log(m_server.m_logFile);
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::size_t count = 0;
            for (std::size_t at = text.find("Cancel query with"); std::string::npos != at; at = text.find("Cancel query with", at + 1))
            {
                ++count;
            }
            return count;
        };
        // The log may hold cancels from earlier work on this server, so only the increase over
        // this number counts. It has to be taken before the cancel is sent.
        const std::size_t cancelsBefore = cancelsLogged();
        // The count must be complete before its single row can be inserted. Even at 10^9 rows a
        // second in each of the two partitions that would take 500000 seconds, so the cancel
        // always comes first.
        const spark_cli::TOperationHandle endless =
            execute("INSERT INTO spark_forward_cancel SELECT count(*) FROM range(0, 1000000000000000, 1, 2)");
        EXPECT_EQ(spark_cli::TOperationState::RUNNING_STATE, SparkStatusOf(client, endless).operationState);
        spark_cli::TCancelOperationReq cancel;
        cancel.operationHandle = endless;
        spark_cli::TCancelOperationResp cancelled;
        client.GetBackendCxn()->CancelOperation(cancelled, cancel);
        EXPECT_EQ(spark_cli::TStatusCode::SUCCESS_STATUS, cancelled.status.statusCode) << cancelled.status.errorMessage;
        // The service reports the cancelled statement as ended with an error, and does so on the
        // first status call after the cancel.
        EXPECT_EQ(spark_cli::TOperationState::ERROR_STATE, SparkStatusOf(client, endless).operationState);
        // The stock server ended it: its log says so (the service may still have been starting
        // the statement there when the cancel came, and cancels it once it runs), and nothing
        // was inserted.
        while (cancelsLogged() == cancelsBefore)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Counted once more after the wait: a statement cancelled both by the request and again on
        // its start would show up as two.
        EXPECT_EQ(cancelsBefore + 1, cancelsLogged()) << "the stock server got more than one cancel";
        // Asked over the direct connection, so the answer is the stock server's own. Had the
        // INSERT gone through, its one row would make this 1.
        auto counted = direct.Run("SELECT count(*) FROM spark_forward_cancel");
        EXPECT_EQ((std::vector<std::vector<std::optional<std::string>>>{{std::string("0")}}), direct.FetchAll(*counted));
    }

    /// How a connection of the client mode to the server ends: the key the transport
    /// classification gives its failure (none when it connected), with the failure's text.
    std::string SparkMismatchKey(const SparkServerInfo& in_server, std::int32_t in_clientMode, std::string& out_text)
    {
        // Never started: the object only supplies settings for the port and client mode. The
        // client itself is made by the factory below, so that the bare transport failure can be
        // caught here.
        SparkClientConnection connection(in_server.m_port, in_clientMode);
        // A server that waits for the rest of a frame it misread never answers: the timeout
        // only bounds that wait.
        connection.m_settings.m_socketTimeout = 3;
        Kelvo::Tolva::TolvaHiveCxnFactory factory(connection.m_settings, nullptr, nullptr);
        apache::thrift::transport::TSocket* socket = nullptr;
        try
        {
            std::unique_ptr<spark_cli::TCLIServiceIf> client;
            // Modes 0 and 1 share the second call; which of the two it becomes depends on the
            // settings given to the factory.
            if (2 == in_clientMode)
            {
                client = factory.CreateNonThreadSafeHS2HttpCxn(socket);
            }
            else
            {
                client = factory.CreateNonThreadSafeHS2NonHttpCxn(socket);
            }
            spark_cli::TOpenSessionReq request;
            spark_cli::TOpenSessionResp response;
            // The first service call sent to the server. Creating the client is inside the try as
            // well, so a failure while the transport is set up is classified in the same way.
            client->OpenSession(response, request);
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            out_text = std::to_string(e.getType()) + ": " + e.what();
            // The classification reports its result by throwing, so it is run inside
            // SparkErrorKey, which catches the driver error and returns its key. The client mode
            // is passed along because the outcome depends on it.
            return SparkErrorKey(
                [&] { Kelvo::ThriftExtension::TEUtils::HandleTransportException(e, connection.m_settings, in_clientMode); });
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            out_text = e.what();
            // Already a driver error with a key of its own, so it is read directly and not
            // classified again.
            return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        catch (const std::exception& e)
        {
            out_text = std::string("other: ") + e.what();
            // No case expects this key, so an exception of another kind fails the test, with its
            // text in the message.
            return "?";
        }
        // Reached when OpenSession returned without throwing. The empty key matches none of the
        // cases, so a wrong-mode client that connects fails the test.
        return {};
    }

    TEST_F(SparkServerTest, AClientInTheWrongTransportModeGetsTheMismatchKey)
    {
        // The mismatch keys are given for a peer that waits for the rest of a frame it
        // misread, until the client times out. This server instead ends the connection at
        // once: the client sees end-of-file (SASL and binary) or a reply it cannot read
        // (HTTP), and the classification gives the generic receive error (message
        // standardisation is on by default) or the detailed HTTP error. What matters here:
        // no wrong-mode client ever gets through, and each gets a definite error.
        const struct
        {
            const char* m_serverMode;
            std::int32_t m_clientMode;
            const char* m_key;
        } cases[] = {
            {"binary", 1, "DSCurlRecvError"},
            {"sasl", 0, "DSCurlRecvError"},
            {"binary", 2, "TEHTTPClientDetailedException"},
            {"sasl", 2, "TEHTTPClientDetailedException"},
        };
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(testing::Message() << testCase.m_serverMode << " server, client mode " << testCase.m_clientMode);
            // Called directly because the server changes from case to case: each call sets
            // m_server for the check that follows.
            if (!Use(testCase.m_serverMode))
            {
                // Leaves the whole test, not just this case, so the cases after an unavailable
                // server are not run.
                GTEST_SKIP() << m_server.m_skipReason;
            }
            std::string text;
            // The message is put together only after the comparison, so text already holds what
            // the call wrote into it.
            EXPECT_EQ(testCase.m_key, SparkMismatchKey(m_server, testCase.m_clientMode, text)) << text;
        }
    }
}
