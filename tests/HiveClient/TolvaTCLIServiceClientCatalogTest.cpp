// The service client's catalog calls and server information against the service test
// server's catalog model: what is sent, what comes back, retries on a new session or after a
// lost transport, and the tables cache the calls fill.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "DSI/DSIResultSetColumn.h"
#include "HiveClient/TolvaExecuteTestSupport.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaQuotedIDManager.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;
using Kelvo::Support::kelvo_wstring;
using Kelvo::Tolva::TolvaCatalogMetadataCache;
using Kelvo::Tolva::TolvaColumnRemarksMap;
using Kelvo::Tolva::TolvaTableMetadata;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    /// Reconnects by reopening the same connection's socket, as a replaced connection to the
    /// same server would be.
    class CatalogReconnectingClient : public TolvaTCLIServiceClient
    {
    public:
        using TolvaTCLIServiceClient::TolvaTCLIServiceClient;

        // The flag is recorded before the socket is touched, so an attempt whose reopening throws
        // is still counted. The exception that caused the reconnect is not looked at.
        void Reconnect(const apache::thrift::transport::TTransportException&, bool in_flag) override
        {
            m_reconnects.push_back(in_flag);
            // The pointer is borrowed from the backend connection and nothing here frees it.
            // Reopening this same object, rather than making a new one, leaves whatever already
            // refers to the socket valid for the resent request.
            apache::thrift::transport::TSocket* const socket = *GetBackendCxn()->GetTSocketPtrRef();
            // The close has to come first: opening a TSocket that still counts as open returns at
            // once, which would leave the dropped connection in place.
            socket->close();
            socket->open();
        }

        /// A statement's reconnect reopens the socket as well.
        void ReconnectWithin(Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext&,
                             const apache::thrift::transport::TTransportException& in_exception,
                             bool in_flag,
                             const char16_t*) override
        {
            // Forwarding puts statement reconnects into the same list as those of the metadata
            // calls, so a test that checks the list sees both kinds. The execution context and the
            // trailing text are ignored.
            Reconnect(in_exception, in_flag);
        }

        // Holds the flag of each reconnect in the order they happened. An empty list means the
        // client gave up or succeeded without reconnecting.
        std::vector<bool> m_reconnects;
    };

    /// Catalogs spark_catalog (default, sales) and my_cat (default), with tables, views,
    /// temporary and global temporary views.
    ServiceCatalogModel CatalogModel()
    {
        ServiceCatalogModel model;
        model.m_catalogs = {"spark_catalog", "my_cat"};
        // "sales" stands before "default" on purpose for the tests: an answer in server order can
        // then be told from a sorted one, as the SHOW SCHEMAS test does.
        model.m_schemas = {{"spark_catalog", {"sales", "default"}}, {"my_cat", {"mydb"}}};
        // "orders" has to stay first, because the partition and decimal tests change m_tables[0]
        // and then ask for "orders" by name. "plain" has an empty type, which reads as TABLE or
        // stays empty depending on the protocol. "scratch" has neither catalog nor schema, and
        // that is what sorts it into the temporary list.
        model.m_tables = {SessionCatalogTable("spark_catalog", "default", "orders", "TABLE", "all orders"),
                          SessionCatalogTable("spark_catalog", "default", "plain", ""),
                          SessionCatalogTable("spark_catalog", "default", "recent", "VIEW"),
                          SessionCatalogTable("spark_catalog", "sales", "deals"),
                          SessionCatalogTable("my_cat", "mydb", "mine"),
                          SessionCatalogTable("", "", "scratch", "TEMPORARY VIEW"),
                          SessionCatalogTable("", "global_temp", "shared", "TEMPORARY VIEW")};
        return model;
    }

    // Ties one test server, its settings and one client together. The client is built at the first
    // Client() call, so options and catalog go in beforehand, while some tests change m_settings
    // afterwards and rely on the client still seeing the change.
    struct CatalogClientFixture : public SessionFixture
    {
        // The options are adjusted inside the base initialiser because the base takes them when it
        // is constructed. The same flag then sets the client's setting, so server and client agree
        // about catalogs from the start.
        explicit CatalogClientFixture(ServiceServerOptions in_options = ServiceServerOptions(), bool in_isCatalogs = false)
            : SessionFixture(WithCatalogs(std::move(in_options), in_isCatalogs))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_server.SetCatalog(CatalogModel());
            m_settings.m_isEnableMultipleCatalogsSupport = in_isCatalogs;
        }

        // Static because it runs before the base and the members exist. The catalog capability is
        // overwritten in both cases, so a value the caller put in the options does not survive;
        // use the flag instead.
        static ServiceServerOptions WithCatalogs(ServiceServerOptions in_options, bool in_isCatalogs)
        {
            in_options.m_canUseMultipleCatalogs = in_isCatalogs;
            if (in_isCatalogs)
            {
                // Just the catalog case touches the namespace answer; without catalogs the
                // caller's choice stays.
                in_options.m_namespace = ServiceNamespaceAnswer::Present;
            }
            return in_options;
        }

        /// The client, its session open (as after connecting).
        CatalogReconnectingClient& Client()
        {
            // Creation waits for the first use so that a test can still change settings, faults or
            // scenarios. Later calls return the same object, which is why tests can call Client()
            // repeatedly without opening another connection.
            if (!m_client)
            {
                // A test may have started the session itself, in which case it is kept. Otherwise
                // Start() has to run before the next step, which dereferences the pool and the
                // session.
                if (!m_session)
                {
                    Start();
                }
                m_client = std::make_unique<CatalogReconnectingClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool,
                                                                       *m_session, m_listeners);
                // Runs once, as part of building the client. Requests it makes are in the server's
                // record before the test's own, so tests that count a shared method or all
                // requests take a baseline after Client().
                m_client->TestConnection();
            }
            return *m_client;
        }

        // Counts what reached the server during the whole life of the fixture, including requests
        // that a fault then failed. One dropped GetCatalogs and its repeat therefore count as 2.
        std::size_t Calls(const std::string& in_method) const
        {
            return m_server.Requests(in_method).size();
        }

        // The client was built on the pool, the session and the listener list, so it has to go
        // before them. The reset states that order here instead of leaving it to the order of the
        // members.
        ~CatalogClientFixture()
        {
            m_client.reset();
        }

        // Stays empty in these tests. It is declared before m_client, so it is destroyed after it.
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        std::unique_ptr<CatalogReconnectingClient> m_client;
    };

    // Renders each entry as "name:type" in the given order, so one comparison checks names, types,
    // order and duplicates. An empty type leaves the colon at the end, as in "plain:".
    std::vector<std::string> CatalogNames(const std::vector<TolvaTableMetadata>& in_tables)
    {
        std::vector<std::string> names;
        for (const TolvaTableMetadata& table : in_tables)
        {
            names.push_back(table.m_name + ":" + table.m_type);
        }
        return names;
    }

    // Catalogs and schemas -------------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, WithoutCatalogsTheSyntheticCatalogAndNothingSent)
    {
        // Catalogs are off by default here while the server's model still lists two of them, so
        // "SPARK" can only come from the client itself.
        CatalogClientFixture fixture;
        std::vector<std::string> catalogs;
        fixture.Client().GetCatalogs(catalogs);
        EXPECT_EQ(std::vector<std::string>{"SPARK"}, catalogs);
        EXPECT_EQ(0u, fixture.Calls("GetCatalogs"));
    }

    TEST(TolvaTCLIServiceClientCatalog, CatalogsFromTheServerWhenItHasThem)
    {
        CatalogClientFixture fixture(ServiceServerOptions(), true);
        // The entry already in the list shows that results are appended and the caller's content
        // is not cleared. The server's order is kept too: "spark_catalog" comes before "my_cat".
        std::vector<std::string> catalogs{"kept"};
        fixture.Client().GetCatalogs(catalogs);
        EXPECT_EQ((std::vector<std::string>{"kept", "spark_catalog", "my_cat"}), catalogs);
        EXPECT_EQ(1u, fixture.Calls("GetCatalogs"));
    }

    TEST(TolvaTCLIServiceClientCatalog, SchemasOfACatalogAreAskedForItsNameOnly)
    {
        CatalogClientFixture fixture(ServiceServerOptions(), true);
        std::vector<std::string> schemas;
        // The second argument is the current catalog. It differs from the requested one here, so
        // the result shows that the first argument decides what is asked for.
        fixture.Client().GetSchemaNames("my_cat", "spark_catalog", schemas);
        EXPECT_EQ(std::vector<std::string>{"mydb"}, schemas);
        const auto requests = fixture.m_server.Requests("GetSchemas");
        ASSERT_EQ(1u, requests.size());
        const tcli::TGetSchemasReq& request = requests[0].As<tcli::TGetSchemasReq>();
        // The catalog field is matched as a pattern in which an underscore stands for any one
        // character, so the client escapes it. Otherwise "my_cat" would also match a name such as
        // "myxcat".
        EXPECT_EQ("my\\_cat", request.catalogName);
        // The six characters of my_cat plus one backslash make 7; the doubled backslash in the
        // literal above is C++ spelling.
        EXPECT_EQ(7u, request.catalogName.size());
        // An unset field is different from an empty string in Thrift: no schema filter is sent at
        // all.
        EXPECT_FALSE(request.__isset.schemaName);
    }

    TEST(TolvaTCLIServiceClientCatalog, TheSyntheticCatalogIsRefusedWhenTheServerHasCatalogs)
    {
        CatalogClientFixture fixture(ServiceServerOptions(), true);
        std::vector<std::string> schemas;
        // The synthetic name is "SPARK" elsewhere, so the lower-case spelling also shows that the
        // comparison ignores case. The refusal comes before any GetSchemas request.
        ExpectErrorKey("TEServerSupportsCatalogButSyntheticCatalogUsedError",
                       [&]() { fixture.Client().GetSchemaNames("spark", "spark_catalog", schemas); });
        EXPECT_EQ(0u, fixture.Calls("GetSchemas"));
    }

    TEST(TolvaTCLIServiceClientCatalog, ShowSchemasGainsTheGlobalTemporarySchemaSorted)
    {
        struct Case
        {
            bool m_isGlobalListed;
            std::vector<std::string> m_expected;
        };
        // With the flag on, "global_temp" is added to the three schemas of the model and the whole
        // list is sorted. With it off, the answer passes through in the server's order with
        // nothing added, which is why "default" comes last.
        for (const Case& test : {Case{true, {"default", "global_temp", "mydb", "sales"}},
                                 Case{false, {"mydb", "sales", "default"}}})
        {
            SCOPED_TRACE(test.m_isGlobalListed);
            CatalogClientFixture fixture;
            fixture.m_settings.m_getSchemasWithQuery = true;
            // The client connects before the flag below is set, so nothing done to the settings
            // while connecting can replace the value under test.
            fixture.Client();
            fixture.m_settings.m_isServerProtocolV2OrLaterForSchemas = test.m_isGlobalListed;
            std::vector<std::string> schemas;
            fixture.Client().GetSchemaNames("SPARK", "SPARK", schemas);
            EXPECT_EQ(test.m_expected, schemas);
            EXPECT_EQ(std::vector<std::string>{"SHOW SCHEMAS"}, fixture.Statements());
            EXPECT_EQ(0u, fixture.Calls("GetSchemas"));
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, ShowSchemasOnlyFromTheCurrentCatalog)
    {
        CatalogClientFixture fixture(ServiceServerOptions(), true);
        fixture.m_settings.m_getSchemasWithQuery = true;
        std::vector<std::string> schemas;
        // SHOW SCHEMAS is sent without a catalog name, so it can answer for the current catalog
        // alone. Asking for "my_cat" while "spark_catalog" is current is refused before a
        // statement goes out, instead of returning the wrong catalog's schemas.
        ExpectErrorKey("TEGetMetadataWithQueryNotFromCurrentCatalogError",
                       [&]() { fixture.Client().GetSchemaNames("my_cat", "spark_catalog", schemas); });
        EXPECT_TRUE(fixture.Statements().empty());
    }

    // Retries ----------------------------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, AnInvalidSessionIsRetriedOnceOnANewSession)
    {
        CatalogClientFixture fixture;
        fixture.Client();
        // The number selects which request of that method fails. Here the first one does and the
        // second is answered, so the expected count is 2 requests over 2 sessions: the one from
        // connecting and the one opened for the retry.
        fixture.m_server.AddFault(ServiceFault{"GetPrimaryKeys", 1, ServiceFaultKind::InvalidHandle});
        auto context = fixture.Client().GetPrimaryKeys(kelvo_wstring(), kelvo_wstring(u"default"), kelvo_wstring(u"orders"),
                                                       nullptr);
        ASSERT_NE(nullptr, context);
        const auto requests = fixture.m_server.Requests("GetPrimaryKeys");
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(2u, fixture.OpenSessions().size());
        // Different session identifiers show that the request was given the new handle. Resending
        // it unchanged would repeat the handle that was just rejected.
        EXPECT_NE(requests[0].As<tcli::TGetPrimaryKeysReq>().sessionHandle.sessionId.guid,
                  requests[1].As<tcli::TGetPrimaryKeysReq>().sessionHandle.sessionId.guid);
        // The arguments have to survive the retry: the null catalog is still left unset and the
        // table name is still there.
        EXPECT_FALSE(requests[1].As<tcli::TGetPrimaryKeysReq>().__isset.catalogName);
        EXPECT_EQ("orders", requests[1].As<tcli::TGetPrimaryKeysReq>().tableName);
    }

    TEST(TolvaTCLIServiceClientCatalog, ASecondInvalidSessionRaises)
    {
        CatalogClientFixture fixture;
        fixture.Client();
        // Both the first request and its retry fail, but a third would succeed. The exception
        // together with a count of 2 therefore shows that the client stops after one retry.
        fixture.m_server.AddFault(ServiceFault{"GetCrossReference", 1, ServiceFaultKind::InvalidHandle});
        fixture.m_server.AddFault(ServiceFault{"GetCrossReference", 2, ServiceFaultKind::InvalidHandle});
        EXPECT_THROW(fixture.Client().GetForeignKeys(kelvo_wstring(), kelvo_wstring(u"default"), kelvo_wstring(u"orders"),
                                                     kelvo_wstring(), kelvo_wstring(), kelvo_wstring(), nullptr),
                     Kelvo::Support::ErrorException);
        EXPECT_EQ(2u, fixture.Calls("GetCrossReference"));
    }

    TEST(TolvaTCLIServiceClientCatalog, CatalogPollingSharesTheStatementWaitWithItsQueryTimeout)
    {
        // One polling scenario. m_runningPolls is how many status requests the server answers with
        // "running", and -1 means it keeps doing so. m_polls is compared only when the call
        // succeeds, and an empty m_key means that no error is expected.
        struct Row
        {
            const char* m_name;
            int m_runningPolls;
            bool m_isDirect;
            std::size_t m_polls;
            const char* m_key;
        };
        // With direct results the final state arrives with the first response, so no poll is
        // needed. Without them one poll is needed even for finished work, and two running answers
        // plus the finishing one make 3.
        const Row rows[] = {
            {"finished at once, direct results", 0, true, 0, ""},
            {"finished at once", 0, false, 1, ""},
            {"running twice", 2, false, 3, ""},
            // A catalog call that never ends is cancelled at the query timeout.
            {"never ends", -1, false, 0, "TolvaQueryExecTimeoutError"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // Catalog calls run asynchronously from this protocol on.
            ServiceServerOptions options;
            options.m_fixedProtocol = tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9;
            CatalogClientFixture fixture(options, true);
            ServiceCatalogModel model = CatalogModel();
            model.m_catalogRunningPolls = row.m_runningPolls;
            fixture.m_server.SetCatalog(model);
            fixture.m_settings.m_useAsyncMetadata = true;
            // A very short interval keeps the real waiting small, since elapsed time for the
            // timeout comes from the replaced clock below.
            fixture.m_settings.m_asyncExecPollInterval = 1;
            fixture.m_settings.m_isQueryTimeoutOverrideSet = true;
            fixture.m_settings.m_queryTimeoutOverride = 5;
            fixture.Client();
            // Set after connecting so that the row's value holds for the call, whatever opening
            // the session does to this per-session flag.
            fixture.m_settings.m_isDirectResultsEnabledForSession = row.m_isDirect;
            // Counts milliseconds. At 1000 per reading the timeout of 5 seconds is passed after a
            // handful of readings, so the endless row finishes quickly without real time going by,
            // while the row with two running answers still completes.
            std::uint64_t now = 0;
            // Every reading of the clock is a second later.
            fixture.Client().SetExecutionClock([&now] { return now += 1000; });
            // Connecting may poll as well, so the row is judged by the difference from this count.
            const std::size_t pollsBefore = fixture.Calls("GetOperationStatus");
            std::vector<std::string> catalogs;
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().GetCatalogs(catalogs); });
            EXPECT_EQ(row.m_key, outcome.m_key);
            if (outcome.m_key.empty())
            {
                EXPECT_EQ((std::vector<std::string>{"spark_catalog", "my_cat"}), catalogs);
                EXPECT_EQ(row.m_polls, fixture.Calls("GetOperationStatus") - pollsBefore);
                EXPECT_EQ(0u, fixture.Calls("CancelOperation"));
            }
            else
            {
                // HYT00 is the ODBC state for an expired timeout. The single CancelOperation shows
                // that the client also ends the operation on the server instead of merely giving
                // up the wait.
                EXPECT_EQ("HYT00", outcome.m_state);
                EXPECT_EQ(1u, fixture.Calls("CancelOperation"));
            }
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, ALostTransportReconnectsAndSendsAgain)
    {
        CatalogClientFixture fixture(ServiceServerOptions(), true);
        fixture.Client();
        // The server has read the request before the connection drops, so it records both the lost
        // request and the repeat, giving 2. The lost one brought no rows back, so the catalogs
        // appear once each in the list. Added after connecting, so the session itself opens
        // undisturbed.
        fixture.m_server.AddFault(ServiceFault{"GetCatalogs", 1, ServiceFaultKind::DropAfterReading});
        std::vector<std::string> catalogs;
        fixture.Client().GetCatalogs(catalogs);
        EXPECT_EQ((std::vector<std::string>{"spark_catalog", "my_cat"}), catalogs);
        EXPECT_EQ(std::vector<bool>{true}, fixture.Client().m_reconnects);
        EXPECT_EQ(2u, fixture.Calls("GetCatalogs"));
    }

    TEST(TolvaTCLIServiceClientCatalog, ATransportLostTwiceIsAConnectionFailure)
    {
        CatalogClientFixture fixture;
        fixture.Client();
        // The first loss is answered by a reconnect and a resend; the second, on the resent
        // request, is reported to the caller. That leaves one recorded reconnect.
        fixture.m_server.AddFault(ServiceFault{"GetTables", 1, ServiceFaultKind::DropAfterReading});
        fixture.m_server.AddFault(ServiceFault{"GetTables", 2, ServiceFaultKind::DropAfterReading});
        TolvaCatalogMetadataCache cache;
        ExpectErrorKey("TolvaConnFailedWithError",
                       [&]() { fixture.Client().GetTables(kelvo_wstring(u"SPARK"), kelvo_wstring(), kelvo_wstring(), cache); });
        EXPECT_EQ(1u, fixture.Client().m_reconnects.size());
    }

    // Tables -----------------------------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, GetTablesFillsEveryLevelOfTheCache)
    {
        CatalogClientFixture fixture;
        TolvaCatalogMetadataCache cache;
        // The arguments are catalog, schema pattern and table pattern. The null schema is sent as
        // "%", which matches all schemas, so one request can fill the whole cache.
        ASSERT_TRUE(fixture.Client().GetTables(kelvo_wstring(u"SPARK"), kelvo_wstring(), kelvo_wstring(u"%"), cache));
        const auto requests = fixture.m_server.Requests("GetTables");
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("%", requests[0].As<tcli::TGetTablesReq>().schemaName);
        // Catalogs are off, so the synthetic name "SPARK" must not reach the server, which would
        // not know it. With the types unset, tables and views come back together.
        EXPECT_FALSE(requests[0].As<tcli::TGetTablesReq>().__isset.catalogName);
        EXPECT_FALSE(requests[0].As<tcli::TGetTablesReq>().__isset.tableTypes);

        EXPECT_TRUE(cache.m_isAllCatalogsLoaded);
        EXPECT_EQ(std::set<std::string>{"SPARK"}, cache.m_catalogNames);
        ASSERT_EQ(1u, cache.m_catalogs.count("SPARK"));
        const Kelvo::Tolva::TolvaSchemasMetadataCache& schemas = *cache.m_catalogs.at("SPARK");
        EXPECT_TRUE(schemas.m_isSchemasLoaded);
        // The tables of both model catalogs end up under the one synthetic catalog, "mydb"
        // included. "#temp" is not a server schema: it holds the entry that came back with an
        // empty schema. The names are in a std::set, hence the sorted order.
        EXPECT_EQ((std::set<std::string>{"#temp", "default", "global_temp", "mydb", "sales"}), schemas.m_schemaNames);
        const Kelvo::Tolva::TolvaTablesMetadataCache& tables = *schemas.m_schemas.at("default");
        EXPECT_TRUE(tables.m_isTablesLoaded);
        std::vector<std::string> listed;
        for (const TolvaTableMetadata& table : tables.m_tables)
        {
            // A null remark is spelled out so that it cannot be mistaken for an empty one. The
            // expected "plain:TABLE:" shows that a table without a remark gets an empty, non-null
            // value.
            listed.push_back(table.m_name + ":" + table.m_type + ":" +
                             (table.m_remarks.IsNull() ? std::string("NULL") : table.m_remarks.GetAsUTF8()));
        }
        // An empty type reads as a table from protocol 0xA502 on.
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE:all orders", "plain:TABLE:", "recent:VIEW:"}), listed);
        ASSERT_EQ(1u, schemas.m_schemas.at("#temp")->m_tables.size());
        EXPECT_EQ("scratch", schemas.m_schemas.at("#temp")->m_tables.begin()->m_name);
    }

    TEST(TolvaTCLIServiceClientCatalog, BeforeProtocolV2AnEmptyTableTypeStaysEmpty)
    {
        ServiceServerOptions options;
        options.m_fixedProtocol = tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1;
        CatalogClientFixture fixture(options);
        TolvaCatalogMetadataCache cache;
        // "#TEMP" is the client's own name for the temporary schema and is recognised in capitals
        // too; "default" is sent in its place. The table pattern goes out unescaped, so "pla%"
        // finds "plain".
        ASSERT_TRUE(fixture.Client().GetTables(kelvo_wstring(u"SPARK"), kelvo_wstring(u"#TEMP"), kelvo_wstring(u"pla%"), cache));
        EXPECT_EQ("default", fixture.m_server.Requests("GetTables")[0].As<tcli::TGetTablesReq>().schemaName);
        EXPECT_EQ("pla%", fixture.m_server.Requests("GetTables")[0].As<tcli::TGetTablesReq>().tableName);
        const auto& tables = cache.m_catalogs.at("SPARK")->m_schemas.at("default")->m_tables;
        ASSERT_EQ(1u, tables.size());
        // The same table reads as TABLE in the test above, which leaves the protocol at its
        // default.
        EXPECT_EQ("", tables.begin()->m_type);
    }

    TEST(TolvaTCLIServiceClientCatalog, GetTablesDeclinesUnderGetTablesWithQuery)
    {
        CatalogClientFixture fixture;
        fixture.m_settings.m_isGetTablesWithQuery = true;
        TolvaCatalogMetadataCache cache;
        // False tells the caller that the client did not use this call, not that there are no
        // tables. The cache is left untouched, with no empty catalog entry that could pass for a
        // loaded one.
        EXPECT_FALSE(fixture.Client().GetTables(kelvo_wstring(u"SPARK"), kelvo_wstring(), kelvo_wstring(), cache));
        EXPECT_EQ(0u, fixture.Calls("GetTables"));
        EXPECT_TRUE(cache.m_catalogs.empty());
    }

    TEST(TolvaTCLIServiceClientCatalog, TableNamesThroughTheCallSplitByTheirSchema)
    {
        CatalogClientFixture fixture;
        std::vector<TolvaTableMetadata> tables, temp, global;
        // One request fills the lists: rows of the schema go to the first and rows with an empty
        // schema to the second. "scratch" is therefore returned although "default" was asked for,
        // and its TEMPORARY VIEW type is shortened to VIEW.
        fixture.Client().GetTableNames(tables, temp, global, "SPARK", "SPARK", "default");
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "plain:TABLE", "recent:VIEW"}), CatalogNames(tables));
        EXPECT_EQ(std::vector<std::string>{"scratch:VIEW"}, CatalogNames(temp));
        EXPECT_TRUE(global.empty());
        const tcli::TGetTablesReq request = fixture.m_server.Requests("GetTables")[0].As<tcli::TGetTablesReq>();
        EXPECT_EQ("default", request.schemaName);
        EXPECT_FALSE(request.__isset.tableName);
        EXPECT_TRUE(fixture.Statements().empty());
    }

    TEST(TolvaTCLIServiceClientCatalog, ShowTablesAndViewsMergeIntoTheThreeLists)
    {
        CatalogClientFixture fixture;
        fixture.m_settings.m_isGetTablesWithQuery = true;
        std::vector<TolvaTableMetadata> tables, temp, global;
        // SHOW TABLES does not tell views from tables, so the second statement supplies that.
        // "recent" is in both answers and becomes a VIEW, while "orders" and "plain" are in the
        // first alone and stay tables.
        fixture.Client().GetTableNames(tables, temp, global, "SPARK", "SPARK", "default");
        EXPECT_EQ((std::vector<std::string>{"SHOW TABLES IN `default`", "SHOW VIEWS IN `default`"}), fixture.Statements());
        // A view listed by both statements is listed once, as a view.
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "plain:TABLE", "recent:VIEW"}), CatalogNames(tables));
        EXPECT_EQ(std::vector<std::string>{"scratch:VIEW"}, CatalogNames(temp));
        EXPECT_TRUE(global.empty());

        std::vector<TolvaTableMetadata> globalTables, globalTemp, globalViews;
        // For this schema the entries go to the third list and the ordinary list stays empty.
        // "scratch" appears again because a temporary view belongs to no schema and is listed with
        // any of them.
        fixture.Client().GetTableNames(globalTables, globalTemp, globalViews, "SPARK", "SPARK", "global_temp");
        EXPECT_EQ(std::vector<std::string>{"shared:VIEW"}, CatalogNames(globalViews));
        EXPECT_EQ(std::vector<std::string>{"scratch:VIEW"}, CatalogNames(globalTemp));
        EXPECT_TRUE(globalTables.empty());
        EXPECT_EQ(0u, fixture.Calls("GetTables"));
    }

    TEST(TolvaTCLIServiceClientCatalog, TheTemporarySchemaGoesThroughShowTablesAndBothShapesReadRight)
    {
        CatalogClientFixture fixture;
        // One client serves all three requests on purpose. The GetTables call and the SHOW
        // statements return differently shaped rows, so a column layout remembered from one must
        // not be applied to the other.
        TolvaTCLIServiceClient& client = fixture.Client();
        std::vector<TolvaTableMetadata> tables, temp, global;
        client.GetTableNames(tables, temp, global, "SPARK", "SPARK", "default");
        std::vector<TolvaTableMetadata> tempTables, tempTemp, tempGlobal;
        client.GetTableNames(tempTables, tempTemp, tempGlobal, "SPARK", "SPARK", "#temp");
        // The query setting is off, so the first request used the GetTables call and both
        // statements belong to the "#temp" request. They name `default`, since the server has no
        // schema called "#temp".
        EXPECT_EQ((std::vector<std::string>{"SHOW TABLES IN `default`", "SHOW VIEWS IN `default`"}), fixture.Statements());
        EXPECT_EQ(std::vector<std::string>{"scratch:VIEW"}, CatalogNames(tempTemp));
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "plain:TABLE", "recent:VIEW"}), CatalogNames(tempTables));
        // The call's result, read after SHOW TABLES described its own, still reads its names.
        std::vector<TolvaTableMetadata> again, againTemp, againGlobal;
        client.GetTableNames(again, againTemp, againGlobal, "SPARK", "SPARK", "sales");
        EXPECT_EQ(std::vector<std::string>{"deals:TABLE"}, CatalogNames(again));
    }

    TEST(TolvaTCLIServiceClientCatalog, ASchemaNameWithABacktickIsQuotedWithItDoubled)
    {
        CatalogClientFixture fixture;
        fixture.m_settings.m_isGetTablesWithQuery = true;
        std::vector<TolvaTableMetadata> tables, temp, global;
        fixture.Client().GetTableNames(tables, temp, global, "SPARK", "SPARK", "od`d");
        // Guards the index below, as reading element 0 of an empty vector is undefined. The model
        // has no such schema, so the test looks at the statement text and not at the lists.
        ASSERT_FALSE(fixture.Statements().empty());
        EXPECT_EQ("SHOW TABLES IN `od``d`", fixture.Statements()[0]);
    }

    // Columns ----------------------------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, GetColumnsDeclinesWhenColumnsComeFromDesc)
    {
        struct Case
        {
            std::uint16_t m_major;
            std::uint16_t m_minor;
            bool m_isSent;
        };
        // 0.12 is the last pair here that still uses the call and 0.13 the first that declines.
        // 1.0 shows that the major version is weighed first: its minor 0 is below 12, yet it
        // declines.
        for (const Case& test : {Case{0, 12, true}, Case{0, 13, false}, Case{1, 0, false}})
        {
            SCOPED_TRACE(std::to_string(test.m_major) + "." + std::to_string(test.m_minor));
            CatalogClientFixture fixture;
            fixture.m_settings.m_hiveMajorVersion = test.m_major;
            fixture.m_settings.m_hiveMinorVersion = test.m_minor;
            Kelvo::DSI::DSIResultSetColumns columns;
            TolvaColumnRemarksMap remarks;
            // The underscore is left as a wildcard here, so "ord_rs" finds "orders".
            // GetTableSchema is the opposite case: it takes a literal name and escapes it.
            EXPECT_EQ(test.m_isSent, fixture.Client().GetColumns(columns, kelvo_wstring(u"SPARK"), kelvo_wstring(u"def%"),
                                                                 kelvo_wstring(u"ord_rs"), kelvo_wstring(), &remarks));
            EXPECT_EQ(test.m_isSent ? 1u : 0u, fixture.Calls("GetColumns"));
            if (test.m_isSent)
            {
                // Patterns go out as given.
                const auto request = fixture.m_server.Requests("GetColumns")[0].As<tcli::TGetColumnsReq>();
                EXPECT_EQ("def%", request.schemaName);
                EXPECT_EQ("ord_rs", request.tableName);
                EXPECT_FALSE(request.__isset.columnName);
                EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(columns));
                // Remarks are nested by catalog, schema, table and column. The outer key is the
                // synthetic catalog, although the model keeps the table in "spark_catalog".
                EXPECT_EQ("the key", remarks["SPARK"]["default"]["orders"]["id"].GetAsUTF8());
            }
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, DescStopsAtThePartitionSection)
    {
        CatalogClientFixture fixture;
        ServiceCatalogModel model = CatalogModel();
        // DESC lists a partition column among the ordinary ones and again in a section of its own.
        // Reading on past the start of that section would give "day" twice, or take the section's
        // heading rows for columns.
        model.m_tables[0].m_partitionColumns = {SessionCatalogColumn("day", tcli::TTypeId::DATE_TYPE, "DATE", "partition day")};
        fixture.m_server.SetCatalog(model);
        // From this minor version on, columns are read through DESC instead of the GetColumns
        // call.
        fixture.m_settings.m_hiveMinorVersion = 13;
        Kelvo::DSI::DSIResultSetColumns columns;
        TolvaColumnRemarksMap remarks;
        fixture.Client().GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring(u"default"),
                                        kelvo_wstring(u"orders"), &remarks);
        EXPECT_EQ(std::vector<std::string>{"DESC `default`.`orders`"}, fixture.Statements());
        EXPECT_EQ((std::vector<std::string>{"id", "name", "day"}), SessionColumnNames(columns));
        EXPECT_EQ("partition day", remarks["SPARK"]["default"]["orders"]["day"].GetAsUTF8());
        EXPECT_EQ("the key", remarks["SPARK"]["default"]["orders"]["id"].GetAsUTF8());
        // Index 2 is the third column, "day". ODBC has an older and a newer code for dates, and
        // either one is accepted here.
        EXPECT_EQ(SQL_DATE == columns.GetColumn(2)->GetMetadata()->GetSqlType() ||
                      SQL_TYPE_DATE == columns.GetColumn(2)->GetMetadata()->GetSqlType(),
                  true);
    }

    TEST(TolvaTCLIServiceClientCatalog, ATemporaryTableIsDescribedByItsNameAlone)
    {
        CatalogClientFixture fixture;
        Kelvo::DSI::DSIResultSetColumns columns;
        // A temporary view has no schema, so putting one in front of the name would make the
        // lookup fail. The schema name is matched regardless of case, and DESC is used even though
        // no version setting asks for it. A null remarks map means that the caller does not want
        // them.
        fixture.Client().GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring(u"#Temp"),
                                        kelvo_wstring(u"scratch"), nullptr);
        EXPECT_EQ(std::vector<std::string>{"DESC `scratch`"}, fixture.Statements());
        EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(columns));
        EXPECT_EQ(0u, fixture.Calls("GetColumns"));
    }

    TEST(TolvaTCLIServiceClientCatalog, TableSchemaThroughTheCallMatchesNamesLiterally)
    {
        CatalogClientFixture fixture;
        ServiceCatalogModel model = CatalogModel();
        // The new table differs from "orders" in just the character that an unescaped underscore
        // would match. If the name went out as a pattern, both tables would answer and the result
        // would hold four columns instead of two.
        model.m_tables.push_back(SessionCatalogTable("spark_catalog", "default", "ord_rs"));
        fixture.m_server.SetCatalog(model);
        Kelvo::DSI::DSIResultSetColumns columns;
        fixture.Client().GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring(u"default"),
                                        kelvo_wstring(u"ord_rs"), nullptr);
        const auto request = fixture.m_server.Requests("GetColumns")[0].As<tcli::TGetColumnsReq>();
        EXPECT_EQ("ord\\_rs", request.tableName);
        EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(columns));
    }

    TEST(TolvaTCLIServiceClientCatalog, DecimalSizesDependOnTheFeatureLevel)
    {
        struct Case
        {
            std::int32_t m_level;
            std::int16_t m_precision;
            std::int16_t m_scale;
        };
        // At level 4 the size is taken over, so DECIMAL(10,2) gives precision 10 and scale 2. For
        // level 3 the -1 values mean that precision and scale are not compared; just the decimal
        // type is checked.
        for (const Case& test : {Case{4, 10, 2}, Case{3, -1, -1}})
        {
            SCOPED_TRACE(test.m_level);
            CatalogClientFixture fixture;
            ServiceCatalogModel model = CatalogModel();
            ServiceCatalogColumn amount = SessionCatalogColumn("amount", tcli::TTypeId::DECIMAL_TYPE, "DECIMAL(10,2)", "");
            // Replaces the usual columns of "orders", so the result has exactly one column and
            // index 0 is the decimal.
            model.m_tables[0].m_columns = {amount};
            fixture.m_server.SetCatalog(model);
            fixture.m_settings.m_hiveVersionLevel = test.m_level;
            Kelvo::DSI::DSIResultSetColumns columns;
            fixture.Client().GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring(u"default"),
                                            kelvo_wstring(u"orders"), nullptr);
            ASSERT_EQ(1u, columns.GetColumnCount());
            const Kelvo::Support::SqlTypeMetadata* metadata = columns.GetColumn(0)->GetMetadata();
            EXPECT_EQ(SQL_DECIMAL, metadata->GetSqlType());
            if (test.m_precision > 0)
            {
                EXPECT_EQ(test.m_precision, metadata->GetPrecision());
                EXPECT_EQ(test.m_scale, metadata->GetScale());
            }
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, TheSystemEnvironmentTableWithoutAnyRequest)
    {
        for (const bool isUnicode : {false, true})
        {
            SCOPED_TRACE(isUnicode);
            CatalogClientFixture fixture;
            fixture.m_settings.m_useUnicodeSqlCharacterTypes = isUnicode;
            fixture.Client();
            // Taken after connecting and over all methods, so the equal count at the end shows
            // that the table's columns come from the client alone.
            const std::size_t before = fixture.m_server.Requests().size();
            Kelvo::DSI::DSIResultSetColumns columns;
            // Catalog, schema and table are each written in a different case than the built-in
            // names may have, so the match must ignore case in all three.
            fixture.Client().GetTableSchema(columns, kelvo_wstring(u"spark"), "SPARK", kelvo_wstring(u"Spark_System"),
                                            kelvo_wstring(u"SPARK_SYSTEM"), nullptr);
            EXPECT_EQ((std::vector<std::string>{"envkey", "envvalue"}), SessionColumnNames(columns));
            EXPECT_EQ(isUnicode ? SQL_WVARCHAR : SQL_VARCHAR, columns.GetColumn(0)->GetMetadata()->GetSqlType());
            EXPECT_EQ(before, fixture.m_server.Requests().size());
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, UnquotedDescRefusesNamesThatAreNotPlainIdentifiers)
    {
        using Kelvo::Tolva::TolvaQuotedIDManager;
        // Without quoting, the names go into the statement as they are. With quoting, each part is
        // wrapped in backticks and a backtick inside it is doubled, so x`y becomes `x``y`.
        EXPECT_EQ("DESC sales.orders_2", TolvaQuotedIDManager::BuildDescStatement("sales", "orders_2", false));
        EXPECT_EQ("DESC `a b`.`x``y`", TolvaQuotedIDManager::BuildDescStatement("a b", "x`y", true));
        // An unquoted name has no means of escaping, so a space, a semicolon or a backtick would
        // change what the statement says, and an empty name would leave it incomplete. Such names
        // raise an error before any text is returned.
        for (const char* name : {"a b", "x;DROP TABLE y", "t`", ""})
        {
            SCOPED_TRACE(name);
            ExpectErrorKey("TolvaUnquotedIdentifierError",
                           [&]() { TolvaQuotedIDManager::BuildDescStatement("sales", name, false); });
        }
    }

    // Functions and procedures -----------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, ShowFunctionsIsSentOnceAndSorted)
    {
        CatalogClientFixture fixture;
        ServiceCatalogModel model = CatalogModel();
        model.m_functions = {"upper", "abs", "concat"};
        fixture.m_server.SetCatalog(model);
        const std::vector<std::string> first = fixture.Client().GetFunctions();
        // Answered from what the first call kept, since one statement is recorded for both. A
        // function created between the two calls would not show up on this client.
        const std::vector<std::string> second = fixture.Client().GetFunctions();
        EXPECT_EQ((std::vector<std::string>{"abs", "concat", "upper"}), first);
        EXPECT_EQ(first, second);
        EXPECT_EQ(std::vector<std::string>{"SHOW FUNCTIONS"}, fixture.Statements());
    }

    TEST(TolvaTCLIServiceClientCatalog, ProceduresStatementsAndTheirRows)
    {
        CatalogClientFixture fixture;
        fixture.m_settings.m_isServerProtocolV1OrLaterForProcedures = true;
        ServiceCatalogModel model = CatalogModel();
        ServiceCatalogProcedure procedure;
        procedure.m_catalog = "proc_cat";
        procedure.m_schema = "o'neil";
        procedure.m_name = "refresh";
        procedure.m_comment = "nightly";
        procedure.m_parameters = {{"day"}};
        model.m_procedures = {procedure};
        fixture.m_server.SetCatalog(model);
        Kelvo::Tolva::TolvaProcedureMetadataRows rows;

        // An empty catalog name leaves no catalog whose information_schema could be queried, so
        // the call returns without sending anything.
        fixture.Client().GetProcedures(kelvo_wstring(u""), kelvo_wstring(), kelvo_wstring(), kelvo_wstring(), false, rows);
        EXPECT_TRUE(fixture.Statements().empty());

        // Two quoting rules meet in one statement: the catalog is an identifier, so its backtick
        // is doubled, and the schema is a string literal, so its single quote is doubled. The
        // model's procedure lives in "proc_cat", hence no rows.
        fixture.Client().GetProcedures(kelvo_wstring(u"my`cat"), kelvo_wstring(u"o'neil"), kelvo_wstring(u"re%"),
                                       kelvo_wstring(), false, rows);
        ASSERT_EQ(1u, fixture.Statements().size());
        const std::string statement = fixture.Statements()[0];
        EXPECT_NE(std::string::npos, statement.find("FROM `my``cat`.information_schema.routines"));
        EXPECT_NE(std::string::npos, statement.find("AND routine_schema LIKE 'o''neil' "));
        EXPECT_TRUE(rows.empty());

        fixture.Client().GetProcedures(kelvo_wstring(u"proc_cat"), kelvo_wstring(u"o'neil"), kelvo_wstring(u"re%"),
                                       kelvo_wstring(), false, rows);
        ASSERT_EQ(1u, rows.size());
        // Guards the indexes below. In a row of four values, index 2 is the name and index 3 the
        // comment; the values are optional, so a missing one would show as "NULL".
        ASSERT_EQ(4u, rows[0].size());
        EXPECT_EQ("refresh", rows[0][2].value_or("NULL"));
        EXPECT_EQ("nightly", rows[0][3].value_or("NULL"));

        // The list is reused, so the procedure row is dropped before parameters are asked for.
        rows.clear();
        // With true the query is about parameters and the last pattern filters their names. The
        // pattern d\_y carries a backslash that a SQL string literal would consume as an escape,
        // so it is doubled in the statement; the C++ literal below writes those two as four.
        fixture.Client().GetProcedures(kelvo_wstring(u"my`cat"), kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"d\\_y"), true,
                                       rows);
        EXPECT_NE(std::string::npos, fixture.Statements().back().find("AND p.parameter_name LIKE 'd\\\\_y' "));
    }

    TEST(TolvaTCLIServiceClientCatalog, ACatalogWithoutInformationSchemaHasNoProcedures)
    {
        CatalogClientFixture fixture;
        fixture.m_settings.m_isServerProtocolV1OrLaterForProcedures = true;
        ServiceCatalogModel model = CatalogModel();
        model.m_hasInformationSchema = false;
        fixture.m_server.SetCatalog(model);
        Kelvo::Tolva::TolvaProcedureMetadataRows rows;
        // The statement is sent once and the missing schema is taken as "no procedures" instead of
        // an error, so listing still works for catalogs that have no information_schema.
        EXPECT_NO_THROW(fixture.Client().GetProcedures(kelvo_wstring(u"spark_catalog"), kelvo_wstring(), kelvo_wstring(),
                                                       kelvo_wstring(), false, rows));
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(1u, fixture.Statements().size());
    }

    TEST(TolvaTCLIServiceClientCatalog, ProceduresAreNotAskedOfOlderServersOrUnderShowFunctions)
    {
        // One flag drives both settings, so each pass has its own reason to stay silent: first the
        // server is too old, then it is new enough but SHOW FUNCTIONS has been chosen.
        for (const bool isShowFunctions : {false, true})
        {
            CatalogClientFixture fixture;
            fixture.m_settings.m_isServerProtocolV1OrLaterForProcedures = isShowFunctions;
            fixture.m_settings.m_isGetProceduresWithShowFunctionsQuery = isShowFunctions;
            Kelvo::Tolva::TolvaProcedureMetadataRows rows;
            fixture.Client().GetProcedures(kelvo_wstring(u"spark_catalog"), kelvo_wstring(), kelvo_wstring(), kelvo_wstring(),
                                           false, rows);
            EXPECT_TRUE(fixture.Statements().empty());
        }
    }

    // Server information -----------------------------------------------------------------------

    TEST(TolvaTCLIServiceClientCatalog, AFailedGetInfoGivesAnEmptyAnswer)
    {
        ServiceServerOptions options;
        options.m_failingInfos = {tcli::TGetInfoType::CLI_SERVER_NAME};
        options.m_infos[tcli::TGetInfoType::CLI_DBMS_VER] = "3.5.1";
        CatalogClientFixture fixture(options);
        // The server's error is swallowed and becomes an empty string, so callers have to treat
        // empty as "unknown". The failure does not affect the version request that follows on the
        // same client.
        EXPECT_EQ("", fixture.Client().GetServerName());
        EXPECT_EQ("3.5.1", fixture.Client().GetServerVersion());
        EXPECT_TRUE(fixture.Statements().empty());
        const auto requests = fixture.m_server.Requests("GetInfo");
        // One request per question: the failed name request is not repeated, and the second entry
        // is the version request.
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(tcli::TGetInfoType::CLI_DBMS_VER, requests[1].As<tcli::TGetInfoReq>().infoType);
    }

    TEST(TolvaTCLIServiceClientCatalog, ALostTransportDuringGetInfoGivesAnEmptyAnswer)
    {
        CatalogClientFixture fixture;
        fixture.Client();
        // Unlike the catalog calls, a lost transport here leads to no reconnect and no exception;
        // the answer is simply empty.
        fixture.m_server.AddFault(ServiceFault{"GetInfo", 1, ServiceFaultKind::DropAfterReading});
        EXPECT_EQ("", fixture.Client().GetServerName());
        EXPECT_TRUE(fixture.Client().m_reconnects.empty());
    }

    TEST(TolvaTCLIServiceClientCatalog, TheVersionQueryAndItsFallback)
    {
        {
            SCOPED_TRACE("answered");
            CatalogClientFixture fixture;
            // With this setting the version comes from a SQL statement, and GetInfo is not used
            // for it.
            fixture.m_settings.m_isLivyServer = true;
            EXPECT_EQ("3.5.0", fixture.Client().GetServerVersion());
            EXPECT_EQ(std::vector<std::string>{"select version()"}, fixture.Statements());
            EXPECT_EQ(0u, fixture.Calls("GetInfo"));
        }
        {
            SCOPED_TRACE("rejected");
            CatalogClientFixture fixture;
            fixture.m_settings.m_isLivyServer = true;
            // The scenario pattern is a regular expression, so the parentheses are escaped to
            // match the statement's own.
            fixture.m_server.AddScenario(SessionRefusing("select version\\(\\)"));
            // A rejected query does not fail the call: a fixed version is returned in its place,
            // and the warning checked below is what tells the two apart.
            EXPECT_EQ("2.4.4", fixture.Client().GetServerVersion());
            bool isWarned = false;
            for (const RecordingLogger::Entry& entry : fixture.m_logger.Entries())
            {
                // All three fragments have to be in the same log entry: the failure, the version
                // used instead and the server's own message.
                isWarned = isWarned || ((std::string::npos != entry.m_message.find("Server version query failed")) &&
                                        (std::string::npos != entry.m_message.find("2.4.4")) &&
                                        (std::string::npos != entry.m_message.find("refused by the test")));
            }
            EXPECT_TRUE(isWarned);
        }
        {
            SCOPED_TRACE("no rows");
            CatalogClientFixture fixture;
            fixture.m_settings.m_isLivyServer = true;
            // A column but no rows: the query succeeds, so the fallback version does not apply and
            // the answer is empty. The fallback is for a rejected query.
            ServiceScenario empty;
            empty.m_pattern = "select version\\(\\)";
            empty.m_columns = {{"version()", tcli::TTypeId::STRING_TYPE}};
            fixture.m_server.AddScenario(empty);
            EXPECT_EQ("", fixture.Client().GetServerVersion());
        }
    }

    TEST(TolvaTCLIServiceClientCatalog, ServerSidePropertyIsTheFirstValueOfSet)
    {
        CatalogClientFixture fixture;
        ServiceScenario answer;
        answer.m_pattern = "SET hive\\.support\\.quoted\\.identifiers";
        answer.m_columns = {{"set", tcli::TTypeId::STRING_TYPE}};
        // The first value is returned whole, with the name and the equals sign, so a caller that
        // wants "none" has to split it off. The second row shows that later rows are ignored.
        answer.m_rows = {{"hive.support.quoted.identifiers=none"}, {"ignored=1"}};
        fixture.m_server.AddScenario(answer);
        EXPECT_EQ("hive.support.quoted.identifiers=none",
                  fixture.Client().GetServerSideProperty("hive.support.quoted.identifiers"));
        EXPECT_EQ(std::vector<std::string>{"SET hive.support.quoted.identifiers"}, fixture.Statements());
    }
}
