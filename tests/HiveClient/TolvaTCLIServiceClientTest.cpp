// The second-generation client object: contexts, system-environment rows, statements on the
// session (reopened when the server forgot it), result schemas and page bookkeeping; and the
// client factory that makes clients over the shared pool and session manager.
#include "HiveClient/TolvaThriftHiveClient.h"
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext;
using Kelvo::Tolva::TolvaRowSetBuffer;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    struct ClientFixture : public SessionFixture
    {
        explicit ClientFixture(ServiceServerOptions in_options = ServiceServerOptions()) : SessionFixture(std::move(in_options))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }

        /// A client made before any session is open.
        TolvaTCLIServiceClient& Client()
        {
            // Made on first use, so a test can change the settings before the session objects are
            // started from them. Start() has to run first, because the client takes references to
            // the pool and the session.
            if (!m_client)
            {
                if (!m_session)
                {
                    Start();
                }
                m_client = std::make_unique<TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool,
                                                                    *m_session, m_listeners);
            }
            return *m_client;
        }

        // Moves ownership out of the base-class pointer into one of the derived type. The cast is
        // unchecked and relies on this client making contexts of that class.
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> Context(const std::string& in_text, bool in_isNoResultSet = false)
        {
            auto context = Client().CreateQueryExecutionContext(in_text, m_cancel, in_isNoResultSet, nullptr, nullptr, nullptr);
            return std::unique_ptr<TolvaHS2AutoQueryExecutionContext>(
                static_cast<TolvaHS2AutoQueryExecutionContext*>(context.release()));
        }

        ~ClientFixture()
        {
            // The client holds references to the listeners here and to the pool and session of the
            // base, so it has to go while they all still exist.
            m_client.reset();
        }

        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        // Handed to each context that Context() makes. It stays false, so no statement of these
        // tests is cancelled.
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<TolvaTCLIServiceClient> m_client;
    };

    std::unique_ptr<TolvaRowSetBuffer> ClientBuffer(const Kelvo::Tolva::TolvaSettings& in_settings)
    {
        return TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, in_settings, true);
    }

    TEST(TolvaTCLIServiceClient, SystemEnvironmentRowsInEveryForm)
    {
        {
            SCOPED_TRACE("column-based, row parsing");
            ClientFixture fixture;
            auto buffer = ClientBuffer(fixture.m_settings);
            // With row parsing on, name and value are joined into one "name=value" cell, the form
            // that the parsing step later splits.
            fixture.Client().AddSysEnvTableRowTorBuffer("sys.env.server.version", "3.5.0", *buffer);
            const auto& columns = buffer->m_fetchResultsResp.results.columns;
            ASSERT_EQ(1u, columns.size());
            EXPECT_EQ(std::vector<std::string>{"sys.env.server.version=3.5.0"}, columns[0].stringVal.values);
        }
        {
            SCOPED_TRACE("column-based");
            ClientFixture fixture;
            // With row parsing off the row is stored already split, one column for the name and
            // one for the value.
            fixture.m_settings.m_systemTableRequresRowParsing = false;
            auto buffer = ClientBuffer(fixture.m_settings);
            fixture.Client().AddSysEnvTableRowTorBuffer("a", "1", *buffer);
            // A second call appends to the same two columns, so the rows keep the order of the
            // calls.
            fixture.Client().AddSysEnvTableRowTorBuffer("b", "2", *buffer);
            const auto& columns = buffer->m_fetchResultsResp.results.columns;
            ASSERT_EQ(2u, columns.size());
            EXPECT_EQ((std::vector<std::string>{"a", "b"}), columns[0].stringVal.values);
            EXPECT_EQ((std::vector<std::string>{"1", "2"}), columns[1].stringVal.values);
            // Columnar pages keep their NULLs in a bit mask apart from the values, while row-based
            // cells carry their own flag; hence the opposite answer in the row-based case below.
            EXPECT_TRUE(fixture.Client().IsNullCellInfosRequired());
        }
        {
            SCOPED_TRACE("row-based");
            ServiceServerOptions options;
            // Holds the server to a version from before column-based results, which is what makes
            // the client choose rows.
            options.m_fixedProtocol = tcli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V5;
            ClientFixture fixture(options);
            fixture.m_settings.m_systemTableRequresRowParsing = false;
            auto buffer = ClientBuffer(fixture.m_settings);
            fixture.Client().AddSysEnvTableRowTorBuffer("a", "1", *buffer);
            const auto& rows = buffer->m_fetchResultsResp.results.rows;
            ASSERT_EQ(1u, rows.size());
            // Checked before the cells are indexed; in this form name and value are two cells of
            // one row.
            ASSERT_EQ(2u, rows[0].colVals.size());
            EXPECT_EQ("a", rows[0].colVals[0].stringVal.value);
            EXPECT_EQ("1", rows[0].colVals[1].stringVal.value);
            EXPECT_FALSE(fixture.Client().IsNullCellInfosRequired());
            EXPECT_FALSE(fixture.Client().IsRowParsingRequired());
        }
    }

    TEST(TolvaTCLIServiceClient, TheRowFormIsDecidedAtFirstUseNotAtCreation)
    {
        ClientFixture fixture;
        TolvaTCLIServiceClient& client = fixture.Client();
        // Made before the first session, when the request still asks for version 0.
        EXPECT_EQ(0, fixture.m_session->GetServerProtocolVersion());
        // The agreed version decides the form. An answer fixed in the constructor would rest on
        // version 0 and choose rows for a server that sends columns.
        EXPECT_TRUE(client.IsColumnBasedRows());
        EXPECT_EQ(tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8, client.GetProtocolVersion());
    }

    TEST(TolvaTCLIServiceClient, ContextsPrepareTheirRequests)
    {
        ClientFixture fixture;
        struct InsertRow
        {
            const char* m_text;
            bool m_isNoResultSet;
            bool m_isInsert;
        };
        // An insert is recognised when two things hold: the text starts with the word, whatever
        // its case and the blanks before it, and the caller expects no result set. The third row
        // meets the first condition alone and so does not count.
        const InsertRow rows[] = {{" \t\n insert into t values (1)", true, true},
                                  {"INSERT INTO t SELECT 1", true, true},
                                  {" insert into t values (1)", false, false},
                                  {"select 1", true, false}};
        for (const InsertRow& row : rows)
        {
            EXPECT_EQ(row.m_isInsert, fixture.Context(row.m_text, row.m_isNoResultSet)->m_isInsert) << row.m_text;
        }
        auto context = fixture.Context("select 1");
        EXPECT_EQ("select 1", context->GetStatementText());
        // The overlay is marked as set although it is empty, so the request carries an empty map
        // instead of leaving the optional field out.
        EXPECT_TRUE(context->m_executeRequest.__isset.confOverlay);
        EXPECT_TRUE(context->m_executeRequest.confOverlay.empty());
        EXPECT_FALSE(context->m_executeRequest.__isset.getDirectResults);
        EXPECT_EQ(10000, context->m_fetchRequest.maxRows);
        // 300 * 1024 * 1024 bytes, a limit that stands beside the one of 10000 rows for each
        // fetch.
        EXPECT_EQ(314572800, context->m_fetchRequest.maxBytes);
        EXPECT_EQ(tcli::TFetchOrientation::FETCH_NEXT, context->m_fetchRequest.orientation);
        EXPECT_TRUE(context->m_isLz4Accepted);

        // The setting is read when a context is made, so it takes effect with the next context;
        // the one made above keeps its request.
        fixture.m_settings.m_isDirectResultsEnabledForSession = true;
        EXPECT_TRUE(fixture.Context("select 1")->m_executeRequest.__isset.getDirectResults);
    }

    TEST(TolvaTCLIServiceClient, ClosingAContextClosesItsOperationUnlessTheServerDid)
    {
        ClientFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
        // Opens the session first, so that the direct-results values written below are the ones in
        // force when the statements run.
        fixture.Client().TestConnection();
        {
            // The context lives in this inner block because its end is what closes the operation;
            // the request is counted after the brace.
            fixture.m_settings.m_isDirectResultsEnabledForSession = false;
            auto context = fixture.Context("select * from t");
            fixture.Client().Execute(*context);
        }
        EXPECT_EQ(1u, fixture.m_server.Requests("CloseOperation").size());
        {
            fixture.m_settings.m_isDirectResultsEnabledForSession = true;
            auto context = fixture.Context("select * from t");
            fixture.Client().Execute(*context);
            // The direct results carried the server's own closing of the operation. The context
            // has to remember that, or its end would ask to close an operation that is already
            // gone.
            EXPECT_TRUE(context->m_hasDirectCloseOperation);
        }
        // The server's log runs on over both blocks, so a count still at 1 means that the second
        // context sent nothing.
        EXPECT_EQ(1u, fixture.m_server.Requests("CloseOperation").size());
    }

    TEST(TolvaTCLIServiceClient, TheResultSchemaComesFromTheServer)
    {
        ClientFixture fixture;
        ServiceScenario scenario = SessionThreeRows("select \\* from t");
        scenario.m_format = ServiceResultFormat::ArrowBatches;
        fixture.m_server.AddScenario(scenario);
        for (const bool direct : {false, true})
        {
            SCOPED_TRACE(direct ? "direct results" : "metadata call");
            // The log is not emptied between the passes, so each one compares with the count at
            // its start: the metadata pass goes from 0 to 1 and the direct pass stays at 1.
            const std::size_t calls = fixture.m_server.Requests("GetResultSetMetadata").size();
            fixture.m_settings.m_isDirectResultsEnabledForSession = direct;
            auto context = fixture.Context("select * from t");
            // A context that was not executed has no operation to describe, so asking for the
            // server's schema must fail and not return an empty one.
            ExpectErrorKey("TolvaQueryNotExecutedError", [&] { fixture.Client().GetHiveResultSetSchema(*context); });
            fixture.Client().Execute(*context);
            const Kelvo::DSI::DSIResultSetColumns* const columns = fixture.Client().GetResultSetSchema(*context);
            ASSERT_NE(nullptr, columns);
            ASSERT_EQ(2, columns->GetColumnCount());
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"id"), columns->GetColumn(0)->GetName());
            EXPECT_EQ(SQL_INTEGER, columns->GetColumn(0)->GetMetadata()->GetSqlType());
            // The server's STRING has no SQL type of the same name and is reported as SQL_VARCHAR.
            EXPECT_EQ(SQL_VARCHAR, columns->GetColumn(1)->GetMetadata()->GetSqlType());
            EXPECT_EQ(direct ? calls : calls + 1, fixture.m_server.Requests("GetResultSetMetadata").size());
            // Asked again: the same columns, no further call.
            EXPECT_EQ(columns, fixture.Client().GetResultSetSchema(*context));
            EXPECT_EQ(direct ? calls : calls + 1, fixture.m_server.Requests("GetResultSetMetadata").size());
        }
    }

    TEST(TolvaTCLIServiceClient, AStatementOnAForgottenSessionRunsAgainOnANewOne)
    {
        ClientFixture fixture;
        fixture.m_server.AddScenario(SessionAccepting("create table t.*"));
        TolvaTCLIServiceClient& client = fixture.Client();
        // Opens the session that is to be forgotten; the statement further down would otherwise
        // open its first one and show nothing.
        client.TestConnection();
        // The server forgets the session behind the driver's back.
        {
            // A connection of its own sends the close with the driver's current handle, past the
            // session manager. The manager therefore still holds the handle when the statement
            // runs.
            auto other = fixture.m_pool->GetHS2Cxn();
            tcli::TCloseSessionReq request;
            request.__set_sessionHandle(fixture.m_session->GetSession(other->GetCxn()));
            tcli::TCloseSessionResp response;
            other->GetCxn()->CloseSession(response, request);
        }
        // The first attempt is refused for its unknown session. The client must then open a new
        // one and send the text again without letting the error out.
        EXPECT_NO_THROW(client.ExecuteStatement("create table t (a int)", nullptr));
        EXPECT_EQ(2u, fixture.OpenSessions().size());
        // One refused attempt and one repeat: the statement is sent again just once.
        EXPECT_EQ(2u, fixture.m_server.Requests("ExecuteStatement").size());
    }

    /// A server that never answers OpenSession cannot hold the connect beyond the connect
    /// (login) time-out, on any transport, with no socket time-out to end the wait: the
    /// attempt fails as timed out (HYT01), having asked for the session once. A call that
    /// still waits after a wide bound is let go (its reply is sent) and the row fails.
    TEST(TolvaTCLIServiceClient, TheLoginTimeoutEndsAConnectWhoseSessionTheServerNeverOpens)
    {
        for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Sasl, ServiceTransportKind::Http})
        {
            SCOPED_TRACE(static_cast<int>(kind));
            ServiceServerOptions options;
            options.m_transport = kind;
            ClientFixture fixture(options);
            // Mode 1 is SASL, 2 is HTTP and 0 is the plain socket; it has to match the transport
            // that the server was started with.
            fixture.m_settings.m_transportMode = (ServiceTransportKind::Sasl == kind) ? 1 : (ServiceTransportKind::Http == kind) ? 2 : 0;
            fixture.m_settings.m_uid = "alice";
            fixture.m_settings.m_pwd = "s3cret";
            fixture.m_settings.m_saslAuthMech = 1;
            fixture.m_settings.m_httpPath = "/cliservice";
            fixture.m_settings.m_socketTimeout = 0;
            fixture.m_settings.m_loginTimeout = 1;
            fixture.m_settings.m_isLoginTimeoutSet = true;
            // In place before the connect begins, so the server cannot answer OpenSession early.
            // The handle is kept so that the test can let the call go later.
            const std::shared_ptr<ServiceGate> gate = fixture.m_server.AddGate("OpenSession", 1);
            // The client is made on this thread, so the other thread uses the finished object and
            // does not run the fixture's lazy start.
            TolvaTCLIServiceClient& client = fixture.Client();
            // The launch policy matters: a deferred task would not start on its own, and wait_for
            // would report it as deferred and not as ready.
            std::future<std::string> connect = std::async(std::launch::async, [&client]() -> std::string {
                try
                {
                    client.TestConnection();
                    return "connected";
                }
                catch (const Kelvo::Support::ErrorException& e)
                {
                    // State and message key are joined into one text, so a single comparison
                    // covers both and a successful connect shows as a different word.
                    return std::string(Kelvo::Support::SQLState(e.GetDiagState()).GetCString()) + " " +
                           e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
                }
            });
            // Thirty seconds against a login time-out of 1 leaves room for a slow machine and
            // still ends the wait if the time-out does not work.
            const bool isEnded = (std::future_status::ready == connect.wait_for(std::chrono::seconds(30)));
            // Opened before anything is checked, since both get() and the end of a future from
            // std::async wait for the thread. A call still held at the gate would block the test
            // there.
            gate->Open();
            EXPECT_TRUE(isEnded) << "the connect still waits for the session";
            EXPECT_EQ("HYT01 TolvaConnTimeoutError", connect.get());
            // The time-out must not lead to a second try, which would double the wait.
            EXPECT_EQ(1u, fixture.OpenSessions().size());
        }
    }

    TEST(TolvaTCLIServiceClient, AFailingStatementRaisesTheServersError)
    {
        ClientFixture fixture;
        fixture.m_server.AddScenario(SessionRefusing("drop table t"));
        EXPECT_THROW(fixture.Client().ExecuteStatement("drop table t", nullptr), Kelvo::Support::ErrorException);
    }

    TEST(TolvaTCLIServiceClient, PageRowCountsAndRefusedColumnLists)
    {
        ClientFixture fixture;
        TolvaTCLIServiceClient& client = fixture.Client();
        auto context = fixture.Context("select 1");
        auto buffer = ClientBuffer(fixture.m_settings);
        // A reference into the buffer: the changes below reshape the same page between the calls.
        tcli::TRowSet& rows = buffer->m_fetchResultsResp.results;
        // Set by hand because the page did not come from a reply, where reading would have raised
        // the flag of this optional field.
        buffer->m_fetchResultsResp.__isset.results = true;

        tcli::TColumn ids;
        ids.__isset.i32Val = true;
        ids.i32Val.values = {1, 2, 3};
        tcli::TColumn names;
        names.__isset.stringVal = true;
        names.stringVal.values = {"a", "b", "c"};
        rows.columns = {ids, names};
        buffer->m_fetchResultsResp.hasMoreRows = true;
        client.GetRowSetInformation(*buffer, context.get(), nullptr);
        EXPECT_EQ(3u, buffer->m_rowSetRowCount);
        EXPECT_TRUE(buffer->m_hasRows);
        EXPECT_TRUE(context->m_hasMoreRows);

        // A column with fewer values than the first would be read past its end.
        rows.columns[1].stringVal.values.pop_back();
        ExpectErrorKey("TolvaInvalidServerSchemaError", [&] { client.GetRowSetInformation(*buffer, context.get(), nullptr); });
        // A column in which no typed list is marked as set has no count to take. It is refused
        // under a key of its own, apart from that for lists of unequal length.
        rows.columns = {tcli::TColumn()};
        ExpectErrorKey("HS2ResultColNotSetError", [&] { client.GetRowSetInformation(*buffer, context.get(), nullptr); });

        rows.columns.clear();
        tcli::TSparkArrowResultLink link;
        link.rowCount = 40;
        // The columns were cleared first, so the page now consists of links alone.
        rows.__set_resultLinks({link, link});
        client.GetRowSetInformation(*buffer, context.get(), nullptr);
        // The rows lie behind the links and not in the page. The page therefore counts none, while
        // the context adds up 40 + 40 = 80 rows to come.
        EXPECT_EQ(0u, buffer->m_rowSetRowCount);
        EXPECT_FALSE(buffer->m_hasRows);
        EXPECT_TRUE(context->m_isResultLinkMode);
        EXPECT_EQ(80, context->m_totalRowsOfCurrentLinks);

        rows.resultLinks.clear();
        // Emptying the list does not lower its flag, so both are undone; otherwise the page would
        // still claim to carry links.
        rows.__isset.resultLinks = false;
        tcli::TSparkArrowBatch batch;
        batch.rowCount = 7;
        rows.__set_arrowBatches({batch, batch});
        buffer->m_fetchResultsResp.hasMoreRows = false;
        client.GetRowSetInformation(*buffer, context.get(), nullptr);
        // The count is the sum over the batches, 7 + 7 = 14.
        EXPECT_EQ(14u, buffer->m_rowSetRowCount);
        // Link mode is settled anew for each page and must not linger from the page before.
        EXPECT_FALSE(context->m_isResultLinkMode);
        EXPECT_FALSE(context->m_hasMoreRows);
    }

    TEST(TolvaTCLIServiceClient, TestConnectionReopensInTheDefaultCatalogAfterAnEmptyOne)
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        ClientFixture fixture(options);
        // Makes the first session look as if the server had returned an empty catalog, which is
        // what sends the client to a second one.
        fixture.m_settings.m_testClientSettings.m_isEnableTestServerReturnsEmptyCatalog = true;
        EXPECT_NO_THROW(fixture.Client().TestConnection());
        const auto opens = fixture.OpenSessions();
        // These are the OpenSession requests sent. The server's own count further down is of
        // sessions still open, and its value of 1 shows that the first session was closed.
        ASSERT_EQ(2u, opens.size());
        EXPECT_EQ("hive_metastore", opens[1].As<tcli::TOpenSessionReq>().initialNamespace.catalogName);
        EXPECT_EQ(1, fixture.m_server.OpenSessions());
        // The switch is cleared once it has acted, so the second session is taken as it comes and
        // no third one follows.
        EXPECT_FALSE(fixture.m_settings.m_testClientSettings.m_isEnableTestServerReturnsEmptyCatalog);
    }

    // The client factory ------------------------------------------------------------------

    struct FactoryFixture
    {
        FactoryFixture()
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = m_server.Port();
            m_settings.m_transportMode = 0;
        }

        // Made on first use, after a test has chosen its server type. The factory is given the
        // address of the settings, so a type changed later is seen as well.
        Kelvo::Tolva::TolvaHiveClientFactory& Factory()
        {
            if (!m_factory)
            {
                m_factory = std::make_unique<Kelvo::Tolva::TolvaHiveClientFactory>(
                    &m_settings, nullptr, nullptr, nullptr, &m_manager, Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                    std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>{});
            }
            return *m_factory;
        }

        // The order of the members matters: the settings take the addresses of the locks, the
        // manager that of the settings and the factory those of both. Destruction runs the other
        // way, so the factory goes first and the server last.
        ServiceTestServer m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        Kelvo::Tolva::TolvaCurrentDatabaseManager m_manager{nullptr, &m_settings, nullptr};
        std::unique_ptr<Kelvo::Tolva::TolvaHiveClientFactory> m_factory;
    };

    // Types 2, 4 and 5 give the second-generation client and type 1 the older one. The
    // dynamic_cast gives null for a client of another class, so the class itself is checked.
    TEST(TolvaHiveClientFactory, ServerTypesChooseTheClient)
    {
        for (const std::int32_t serverType : {2, 4, 5})
        {
            FactoryFixture fixture;
            fixture.m_settings.m_serverType = serverType;
            auto client = fixture.Factory().CreateClient(nullptr);
            EXPECT_NE(nullptr, dynamic_cast<TolvaTCLIServiceClient*>(client.get())) << serverType;
        }
        FactoryFixture hs1;
        hs1.m_settings.m_serverType = 1;
        auto hs1Client = hs1.Factory().CreateClient(nullptr);
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaThriftHiveClient*>(hs1Client.get()));
    }

    TEST(TolvaHiveClientFactory, ClientsShareOneSessionAndResetClosesIt)
    {
        FactoryFixture fixture;
        fixture.m_settings.m_serverType = 2;
        {
            // The inner block ends both clients before the connections are reset, so no client is
            // left using the session that is closed.
            auto first = fixture.Factory().CreateClient(nullptr);
            auto second = fixture.Factory().CreateClient(nullptr);
            first->TestConnection();
            second->TestConnection();
            // The second client finds the session opened by the first, because both get the
            // factory's one session manager.
            EXPECT_EQ(1u, fixture.m_server.Requests("OpenSession").size());
        }
        fixture.Factory().ResetBackendConnections();
        EXPECT_EQ(0, fixture.m_server.OpenSessions());
        // Server types 4 and 5 drop the idle connections without closing the session.
        fixture.m_settings.m_serverType = 4;
        // The earlier session is closed, so this opens another. The client is a temporary and is
        // gone at the end of the statement, before the reset.
        fixture.Factory().CreateClient(nullptr)->TestConnection();
        fixture.Factory().ResetBackendConnections();
        EXPECT_EQ(1, fixture.m_server.OpenSessions());
        // The factory's end closes it.
        fixture.m_factory.reset();
        EXPECT_EQ(0, fixture.m_server.OpenSessions());
    }

    TEST(TolvaHiveClientFactory, TwoThreadsGetOnePoolAndOneSessionManager)
    {
        FactoryFixture fixture;
        // Called once before the threads start, because the fixture's own lazy creation has no
        // lock; what the threads compete for is the factory's creation of its parts.
        Kelvo::Tolva::TolvaHiveClientFactory& factory = fixture.Factory();
        Kelvo::Tolva::TolvaSessionManager* sessions[2] = {nullptr, nullptr};
        Kelvo::Tolva::TolvaHiveCxnPool* pools[2] = {nullptr, nullptr};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
        {
            // The index is captured by value, since the loop goes on changing it. Each thread
            // writes its own element, so the arrays need no lock.
            threads[i] = std::thread([&, i] {
                sessions[i] = factory.GetSessionManager();
                pools[i] = factory.GetBackendCxnPool();
            });
        }
        for (std::thread& thread : threads)
        {
            // The results may be read after both threads have ended, and a std::thread that is
            // still joinable when destroyed would end the program.
            thread.join();
        }
        EXPECT_EQ(sessions[0], sessions[1]);
        EXPECT_EQ(pools[0], pools[1]);
    }
}

