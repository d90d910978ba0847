/*
 * Checks how the metadata cache presents temporary tables: applications see the names they chose,
 * while lookups go to the backend tables behind them. The fixture joins a recording client, a
 * temporary table manager and a cache built over that manager. Tests create tables through the
 * manager, which also receives the cache, then read through the cache and look at what the manager
 * still holds. Server answers are set through the recording client's static accessors.
 */
#include "DataEngine/TolvaMetadataCache.h"

#include <gtest/gtest.h>

#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TemporaryTableTestSupport.h"
#include "DataEngine/TolvaTemporaryTableManager.h"

namespace
{
    using Kelvo::Tolva::TolvaTableMetadata;

    /// A statement's cache over a connection with temporary tables on a 0.14 server.
    class TolvaTempTableMetadataCacheTest : public ::testing::Test
    {
    protected:
        // Members are built in declaration order, not in the order written here, so the settings
        // must stay declared before the file manager, factory, manager and cache that take their
        // raw pointer. The cache comes last and is destroyed first, while the manager it points to
        // still exists.
        TolvaTempTableMetadataCacheTest()
            : m_settings(KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14)),
              m_files("http://127.0.0.1:1", m_settings.get(), nullptr),
              m_factory(m_settings.get(), nullptr, nullptr, nullptr, nullptr,
                        Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>()),
              m_manager(m_settings.get(), &m_factory, &m_files, nullptr, "spark_catalog"),
              m_cache(Kelvo::Tolva::TolvaMetadataCache::Create(&m_client, m_settings.get(), nullptr, "", nullptr, &m_manager))
        {
        }

        void CreateTemporaryTable(const std::string& in_table)
        {
            const auto columns = KelvoTest::TemporaryTableColumns({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
            m_manager.CreateTable("db", in_table, *columns, m_client, m_cache.get());
        }

        // The conversion rewrites its argument in place, hence the copy. A name that is no
        // temporary table comes back unchanged.
        std::string Backend(const std::string& in_table)
        {
            std::string name = in_table;
            m_cache->ConverToBackendTableName("db", name);
            return name;
        }

        KelvoTest::TemporaryTableClientScope m_clients;
        KelvoTest::TemporaryTableRecordingClient m_client;
        std::unique_ptr<Kelvo::Tolva::TolvaSettings> m_settings;
        Kelvo::Tolva::HDFSFileManager m_files;
        Kelvo::Tolva::TolvaHiveClientFactory m_factory;
        Kelvo::Tolva::TolvaTemporaryTableManager m_manager;
        std::unique_ptr<Kelvo::Tolva::TolvaMetadataCache> m_cache;
    };

    TEST_F(TolvaTempTableMetadataCacheTest, CatalogShowsApplicationNamesNeverBackendTables)
    {
        // Create must pick the temporary table variant when given a manager; the static_cast
        // further down relies on it, so the test stops here otherwise.
        ASSERT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaTempTableMetadataCache*>(m_cache.get()));
        // A backend name carrying another id, as if left by a different session. Listing must hide
        // it but note its 1000 in the expiry registry, checked below.
        const std::string leftOver = "kelvotemp_" + KelvoTest::TemporaryTableOtherId() + "_1000_64622374";
        KelvoTest::TemporaryTableRecordingClient::TableNames() = {"a", leftOver};
        CreateTemporaryTable("#t");
        std::set<TolvaTableMetadata> tables;
        m_cache->GetTables("SPARK", "db", tables);
        std::vector<std::string> names;
        for (const TolvaTableMetadata& table : tables)
        {
            names.push_back(table.m_name);
        }
        // The backend table the create added to the cache stays: a newer server's TMP_ name.
        EXPECT_EQ((std::vector<std::string>{"#t", Backend("#t"), "a"}), names);
        EXPECT_EQ(1000u, m_manager.GetExpiryRegistry().at("db").at(leftOver));

        auto* cache = static_cast<Kelvo::Tolva::TolvaTempTableMetadataCache*>(m_cache.get());
        // No table #x was created, so adding it must not make it visible, whereas the ordinary
        // name y must appear. Neither was in the first listing, so reusing the set doesn't blur
        // the result.
        cache->AddTable("SPARK", "db", std::string("#x"));
        cache->AddTable("SPARK", "db", std::string("y"));
        m_cache->GetTables("SPARK", "db", tables);
        EXPECT_EQ(0u, tables.count(TolvaTableMetadata("#x", Kelvo::Support::kelvo_wstring(), "")));
        EXPECT_EQ(1u, tables.count(TolvaTableMetadata("y", Kelvo::Support::kelvo_wstring(), "")));
    }

    TEST_F(TolvaTempTableMetadataCacheTest, ColumnsComeFromTheBackendTableAndAVanishedOneDropsTheTable)
    {
        CreateTemporaryTable("#t");
        CreateTemporaryTable("#gone");
        EXPECT_EQ("plain", Backend("plain"));
        // Only the backend of #t gets a column count. #gone has none, which makes its backend
        // table look vanished.
        KelvoTest::TemporaryTableRecordingClient::TableColumnCounts()[Backend("#t")] = 2;
        EXPECT_EQ(2, m_cache->GetTableColumns("SPARK", "db", "#t").GetColumnCount());
        try
        {
            m_cache->GetTableColumns("SPARK", "db", "#gone");
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaTempTableNoLongerExistError", KelvoTest::TemporaryTableErrorKey(e));
            // The message names the table as the application knows it, not by its backend name.
            EXPECT_EQ("SPARK.db.#gone", e.GetMessageParameters().at(0).GetAsUTF8());
        }
        // The failed lookup itself removes #gone from the manager, so this check must follow it;
        // #t must survive.
        EXPECT_FALSE(m_manager.HasTempTable("db", "#gone"));
        EXPECT_TRUE(m_manager.HasTempTable("db", "#t"));
    }
}
