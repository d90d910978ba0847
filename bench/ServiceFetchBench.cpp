// Fetching 1,000,000 rows of 4 columnar INT columns from the loopback service test server:
// through the service client's FetchNext (pages of 10,000 rows into a row-set buffer)
// against the same FetchResults loop on the generated client alone, in the same run.
// Compare the rows per second of the two.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "GeneratedClientSession.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    namespace tcli = apache::hive::service::cli::thrift;

    constexpr int SERVICE_FETCH_BENCH_ROWS = 1000000;
    // Both benchmarks ask for pages of this size; 1,000,000 rows make 100 full pages.
    constexpr int SERVICE_FETCH_BENCH_PAGE = 10000;

    KelvoTest::ServiceTestServer& ServiceFetchBenchServer()
    {
        // The lambda runs once, on the first call, and both benchmarks then use the same server.
        // It is not deleted, so it serves until the process ends.
        static KelvoTest::ServiceTestServer* const s_server = [] {
            auto* server = new KelvoTest::ServiceTestServer();
            KelvoTest::ServiceScenario scenario;
            // The pattern is a regular expression: the escaped star matches the literal star in
            // "select * from big".
            scenario.m_pattern = "select \\* from big";
            for (const char* name : {"a", "b", "c", "d"})
            {
                scenario.m_columns.push_back({name, tcli::TTypeId::INT_TYPE});
            }
            scenario.m_rows.reserve(SERVICE_FETCH_BENCH_ROWS);
            for (int i = 0; i < SERVICE_FETCH_BENCH_ROWS; ++i)
            {
                const std::string text = std::to_string(i);
                // Values are given as text even for INT columns; the generated client reads them
                // back from i32Val. Row 7 holds "7" in all four columns.
                scenario.m_rows.push_back({text, text, text, text});
            }
            // Moved, to avoid copying a million rows.
            server->AddScenario(std::move(scenario));
            KelvoTest::ServiceScenario set;
            // Statements starting with set or use are answered without a result set.
            set.m_pattern = "(set|use) .*";
            set.m_hasResultSet = false;
            server->AddScenario(set);
            return server;
        }();
        return *s_server;
    }

    void BM_ServiceClientFetchNext(benchmark::State& io_state)
    {
        // Fetched before the loop, so filling the server with rows is not part of the timing.
        KelvoTest::ServiceTestServer& server = ServiceFetchBenchServer();
        // The result's columns are described with the typed-data services, as in the driver.
        Kelvo::Support::Testing::InstallTypedDataServices();
        std::int64_t rows = 0;
        for (auto _ : io_state)
        {
            // The settings receive pointers to these locks, so the locks are declared first and
            // destroyed last.
            Kelvo::Support::CriticalSection locks[3];
            Kelvo::Tolva::TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
            settings.m_host = "localhost";
            settings.m_port = server.Port();
            settings.m_serverType = 2;
            settings.m_transportMode = 0;
            settings.m_rowsFetchedPerBlock = SERVICE_FETCH_BENCH_PAGE;
            Kelvo::Tolva::TolvaCurrentDatabaseManager databases(nullptr, &settings, nullptr);
            Kelvo::Tolva::TolvaHiveCxnPool pool(settings, nullptr, &databases);
            std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners;
            Kelvo::Tolva::TolvaSessionManager sessions(nullptr, settings, pool, &databases,
                                                       Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(), listeners);
            {
                // The inner block ends the buffer, the context and the client before the session
                // manager, the pool and the settings that the client was built on. Keep this order
                // when adding objects.
                Kelvo::Tolva::TolvaTCLIServiceClient client(nullptr, settings, nullptr, nullptr, pool, sessions, listeners);
                std::atomic<bool> cancel{false};
                auto context = client.CreateQueryExecutionContext("select * from big", cancel, false, nullptr, nullptr, nullptr);
                client.Execute(*context);
                auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, settings, true);
                while (client.FetchNext(*buffer, *context))
                {
                    // Rows at the front of the buffer that are to be skipped are not counted, so a
                    // row handed over twice does not raise the rate.
                    rows += static_cast<std::int64_t>(buffer->m_rowSetRowCount) - buffer->m_rowsToSkip;
                }
            }
        }
        // rows is the sum over all iterations, which is what the library divides by the total
        // time.
        io_state.SetItemsProcessed(rows);
    }

    void BM_GeneratedClientFetchResults(benchmark::State& io_state)
    {
        KelvoTest::ServiceTestServer& server = ServiceFetchBenchServer();
        std::int64_t rows = 0;
        for (auto _ : io_state)
        {
            // Made anew in each iteration, as the service client is above, so both timings include
            // setting up the session.
            KelvoBench::GeneratedClientSession session(server.Port(), "select * from big");
            tcli::TFetchResultsResp page;
            // The test comes after the fetch because hasMoreRows is known only from a response.
            do
            {
                session.Fetch(page, SERVICE_FETCH_BENCH_PAGE);
                // The length of the first column gives the page's row count. The empty check keeps
                // columns[0] from being read on a page without columns.
                rows += page.results.columns.empty() ? 0 : static_cast<std::int64_t>(page.results.columns[0].i32Val.values.size());
            } while (page.hasMoreRows);
        }
        io_state.SetItemsProcessed(rows);
    }

    // Wall time includes the waits for the server, which the benchmark thread's CPU time would
    // leave out.
    BENCHMARK(BM_GeneratedClientFetchResults)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(BM_ServiceClientFetchNext)->Unit(benchmark::kMillisecond)->UseRealTime();
}
