// The service client's fetch, cancel and reconnect paths against a real Spark Thrift server:
// a million rows paged through FetchNext, a long query cancelled from another thread, and
// connections cut before, during and after a statement by the loopback relay.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSparkTestSupport.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext;
using Kelvo::Tolva::TolvaRowSetBuffer;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    class SparkFetchTest : public SparkServerTest
    {
    };

    /// What FetchNext delivered: the first column's values (BIGINT) in order, and how the
    /// last call ended.
    struct SparkFetched
    {
        std::vector<std::int64_t> m_ids;
        std::size_t m_pages = 0;
        bool m_isFailed = false;
        std::string m_error;
    };

    /// Reads the page of the buffer that the application receives into the result.
    void SparkTakePage(const TolvaRowSetBuffer& in_buffer, SparkFetched& io_fetched)
    {
        const auto& values = in_buffer.m_fetchResultsResp.results.columns.at(0).i64Val.values;
        const std::size_t end = std::min<std::size_t>(in_buffer.m_rowSetRowCount, values.size());
        for (std::size_t row = static_cast<std::size_t>(in_buffer.m_rowsToSkip); row < end; ++row)
        {
            io_fetched.m_ids.push_back(values[row]);
        }
        ++io_fetched.m_pages;
    }

    /// Fetches with FetchNext until it reports no rows, or at most in_maxPages pages.
    void SparkFetchPages(TolvaTCLIServiceClient& io_client,
                         TolvaHS2AutoQueryExecutionContext& io_context,
                         TolvaRowSetBuffer& io_buffer,
                         SparkFetched& io_fetched,
                         std::size_t in_maxPages = static_cast<std::size_t>(-1))
    {
        for (std::size_t pages = 0; pages < in_maxPages; ++pages)
        {
            if (!io_client.FetchNext(io_buffer, io_context))
            {
                const auto& status = io_buffer.m_fetchResultsResp.status;
                io_fetched.m_isFailed = io_buffer.HasFetchFailure() ||
                                        (spark_cli::TStatusCode::SUCCESS_STATUS != status.statusCode &&
                                         spark_cli::TStatusCode::SUCCESS_WITH_INFO_STATUS != status.statusCode);
                io_fetched.m_error = io_buffer.m_connectionErrorMessage + status.errorMessage;
                return;
            }
            SparkTakePage(io_buffer, io_fetched);
        }
    }

    /// 0 .. in_count - 1.
    std::vector<std::int64_t> SparkIds(std::int64_t in_count)
    {
        std::vector<std::int64_t> ids(static_cast<std::size_t>(in_count));
        for (std::int64_t i = 0; i < in_count; ++i)
        {
            ids[static_cast<std::size_t>(i)] = i;
        }
        return ids;
    }

    /// The calls of every connection the relay saw, in order.
    std::vector<std::vector<SparkSentCall>> SparkCallsByConnection(const SparkLoopbackRelay& in_relay)
    {
        std::vector<std::vector<SparkSentCall>> calls;
        for (const std::string& stream : in_relay.ClientStreams())
        {
            calls.push_back(DecodeSparkCalls(stream));
        }
        return calls;
    }

    /// How many ExecuteStatement calls of every connection carry the statement.
    std::size_t SparkExecutionsOf(const SparkLoopbackRelay& in_relay, const std::string& in_statement)
    {
        std::size_t count = 0;
        for (const auto& connection : SparkCallsByConnection(in_relay))
        {
            for (const SparkSentCall& call : connection)
            {
                count += (call.m_execute && (in_statement == call.m_execute->statement)) ? 1 : 0;
            }
        }
        return count;
    }

    /// The state the server reports for the operation, asked on a connection of its own.
    spark_cli::TGetOperationStatusResp SparkOperationStatus(std::uint16_t in_port, const spark_cli::TOperationHandle& in_handle)
    {
        SparkClientConnection observer(in_port, 0);
        observer.Start().TestConnection();
        spark_cli::TGetOperationStatusReq request;
        request.operationHandle = in_handle;
        spark_cli::TGetOperationStatusResp response;
        observer.m_client->GetBackendCxn()->GetOperationStatus(response, request);
        return response;
    }

    /// Waits until the server refuses what the call asks on a connection of its own: after a
    /// cut, the server closes the session of the cut connection (and its operations) on its
    /// own thread, and until then a request on that session may still be taken.
    template <typename TAsk>
    bool SparkWaitUntilRefused(std::uint16_t in_port, TAsk&& in_ask)
    {
        SparkClientConnection observer(in_port, 0);
        observer.Start().TestConnection();
        // Bounded so that a server that never closes it fails the test instead of hanging.
        for (int attempt = 0; attempt < 3000; ++attempt)
        {
            if (spark_cli::TStatusCode::ERROR_STATUS == in_ask(*observer.m_client->GetBackendCxn()).statusCode)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool SparkWaitUntilOperationGone(std::uint16_t in_port, const spark_cli::TOperationHandle& in_handle)
    {
        return SparkWaitUntilRefused(in_port, [&](Kelvo::Tolva::TolvaTCLIServiceIf& io_cxn) {
            spark_cli::TGetOperationStatusReq request;
            request.operationHandle = in_handle;
            spark_cli::TGetOperationStatusResp response;
            io_cxn.GetOperationStatus(response, request);
            return response.status;
        });
    }

    bool SparkWaitUntilSessionGone(std::uint16_t in_port, const spark_cli::TSessionHandle& in_session)
    {
        // Not GetInfo: this server answers some of its types without looking the session
        // up, and ends the connection for the others when the session is gone.
        return SparkWaitUntilRefused(in_port, [&](Kelvo::Tolva::TolvaTCLIServiceIf& io_cxn) {
            spark_cli::TGetSchemasReq request;
            request.sessionHandle = in_session;
            request.__set_schemaName("spark_no_such_schema");
            spark_cli::TGetSchemasResp response;
            io_cxn.GetSchemas(response, request);
            return response.status;
        });
    }

    TEST_F(SparkFetchTest, AMillionRowsArriveInPagesMatchingTheServersCountAndSum)
    {
        SPARK_USE_OR_SKIP("binary");
        constexpr std::int64_t rows = 1000000;
        SparkClientConnection connection(m_server.m_port, 0);
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();

        // The server's own account of the result, read apart from the fetch path.
        auto totals = connection.Run("SELECT count(*), sum(id), sum(id % 7) FROM range(" + std::to_string(rows) + ")");
        const auto expected = connection.FetchAll(*totals);
        ASSERT_EQ(1u, expected.size());

        auto context = connection.Run("SELECT id FROM range(" + std::to_string(rows) + ")");
        auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, connection.m_settings, true);
        SparkFetched fetched;
        SparkFetchPages(client, *context, *buffer, fetched);
        EXPECT_FALSE(fetched.m_isFailed) << fetched.m_error;

        std::int64_t sum = 0;
        std::int64_t sumMod7 = 0;
        bool isInOrder = true;
        for (std::size_t i = 0; i < fetched.m_ids.size(); ++i)
        {
            sum += fetched.m_ids[i];
            sumMod7 += fetched.m_ids[i] % 7;
            isInOrder = isInOrder && (static_cast<std::int64_t>(i) == fetched.m_ids[i]);
        }
        EXPECT_EQ(expected[0][0], std::to_string(fetched.m_ids.size()));
        EXPECT_EQ(expected[0][1], std::to_string(sum));
        EXPECT_EQ(expected[0][2], std::to_string(sumMod7));
        EXPECT_TRUE(isInOrder) << "a row was lost, repeated or moved";
        // Pages of the configured size; the server reports no more rows on each of them, so
        // the empty page after the last ends the result.
        const std::size_t pageRows = static_cast<std::size_t>(connection.m_settings.m_rowsFetchedPerBlock);
        EXPECT_EQ((static_cast<std::size_t>(rows) + pageRows - 1) / pageRows, fetched.m_pages);
        EXPECT_EQ(rows, context->m_driverSideStartRowOffset);
    }

    TEST_F(SparkFetchTest, ALongQueryCancelledFromAnotherThreadEndsInHY008AndReadsCanceled)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkLoopbackRelay relay(m_server.m_port);
        SparkClientConnection connection(relay.Port(), 0);
        connection.m_settings.m_asyncExecPollInterval = 50;
        TolvaTCLIServiceClient& client = connection.Start();
        client.TestConnection();
        // Minutes of work for two local threads: it only ends by the cancel.
        auto created = client.CreateQueryExecutionContext("SELECT sum(id) FROM range(0, 1000000000000, 1, 2)",
                                                          connection.m_cancel, false, nullptr, nullptr, nullptr);
        auto& context = static_cast<TolvaHS2AutoQueryExecutionContext&>(*created);

        // As SQLCancel does from the application's other thread: the flag, then the cancel
        // call, which waits for the operation handle on its own.
        std::size_t sentBeforeCancel = 0;
        std::thread canceller([&] {
            for (;;)
            {
                {
                    Kelvo::Support::CriticalSectionLock lock(context.m_contextLock);
                    if (context.m_publishedOperationHandle)
                    {
                        break;
                    }
                }
                std::this_thread::yield();
            }
            sentBeforeCancel = relay.ClientStreams().at(0).size();
            connection.m_cancel = true;
            client.AsyncCancelQuery(context);
        });
        const SparkOutcome outcome = SparkOutcomeOf([&] { client.Execute(context); });
        canceller.join();
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key) << outcome.m_text;
        EXPECT_EQ("HY008", outcome.m_state);
        ASSERT_TRUE(context.m_publishedOperationHandle.has_value());
        const spark_cli::TGetOperationStatusResp status = SparkOperationStatus(m_server.m_port, *context.m_publishedOperationHandle);
        EXPECT_EQ(spark_cli::TOperationState::CANCELED_STATE, status.operationState) << status.status.errorMessage;

        // The executing connection polls at most once more after the cancel was asked for:
        // the flag is read before every poll.
        std::size_t pollsAfterCancel = 0;
        for (const SparkSentCall& call : DecodeSparkCalls(relay.ClientStreams().at(0)))
        {
            pollsAfterCancel += ((call.m_offset >= sentBeforeCancel) && ("GetOperationStatus" == call.m_method)) ? 1 : 0;
        }
        EXPECT_LE(pollsAfterCancel, 1u);
    }

    /// A relayed client with reconnection on, an initial database and a server-side property
    /// (sent as a set statement unless told otherwise), for the cut tests.
    struct SparkReconnecting
    {
        SparkReconnecting(std::uint16_t in_serverPort, const std::string& in_database, bool in_isPropertiesByQuery = true)
            : m_relay(in_serverPort), m_connection(m_relay.Port(), 0)
        {
            // A server-side property every session of the connection must carry.
            m_connection.m_settings.m_serverSideProperties["spark.sql.session.timeZone"] = "Asia/Tokyo";
            m_connection.m_settings.m_isApplySSPWithQueries = in_isPropertiesByQuery;
            {
                SparkClientConnection setup(in_serverPort, 0);
                setup.Start().ExecuteStatement("CREATE DATABASE IF NOT EXISTS " + in_database, nullptr);
            }
            m_connection.m_settings.m_isAutoReconnect = true;
            m_connection.m_settings.m_initialSchema = in_database;
            m_connection.m_settings.m_rowsFetchedPerBlock = 1000;
            m_connection.Start().TestConnection();
        }

        SparkLoopbackRelay m_relay;
        SparkClientConnection m_connection;
    };

    TEST_F(SparkFetchTest, AServerSidePropertyReachesAStockServerOnlyAsASetStatement)
    {
        SPARK_USE_OR_SKIP("binary");
        // This server reads only prefixed keys ("set:hiveconf:...") of the session request's
        // configuration: a plain key sent there is dropped without a word.
        for (const bool isByQuery : {false, true})
        {
            SCOPED_TRACE(isByQuery ? "set statements" : "session configuration");
            SparkReconnecting connected(m_server.m_port, "spark_reconnect_db", isByQuery);
            auto context = connected.m_connection.Run("SELECT current_timezone()");
            const auto rows = connected.m_connection.FetchAll(*context);
            ASSERT_EQ(1u, rows.size());
            EXPECT_EQ(isByQuery, std::optional<std::string>("Asia/Tokyo") == rows[0][0]) << rows[0][0].value_or("NULL");
        }
    }

    TEST_F(SparkFetchTest, ACutBeforeTheFirstPageRunsTheSelectAgainOnANewSessionWithItsPropertiesAndUse)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkReconnecting reconnecting(m_server.m_port, "spark_reconnect_db");
        TolvaTCLIServiceClient& client = *reconnecting.m_connection.m_client;
        const std::string select =
            "SELECT id FROM range(2500) WHERE current_database() = 'spark_reconnect_db' AND current_timezone() = 'Asia/Tokyo'";
        auto context = reconnecting.m_connection.Run(select);
        const spark_cli::TOperationHandle first = context->m_executeResponse.operationHandle;
        reconnecting.m_relay.Cut();
        // The cut closes the first session on the server, and its operation with it.
        ASSERT_TRUE(SparkWaitUntilOperationGone(m_server.m_port, first));

        auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, reconnecting.m_connection.m_settings, true);
        SparkFetched fetched;
        SparkFetchPages(client, *context, *buffer, fetched);
        EXPECT_FALSE(fetched.m_isFailed) << fetched.m_error;
        EXPECT_EQ(SparkIds(2500), fetched.m_ids);

        // The new connection opened a new session, used the initial database again and ran
        // the select once more.
        const auto connections = SparkCallsByConnection(reconnecting.m_relay);
        ASSERT_EQ(2u, connections.size());
        std::vector<std::string> statements;
        bool isSessionOpened = false;
        for (const SparkSentCall& call : connections[1])
        {
            isSessionOpened = isSessionOpened || ("OpenSession" == call.m_method);
            if (call.m_execute)
            {
                statements.push_back(call.m_execute->statement);
            }
        }
        EXPECT_TRUE(isSessionOpened);
        EXPECT_NE(statements.end(), std::find(statements.begin(), statements.end(), "set spark.sql.session.timeZone=Asia/Tokyo"));
        ASSERT_GE(statements.size(), 2u);
        EXPECT_NE(std::string::npos, statements[statements.size() - 2].find("spark_reconnect_db")) << statements[statements.size() - 2];
        EXPECT_EQ(select, statements.back());
    }

    TEST_F(SparkFetchTest, ACutInTheMiddleOfTheFetchIsReportedWithoutRowsRepeatedOrLost)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkReconnecting reconnecting(m_server.m_port, "spark_reconnect_db");
        TolvaTCLIServiceClient& client = *reconnecting.m_connection.m_client;
        auto context = reconnecting.m_connection.Run("SELECT id FROM range(2500)");
        auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, reconnecting.m_connection.m_settings, true);
        SparkFetched fetched;
        SparkFetchPages(client, *context, *buffer, fetched, 1);
        ASSERT_EQ(SparkIds(1000), fetched.m_ids);
        reconnecting.m_relay.Cut();
        ASSERT_TRUE(SparkWaitUntilOperationGone(m_server.m_port, context->m_executeResponse.operationHandle));

        // The rows delivered so far cannot be taken back and the server lost the operation
        // with its session: the fetch fails, it does not end as if the result were complete.
        SparkFetchPages(client, *context, *buffer, fetched);
        EXPECT_TRUE(fetched.m_isFailed);
        EXPECT_EQ(SparkIds(1000), fetched.m_ids);
        EXPECT_EQ(1u, SparkExecutionsOf(reconnecting.m_relay, "SELECT id FROM range(2500)"));
    }

    TEST_F(SparkFetchTest, AStatementCutAfterItWasSentIsRunAgainOnlyWhenItReturnsRows)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkReconnecting reconnecting(m_server.m_port, "spark_reconnect_db");
        SparkClientConnection& connection = reconnecting.m_connection;
        // Synchronous statements: the server finishes a statement whose connection was cut
        // before it closes the session. A statement still running in the background when
        // its session closes is interrupted, and an interrupted metastore call can leave the
        // server's embedded metastore without a connection for every later test.
        connection.m_settings.m_useAsyncExec = false;
        connection.m_client->ExecuteStatement("CREATE TABLE IF NOT EXISTS spark_reconnect_db.cut_inserts (id INT) USING parquet",
                                              nullptr);
        connection.m_client->ExecuteStatement("TRUNCATE TABLE spark_reconnect_db.cut_inserts", nullptr);

        // A row-less statement may have run before the cut: it is reported, never repeated.
        const std::string insert = "INSERT INTO spark_reconnect_db.cut_inserts VALUES (63)";
        const spark_cli::TSessionHandle session = connection.m_session->GetSession(connection.m_client->GetBackendCxn());
        reconnecting.m_relay.CutAfterClientSends(insert);
        const SparkOutcome outcome = SparkOutcomeOf([&] { connection.Run(insert); });
        EXPECT_EQ(1u, reconnecting.m_relay.ArmedCuts());
        EXPECT_EQ("TolvaInsertErrorCausingReconnect", outcome.m_key) << outcome.m_text;
        EXPECT_EQ(1u, SparkExecutionsOf(reconnecting.m_relay, insert));
        ASSERT_TRUE(SparkWaitUntilSessionGone(m_server.m_port, session));

        // A select is simply run again on the new connection.
        const std::string select = "SELECT id FROM range(3)";
        reconnecting.m_relay.CutAfterClientSends(select);
        auto context = connection.Run(select);
        EXPECT_EQ(2u, reconnecting.m_relay.ArmedCuts());
        // Sent again on the new connection, twice: refused there for the closed session,
        // then run on a new session.
        EXPECT_EQ(3u, SparkExecutionsOf(reconnecting.m_relay, select));
        const auto rows = connection.FetchAll(*context);
        EXPECT_EQ(3u, rows.size());

        // The insert reached the server before the cut and ran there, once.
        auto count = connection.Run("SELECT count(*) FROM spark_reconnect_db.cut_inserts");
        const auto counted = connection.FetchAll(*count);
        ASSERT_EQ(1u, counted.size());
        EXPECT_EQ(std::optional<std::string>("1"), counted[0][0]);
    }
}
