// The columns of tables kept between the statements of a connection: a statement the engine
// translates asks the server for a table's columns once per connection, and asks again after
// anything that may have changed the table (a definition statement, the engine's own DDL, a
// statement the server refused, a result narrower than the statement's description).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"

namespace
{
    using Kelvo::SQLEngine::AEColumnNameIndex;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaTableColumnsStore;
    using KelvoTest::DataEngineFixture;

    class KeptColumnsFixture : public DataEngineFixture
    {
    public:
        KeptColumnsFixture() : DataEngineFixture(Keys{{"UseNativeQuery", "0"}}, KelvoTest::EngineCatalogServerOptions())
        {
            m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name"}));
            KelvoTest::ServiceScenario refused;
            refused.m_pattern = "[\\s\\S]*4711[\\s\\S]*";
            refused.m_error = true;
            refused.m_message = "[UNRESOLVED_COLUMN] the table changed";
            m_server.AddScenario(refused);
            // A server whose table lost columns since the engine kept them answers fewer.
            KelvoTest::ServiceScenario narrower = KelvoTest::EngineRows("[\\s\\S]*4712[\\s\\S]*", {{"1"}});
            narrower.m_columns.resize(1);
            m_server.AddScenario(narrower);
            m_server.AddScenario(KelvoTest::EngineRows("\\s*select[\\s\\S]*", {{"1", "one"}}));
            for (const char* pattern : {"\\s*insert[\\s\\S]*", "\\s*alter[\\s\\S]*", "\\s*create[\\s\\S]*", "[\\s\\S]*refresh[\\s\\S]*"})
            {
                KelvoTest::ServiceScenario changing;
                changing.m_pattern = pattern;
                changing.m_hasResultSet = false;
                m_server.AddScenario(changing);
            }
        }

