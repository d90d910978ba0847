// Queries per second of many application threads in one process against as many processes of
// one thread each: every worker connects and runs an execute-fetch loop through the
// driver manager against the loopback service test server (in a child process of its own, a
// small result per query). Threads of one process should scale as processes do: whatever the
// driver holds process-wide across a round trip shows as a ratio well under 1. Arguments:
// the number of workers (1 to 64). Counters: threads_qps, processes_qps and their ratio
// over all repeats, and the lowest, median and highest ratio of one repeat.
//
// Environment (each optional):
//   KELVO_SCALING_QUERIES=N    queries a worker runs in one repeat (100);
//   KELVO_SCALING_REPEATS=N    repeats of each size (2): on a shared machine, enough of
//                              them (and queries) to show the spread;
//   KELVO_SCALING_LOADS=driver the functions are the driver's own, loaded in the driver
//                              manager's place (the driver's locks alone); otherwise the
//                              driver manager's;
//   KELVO_SCALING_STATEMENT=per-query  a statement handle allocated and freed per query;
//                              otherwise one statement handle per connection, reused;
//   KELVO_BENCH_DRIVER=path    another build of the driver, to compare two in one session.
// bench_ThreadScalingLockProfile is the same program with a lock-wait profile of the
// threads' runs written to standard error at exit (see LockWaitProfile.cpp).

#include <sql.h>
#include <sqlext.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

/// The lock-wait profile's switch, present in the profiling build only.
extern "C" void KelvoLockProfileSetEnabled(bool in_enabled) __attribute__((weak));

namespace
{
    using ScalingBenchManager = KelvoBench::ArrowOdbcBenchManager;

    /// A positive number from the environment variable, or the default.
    int ScalingBenchSetting(const char* in_variable, int in_default)
    {
        const char* const text = std::getenv(in_variable);
        const int value = (nullptr == text) ? 0 : std::atoi(text);
        return (value > 0) ? value : in_default;
    }

    bool ScalingBenchSettingIs(const char* in_variable, const char* in_value)
    {
        const char* const text = std::getenv(in_variable);
        return (nullptr != text) && (std::string(text) == in_value);
    }

    /// Queries each worker runs per measurement.
    const int SCALING_BENCH_QUERIES = ScalingBenchSetting("KELVO_SCALING_QUERIES", 100);

    /// A statement handle per query instead of one per connection.
    const bool SCALING_BENCH_STATEMENT_PER_QUERY = ScalingBenchSettingIs("KELVO_SCALING_STATEMENT", "per-query");

    /// The driver's own functions instead of the driver manager's.
    const bool SCALING_BENCH_LOADS_DRIVER = ScalingBenchSettingIs("KELVO_SCALING_LOADS", "driver");

    /// The library whose functions the workers call.
    std::string ScalingBenchLibrary()
    {
        if (!SCALING_BENCH_LOADS_DRIVER)
        {
            return "libodbc.so.2";
        }
        const char* const other = std::getenv("KELVO_BENCH_DRIVER");
        return ((nullptr != other) && ('\0' != *other)) ? std::string(other) : std::string(KELVO_DRIVER_LIBRARY);
    }

    void ScalingBenchProfile(bool in_enabled)
    {
        if (nullptr != &KelvoLockProfileSetEnabled)
        {
            KelvoLockProfileSetEnabled(in_enabled);
        }
    }

    /// The service test server of the workers: a small result per query.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeScalingBenchServer()
    {
        auto server = std::make_unique<KelvoTest::ServiceTestServer>();
        KelvoTest::ServiceScenario scenario;
        scenario.m_pattern = "select n from small";
        // Polled once before it finishes, as a statement the server runs a while.
        scenario.m_runningPolls = 0;
        scenario.m_columns.push_back({"n", apache::hive::service::cli::thrift::TTypeId::INT_TYPE});
        for (int row = 0; row < 10; ++row)
        {
            scenario.m_rows.push_back({std::to_string(row)});
        }
        server->AddScenario(std::move(scenario));
        return server;
    }

