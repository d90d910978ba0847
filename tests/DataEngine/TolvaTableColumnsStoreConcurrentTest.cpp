// The columns a connection keeps for its statements, read by statements on several threads at
// once while another thread drops them: every statement reads whole columns (the ones it was
// handed stay while it holds them), and the translation is the same each time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Core/TolvaStatement.h"
#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaTableColumnsStore.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    TEST(TolvaTableColumnsStoreConcurrentTest, StatementsOnSeveralThreadsReadKeptColumnsWhileTheyAreDropped)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}}, KelvoTest::EngineCatalogServerOptions());
        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name"}));
        constexpr int THREADS = 3;
        constexpr int STATEMENTS = 40;
        std::vector<std::unique_ptr<Kelvo::DSI::IStatement>> statements;
        for (int t = 0; t < THREADS; ++t)
        {
            // Statements are made before the threads start, one for each thread, so that what the
            // threads contend for is the connection's shared state and not a statement.
            statements.push_back(fixture.m_connection->CreateStatement());
        }
        auto* const first = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(statements.front().get());
        // This fatal check must come before any thread starts: returning from the test with a
        // joinable std::thread would terminate the process.
        ASSERT_NE(nullptr, first);
        Kelvo::Tolva::TolvaTableColumnsStore& store = *first->GetTableColumnsStore();

        // Sized up front and not resized later, so each thread can append to its own element
        // without a lock.
        std::vector<std::vector<std::string>> texts(THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            // The index is captured by value, because the loop changes it while the thread runs.
            threads.emplace_back([&, t] {
                for (int s = 0; s < STATEMENTS; ++s)
                {
                    std::unique_ptr<Kelvo::DSI::IDataEngine> engine = statements[t]->CreateDataEngine();
                    std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                        engine->Prepare(Kelvo::Support::kelvo_wstring(u"SELECT id, name FROM t"), true);
                    auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
                    // A failed cast is recorded as an empty text, which the comparisons after the
                    // joins then report.
                    texts[t].push_back((nullptr == sent) ? std::string() : sent->GetStatementString());
                }
            });
        }
        std::thread dropping([&] {
            // As many drops as there are statements in all, 3 * 40 = 120, yielding after each to
            // let the readers in between.
            for (int d = 0; d < THREADS * STATEMENTS; ++d)
            {
                store.Clear();
                std::this_thread::yield();
            }
        });
        // All threads are joined before the texts are read, since nothing else orders those reads
        // after the writes.
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        dropping.join();

        const std::string expected = texts[0][0];
        // Equal texts alone would prove little: the backticks, absent from the query as given,
        // show that the name was translated.
        EXPECT_NE(std::string::npos, expected.find("`name`")) << expected;
        for (int t = 0; t < THREADS; ++t)
        {
            for (const std::string& text : texts[t])
            {
                EXPECT_EQ(expected, text);
            }
        }
        statements.clear();
    }
}