        /// Prepares the text on a new data engine of the statement (kept alive with the
        /// fixture) and gives its server text.
        std::string Translate(const std::string& in_text)
        {
            m_engines.push_back(Engine());
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                m_engines.back()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text), true);
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            EXPECT_NE(nullptr, sent) << in_text;
            m_executors.emplace_back(executor.release());
            return (nullptr == sent) ? std::string() : sent->GetStatementString();
        }

        /// Prepares and runs the text; false when the server refused it.
        bool Run(const std::string& in_text)
        {
            Translate(in_text);
            auto* const executor = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(m_executors.back().get());
            try
            {
                KelvoTest::EngineExecute(*executor);
                return true;
            }
            catch (const Kelvo::Support::ErrorException&)
            {
                return false;
            }
        }

        std::size_t ColumnLookups() const
        {
            return m_server.Requests("GetColumns").size();
        }

        std::vector<std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>> m_engines;
        std::vector<std::unique_ptr<Kelvo::DSI::IQueryExecutor>> m_executors;
    };

    /// A kept entry of as many integer columns as given.
    TolvaTableColumnsStore::Entry KeptEntryOf(int in_columns)
    {
        auto entry = std::make_shared<Kelvo::Tolva::TolvaKeptTableColumns>();
        for (int i = 0; i < in_columns; ++i)
        {
            entry->m_columns->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER, false),
                std::make_unique<Kelvo::DSI::DSIColumnMetadata>()));
        }
        return TolvaTableColumnsStore::Entry(entry);
    }

    // Keys order by their names in turn, the first that differs deciding (byte order, a prefix
    // first); equal keys are neither before the other. A key found by a shorter road than the
    // order a table was kept by would miss it, or find another table's columns.
    TEST(TolvaTableColumnsStoreTest, KeysOrderByTheirNamesInTurn)
    {
        using Key = TolvaTableColumnsStore::Key;
        const Key base{"spark", "db", "spark", "db", "t"};
        const std::vector<std::pair<const char*, Key>> later = {
            {"current catalog", {"sparkx", "a", "a", "a", "a"}},
            {"current schema", {"spark", "dc", "a", "a", "a"}},
            {"catalog", {"spark", "db", "spark_", "a", "a"}},
            {"schema", {"spark", "db", "spark", "db2", "a"}},
            {"table", {"spark", "db", "spark", "db", "u"}},
            {"longer table", {"spark", "db", "spark", "db", "t0"}},
        };
        for (const auto& [label, key] : later)
        {
            SCOPED_TRACE(label);
            EXPECT_TRUE(base < key);
            EXPECT_FALSE(key < base);
        }
        EXPECT_FALSE(base < Key(base));
        // Bytes compare unsigned: a byte past ASCII comes after every ASCII one.
        EXPECT_TRUE((Key{"spark", "db", "spark", "db", "tz"} < Key{"spark", "db", "spark", "db", "t\xC3"}));
    }

    // Tables kept under keys that differ in each name in turn, and in several at once: each
    // lookup finds its own table's entry, by either key form, and a key not kept finds none.
    TEST(TolvaTableColumnsStoreTest, EachKeptTableIsFoundByItsOwnNamesOnly)
    {
        using Key = TolvaTableColumnsStore::Key;
        const std::vector<Key> kept = {
            {"spark", "db", "spark", "db", "t"},  {"sparkx", "db", "spark", "db", "t"}, {"spark", "dc", "spark", "db", "t"},
            {"spark", "db", "spark_", "db", "t"}, {"spark", "db", "spark", "db2", "t"}, {"spark", "db", "spark", "db", "u"},
            {"spark", "db", "spark", "db", "t0"}, {"a", "b", "c", "d", "e"},            {"", "", "", "", "t"},
        };
        const std::vector<Key> missing = {
            {"spark", "db", "spark", "db", ""}, {"spark", "db", "spark", "db", "s"}, {"spark", "db", "spark", "dba", "t"},
            {"", "", "", "", "u"},              {"a", "b", "c", "d", "t"},
        };
        TolvaTableColumnsStore store;
        std::vector<TolvaTableColumnsStore::Entry> entries;
        for (std::size_t i = 0; i < kept.size(); ++i)
        {
            auto entry = std::make_shared<Kelvo::Tolva::TolvaKeptTableColumns>();
            entry->m_columns->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER, false),
                std::make_unique<Kelvo::DSI::DSIColumnMetadata>()));
            entries.push_back(entry);
            // Kept in an order unlike the lookups' one.
            store.Keep(kept[(i * 4) % kept.size()], entry, store.GetGeneration());
        }
        for (std::size_t i = 0; i < kept.size(); ++i)
        {
            SCOPED_TRACE(i);
            const TolvaTableColumnsStore::Entry& own = entries[(i * 7) % kept.size()];
            EXPECT_EQ(own, store.Find(kept[i]));
            std::uint64_t generation = 99;
            EXPECT_EQ(own, store.FindByNames(kept[i].View(), &generation));
            EXPECT_EQ(store.GetGeneration(), generation);
        }
        for (const Key& key : missing)
        {
            EXPECT_EQ(nullptr, store.Find(key)) << key.m_table;
        }
        store.Clear();
        std::uint64_t generation = 0;
        EXPECT_EQ(nullptr, store.FindByNames(kept[0].View(), &generation));
        EXPECT_EQ(store.GetGeneration(), generation);
    }

    TEST(TolvaTableColumnsStoreTest, AnEngineOfManyKeptTablesReadsEachAsServed)
    {
        // More kept tables than an engine holds before it makes its cache, and than the cache
        // holds beside its tree: each is read as first served after the store dropped them.
        constexpr int TABLES = 20;
        const auto nameOf = [](int in_index) { return "t" + std::to_string(in_index); };
        KeptColumnsFixture fixture;
        KelvoTest::ServiceCatalogModel model = KelvoTest::EngineTableCatalog({"name"});
        const KelvoTest::ServiceCatalogTable table = model.m_tables.front();
        model.m_tables.clear();
        for (int index = 0; index < TABLES; ++index)
        {
            model.m_tables.push_back(table);
            model.m_tables.back().m_name = nameOf(index);
        }
        fixture.m_server.SetCatalog(model);
        const auto openAll = [&nameOf](Kelvo::Tolva::TolvaDataEngine& io_engine) {
            std::vector<Kelvo::DSI::IColumns*> columns;
            for (int index = 0; index < TABLES; ++index)
            {
                const auto opened = io_engine.OpenTable(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                        kelvo_wstring::CreateFromUTF8(nameOf(index)), 0);
                EXPECT_TRUE(opened) << nameOf(index);
                columns.push_back(opened ? opened->GetSelectColumns() : nullptr);
            }
            return columns;
        };
        openAll(*fixture.Engine());
        const std::size_t lookups = fixture.ColumnLookups();
        ASSERT_EQ(static_cast<std::size_t>(TABLES), lookups);
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.Engine();
        const std::vector<Kelvo::DSI::IColumns*> served = openAll(*engine);
        EXPECT_EQ(lookups, fixture.ColumnLookups());
        fixture.m_statement->GetTableColumnsStore()->Clear();
        EXPECT_EQ(served, openAll(*engine));
        for (int index = 0; index < TABLES; ++index)
        {
            EXPECT_EQ(served[static_cast<std::size_t>(index)],
                      &engine->GetMetadataCache()->GetTableColumns("spark_catalog", "default", nameOf(index)));
        }
        EXPECT_EQ(lookups, fixture.ColumnLookups());
    }

    // The table found last is found again as the store holds it now: after a drop none, after
    // it was kept again the new entry, after another read replaced it the replacement; a key
    // that differs from it in any one name is not taken for it.
    TEST(TolvaTableColumnsStoreTest, TheTableFoundLastIsFoundAsTheStoreHoldsIt)
    {
        using Key = TolvaTableColumnsStore::Key;
        const auto entryOf = KeptEntryOf;
        const Key key{"spark", "db", "spark", "db", "t"};
        TolvaTableColumnsStore store;
        const TolvaTableColumnsStore::Entry first = entryOf(1);
        store.Keep(key, first, store.GetGeneration());
        EXPECT_EQ(first, store.Find(key));
        EXPECT_EQ(first, store.Find(key));
        for (const Key& other : {Key{"spark", "db", "spark", "db", "u"}, Key{"spark", "db", "spark", "dc", "t"},
                                 Key{"spark", "db", "sparx", "db", "t"}, Key{"spark", "dc", "spark", "db", "t"},
                                 Key{"sparx", "db", "spark", "db", "t"}, Key{"spark", "db", "spark", "db", "tt"}})
        {
            EXPECT_EQ(nullptr, store.Find(other)) << other.m_currentCatalog << other.m_currentSchema << other.m_catalog
                                                  << other.m_schema << other.m_table;
            EXPECT_EQ(first, store.Find(key));
        }
        store.Clear();
        EXPECT_EQ(nullptr, store.Find(key));
        const TolvaTableColumnsStore::Entry second = entryOf(2);
        store.Keep(key, second, store.GetGeneration());
        EXPECT_EQ(second, store.Find(key));
        const TolvaTableColumnsStore::Entry third = entryOf(3);
        store.Keep(key, third, store.GetGeneration());
        EXPECT_EQ(third, store.Find(key));
        store.Clear();
        EXPECT_EQ(nullptr, store.Find(key));
    }

    // The count of changes moves whenever a kept table could be read otherwise: a drop, a
    // replaced entry; not for a table kept anew, nor for a Keep the store refused.
    TEST(TolvaTableColumnsStoreTest, TheChangeCountMovesWhenAKeptTableMayReadOtherwise)
    {
        using Key = TolvaTableColumnsStore::Key;
        const Key key{"spark", "db", "spark", "db", "t"};
        TolvaTableColumnsStore store;
        const std::uint64_t start = store.GetChangeCount();
        const std::uint64_t stale = store.GetGeneration();
        const struct
        {
            const char* m_step;
            std::function<void()> m_do;
            bool m_isChange;
        } steps[] = {
            {"kept anew", [&] { store.Keep(key, KeptEntryOf(1), store.GetGeneration()); }, false},
            {"another kept anew", [&] { store.Keep(Key{"spark", "db", "spark", "db", "u"}, KeptEntryOf(2), store.GetGeneration()); }, false},
            {"replaced", [&] { store.Keep(key, KeptEntryOf(3), store.GetGeneration()); }, true},
            {"dropped", [&] { store.Clear(); }, true},
            {"refused as stale", [&] { store.Keep(key, KeptEntryOf(4), stale); }, false},
            {"kept after the drop", [&] { store.Keep(key, KeptEntryOf(5), store.GetGeneration()); }, false},
            {"dropped again", [&] { store.Clear(); }, true},
        };
        std::uint64_t expected = start;
        for (const auto& step : steps)
        {
            step.m_do();
            expected += step.m_isChange ? 1 : 0;
            EXPECT_EQ(expected, store.GetChangeCount()) << step.m_step;
        }
    }

    TEST(TolvaTableColumnsStoreTest, RepeatedStatementsAskForATableOnce)
    {
        KeptColumnsFixture fixture;
        const std::string first = fixture.Translate("SELECT id, name FROM t");
        const std::size_t lookups = fixture.ColumnLookups();
        ASSERT_LT(0u, lookups);
        EXPECT_NE(std::string::npos, first.find("`name`")) << first;
        // Other statements of the connection, each on a data engine of its own, and rows read
        // or written in between: no further lookup, the same text.
        EXPECT_EQ(first, fixture.Translate("SELECT id, name FROM t"));
        EXPECT_TRUE(fixture.Run("SELECT id FROM t WHERE id > 1"));
        EXPECT_TRUE(fixture.Run("INSERT INTO t VALUES (2, 'two')"));
        EXPECT_EQ(first, fixture.Translate("/* again */ SELECT id, name FROM t"));
        EXPECT_EQ(lookups, fixture.ColumnLookups());
    }

    TEST(TolvaTableColumnsStoreTest, AChangedTableIsLookedUpAgain)
    {
        // Each event after the table gained a column: the next statement sees the column.
        const struct
        {
            const char* m_label;
            std::function<void(KeptColumnsFixture&)> m_event;
        } cases[] = {
            {"a definition statement run", [](KeptColumnsFixture& io_fixture) { EXPECT_TRUE(io_fixture.Run("ALTER TABLE t ADD COLUMNS (extra STRING)")); }},
            {"a definition statement prepared", [](KeptColumnsFixture& io_fixture) { io_fixture.Translate("CREATE OR REPLACE VIEW v AS SELECT 1"); }},
            {"a definition statement behind a comment and parentheses",
             [](KeptColumnsFixture& io_fixture) { EXPECT_TRUE(io_fixture.Run("-- refresh\n/* x */ (REFRESH TABLE t)")); }},
            {"a statement the server refused", [](KeptColumnsFixture& io_fixture) { EXPECT_FALSE(io_fixture.Run("SELECT id FROM t WHERE id = 4711")); }},
            {"a result with fewer columns than the statement was described with",
             [](KeptColumnsFixture& io_fixture) { EXPECT_FALSE(io_fixture.Run("SELECT id, name FROM t WHERE id = 4712")); }},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            KeptColumnsFixture fixture;
            fixture.Translate("SELECT id, name FROM t");
            const std::size_t lookups = fixture.ColumnLookups();
            fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name", "extra"}));
            // Unknown to the engine while the old columns are kept: sent as written.
            EXPECT_EQ(std::string::npos, fixture.Translate("SELECT extra FROM t").find("`extra`"));
            c.m_event(fixture);
            const std::string after = fixture.Translate("SELECT extra FROM t");
            EXPECT_NE(std::string::npos, after.find("`extra`")) << after;
            EXPECT_LT(lookups, fixture.ColumnLookups());
        }
    }

    TEST(TolvaTableColumnsStoreTest, StatementsOverAKeptTableReadOneIndexOfItsNames)
    {
        KeptColumnsFixture fixture;
        const auto open = [&fixture]() {
            fixture.m_engines.push_back(fixture.Engine());
            return fixture.m_engines.back()->OpenTable(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                       kelvo_wstring(u"t"), 0);
        };
        const auto first = open();
        const auto second = open();
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        // Asking whether it is made makes nothing (a star query's unnamed-column check).
        EXPECT_EQ(nullptr, first->GetMadeColumnNameIndex());
        const AEColumnNameIndex* const index = first->GetColumnNameIndex();
        ASSERT_NE(nullptr, index);
        EXPECT_EQ(index, second->GetColumnNameIndex()) << "the names are read once per connection";
        EXPECT_EQ(index, second->GetMadeColumnNameIndex());
        std::uint16_t position = 99;
        ASSERT_TRUE(index->Find(kelvo_wstring(u"NAME"), position, false));
        EXPECT_EQ(1, position);

        // Dropped with the kept columns: a later statement's table reads the new ones, while
        // the earlier tables keep theirs.
        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name", "extra"}));
        EXPECT_TRUE(fixture.Run("ALTER TABLE t ADD COLUMNS (extra STRING)"));
        const auto third = open();
        ASSERT_TRUE(third);
        const AEColumnNameIndex* const changed = third->GetColumnNameIndex();
        ASSERT_NE(nullptr, changed);
        ASSERT_TRUE(changed->Find(kelvo_wstring(u"extra"), position, true));
        EXPECT_EQ(2, position);
        EXPECT_FALSE(index->Find(kelvo_wstring(u"extra"), position, true));
        EXPECT_EQ(2, first->GetSelectColumns()->GetColumnCount());
    }

    TEST(TolvaTableColumnsStoreTest, AnEngineReadsTheKeptTablesItServedAsServedWhateverTheStoreDrops)
    {
        // An engine serves a kept table from the store before it makes its metadata cache; once
        // the store dropped the table (and the server's table changed), the engine's second
        // open, a copy of the table and the cache made afterwards all read what was served,
        // without asking. The next engine asks again.
        KeptColumnsFixture fixture;
        fixture.Translate("SELECT id, name FROM t");
        const std::size_t lookups = fixture.ColumnLookups();
        const auto open = [](Kelvo::Tolva::TolvaDataEngine& io_engine) {
            return io_engine.OpenTable(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"t"), 0);
        };
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.Engine();
        const auto first = open(*engine);
        ASSERT_TRUE(first);
        Kelvo::DSI::IColumns* const served = first->GetSelectColumns();
        ASSERT_EQ(2, served->GetColumnCount());
        EXPECT_EQ(lookups, fixture.ColumnLookups());

        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name", "extra"}));
        fixture.m_statement->GetTableColumnsStore()->Clear();
        const auto second = open(*engine);
        ASSERT_TRUE(second);
        EXPECT_EQ(served, second->GetSelectColumns());
        EXPECT_EQ(first->GetColumnNameIndex(), second->GetColumnNameIndex());
        const auto copy = first->Duplicate();
        ASSERT_TRUE(copy);
        EXPECT_EQ(served, copy->GetSelectColumns());
        EXPECT_EQ(first->GetColumnNameIndex(), copy->GetColumnNameIndex());
        EXPECT_EQ(served, &engine->GetMetadataCache()->GetTableColumns("spark_catalog", "default", "t"));
        const auto third = open(*engine);
        ASSERT_TRUE(third);
        EXPECT_EQ(served, third->GetSelectColumns());
        EXPECT_EQ(2, served->GetColumnCount());
        EXPECT_EQ(lookups, fixture.ColumnLookups());

        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> next = fixture.Engine();
        const auto changed = open(*next);
        ASSERT_TRUE(changed);
        EXPECT_EQ(3, changed->GetSelectColumns()->GetColumnCount());
        EXPECT_EQ(lookups + 1, fixture.ColumnLookups());
    }

    // A reference remembered with what it was opened as is found only for its names written
    // unit for unit alike (NULL apart from empty) in the same state, and with the entry the
    // store keeps for its key: one the store replaced or dropped is not found again.
    TEST(TolvaTableColumnsStoreTest, AnOpenedReferenceIsFoundForItsOwnNamesAndStateWhileItsEntryIsKept)
    {
        using Opened = TolvaTableColumnsStore::Opened;
        using State = TolvaTableColumnsStore::OpenedState;
        const auto entryOf = KeptEntryOf;
        const TolvaTableColumnsStore::Key key{"spark", "db", "spark", "db", "t"};
        const auto remember = [&key](TolvaTableColumnsStore& io_store) {
            auto opened = std::make_shared<Opened>();
            opened->m_givenCatalog = kelvo_wstring();
            opened->m_givenSchema = kelvo_wstring(u"db");
            opened->m_givenTable = kelvo_wstring(u"t");
            opened->m_settingsText = "global_temp";
            opened->m_flags = 3;
            opened->m_tableCatalog = "spark";
            opened->m_key = key;
            io_store.KeepOpened(std::move(opened));
        };
        const State state{"spark", "db", "global_temp", 3};
        const auto find = [&state](const TolvaTableColumnsStore& in_store) {
            return in_store.FindOpened(kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"t"), state);
        };
        TolvaTableColumnsStore store;
        remember(store);
        EXPECT_EQ(nullptr, find(store)) << "a key the store does not keep";
        const TolvaTableColumnsStore::Entry first = entryOf(1);
        store.Keep(key, first, store.GetGeneration());
        remember(store);
        const TolvaTableColumnsStore::OpenedEntry found = find(store);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(first, found->m_kept);

        const struct
        {
            const char* m_label;
            kelvo_wstring m_catalog;
            kelvo_wstring m_schema;
            kelvo_wstring m_table;
            State m_state;
        } others[] = {
            {"an empty catalog for none", kelvo_wstring(u""), kelvo_wstring(u"db"), kelvo_wstring(u"t"), state},
            {"a catalog for none", kelvo_wstring(u"spark"), kelvo_wstring(u"db"), kelvo_wstring(u"t"), state},
            {"no schema", kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"t"), state},
            {"the table in another case", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"T"), state},
            {"a longer table", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"tt"), state},
            {"the schema in another case", kelvo_wstring(), kelvo_wstring(u"DB"), kelvo_wstring(u"t"), state},
            {"other flags", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"t"), State{"spark", "db", "global_temp", 1}},
            {"another current catalog", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"t"), State{"spark2", "db", "global_temp", 3}},
            {"another current schema", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"t"), State{"spark", "dc", "global_temp", 3}},
            {"another settings text", kelvo_wstring(), kelvo_wstring(u"db"), kelvo_wstring(u"t"), State{"spark", "db", "global_tmp", 3}},
        };
        for (const auto& other : others)
        {
            EXPECT_EQ(nullptr, store.FindOpened(other.m_catalog, other.m_schema, other.m_table, other.m_state)) << other.m_label;
        }
        EXPECT_EQ(found, find(store));

        // Another key kept leaves the reference; its own key's entry replaced drops it, as a
        // drop of the store does.
        store.Keep(TolvaTableColumnsStore::Key{"spark", "db", "spark", "db", "u"}, entryOf(2), store.GetGeneration());
        EXPECT_EQ(found, find(store));
        const TolvaTableColumnsStore::Entry second = entryOf(3);
        store.Keep(key, second, store.GetGeneration());
        EXPECT_EQ(nullptr, find(store));
        remember(store);
        ASSERT_NE(nullptr, find(store));
        EXPECT_EQ(second, find(store)->m_kept);
        store.Clear();
        EXPECT_EQ(nullptr, find(store));
        remember(store);
        EXPECT_EQ(nullptr, find(store));
    }

    // A statement opening a table as an earlier one did is served as that one was; one that
    // names it otherwise, or after an event that drops the kept columns, reads what a
    // connection that never opened the table would read.
    TEST(TolvaTableColumnsStoreTest, ATableOpenedAsBeforeReadsWhatItWouldReadFirst)
    {
        struct Reference
        {
            kelvo_wstring m_catalog;
            kelvo_wstring m_schema;
            kelvo_wstring m_table;
        };
        const Reference kept{kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"t")};
        const auto describe = [](Kelvo::Tolva::TolvaDataEngine& io_engine, const Reference& in_reference) {
            const auto opened = io_engine.OpenTable(in_reference.m_catalog, in_reference.m_schema, in_reference.m_table, 0);
            if (!opened)
            {
                return std::string("none");
            }
            kelvo_wstring catalog;
            kelvo_wstring schema;
            kelvo_wstring table;
            opened->GetCatalogName(catalog);
            opened->GetSchemaName(schema);
            opened->GetTableName(table);
            std::string text = catalog.GetAsUTF8() + "." + schema.GetAsUTF8() + "." + table.GetAsUTF8();
            const Kelvo::DSI::IColumns* const columns = opened->GetSelectColumns();
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                text += " " + columns->GetColumn(i)->GetName().GetAsUTF8();
            }
            return text;
        };
        const auto catalogOf = [](const std::vector<std::string>& in_otherColumns) {
            KelvoTest::ServiceCatalogModel model = KelvoTest::EngineTableCatalog({"name"});
            model.m_catalogs.push_back("other");
            model.m_schemas["other"] = {"default"};
            model.m_tables.push_back(KelvoTest::EngineTableCatalog(in_otherColumns).m_tables.front());
            model.m_tables.back().m_catalog = "other";
            return model;
        };
        const struct
        {
            const char* m_label;
            Reference m_reference;
            std::function<void(KeptColumnsFixture&)> m_event;
        } cases[] = {
            {"the same reference", kept, nullptr},
            {"the same name in another catalog", {kelvo_wstring(u"other"), kelvo_wstring(u"default"), kelvo_wstring(u"t")}, nullptr},
            {"the catalog in another case", {kelvo_wstring(u"SPARK_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"t")}, nullptr},
            {"the table in another case", {kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"T")}, nullptr},
            {"no schema", {kelvo_wstring(u"spark_catalog"), kelvo_wstring(), kelvo_wstring(u"t")}, nullptr},
            {"a temporary table of the kept name", {kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"), kelvo_wstring(u"#t")}, nullptr},
            {"the kept columns dropped and the table changed", kept,
             [](KeptColumnsFixture& io_fixture) {
                 KelvoTest::ServiceCatalogModel model = KelvoTest::EngineTableCatalog({"name", "extra"});
                 io_fixture.m_server.SetCatalog(model);
                 io_fixture.m_statement->GetTableColumnsStore()->Clear();
             }},
            {"the table changed by a definition statement", kept,
             [](KeptColumnsFixture& io_fixture) {
                 io_fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name", "extra"}));
                 EXPECT_TRUE(io_fixture.Run("ALTER TABLE t ADD COLUMNS (extra STRING)"));
             }},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            KeptColumnsFixture first;
            first.m_server.SetCatalog(catalogOf({"other_name"}));
            if (c.m_event)
            {
                c.m_event(first);
            }
            const std::string expected = describe(*first.Engine(), c.m_reference);

            KeptColumnsFixture fixture;
            fixture.m_server.SetCatalog(catalogOf({"other_name"}));
            const std::string once = describe(*fixture.Engine(), kept);
            EXPECT_EQ("spark_catalog.default.t id name", once);
            EXPECT_EQ(once, describe(*fixture.Engine(), kept)) << "opened as before";
            const std::size_t lookups = fixture.ColumnLookups();
            EXPECT_EQ(once, describe(*fixture.Engine(), kept));
            EXPECT_EQ(lookups, fixture.ColumnLookups());
            if (c.m_event)
            {
                c.m_event(fixture);
            }
            EXPECT_EQ(expected, describe(*fixture.Engine(), c.m_reference));
        }
    }

    // Statements naming a kept table alike, and otherwise, are written as a statement of a
    // connection that never opened the table writes them.
    TEST(TolvaTableColumnsStoreTest, StatementsOverATableOpenedAsBeforeAreWrittenAsTheFirst)
    {
        const std::vector<std::string> texts = {"SELECT id, name FROM t",
                                                "SELECT id, name FROM T",
                                                "SELECT name FROM default.t",
                                                "SELECT name FROM spark_catalog.default.t",
                                                "SELECT name FROM SPARK.default.t",
                                                "SELECT a.id, b.name FROM t a JOIN t b ON a.id = b.id"};
        // The server text, or the error's message key and parameters.
        const auto translate = [](KeptColumnsFixture& io_fixture, const std::string& in_text) {
            try
            {
                return io_fixture.Translate(in_text);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                return std::string("refused: ") + e.what();
            }
        };
        std::vector<std::string> expected;
        for (const std::string& text : texts)
        {
            KeptColumnsFixture fresh;
            expected.push_back(translate(fresh, text));
        }
        KeptColumnsFixture fixture;
        for (int round = 0; round < 2; ++round)
        {
            for (std::size_t i = 0; i < texts.size(); ++i)
            {
                EXPECT_EQ(expected[i], translate(fixture, texts[i])) << round << ": " << texts[i];
            }
        }
    }

    TEST(TolvaTableColumnsStoreTest, OnlyQueriesAndRowChangesKeepTheColumns)
    {
        const struct
        {
            const char* m_text;
            bool m_mayChange;
        } cases[] = {
            {"SELECT 1", false},
            {"  (( select * from t))", false},
            {"/* a */ -- b\n WITH x AS (SELECT 1) SELECT * FROM x", false},
            {"insert into t values (1)", false},
            {"UPDATE t SET a = 1", false},
            {"DELETE FROM t", false},
            {"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN DELETE", false},
            {"DESCRIBE t", false},
            {"SHOW TABLES", false},
            {"ALTER TABLE t ADD COLUMNS (b INT)", true},
            {"CREATE TABLE t2 (a INT)", true},
            {"DROP TABLE t", true},
            {"USE other", true},
            {"SET spark.sql.ansi.enabled=true", true},
            {"SELECTED", true},
            {"/* unterminated", true},
            {"", true},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.m_mayChange, TolvaTableColumnsStore::MayChangeDefinitions(c.m_text)) << c.m_text;
        }
    }

    // A kept table's names are quoted once as the generator quotes a plain name; any other
    // name is left to the general quoting (empty), whatever its neighbours are.
    TEST(TolvaTableColumnsStoreTest, KeptNamesAreQuotedOnceWhenPlain)
    {
        const struct
        {
            kelvo_wstring m_name;
            std::string m_quoted;
        } cases[] = {
            {kelvo_wstring(u"c1"), "`c1`"},
            {kelvo_wstring(u""), "``"},
            {kelvo_wstring(u"a`b"), ""},
            {kelvo_wstring(u"stra\u00DFe"), ""},
            {kelvo_wstring(std::u16string(u"x\0y", 3)), ""},
            {kelvo_wstring(u"\u007F~ !"), "`\x7F~ !`"},
            {kelvo_wstring(), ""},
            {kelvo_wstring(std::u16string(254, u'n')), "`" + std::string(254, 'n') + "`"},
            {kelvo_wstring(std::u16string(255, u'n')), ""},
            {kelvo_wstring(u"Mixed_Case9"), "`Mixed_Case9`"},
        };
        Kelvo::Tolva::TolvaKeptTableColumns kept;
        for (const auto& c : cases)
        {
            auto metadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            metadata->m_name = c.m_name;
            kept.m_columns->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER, false), std::move(metadata)));
        }
        const Kelvo::Tolva::TolvaKeptColumnItemNames& names = kept.GetItemNames();
        EXPECT_EQ(&names, &kept.GetItemNames());
        ASSERT_EQ(std::size(cases), names.GetCount());
        for (std::uint16_t i = 0; i < names.GetCount(); ++i)
        {
            EXPECT_EQ(cases[i].m_quoted, names.Get(i)) << i;
        }
    }
}
