/*
 * Two threads each append 50 rows to one temporary table through a shared manager, and the main
 * thread then flushes the table and parses its file back from the cluster. The manager hands out
 * the table under a lock, and each row is written under a lock of its own. The rows may therefore
 * mix in any order between the writers, but not within one.
 */
#include <thread>

#include <gtest/gtest.h>

#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "DataEngine/WebHdfs/MiniDfsTestSupport.h"

namespace
{
    class TolvaTemporaryTableWebHdfsConcurrentTest : public KelvoTest::MiniDfsTest
    {
    };

    TEST_F(TolvaTemporaryTableWebHdfsConcurrentTest, TwoStatementsAppendToOneTableRowByRow)
    {
        MakeConnection(14);
        KelvoTest::TemporaryTableClientScope clients;
        KelvoTest::TemporaryTableRecordingClient client;
        Kelvo::Tolva::TolvaHiveClientFactory factory(m_settings.get(), nullptr, nullptr, nullptr, nullptr,
                                                     Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                                                     std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>());
        Kelvo::Tolva::TolvaTemporaryTableManager manager(m_settings.get(), &factory, m_files.get(), nullptr, "spark_catalog");
        const auto columns = KelvoTest::TemporaryTableColumns({{u"w", SQL_VARCHAR, 0, 0, 0, 0, SQL_NULLABLE, u"STRING"},
                                                               {u"i", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        manager.CreateTable("db", "#t", *columns, client);
        constexpr int ROWS = 50;
        auto append = [&](const std::string& in_writer) {
            for (int i = 0; i < ROWS; ++i)
            {
                // The lock lasts for one pass of the loop, so the other thread can get in between
                // two rows but not inside one. Taken outside the loop, it would let one writer
                // finish before the other starts.
                const auto locked = manager.GetLockedBackendTemporaryTable("db", "#t");
                locked->Get()->WriteRow({in_writer, std::to_string(i)});
            }
        };
        std::thread first(append, "a");
        std::thread second(append, "b");
        first.join();
        second.join();

        const auto locked = manager.GetLockedBackendTemporaryTable("db", "#t");
        // The rows are far below the size at which the file sends on its own, so without this
        // flush the cluster would not yet have them.
        locked->Get()->FlushFile();
        const auto rows = KelvoTest::MiniDfsParseDataFile(
            KelvoTest::MiniDfsReadFile(m_address, locked->Get()->GetWebHdfsFilePath(), m_files->GetUser()));
        ASSERT_EQ(2u * ROWS, rows.size());
        // The next row number expected from each writer: for the rows a 0, b 0, a 1 the pair goes
        // from 0, 0 to 2, 1.
        int next[2] = {0, 0};
        for (const auto& row : rows)
        {
            ASSERT_EQ(2u, row.size());
            const int writer = ("a" == *row[0]) ? 0 : 1;
            // Each statement's rows arrive whole and in its own order.
            EXPECT_EQ(std::to_string(next[writer]++), *row[1]);
        }
        EXPECT_EQ(ROWS, next[0]);
        EXPECT_EQ(ROWS, next[1]);
    }
}
