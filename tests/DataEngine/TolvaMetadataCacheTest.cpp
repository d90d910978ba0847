// The statement's metadata cache against the service test server's catalog model: each level
// asked once, the synthetic catalog of servers without catalogs, the temporary-view schemas,
// the system-environment table, prefetches and the truncation of long comments.
#include "DataEngine/TolvaMetadataCache.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/IColumn.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;
using Kelvo::Support::kelvo_wstring;
using Kelvo::Tolva::TolvaMetadataCache;
using Kelvo::Tolva::TolvaTableMetadata;
using Kelvo::Tolva::TolvaTablesMetadataCache;

namespace
{
    /// Catalogs spark_catalog (default, sales) and my_cat (mydb), with a table of a 300
    /// character comment, a view, a temporary and a global temporary view.
    ServiceCatalogModel MetadataCacheModel()
    {
        // Schemas and tables are listed out of order on purpose ("sales" before "default"), so a
        // test that expects sorted names checks the cache's ordering and not the server's. The two
        // temporary views have an empty catalog, and "scratch" has an empty schema as well. Tests
        // find them under "#temp" and "global_temp".
        ServiceCatalogModel model;
        model.m_catalogs = {"spark_catalog", "my_cat"};
        model.m_schemas = {{"spark_catalog", {"sales", "default"}}, {"my_cat", {"mydb"}}};
        model.m_tables = {SessionCatalogTable("spark_catalog", "default", "orders", "TABLE", std::string(300, 'c')),
                          SessionCatalogTable("spark_catalog", "default", "recent", "VIEW"),
                          SessionCatalogTable("spark_catalog", "sales", "deals"),
                          SessionCatalogTable("my_cat", "mydb", "mine"),
                          SessionCatalogTable("", "", "scratch", "TEMPORARY VIEW"),
                          SessionCatalogTable("", "global_temp", "shared", "TEMPORARY VIEW")};
        return model;
    }

    // Joins a service test server, a client and one lazily made cache. A test sets m_settings
    // first, then calls Cache(), which connects and records how much the server had been asked by
    // then. ServerAsks() and Statements() report what came after that point, so a test can say "no
    // further call" by comparing two readings. Calls() isn't rebased and counts everything the
    // server received for a method.
    class MetadataCacheFixture : public SessionFixture
    {
    public:
        // WithCatalogs is static because its result goes to the base constructor, before any
        // member of this class exists.
        explicit MetadataCacheFixture(bool in_isCatalogs) : SessionFixture(WithCatalogs(in_isCatalogs))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_server.SetCatalog(MetadataCacheModel());
            // The client's setting has to agree with the options the server was built with. Both
            // come from the same flag, so a test can't pair a server with catalogs with a client
            // that expects none.
            m_settings.m_isEnableMultipleCatalogsSupport = in_isCatalogs;
        }

        ~MetadataCacheFixture()
        {
            // The cache was created with a raw pointer to the client, so it goes first. The client
            // was built from the base fixture's pool and session, so it has to go before the base
            // is destroyed.
            m_cache.reset();
            m_client.reset();
        }

        static ServiceServerOptions WithCatalogs(bool in_isCatalogs)
        {
            // With catalogs the server also answers with a namespace. Without them the default
            // options stay as they are, apart from the flag.
            ServiceServerOptions options;
            options.m_canUseMultipleCatalogs = in_isCatalogs;
            if (in_isCatalogs)
            {
                options.m_namespace = ServiceNamespaceAnswer::Present;
            }
            return options;
        }