namespace
{
    // The columns of a system table are kept by the client and not by the context: three contexts,
    // each executed anew, share one metadata call.
    TEST(TolvaTCLIServiceClient, SystemTableColumnsAreReadOncePerClient)
    {
        ClientFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("SET -v"));
        for (int round = 0; round < 3; ++round)
        {
            auto context = fixture.Context("SET -v");
            // The mark allows the kept columns to be used for this context.
            context->m_isSystemTableQuery = true;
            fixture.Client().Execute(*context);
            const auto& metadata = fixture.Client().GetHiveResultSetSchema(*context);
            ASSERT_EQ(2u, metadata.schema.columns.size());
            EXPECT_EQ("name", metadata.schema.columns[1].columnName);
        }
        EXPECT_EQ(1u, fixture.m_server.Requests("GetResultSetMetadata").size());
        // The function throws on a plain call, without a client, a buffer or a context.
        EXPECT_THROW(TolvaTCLIServiceClient::ThrowBulkRetrieveDataNotSupported(), Kelvo::Support::ErrorException);
    }
}

namespace
{
    TEST(TolvaTCLIServiceClient, ServerSchemasOfEveryTypeWithQualifiersAndArrowNames)
    {
        ClientFixture fixture;
        fixture.m_settings.m_hiveVersionLevel = 4;
        ServiceScenario scenario;
        scenario.m_pattern = "select every type";
        scenario.m_format = ServiceResultFormat::ArrowBatches;
        // The braces after a type hold its qualifiers. The further text on "geo" is the Arrow type
        // name, which says more than the plain STRING that the server declares.
        scenario.m_columns = {
            {"b", tcli::TTypeId::BOOLEAN_TYPE},
            {"i", tcli::TTypeId::INT_TYPE},
            {"f", tcli::TTypeId::FLOAT_TYPE},
            {"d", tcli::TTypeId::DECIMAL_TYPE, {{"precision", 12}, {"scale", 3}}},
            {"v", tcli::TTypeId::VARCHAR_TYPE, {{"characterMaximumLength", 40}}},
            {"c", tcli::TTypeId::CHAR_TYPE, {{"characterMaximumLength", 2}}},
            {"dt", tcli::TTypeId::DATE_TYPE},
            {"ts", tcli::TTypeId::TIMESTAMP_TYPE},
            {"ym", tcli::TTypeId::INTERVAL_YEAR_MONTH_TYPE},
            {"geo", tcli::TTypeId::STRING_TYPE, {}, "GEOGRAPHY(4326)"},
            {"a", tcli::TTypeId::ARRAY_TYPE},
        };
        fixture.m_server.AddScenario(scenario);
        auto context = fixture.Context("select every type");
        fixture.Client().Execute(*context);
        const Kelvo::DSI::DSIResultSetColumns* const columns = fixture.Client().GetResultSetSchema(*context);
        // The loop indexes the list of expected types and the scenario's columns by the same
        // counter, so an unequal count must stop the test first.
        ASSERT_EQ(scenario.m_columns.size(), columns->GetColumnCount());
        // In the order of the scenario's columns. FLOAT becomes SQL_REAL, and the geography and
        // array columns, which have no SQL type of their own, come out as SQL_VARCHAR.
        const std::int16_t types[] = {SQL_BIT,       SQL_INTEGER,        SQL_REAL,
                                      SQL_DECIMAL,   SQL_VARCHAR,        SQL_CHAR,
                                      SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_INTERVAL_YEAR_TO_MONTH,
                                      SQL_VARCHAR,   SQL_VARCHAR};
        for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
        {
            EXPECT_EQ(types[i], columns->GetColumn(i)->GetMetadata()->GetSqlType()) << scenario.m_columns[i].m_name;
        }
        EXPECT_EQ(12, columns->GetColumn(3)->GetMetadata()->GetPrecision());
        EXPECT_EQ(3, columns->GetColumn(3)->GetMetadata()->GetScale());
        // The qualifier characterMaximumLength becomes the column's length, for VARCHAR and CHAR
        // alike.
        EXPECT_EQ(40, columns->GetColumn(4)->GetMetadata()->GetLength());
        EXPECT_EQ(2, columns->GetColumn(5)->GetMetadata()->GetLength());
        // The Arrow name wins as the type name, although the SQL type stays that of a string.
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"GEOGRAPHY(4326)"), columns->GetColumn(9)->GetMetadata()->GetTypeName());
        // The array was given no Arrow name, and its type name is that of the string it is
        // delivered as.
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"STRING"), columns->GetColumn(10)->GetMetadata()->GetTypeName());
    }
}
