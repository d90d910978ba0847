#include "DataEngine/TolvaTemporaryTableManager.h"

#include <gtest/gtest.h>

#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TemporaryTableTestSupport.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace
{
    using Kelvo::Tolva::HDFSFileStatus;
    using Kelvo::Tolva::TolvaTableMetadata;
    using Kelvo::Tolva::TolvaTemporaryTableManager;

    /// A manager over a loopback WebHDFS that answers nothing unless scripted.
    class TolvaTemporaryTableManagerTest : public ::testing::Test
    {
    protected:
        void MakeManager(std::uint16_t in_minorVersion)
        {
            m_settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", in_minorVersion);
            m_files = std::make_unique<Kelvo::Tolva::HDFSFileManager>(
                "http://127.0.0.1:" + std::to_string(m_server.Port()), m_settings.get(), nullptr);
            m_factory = std::make_unique<Kelvo::Tolva::TolvaHiveClientFactory>(
                m_settings.get(), nullptr, nullptr, nullptr, nullptr, Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>());
            m_manager = std::make_unique<TolvaTemporaryTableManager>(m_settings.get(), m_factory.get(), m_files.get(),
                                                                     nullptr, "spark_catalog");
        }

        std::vector<std::string> Names(const std::vector<TolvaTableMetadata>& in_tables)
        {
            std::vector<std::string> names;
            for (const TolvaTableMetadata& table : in_tables)
            {
                names.push_back(table.m_name);
            }
            return names;
        }

        KelvoTest::TemporaryTableClientScope m_clients;
        KelvoTest::LoopbackHttpServer m_server;
        std::unique_ptr<Kelvo::Tolva::TolvaSettings> m_settings;
        std::unique_ptr<Kelvo::Tolva::HDFSFileManager> m_files;
        std::unique_ptr<Kelvo::Tolva::TolvaHiveClientFactory> m_factory;
        std::unique_ptr<TolvaTemporaryTableManager> m_manager;
    };

    TEST_F(TolvaTemporaryTableManagerTest, FilterHidesDriverBackendTablesAndRegistersOthersExpiry)
    {
        MakeManager(14);
        const std::string other = "kelvotemp_" + KelvoTest::TemporaryTableOtherId() + "_1000_" + "6462" + "2374";
        const std::string own = "kelvotemp_" + KelvoTest::TemporaryTableOwnId() + "_5000_64622374";
        const std::string typo = "kelvotemq_" + KelvoTest::TemporaryTableOtherId() + "_1000_64622374";
        const std::string shortId = "kelvotemp_fedcba_1000_64622374";
        const std::string newer = "TMP_" + KelvoTest::TemporaryTableOtherId() + "64622374";
        std::vector<TolvaTableMetadata> tables;
        for (const std::string& name : {other, std::string("plain"), own, typo, shortId, newer})
        {
            tables.emplace_back(name, Kelvo::Support::kelvo_wstring(), "TABLE");
        }
        m_manager->FilterTempTables("db", tables);
        EXPECT_EQ((std::vector<std::string>{"plain", typo, shortId, newer}), Names(tables));
        const auto registry = m_manager->GetExpiryRegistry();
        ASSERT_EQ(1u, registry.count("db"));
        EXPECT_EQ((std::map<std::string, std::uint64_t>{{other, 1000}}), registry.at("db"));
    }

    TEST_F(TolvaTemporaryTableManagerTest, SweepDecisionFollowsFileSystemTime)
    {
        const std::string& own = KelvoTest::TemporaryTableOwnId();
        const std::string& other = KelvoTest::TemporaryTableOtherId();
        struct Case
        {
            const char* m_label;
            std::string m_name;
            const char* m_type;
            std::uint64_t m_touched;
            std::uint64_t m_now;
            bool m_expired;
        };
        const Case cases[] = {
            {"expiry equal to now", "kelvotemp_" + other + "_5000_6462_0", "FILE", 0, 5000, true},
            {"expiry 1 ms later", "kelvotemp_" + other + "_5001_6462_0", "FILE", 0, 5000, false},
            {"own file", "kelvotemp_" + own + "_1_6462_0", "FILE", 0, 5000, false},
            {"directory", "kelvotemp_" + other + "_1_6462_0", "DIRECTORY", 0, 5000, false},
            {"foreign name", "data_" + other + "_1", "FILE", 0, 5000, false},
            {"timestamp 299999 ms", "kelvotemp_" + other + "_timestamp", "FILE", 1000, 300999, false},
            {"timestamp 300000 ms", "kelvotemp_" + other + "_timestamp", "FILE", 1000, 301000, true},
            {"own timestamp", "kelvotemp_" + own + "_timestamp", "FILE", 0, 999999999, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            HDFSFileStatus entry;
            entry.m_pathSuffix = c.m_name;
            entry.m_type = c.m_type;
            entry.m_modificationTime = c.m_touched;
            entry.m_accessTime = c.m_touched / 2;
            EXPECT_EQ(c.m_expired, TolvaTemporaryTableManager::IsExpiredHdfsFile(entry, own, c.m_now));
        }
    }

    TEST_F(TolvaTemporaryTableManagerTest, ListsTemporaryTablesOnceAndRefusesMissingOnes)
    {
        MakeManager(14);
        const auto columns = KelvoTest::TemporaryTableColumns({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        KelvoTest::TemporaryTableRecordingClient client;
        m_manager->CreateTable("db", "#t", *columns, client);
        EXPECT_TRUE(m_manager->HasTempTable("db", "#t"));
        EXPECT_FALSE(m_manager->HasTempTable("other", "#t"));
        std::vector<TolvaTableMetadata> tables;
        tables.emplace_back("a", Kelvo::Support::kelvo_wstring(), "TABLE");
        m_manager->AppendTempTablesOdbcNames("db", tables);
        m_manager->AppendTempTablesOdbcNames("db", tables);
        EXPECT_EQ((std::vector<std::string>{"a", "#t"}), Names(tables));
        EXPECT_TRUE(tables[1].m_remarks.IsNull());

        try
        {
            m_manager->GetLockedBackendTemporaryTable("db", "#u");
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TempTableNotExistError", KelvoTest::TemporaryTableErrorKey(e));
            EXPECT_EQ("SPARK.db.#u", e.GetMessageParameters().at(0).GetAsUTF8());
        }
        m_manager->DropTable("db", "#t", &client);
        EXPECT_FALSE(m_manager->HasTempTable("db", "#t"));
    }

    TEST_F(TolvaTemporaryTableManagerTest, BackendTableIsTemporaryUnlessTheServerVersionRefusesItAndOnlyAnOrdinaryOneIsDroppedAtClose)
    {
        // The server version decides whether the backend table can be TEMPORARY: from
        // version 4 the server refuses a TEMPORARY table of a row format, so the table is an
        // ordinary one of the same definition that closing the connection drops.
        struct Case
        {
            const char* m_label;
            std::uint16_t m_serverMajor;
            std::uint16_t m_serverMinor;
            const char* m_created;
            bool m_isDroppedAtClose;
        };
        const Case cases[] = {
            {"version unknown", 0, 0, "CREATE TEMPORARY TABLE `db`.`TMP_", false},
            {"version 3.5", 3, 5, "CREATE TEMPORARY TABLE `db`.`TMP_", false},
            {"version 4.0", 4, 0, "CREATE TABLE `db`.`TMP_", true},
            {"version 4.3", 4, 3, "CREATE TABLE `db`.`TMP_", true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            KelvoTest::TemporaryTableRecordingClient::Clear();
            MakeManager(14);
            m_settings->m_serverMajorVersion = c.m_serverMajor;
            m_settings->m_serverMinorVersion = c.m_serverMinor;
            const auto columns = KelvoTest::TemporaryTableColumns({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
            KelvoTest::TemporaryTableRecordingClient client;
            m_manager->CreateTable("db", "#t", *columns, client);
            const std::string backend = "TMP_" + KelvoTest::TemporaryTableOwnId() + "6462" + "2374";
            {
                const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
                EXPECT_EQ(backend, locked->Get()->GetBackendTableName());
            }
            const std::vector<std::string> statements = KelvoTest::TemporaryTableRecordingClient::Statements();
            ASSERT_EQ(1u, statements.size());
            EXPECT_EQ(0u, statements[0].rfind(std::string(c.m_created) + KelvoTest::TemporaryTableOwnId() + "64622374` (`c` INT)"
                                              " ROW FORMAT DELIMITED", 0))
                << statements[0];

            m_manager.reset();
            std::vector<std::string> expected = statements;
            if (c.m_isDroppedAtClose)
            {
                expected.push_back("DROP TABLE IF EXISTS `db`.`" + backend + "`");
            }
            EXPECT_EQ(expected, KelvoTest::TemporaryTableRecordingClient::Statements());
            // Neither road asks the file system anything: no expiry sweep, no timestamp.
            EXPECT_EQ(0, m_server.Connections());
        }
    }

    TEST_F(TolvaTemporaryTableManagerTest, CreatingTheSameTableTwiceFailsAndKeepsTheFirst)
    {
        MakeManager(14);
        const auto columns = KelvoTest::TemporaryTableColumns({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        KelvoTest::TemporaryTableRecordingClient client;
        m_manager->CreateTable("db", "#t", *columns, client);
        try
        {
            m_manager->CreateTable("db", "#t", *columns, client);
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TempTableAlreadyExistsError", KelvoTest::TemporaryTableErrorKey(e));
            EXPECT_EQ("SPARK.db.#t", e.GetMessageParameters().at(0).GetAsUTF8());
        }
        EXPECT_TRUE(m_manager->HasTempTable("db", "#t"));
        EXPECT_EQ(1u, KelvoTest::TemporaryTableRecordingClient::Statements().size());
    }

    TEST(TolvaHiveTemporaryTableTest, NamesBeginningWithHashAreTemporary)
    {
        EXPECT_TRUE(Kelvo::Tolva::TolvaHiveTemporaryTable::IsTemporaryTableName("#t"));
        EXPECT_FALSE(Kelvo::Tolva::TolvaHiveTemporaryTable::IsTemporaryTableName("t#"));
        EXPECT_FALSE(Kelvo::Tolva::TolvaHiveTemporaryTable::IsTemporaryTableName(""));
    }
}