        /// The cache of a statement whose current catalog is the given one; the client's
        /// session is open, as after connecting.
        TolvaMetadataCache& Cache(const std::string& in_currentCatalog = "spark_catalog")
        {
            // The session, client and cache are made on the first call. Later calls return the
            // same cache and ignore their argument, so a test that needs another current catalog
            // must name it in its first call. The tests also finish changing m_settings before
            // that call.
            if (!m_cache)
            {
                Start();
                m_client = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool,
                                                                                   *m_session, m_listeners);
                // Connecting comes before the bases below are taken, so whatever it sends is left
                // out of the counts.
                m_client->TestConnection();
                m_cache = TolvaMetadataCache::Create(m_client.get(), &m_settings, &m_logger, in_currentCatalog, &m_listener);
                // What connecting asked is not the cache's.
                m_statementBase = SessionFixture::Statements().size();
                // m_askBase is still 0 here, so ServerAsks() returns the raw total, and that total
                // becomes the base. For example, if connecting sent 2 statements the base is 2,
                // and the next ServerAsks() gives 0.
                m_askBase = ServerAsks();
            }
            return *m_cache;
        }

        std::size_t Calls(const std::string& in_method) const
        {
            // This is the total since the server started, without a base taken off. Expectations
            // such as "0 GetSchemas" therefore also rely on connecting not sending that request.
            return m_server.Requests(in_method).size();
        }

        /// Every catalog request and statement the server received since the cache was made.
        std::size_t ServerAsks() const
        {
            // The qualified call is needed: this class has its own Statements(), which hides the
            // base one and already drops the statements sent before the cache was made. Using it
            // here would subtract those twice.
            std::size_t count = SessionFixture::Statements().size();
            // A request type missing from this list goes unnoticed by every "asks nothing" check,
            // so a new kind of catalog request has to be added here.
            for (const char* method : {"GetCatalogs", "GetSchemas", "GetTables", "GetColumns"})
            {
                count += Calls(method);
            }
            return count - m_askBase;
        }

        /// The statements the server received since the cache was made.
        std::vector<std::string> Statements() const
        {
            std::vector<std::string> texts = SessionFixture::Statements();
            // The minimum keeps the erase inside the vector if fewer statements are listed than
            // when the base was taken. In that case the result is empty.
            texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(std::min(m_statementBase, texts.size())));
            return texts;
        }

        // Both bases stay 0 until Cache() has run. Before that, the counts cover everything the
        // server received.
        std::size_t m_statementBase = 0;
        std::size_t m_askBase = 0;

        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        Kelvo::Support::Testing::RecordingWarningListener m_listener;
        // Declared before m_cache, so that member destruction too would drop the cache ahead of
        // the client it points to.
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
        std::unique_ptr<TolvaMetadataCache> m_cache;
    };

    std::vector<std::string> MetadataCacheNames(const TolvaTablesMetadataCache& in_tables)
    {
        // Gives "name:type" in the order the node holds its tables. A comparison with a vector
        // therefore checks names, types, sorting and duplicates at once.
        std::vector<std::string> names;
        for (const TolvaTableMetadata& table : in_tables.m_tables)
        {
            names.push_back(table.m_name + ":" + table.m_type);
        }
        return names;
    }


    // Catalogs and schemas ----------------------------------------------------------------------

    TEST(TolvaMetadataCache, EachLevelIsAskedOnce)
    {
        MetadataCacheFixture fixture(true);
        // Columns then come through the GetColumns request and not through a statement, which lets
        // Calls("GetColumns") count them below.
        fixture.m_settings.m_isGetColumnsWithQuery = false;
        TolvaMetadataCache& cache = fixture.Cache();
        for (int pass = 0; pass < 2; ++pass)
        {
            // The first pass fills each level and the second has to be answered from memory. Both
            // passes expect equal results, so a cached answer that differs from the loaded one
            // fails under trace 1.
            SCOPED_TRACE(pass);
            // The empty catalog is listed beside the server's two. It is the one that holds the
            // temporary schemas.
            EXPECT_EQ((std::set<std::string>{"", "my_cat", "spark_catalog"}), cache.GetCatalogs());
            EXPECT_EQ((std::set<std::string>{"default", "sales"}), cache.GetSchemas("spark_catalog"));
            // The model's temporary views must not show up among the tables of a regular schema.
            EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "recent:VIEW"}),
                      MetadataCacheNames(cache.GetSortedTableList("spark_catalog", "default")));
            EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                      SessionColumnNames(cache.GetTableColumns("spark_catalog", "default", "orders")));
        }
        // Two passes over four levels make eight reads but one request per level.
        EXPECT_EQ(1u, fixture.Calls("GetCatalogs"));
        EXPECT_EQ(1u, fixture.Calls("GetSchemas"));
        EXPECT_EQ(1u, fixture.Calls("GetTables"));
        EXPECT_EQ(1u, fixture.Calls("GetColumns"));
        EXPECT_EQ("the key", cache.GetColumnRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                    kelvo_wstring(u"orders"), kelvo_wstring(u"id"), 1)
                                 .GetAsUTF8());
        // A column the server gave no remarks for reads as NULL.
        EXPECT_TRUE(cache.GetColumnRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"orders"),
                                           kelvo_wstring(u"missing"), 3)
                        .IsNull());
        // A view reports its own type. A table that isn't in the list reads as "TABLE" and doesn't
        // raise an error.
        EXPECT_EQ("VIEW", cache.GetTableType(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"recent")));
        EXPECT_EQ("TABLE", cache.GetTableType(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"nowhere")));
    }

    TEST(TolvaMetadataCache, CatalogListForSQLTablesNeverListsTheEmptyCatalog)
    {
        MetadataCacheFixture fixture(true);
        // The first call fills the list and the repeat below must reuse it, hence one GetCatalogs
        // in total. GetCatalogs() on the cache would also give the empty catalog; this list leaves
        // it out, so 2 entries remain of 3.
        const std::vector<kelvo_wstring>& list = fixture.Cache().GetCatalogsForSQLTablesCatalogOnly();
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ("my_cat", list[0].GetAsUTF8());
        EXPECT_EQ("spark_catalog", list[1].GetAsUTF8());
        fixture.Cache().GetCatalogsForSQLTablesCatalogOnly();
        EXPECT_EQ(1u, fixture.Calls("GetCatalogs"));
    }

    TEST(TolvaMetadataCache, WithoutCatalogsOnlyTheSyntheticCatalogExists)
    {
        MetadataCacheFixture fixture(false);
        // Here the current catalog's name is the synthetic catalog itself. The server knows no
        // catalogs, so the list is answered without a request.
        TolvaMetadataCache& cache = fixture.Cache("SPARK");
        EXPECT_EQ(std::set<std::string>{"SPARK"}, cache.GetCatalogs());
        EXPECT_EQ(0u, fixture.Calls("GetCatalogs"));

        // The synthetic catalog in any case; its schemas include both temporary schemas.
        const std::set<std::string> schemas = cache.GetSchemas("spark");
        EXPECT_EQ(1u, schemas.count("#temp"));
        EXPECT_EQ(1u, schemas.count("global_temp"));
        EXPECT_EQ(1u, schemas.count("default"));
        // The repeat is there for the count: two reads of the same catalog, one GetSchemas.
        cache.GetSchemas("spark");
        EXPECT_EQ(1u, fixture.Calls("GetSchemas"));

        // Any other catalog name is an error and not an empty result. The count after it stays at
        // 1, which shows the name is refused before the server is asked.
        ExpectErrorKey("TEMetadataForNonSyntheticCatalogError", [&]() { cache.GetSchemas("main"); });
        EXPECT_EQ(1u, fixture.Calls("GetSchemas"));
    }

    TEST(TolvaMetadataCache, TheEmptyCatalogHoldsTheTemporarySchemasWithoutAServerCall)
    {
        MetadataCacheFixture fixture(true);
        // Both names are fixed, so no request is needed even though this server does support
        // catalogs.
        EXPECT_EQ((std::set<std::string>{"#temp", "global_temp"}), fixture.Cache().GetSchemas(""));
        EXPECT_EQ(0u, fixture.Calls("GetSchemas"));
    }

    TEST(TolvaMetadataCache, SchemasOfAnotherCatalogAreNotReadByQuery)
    {
        // Metadata read by query comes only from the current catalog.
        MetadataCacheFixture fixture(true);
        // The model does have the schema "mydb" in my_cat, so an empty result means the cache did
        // not ask, not that there was nothing to find.
        EXPECT_TRUE(fixture.Cache("spark_catalog").GetSchemas("my_cat").empty());
        EXPECT_EQ(0u, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, SchemasForSQLTablesListTheLocalTemporarySchemaOnce)
    {
        MetadataCacheFixture fixture(true);
        // With this setting off, "global_temp" has to be missing from the list while "#temp"
        // stays.
        fixture.m_settings.m_isShowGlobalTempSchemasInSQLTablesSchemasOnly = false;
        // A vector and not a set, because a set would hide "#temp" being listed twice and would
        // lose its place after the sorted server schemas.
        std::vector<std::string> names;
        for (const kelvo_wstring& name : fixture.Cache().GetSchemasForSQLTablesSchemaOnly())
        {
            names.push_back(name.GetAsUTF8());
        }
        EXPECT_EQ((std::vector<std::string>{"default", "sales", "#temp"}), names);
    }

    // Tables ------------------------------------------------------------------------------------

    TEST(TolvaMetadataCache, TheLocalTemporarySchemaAnswersFromItsOwnNode)
    {
        MetadataCacheFixture fixture(false);
        TolvaMetadataCache& cache = fixture.Cache("SPARK");
        // The schema is matched in any case: "#TEMP" here and "#temp" below reach the same node.
        // The model's "TEMPORARY VIEW" is reported as plain "VIEW".
        EXPECT_EQ(std::vector<std::string>{"scratch:VIEW"}, MetadataCacheNames(cache.GetSortedTableList("SPARK", "#TEMP")));
        const std::size_t asked = fixture.ServerAsks();
        // Without this check the equality at the end would also hold if nothing had ever been
        // asked, and would prove nothing.
        EXPECT_GT(asked, 0u);
        // One listing filled the regular node under "default" and the local one.
        const TolvaTablesMetadataCache& regular = cache.GetTablesMetaCache("SPARK", "default");
        // The node is inspected through its loaded flag before any table of "default" was
        // requested, so the flag can only come from the "#temp" listing above.
        EXPECT_TRUE(regular.m_isTablesLoaded);
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "recent:VIEW"}), MetadataCacheNames(regular));
        EXPECT_TRUE(cache.GetTablesMetaCache("SPARK", "#temp").m_isTablesLoaded);
        // Both schemas are now served from their nodes. The order of the two reads doesn't matter,
        // since one listing filled both.
        cache.GetSortedTableList("SPARK", "default");
        cache.GetSortedTableList("SPARK", "#temp");
        EXPECT_EQ(asked, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, TheGlobalTemporarySchemaAnswersFromItsOwnNode)
    {
        MetadataCacheFixture fixture(false);
        TolvaMetadataCache& cache = fixture.Cache("SPARK");
        // The view has an empty catalog in the model but is found under the synthetic one, and its
        // type is again given as "VIEW".
        EXPECT_EQ(std::vector<std::string>{"shared:VIEW"}, MetadataCacheNames(cache.GetSortedTableList("SPARK", "global_temp")));
        const std::size_t asked = fixture.ServerAsks();
        // A different case must not create a second node, which would cost another listing.
        cache.GetSortedTableList("SPARK", "GLOBAL_TEMP");
        EXPECT_EQ(asked, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, TheEmptyCatalogListsTheTablesOfTheCurrentCatalog)
    {
        MetadataCacheFixture fixture(true);
        TolvaMetadataCache& cache = fixture.Cache("spark_catalog");
        // An empty catalog is resolved to the current one for regular tables, so the result equals
        // that of "spark_catalog".
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "recent:VIEW"}), MetadataCacheNames(cache.GetSortedTableList("", "default")));
        // The tables are stored under the resolved name. A later read that names "spark_catalog"
        // therefore finds them loaded.
        EXPECT_TRUE(cache.GetTablesMetaCache("spark_catalog", "default").m_isTablesLoaded);
        // The temporary nodes stay under the catalog asked for.
        EXPECT_TRUE(cache.GetTablesMetaCache("", "global_temp").m_isTablesLoaded);
    }

    TEST(TolvaMetadataCache, AFailedLoadIsAskedAgain)
    {
        MetadataCacheFixture fixture(true);
        fixture.m_settings.m_isGetColumnsWithQuery = false;
        TolvaMetadataCache& cache = fixture.Cache();
        // Each fault makes one request fail, so the first read throws and the same read repeated
        // succeeds. The faults are added after Cache() has connected.
        fixture.m_server.AddFault(ServiceFault{"GetSchemas", 1, ServiceFaultKind::ExceptionReply});
        fixture.m_server.AddFault(ServiceFault{"GetColumns", 1, ServiceFaultKind::ExceptionReply});
        EXPECT_THROW(cache.GetSchemas("spark_catalog"), Kelvo::Support::ErrorException);
        EXPECT_EQ((std::set<std::string>{"default", "sales"}), cache.GetSchemas("spark_catalog"));
        // Two requests, one failed and one good, show that the failure was not remembered as a
        // loaded, empty level. Marking a level as loaded before its reply has arrived would break
        // this.
        EXPECT_EQ(2u, fixture.Calls("GetSchemas"));
        // No table is left with an entry but no columns.
        EXPECT_THROW(cache.GetTableColumns("spark_catalog", "default", "orders"), Kelvo::Support::ErrorException);
        EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                  SessionColumnNames(cache.GetTableColumns("spark_catalog", "default", "orders")));
        EXPECT_EQ(2u, fixture.Calls("GetColumns"));
    }

    TEST(TolvaMetadataCache, AnAddedTableKeepsTheRecordAlreadyThere)
    {
        MetadataCacheFixture fixture(true);
        TolvaMetadataCache& cache = fixture.Cache();
        // The server lists "orders" as TABLE, so adding it as VIEW is a clash. The list below
        // shows "orders:TABLE": the listed record wins and there is no second entry. "added" is
        // new and is kept.
        cache.AddTable("spark_catalog", "default", TolvaTableMetadata("orders", kelvo_wstring(), "VIEW"));
        cache.AddTable("spark_catalog", "default", TolvaTableMetadata("added", kelvo_wstring(), "TABLE"));
        std::set<TolvaTableMetadata> tables;
        // The tables are delivered into the caller's set, which also puts them in order.
        cache.GetTables("spark_catalog", "default", tables);
        std::vector<std::string> names;
        for (const TolvaTableMetadata& table : tables)
        {
            names.push_back(table.m_name + ":" + table.m_type);
        }
        EXPECT_EQ((std::vector<std::string>{"added:TABLE", "orders:TABLE", "recent:VIEW"}), names);
        // Adding twice and then reading needs one listing in all.
        EXPECT_EQ(1u, fixture.Calls("GetTables"));
    }

    TEST(TolvaMetadataCache, TheSystemTableIsTheDriversOwn)
    {
        MetadataCacheFixture fixture(true);
        fixture.m_settings.m_isShowSystemTable = true;
        TolvaMetadataCache& cache = fixture.Cache();
        // "SPARK" is neither the current catalog nor one of the server's. It is answered because
        // the system table is switched on, and without a request.
        EXPECT_EQ(std::vector<std::string>{"spark_system:TABLE"}, MetadataCacheNames(cache.GetSortedTableList("SPARK", "spark_system")));
        EXPECT_EQ(std::set<std::string>{"spark_system"}, cache.GetSchemas("SPARK"));
        EXPECT_EQ(0u, fixture.ServerAsks());
        // This comes after the zero check on purpose, since listing the real catalogs does ask the
        // server. The system table's catalog is added to that answer.
        EXPECT_EQ(1u, cache.GetCatalogs().count("SPARK"));
    }

    // Prefetches --------------------------------------------------------------------------------

    TEST(TolvaMetadataCache, ATablePrefetchFillsEveryLevel)
    {
        MetadataCacheFixture fixture(true);
        TolvaMetadataCache& cache = fixture.Cache();
        // "%" matches every schema and table, so one request can fill the whole tree. The levels
        // are then read one by one and the ask count must not move.
        ASSERT_TRUE(cache.PrefetchTablesMetadata(kelvo_wstring(u""), kelvo_wstring(u"%"), kelvo_wstring(u"%"), true));
        // An assertion and not an expectation, because the next check reads the first request and
        // needs it to exist.
        ASSERT_EQ(1u, fixture.Calls("GetTables"));
        // The empty catalog stands for the current one.
        EXPECT_EQ("spark_catalog", fixture.m_server.Requests("GetTables")[0].As<tcli::TGetTablesReq>().catalogName);
        const std::size_t asked = fixture.ServerAsks();
        // No GetCatalogs was sent, yet the catalog level already answers. The prefetch has to mark
        // this level as loaded too.
        EXPECT_EQ(1u, cache.GetCatalogs().count(""));
        EXPECT_EQ(1u, cache.GetSchemas("spark_catalog").count("default"));
        EXPECT_EQ((std::vector<std::string>{"orders:TABLE", "recent:VIEW"}),
                  MetadataCacheNames(cache.GetSortedTableList("spark_catalog", "default")));
        // The temporary nodes stay under the empty catalog that was asked for, while the regular
        // tables went to "spark_catalog".
        EXPECT_TRUE(cache.GetTablesMetaCache("", "#temp").m_isTablesLoaded);
        EXPECT_TRUE(cache.GetTablesMetaCache("", "global_temp").m_isTablesLoaded);
        EXPECT_EQ(asked, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, IgnoringTheAllSchemasRequestAsksNothingAtAll)
    {
        MetadataCacheFixture fixture(true);
        fixture.m_settings.m_isIgnoreTablesMetadataFromAllSchemas = true;
        TolvaMetadataCache& cache = fixture.Cache();
        // True means the prefetch has dealt with the request, even though it sent nothing. False
        // would leave the levels to be loaded on first use.
        EXPECT_TRUE(cache.PrefetchTablesMetadata(kelvo_wstring(), kelvo_wstring(u"%"), kelvo_wstring(), true));
        bool isLogged = false;
        // The skipped request can't be seen in the result, so the log has to say why there are no
        // tables.
        for (const RecordingLogger::Entry& entry : fixture.m_logger.Entries())
        {
            isLogged = isLogged || (("LogDebug" == entry.m_operation) &&
                                    (entry.m_message.find("IgnoreTablesMetadataFromAllSchemas configuration is set to 1") !=
                                     std::string::npos));
        }
        EXPECT_TRUE(isLogged);
        // Even a later catalog read asks nothing, so the skipped prefetch counts as having loaded
        // that level.
        cache.GetCatalogs();
        EXPECT_EQ(0u, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, ADeclinedColumnPrefetchLeavesEveryLevelToItsFirstUse)
    {
        MetadataCacheFixture fixture(true);
        // With this setting the column prefetch is declined: it returns false and sends nothing.
        fixture.m_settings.m_hiveMinorVersion = 13;
        TolvaMetadataCache& cache = fixture.Cache();
        EXPECT_FALSE(cache.PrefetchColumnsMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                   kelvo_wstring(u"orders"), kelvo_wstring(), true));
        EXPECT_EQ(0u, fixture.ServerAsks());
        // A declined prefetch must not mark any level as loaded, otherwise this read would be
        // answered from an empty tree and the count below would be 0.
        cache.GetCatalogs();
        EXPECT_EQ(1u, fixture.Calls("GetCatalogs"));
        EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                  SessionColumnNames(cache.GetTableColumns("spark_catalog", "default", "orders")));
        // Column reading by query is left on here, so one DESC statement is expected. It names
        // schema and table, without the catalog.
        EXPECT_EQ(std::vector<std::string>{"DESC `default`.`orders`"}, fixture.Statements());
    }

    TEST(TolvaMetadataCache, AColumnPrefetchFillsTheTablesAndNeverRepeatsAColumn)
    {
        MetadataCacheFixture fixture(true);
        fixture.m_settings.m_isGetColumnsWithQuery = false;
        TolvaMetadataCache& cache = fixture.Cache();
        // Read before the prefetch: its columns must not be listed twice.
        cache.GetTableColumns("spark_catalog", "sales", "deals");
        ASSERT_TRUE(cache.PrefetchColumnsMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"%"), kelvo_wstring(u"%"),
                                                  kelvo_wstring(), true));
        // Taken after both the single read and the prefetch, so the checks below show that neither
        // table needs another request.
        const std::size_t asked = fixture.ServerAsks();
        EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                  SessionColumnNames(cache.GetTableColumns("spark_catalog", "default", "orders")));
        // "deals" was loaded twice, once alone and once by the prefetch. Appending without a check
        // would give id, name, id, name.
        EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                  SessionColumnNames(cache.GetTableColumns("spark_catalog", "sales", "deals")));
        EXPECT_EQ("the key", cache.GetColumnRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                    kelvo_wstring(u"orders"), kelvo_wstring(u"id"), 1)
                                 .GetAsUTF8());
        // A column prefetch with "%" for schema and table also completes the table level, so a
        // later table list is free.
        EXPECT_TRUE(cache.GetTablesMetaCache("spark_catalog", "default").m_isTablesLoaded);
        EXPECT_EQ(asked, fixture.ServerAsks());
    }

    TEST(TolvaMetadataCache, APrefetchForACatalogThatCannotMatchAsksNothing)
    {
        MetadataCacheFixture fixture(false);
        TolvaMetadataCache& cache = fixture.Cache("SPARK");
        // "main" can't match the synthetic catalog, so the answer is known to be empty. The
        // prefetch reports success and sends nothing, and the same holds for columns.
        EXPECT_TRUE(cache.PrefetchTablesMetadata(kelvo_wstring(u"main"), kelvo_wstring(), kelvo_wstring(), false));
        EXPECT_TRUE(cache.PrefetchColumnsMetadata(kelvo_wstring(u"main"), kelvo_wstring(), kelvo_wstring(), kelvo_wstring(), false));
        EXPECT_EQ(0u, fixture.ServerAsks());
        // The skipped prefetch still marks the nodes as loaded, so later reads don't ask either.
        EXPECT_TRUE(cache.GetTablesMetaCache("SPARK", "#temp").m_isTablesLoaded);
    }

    // Comments ----------------------------------------------------------------------------------

    TEST(TolvaMetadataCache, ALongCommentIsTruncatedWithOneWarning)
    {
        MetadataCacheFixture fixture(true);
        // The comment of "orders" has 300 characters, so it exceeds the limit. The result keeps
        // 253 of them and three dots: 253 + 3 = 256.
        fixture.m_settings.m_maxCommentLen = 256;
        fixture.m_settings.m_isTruncateCommentsWithInfo = true;
        TolvaMetadataCache& cache = fixture.Cache();
        ASSERT_TRUE(cache.PrefetchTablesMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"%"), true));
        const std::string expected = std::string(253, 'c') + "...";
        for (int pass = 0; pass < 2; ++pass)
        {
            // The second pass must find the comment already shortened. Truncating again would add
            // a second warning to the one expected below.
            SCOPED_TRACE(pass);
            EXPECT_EQ(expected, cache.GetTableRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                      kelvo_wstring(u"orders"))
                                    .GetAsUTF8());
        }
        EXPECT_EQ(std::vector<std::string>{"warning 01004 100 TolvaCommentsTruncated [] -1 -1"}, fixture.m_listener.Take());
        // The type of the replaced record is kept.
        EXPECT_EQ("TABLE", cache.GetTableType(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"orders")));
    }

    TEST(TolvaMetadataCache, ALongCommentStaysWholeUnlessTruncationIsOn)
    {
        MetadataCacheFixture fixture(true);
        fixture.m_settings.m_maxCommentLen = 256;
        // This switch decides. The "with info" setting alone neither shortens the comment nor
        // raises a warning.
        fixture.m_settings.m_isTruncateComments = false;
        fixture.m_settings.m_isTruncateCommentsWithInfo = true;
        TolvaMetadataCache& cache = fixture.Cache();
        ASSERT_TRUE(cache.PrefetchTablesMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"%"), true));
        // All 300 characters are returned although the limit is 256.
        EXPECT_EQ(300, cache.GetTableRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"orders"))
                           .GetLength());
        EXPECT_TRUE(fixture.m_listener.Take().empty());
    }

    // Columns kept for the connection -------------------------------------------------------

    TEST(TolvaMetadataCache, StatementsShareKeptColumnsAndKeepTheirOwnTruncatedRemarks)
    {
        // However the first statement read the table, later statements read the kept entry
        // without asking; each truncates a long remark on its own (one warning each) while the
        // kept remark stays whole; a statement's columns stay readable after the store drops
        // them, and the next statement asks again.
        const struct
        {
            const char* m_label;
            bool m_isPrefetch;
        } cases[] = {{"read for a statement", false}, {"read by a column prefetch", true}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            MetadataCacheFixture fixture(true);
            ServiceCatalogModel model = MetadataCacheModel();
            // The first column of "orders" is "id". Its remark is over the limit and the one of
            // "name" is not.
            model.m_tables[0].m_columns[0].m_comment = std::string(300, 'k');
            fixture.m_server.SetCatalog(model);
            fixture.m_settings.m_isGetColumnsWithQuery = false;
            fixture.m_settings.m_maxCommentLen = 256;
            fixture.m_settings.m_isTruncateCommentsWithInfo = true;
            // Stands for the store that outlives single statements. Each case gets a new one, so
            // nothing kept by the first case can answer for the second.
            Kelvo::Tolva::TolvaTableColumnsStore store;
            TolvaMetadataCache& first = fixture.Cache();
            // The same store and schema name are given to each later cache, so that they look for
            // the same entry.
            first.ShareColumnsThrough(&store, "default");
            if (c.m_isPrefetch)
            {
                ASSERT_TRUE(first.PrefetchColumnsMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                          kelvo_wstring(u"orders"), kelvo_wstring(), true));
            }
            // In the first case this read asks the server. In the second the prefetch has already
            // done so. Either way the total is one GetColumns.
            const Kelvo::DSI::DSIResultSetColumns& firstColumns = first.GetTableColumns("spark_catalog", "default", "orders");
            const auto statement = [&]() {
                // Each call makes an independent cache, with its own tree, on the fixture's client
                // and settings. What it shares with the others goes through the store.
                std::unique_ptr<TolvaMetadataCache> cache = TolvaMetadataCache::Create(
                    fixture.m_client.get(), &fixture.m_settings, &fixture.m_logger, "spark_catalog", &fixture.m_listener);
                cache->ShareColumnsThrough(&store, "default");
                return cache;
            };
            std::unique_ptr<TolvaMetadataCache> second = statement();
            const Kelvo::DSI::DSIResultSetColumns& secondColumns = second->GetTableColumns("spark_catalog", "default", "orders");
            // Still 1 after two statements have read the table, so the second was served by the
            // store.
            EXPECT_EQ(1u, fixture.Calls("GetColumns"));
            EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(secondColumns));
            const Kelvo::Tolva::TolvaTableColumnsStore::Entry kept =
                store.Find({"spark_catalog", "default", "spark_catalog", "default", "orders"});
            ASSERT_NE(nullptr, kept);
            // Compares the column itself and not its contents. A copy would have the same names
            // but fail here.
            EXPECT_EQ(kept->m_columns->GetColumn(0), secondColumns.GetColumn(0)) << "shared, not copied";

            const std::string truncated = std::string(253, 'k') + "...";
            const auto remarksOf = [](TolvaMetadataCache& io_cache, const char16_t* in_column) {
                return io_cache.GetColumnRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                 kelvo_wstring(u"orders"), kelvo_wstring(in_column), 1);
            };
            // Each statement reads the long remark twice and must warn once. The warnings are
            // taken inside the loop, so one statement's warning can't make up for another's
            // missing one.
            for (TolvaMetadataCache* cache : {&first, second.get()})
            {
                for (int pass = 0; pass < 2; ++pass)
                {
                    EXPECT_EQ(truncated, remarksOf(*cache, u"id").GetAsUTF8());
                }
                EXPECT_TRUE(remarksOf(*cache, u"name").GetAsUTF8().empty());
                // A column that doesn't exist reads as NULL, also when the columns come from the
                // store.
                EXPECT_TRUE(remarksOf(*cache, u"missing").IsNull());
                EXPECT_EQ(std::vector<std::string>{"warning 01004 100 TolvaCommentsTruncated [] -1 -1"}, fixture.m_listener.Take());
            }
            // Both statements have shortened their own view by now. If one had written the result
            // back, the kept remark would be 256 long.
            EXPECT_EQ(300, kept->m_columnRemarks.at("id").GetLength());

            // From here on the store can't answer. Columns already handed out must stay readable,
            // and a new statement has to ask again.
            store.Clear();
            EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(firstColumns));
            EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(secondColumns));
            // Read from what the statement already shortened, so it adds no warning. The listener
            // is checked to be empty at the end.
            EXPECT_EQ(truncated, remarksOf(*second, u"id").GetAsUTF8());
            std::unique_ptr<TolvaMetadataCache> third = statement();
            EXPECT_EQ((std::vector<std::string>{"id", "name"}),
                      SessionColumnNames(third->GetTableColumns("spark_catalog", "default", "orders")));
            // One request before the store was cleared and one for the third statement after it.
            EXPECT_EQ(2u, fixture.Calls("GetColumns"));
            EXPECT_TRUE(fixture.m_listener.Take().empty());
        }
    }

    TEST(TolvaMetadataCache, AStatementsKeptTablesStayItsOwnWhateverReadsTheTreeBetween)
    {
        // A statement holds each kept table it looked up as it first found it: after the store
        // drops them, and whatever reads or fills its tree meanwhile (remarks, a column
        // prefetch that must not append a second copy of their columns, a table list), it
        // reads the same columns again without asking. Twelve tables: more than a statement
        // keeps beside its tree.
        const auto tableName = [](int in_index) { return "t" + std::to_string(in_index); };
        constexpr int TABLES = 12;
        const struct
        {
            // Each case is something a statement may do between two reads of the same tables, with
            // the number of server requests it is expected to cost.
            const char* m_label;
            std::function<void(TolvaMetadataCache&)> m_read;
            std::size_t m_asks;
        } cases[] = {
            {"nothing", [](TolvaMetadataCache&) {}, 0},
            {"column remarks",
             [](TolvaMetadataCache& io_cache) {
                 // The remark of "t3" is available without a request although the store is already
                 // empty, because the statement still holds its entry.
                 EXPECT_EQ("the key", io_cache
                                          .GetColumnRemarks(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                            kelvo_wstring(u"t3"), kelvo_wstring(u"id"), 1)
                                          .GetAsUTF8());
             },
             0},
            {"a column prefetch",
             [](TolvaMetadataCache& io_cache) {
                 // The prefetch delivers columns for tables the statement already holds, so it has
                 // to leave those as they are.
                 ASSERT_TRUE(io_cache.PrefetchColumnsMetadata(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                              kelvo_wstring(u"%"), kelvo_wstring(), true));
             },
             1},
            {"a table list",
             [](TolvaMetadataCache& io_cache) {
                 // Listing the tables adds records to the same tree nodes the held columns belong
                 // to. It must complete the list without replacing them.
                 EXPECT_EQ(static_cast<std::size_t>(TABLES), io_cache.GetSortedTableList("spark_catalog", "default").m_tables.size());
             },
             1},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            MetadataCacheFixture fixture(true);
            ServiceCatalogModel model = MetadataCacheModel();
            // The sample tables are removed, so "%" and the table list give exactly the twelve
            // made here.
            model.m_tables.clear();
            for (int index = 0; index < TABLES; ++index)
            {
                model.m_tables.push_back(SessionCatalogTable("spark_catalog", "default", tableName(index)));
            }
            fixture.m_server.SetCatalog(model);
            // With both queries off, a column read, a column prefetch and a table list are one
            // catalog request each, which is what the m_asks values count.
            fixture.m_settings.m_isGetColumnsWithQuery = false;
            fixture.m_settings.m_isGetTablesWithQuery = false;
            Kelvo::Tolva::TolvaTableColumnsStore store;
            fixture.Cache().ShareColumnsThrough(&store, "default");
            for (int index = 0; index < TABLES; ++index)
            {
                // The fixture's own cache fills the store, one request per table, so 12 in all.
                // The statement under test is made afterwards and starts with an empty tree.
                fixture.Cache().GetTableColumns("spark_catalog", "default", tableName(index));
            }
            const std::size_t asked = fixture.ServerAsks();
            ASSERT_EQ(static_cast<std::size_t>(TABLES), asked);

            std::unique_ptr<TolvaMetadataCache> statement = TolvaMetadataCache::Create(
                fixture.m_client.get(), &fixture.m_settings, &fixture.m_logger, "spark_catalog", &fixture.m_listener);
            statement->ShareColumnsThrough(&store, "default");
            std::vector<const Kelvo::DSI::DSIResultSetColumns*> first;
            std::vector<const Kelvo::Tolva::TolvaKeptTableColumns*> firstKept;
            for (int index = 0; index < TABLES; ++index)
            {
                // Reset for each table, so the check below can't pass on a pointer left from the
                // one before.
                const Kelvo::Tolva::TolvaKeptTableColumns* kept = nullptr;
                first.push_back(&statement->GetTableColumns("spark_catalog", "default", tableName(index), &kept));
                ASSERT_NE(nullptr, kept);
                // The returned columns are the kept entry's own object, so there is no copy whose
                // lifetime would have to be looked after separately.
                EXPECT_EQ(kept->m_columns.get(), first.back());
                firstKept.push_back(kept);
            }
            EXPECT_EQ(asked, fixture.ServerAsks());
            // Dropping the entries before the read in between means that a correct answer
            // afterwards can come only from what the statement itself holds.
            store.Clear();
            c.m_read(*statement);
            // For the prefetch and the table list this is 12 + 1 = 13, for the other two cases 12.
            EXPECT_EQ(asked + c.m_asks, fixture.ServerAsks());
            for (int pass = 0; pass < 2; ++pass)
            {
                // Reading in order, twice, returns to "t0" after "t11". Tables looked up long ago
                // must be found as well as the latest ones.
                for (int index = 0; index < TABLES; ++index)
                {
                    SCOPED_TRACE(tableName(index));
                    const Kelvo::Tolva::TolvaKeptTableColumns* kept = nullptr;
                    const Kelvo::DSI::DSIResultSetColumns& columns =
                        statement->GetTableColumns("spark_catalog", "default", tableName(index), &kept);
                    // The address has to be the same and not just the names, because a caller may
                    // still hold the reference from the first read.
                    EXPECT_EQ(first[static_cast<std::size_t>(index)], &columns);
                    EXPECT_EQ(firstKept[static_cast<std::size_t>(index)], kept);
                    EXPECT_EQ((std::vector<std::string>{"id", "name"}), SessionColumnNames(columns));
                }
            }
            // The 24 reads above added nothing to the count.
            EXPECT_EQ(asked + c.m_asks, fixture.ServerAsks());
        }
    }

    TEST(TolvaMetadataCache, TruncationKeepsTheLimitAndWholeCharacters)
    {
        struct Case
        {
            const char16_t* m_text;
            std::uint16_t m_limit;
            const char16_t* m_expected;
        };
        // Longer text keeps limit minus 3 units and adds three dots; below a limit of 3 just the
        // dots that fit remain. Lengths are UTF-16 units, so the emoji counts as 2. With limit 6,
        // three units may stay: after "ab" the third would be half of the pair, so it is dropped
        // and the result is 5 long. After "a" the whole pair fits, giving 1 + 2 + 3 = 6.
        const Case cases[] = {
            {u"abcdef", 6, u"abcdef"},        // not longer than the limit
            {u"abcdefg", 6, u"abc..."},       //
            {u"abcdefg", 3, u"..."},          //
            {u"abcdefg", 2, u".."},           // below 3 no count goes negative
            {u"abcdefg", 0, u""},             //
            {u"ab\U0001F600cdef", 6, u"ab..."}, // the pair is not split
            {u"a\U0001F600cdef", 6, u"a\U0001F600..."},
        };
        for (const Case& test : cases)
        {
            const kelvo_wstring result = TolvaMetadataCache::TruncateRemarks(kelvo_wstring(test.m_text), test.m_limit);
            EXPECT_EQ(kelvo_wstring(test.m_expected), result) << kelvo_wstring(test.m_text).GetAsUTF8() << " " << test.m_limit;
            // "At most" and not "equal", because a dropped half pair leaves the result one unit
            // short of the limit.
            EXPECT_LE(result.GetLength(), test.m_limit);
        }
        // A missing remark has to stay NULL and not turn into empty text or dots.
        EXPECT_TRUE(TolvaMetadataCache::TruncateRemarks(kelvo_wstring(), 3).IsNull());
    }

    // Procedures --------------------------------------------------------------------------------

    TEST(TolvaMetadataCache, FunctionNamesAreFoundExactly)
    {
        MetadataCacheFixture fixture(true);
        ServiceScenario functions;
        // The function names come back from this statement, in an order that isn't alphabetical,
        // so a lookup can't depend on the server sorting them.
        functions.m_pattern = "SHOW FUNCTIONS";
        functions.m_columns = {{"function", tcli::TTypeId::STRING_TYPE}};
        functions.m_rows = {{"upper"}, {"abs"}, {"concat"}};
        fixture.m_server.AddScenario(functions);
        TolvaMetadataCache& cache = fixture.Cache();
        EXPECT_TRUE(cache.HasProcedure("concat"));
        // The match is exact, unlike that of the temporary schemas: another case or a mere prefix
        // is not found.
        EXPECT_FALSE(cache.HasProcedure("CONCAT"));
        EXPECT_FALSE(cache.HasProcedure("conc"));
        // Three lookups, two of them misses, share one statement. A name that isn't found must not
        // trigger another listing.
        EXPECT_EQ(1u, fixture.Statements().size());
    }
}
