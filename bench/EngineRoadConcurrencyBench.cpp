// Queries per second of many application threads of one process on the engine's road (default
// settings: the SQL engine parses, checks against the table's columns and writes the server's
// text) against the same threads on the native road (UseNativeQuery=1, the text goes as
// written), both in the same run and alternated, through the driver manager against the
// loopback service test server in a child process. Whatever the engine holds process-wide,
// or adds per statement that grows with the threads, shows as a ratio under what one thread
// gives. Every worker connects, then all start together and run the queries on one statement
// handle (execute, fetch every row, close the cursor). Arguments: the number of workers.
// KELVO_ENGINE_CONCURRENCY_QUERIES sets the queries per worker (default 300);
// KELVO_ENGINE_CONCURRENCY_HANDLES=1 allocates and frees a statement handle per query, as an
// application that keeps no handle does; KELVO_ENGINE_CONCURRENCY_ONLY=engine or native runs
// that road alone (for a profile of it; the other road's counters are then 0). Counters:
// engine_qps, native_qps, their ratio, the mean execute call of each in microseconds and the
// CPU microseconds this process spent per query on each (the server's are its own).

#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace
{
    using KelvoBench::ArrowOdbcBenchManager;

    constexpr int CONCURRENCY_BENCH_ROWS = 10;
    const char* const CONCURRENCY_BENCH_QUERY = "SELECT n FROM small WHERE n >= 0";

    int ConcurrencyBenchQueries()
    {
        const char* const value = std::getenv("KELVO_ENGINE_CONCURRENCY_QUERIES");
        const int queries = (nullptr == value) ? 0 : std::atoi(value);
        return (queries > 0) ? queries : 300;
    }

    bool IsConcurrencyBenchHandlePerQuery()
    {
        const char* const value = std::getenv("KELVO_ENGINE_CONCURRENCY_HANDLES");
        return (nullptr != value) && (1 == std::atoi(value));
    }

    /// Whether the road is to run: both unless KELVO_ENGINE_CONCURRENCY_ONLY names the other.
    bool IsConcurrencyBenchRoadRun(bool in_isNative)
    {
        const char* const only = std::getenv("KELVO_ENGINE_CONCURRENCY_ONLY");
        return (nullptr == only) || ('\0' == *only) || (std::string(only) == (in_isNative ? "native" : "engine"));
    }

    /// The server: the table small (n INT), whose SELECT answers ten rows.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeConcurrencyBenchServer()
    {
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        auto server = std::make_unique<KelvoTest::ServiceTestServer>(options);
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "small";
        KelvoTest::ServiceCatalogColumn column;
        column.m_name = "n";
        column.m_type = apache::hive::service::cli::thrift::TTypeId::INT_TYPE;
        column.m_typeName = "INT";
        table.m_columns.push_back(column);
        model.m_tables.push_back(table);
        server->SetCatalog(model);

        KelvoTest::ServiceScenario rows;
        rows.m_pattern = "\\s*select[\\s\\S]*small[\\s\\S]*";
        rows.m_columns.push_back({"n", apache::hive::service::cli::thrift::TTypeId::INT_TYPE});
        for (int row = 0; row < CONCURRENCY_BENCH_ROWS; ++row)
        {
            rows.m_rows.push_back({std::to_string(row)});
        }
        server->AddScenario(std::move(rows));
        return server;
    }

    /// One worker's connection and what its queries took.
    struct ConcurrencyBenchWorker
    {
        SQLHDBC m_connection = SQL_NULL_HDBC;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
        double m_executeSeconds = 0;
        bool m_isFailed = false;
    };

    bool ConcurrencyBenchConnect(const ArrowOdbcBenchManager& in_odbc, SQLHENV in_environment, std::uint16_t in_port,
                                 bool in_isNative, ConcurrencyBenchWorker& io_worker)
    {
        const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_port) +
                                 ";AuthMech=0;ThriftTransport=0;UseNativeQuery=" + (in_isNative ? "1" : "0");
        in_odbc.AllocHandle(SQL_HANDLE_DBC, in_environment, &io_worker.m_connection);
        if (!SQL_SUCCEEDED(in_odbc.DriverConnect(io_worker.m_connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                                                 SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        {
            return false;
        }
        return SQL_SUCCEEDED(in_odbc.AllocHandle(SQL_HANDLE_STMT, io_worker.m_connection, &io_worker.m_statement));
    }

    void ConcurrencyBenchQueryLoop(const ArrowOdbcBenchManager& in_odbc, int in_queries, ConcurrencyBenchWorker& io_worker)
    {
        const bool isHandlePerQuery = IsConcurrencyBenchHandlePerQuery();
        for (int query = 0; query < in_queries; ++query)
        {
            if (isHandlePerQuery && (query > 0))
            {
                in_odbc.FreeHandle(SQL_HANDLE_STMT, io_worker.m_statement);
                io_worker.m_statement = SQL_NULL_HSTMT;
                in_odbc.AllocHandle(SQL_HANDLE_STMT, io_worker.m_connection, &io_worker.m_statement);
            }
            const auto start = std::chrono::steady_clock::now();
            const bool isExecuted = SQL_SUCCEEDED(
                in_odbc.ExecDirect(io_worker.m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(CONCURRENCY_BENCH_QUERY)), SQL_NTS));
            io_worker.m_executeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            int rows = 0;
            while (isExecuted && SQL_SUCCEEDED(in_odbc.Fetch(io_worker.m_statement)))
            {
                ++rows;
            }
            in_odbc.CloseCursor(io_worker.m_statement);
            if (!isExecuted || (CONCURRENCY_BENCH_ROWS != rows))
            {
                io_worker.m_isFailed = true;
                return;
            }
        }
    }

    struct ConcurrencyBenchRun
    {
        double m_seconds = 0;
        double m_executeSeconds = 0;
        double m_cpuSeconds = 0;
    };

    /// The workers on one road: every one connects, then all run their queries together;
    /// the seconds from the start to the last one's end, negative on a failure.
    ConcurrencyBenchRun ConcurrencyBenchRoad(const ArrowOdbcBenchManager& in_odbc, std::uint16_t in_port, int in_workers,
                                             int in_queries, bool in_isNative)
    {
        SQLHENV environment = SQL_NULL_HENV;
        in_odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        in_odbc.SetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        std::vector<ConcurrencyBenchWorker> workers(static_cast<std::size_t>(in_workers));
        std::atomic<int> connected{0};
        std::atomic<bool> isStarted{false};
        std::vector<std::thread> threads;
        for (ConcurrencyBenchWorker& worker : workers)
        {
            threads.emplace_back([&] {
                worker.m_isFailed = !ConcurrencyBenchConnect(in_odbc, environment, in_port, in_isNative, worker);
                ++connected;
                while (!isStarted.load())
                {
                    std::this_thread::yield();
                }
                if (!worker.m_isFailed)
                {
                    ConcurrencyBenchQueryLoop(in_odbc, in_queries, worker);
                }
            });
        }
        while (connected.load() < in_workers)
        {
            std::this_thread::yield();
        }
        const double cpu = KelvoBench::ArrowOdbcBenchProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        isStarted = true;
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        ConcurrencyBenchRun run;
        run.m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.m_cpuSeconds = KelvoBench::ArrowOdbcBenchProcessSeconds() - cpu;
        for (ConcurrencyBenchWorker& worker : workers)
        {
            run.m_executeSeconds += worker.m_executeSeconds;
            run.m_seconds = worker.m_isFailed ? -1 : run.m_seconds;
            if (SQL_NULL_HSTMT != worker.m_statement)
            {
                in_odbc.FreeHandle(SQL_HANDLE_STMT, worker.m_statement);
            }
            in_odbc.Disconnect(worker.m_connection);
            in_odbc.FreeHandle(SQL_HANDLE_DBC, worker.m_connection);
        }
        in_odbc.FreeHandle(SQL_HANDLE_ENV, environment);
        return run;
    }

    void BM_EngineRoadAgainstNativeRoadThreads(benchmark::State& io_state)
    {
        const int workers = static_cast<int>(io_state.range(0));
        const int queries = ConcurrencyBenchQueries();
        KelvoBench::ArrowOdbcBenchConfigure();
        static const ArrowOdbcBenchManager odbc;
        static KelvoBench::ArrowOdbcBenchServer* const s_server = new KelvoBench::ArrowOdbcBenchServer(&MakeConcurrencyBenchServer);
        ConcurrencyBenchRun engine;
        ConcurrencyBenchRun native;
        bool isNativeFirst = true;
        for (auto _ : io_state)
        {
            // Alternated, so that neither road always runs on the warmer machine.
            double iterationSeconds = 0;
            for (int road = 0; road < 2; ++road)
            {
                const bool isNative = (0 == road) == isNativeFirst;
                if (!IsConcurrencyBenchRoadRun(isNative))
                {
                    continue;
                }
                const ConcurrencyBenchRun run = ConcurrencyBenchRoad(odbc, s_server->m_port, workers, queries, isNative);
                if (run.m_seconds < 0)
                {
                    io_state.SkipWithError("a query failed");
                    return;
                }
                ConcurrencyBenchRun& total = isNative ? native : engine;
                total.m_seconds += run.m_seconds;
                total.m_executeSeconds += run.m_executeSeconds;
                total.m_cpuSeconds += run.m_cpuSeconds;
                // The engine's time stands for the iteration unless the native road runs alone.
                iterationSeconds = (isNative && (iterationSeconds > 0)) ? iterationSeconds : run.m_seconds;
            }
            isNativeFirst = !isNativeFirst;
            io_state.SetIterationTime(iterationSeconds);
        }
        const double statements = static_cast<double>(io_state.iterations()) * workers * queries;
        const auto perSecond = [statements](double in_seconds) { return (in_seconds > 0) ? statements / in_seconds : 0.0; };
        io_state.counters["engine_qps"] = perSecond(engine.m_seconds);
        io_state.counters["native_qps"] = perSecond(native.m_seconds);
        io_state.counters["ratio"] = ((engine.m_seconds > 0) && (native.m_seconds > 0)) ? native.m_seconds / engine.m_seconds : 0.0;
        io_state.counters["engine_exec_us"] = 1e6 * engine.m_executeSeconds / statements;
        io_state.counters["native_exec_us"] = 1e6 * native.m_executeSeconds / statements;
        io_state.counters["engine_cpu_us"] = 1e6 * engine.m_cpuSeconds / statements;
        io_state.counters["native_cpu_us"] = 1e6 * native.m_cpuSeconds / statements;
    }
    BENCHMARK(BM_EngineRoadAgainstNativeRoadThreads)
        ->Arg(1)
        ->Arg(16)
        ->Arg(32)
        ->Arg(64)
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
}