    /// One worker: connects, runs the queries one after the other (execute, fetch every
    /// row, close), disconnects; false when a call failed.
    bool ScalingBenchWorker(const ScalingBenchManager& in_odbc, SQLHENV in_environment, std::uint16_t in_port)
    {
        // The query goes to the server as written: the server answers it from a scenario and
        // has no table the engine could look up.
        const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_port) +
                                 ";AuthMech=0;ThriftTransport=0;UseNativeQuery=1";
        SQLHDBC connection = SQL_NULL_HDBC;
        in_odbc.AllocHandle(SQL_HANDLE_DBC, in_environment, &connection);
        if (!SQL_SUCCEEDED(in_odbc.DriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                                                 SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        {
            in_odbc.FreeHandle(SQL_HANDLE_DBC, connection);
            return false;
        }
        bool isDone = true;
        SQLHSTMT reused = SQL_NULL_HSTMT;
        if (!SCALING_BENCH_STATEMENT_PER_QUERY)
        {
            in_odbc.AllocHandle(SQL_HANDLE_STMT, connection, &reused);
        }
        for (int query = 0; isDone && (query < SCALING_BENCH_QUERIES); ++query)
        {
            SQLHSTMT statement = reused;
            if (SCALING_BENCH_STATEMENT_PER_QUERY)
            {
                in_odbc.AllocHandle(SQL_HANDLE_STMT, connection, &statement);
            }
            isDone = SQL_SUCCEEDED(
                in_odbc.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select n from small")), SQL_NTS));
            int rows = 0;
            while (isDone && SQL_SUCCEEDED(in_odbc.Fetch(statement)))
            {
                ++rows;
            }
            if (SCALING_BENCH_STATEMENT_PER_QUERY)
            {
                in_odbc.FreeHandle(SQL_HANDLE_STMT, statement);
            }
            else
            {
                in_odbc.FreeStmt(statement, SQL_CLOSE);
            }
            isDone = isDone && (10 == rows);
        }
        if (SQL_NULL_HSTMT != reused)
        {
            in_odbc.FreeHandle(SQL_HANDLE_STMT, reused);
        }
        in_odbc.Disconnect(connection);
        in_odbc.FreeHandle(SQL_HANDLE_DBC, connection);
        return isDone;
    }

    SQLHENV ScalingBenchEnvironment(const ScalingBenchManager& in_odbc)
    {
        SQLHENV environment = SQL_NULL_HENV;
        in_odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        in_odbc.SetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return environment;
    }

    /// The workers as threads of this process; seconds taken, negative on a failure.
    double ScalingBenchThreads(const ScalingBenchManager& in_odbc, std::uint16_t in_port, int in_workers)
    {
        const SQLHENV environment = ScalingBenchEnvironment(in_odbc);
        std::atomic<bool> isFailed{false};
        ScalingBenchProfile(true);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int worker = 0; worker < in_workers; ++worker)
        {
            threads.emplace_back([&] {
                if (!ScalingBenchWorker(in_odbc, environment, in_port))
                {
                    isFailed = true;
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ScalingBenchProfile(false);
        in_odbc.FreeHandle(SQL_HANDLE_ENV, environment);
        return isFailed ? -1 : seconds;
    }

    /// The workers as processes of one thread each (forked before any thread of this
    /// process runs); seconds taken, negative on a failure.
    double ScalingBenchProcesses(const ScalingBenchManager& in_odbc, std::uint16_t in_port, int in_workers)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> children;
        for (int worker = 0; worker < in_workers; ++worker)
        {
            const pid_t child = fork();
            if (0 == child)
            {
                const SQLHENV environment = ScalingBenchEnvironment(in_odbc);
                const bool isDone = ScalingBenchWorker(in_odbc, environment, in_port);
                in_odbc.FreeHandle(SQL_HANDLE_ENV, environment);
                _exit(isDone ? 0 : 1);
            }
            children.push_back(child);
        }
        bool isFailed = false;
        for (const pid_t child : children)
        {
            int status = 0;
            waitpid(child, &status, 0);
            isFailed = isFailed || !WIFEXITED(status) || (0 != WEXITSTATUS(status)) || (child < 0);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return isFailed ? -1 : seconds;
    }

    void BM_ConnectExecuteFetchThreadsAgainstProcesses(benchmark::State& io_state)
    {
        const int workers = static_cast<int>(io_state.range(0));
        KelvoBench::ArrowOdbcBenchConfigure();
        static const ScalingBenchManager odbc(ScalingBenchLibrary().c_str());
        static KelvoBench::ArrowOdbcBenchServer* const s_server = new KelvoBench::ArrowOdbcBenchServer(&MakeScalingBenchServer);
        double threadSeconds = 0;
        double processSeconds = 0;
        std::vector<double> ratios;
        for (auto _ : io_state)
        {
            // Processes first: they fork while this process has no thread of the driver.
            const double processes = ScalingBenchProcesses(odbc, s_server->m_port, workers);
            const double threads = ScalingBenchThreads(odbc, s_server->m_port, workers);
            if ((processes < 0) || (threads < 0))
            {
                io_state.SkipWithError("a query failed");
                return;
            }
            processSeconds += processes;
            threadSeconds += threads;
            ratios.push_back(processes / threads);
            io_state.SetIterationTime(threads);
        }
        const double queries = static_cast<double>(io_state.iterations()) * workers * SCALING_BENCH_QUERIES;
        io_state.counters["threads_qps"] = queries / threadSeconds;
        io_state.counters["processes_qps"] = queries / processSeconds;
        io_state.counters["ratio"] = processSeconds / threadSeconds;
        std::sort(ratios.begin(), ratios.end());
        io_state.counters["ratio_min"] = ratios.front();
        io_state.counters["ratio_median"] = (0 == (ratios.size() % 2))
                                                ? (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2
                                                : ratios[ratios.size() / 2];
        io_state.counters["ratio_max"] = ratios.back();
    }
    BENCHMARK(BM_ConnectExecuteFetchThreadsAgainstProcesses)
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Arg(16)
        ->Arg(32)
        ->Arg(64)
        ->UseManualTime()
        ->Iterations(ScalingBenchSetting("KELVO_SCALING_REPEATS", 2))
        ->Unit(benchmark::kMillisecond);
}
