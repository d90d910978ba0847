// Queries per second of many application threads in one process against as many processes of
// one thread each: every worker connects and runs an execute-fetch loop through the
// driver manager against the loopback service test server (in a child process of its own, a
// small result per query). Threads of one process should scale as processes do: whatever the
// driver holds process-wide across a round trip shows as a ratio well under 1. Arguments:
// the number of workers (1 to 64). Counters: threads_qps, processes_qps and their ratio
// over all repeats, and the lowest, median and highest ratio of one repeat.
//
// With KELVO_SCALING_COMPARE=roads the program compares instead the engine's road (default
// settings: the SQL engine parses, checks against the table's columns and writes the server's
// text) with the native road (UseNativeQuery=1, the text goes as written), both as threads of
// this process in the same repeat, their order alternated from one repeat to the next.
// Whatever the engine holds process-wide, or adds per statement, shows as a ratio under what
// one thread gives. Every worker connects, then all start together; the connects and
// disconnects are not timed. Arguments: 1, 16, 32 and 64 workers. Counters: engine_qps,
// native_qps, their ratio (native seconds over engine seconds) over all repeats, the lowest,
// median and highest ratio of one repeat, the mean execute call of each road in microseconds
// (engine_exec_us, native_exec_us) and the CPU microseconds this process spent per query on
// each (engine_cpu_us, native_cpu_us; the server's are its own).
//
// Environment (each optional):
//   KELVO_SCALING_COMPARE=roads the engine's road against the native road, as above;
//                              otherwise threads against processes;
//   KELVO_SCALING_QUERIES=N    queries a worker runs in one repeat (100; 300 comparing roads);
//   KELVO_SCALING_REPEATS=N    repeats of each size (2): on a shared machine, enough of
//                              them (and queries) to show the spread;
//   KELVO_SCALING_LOADS=driver the functions are the driver's own, loaded in the driver
//                              manager's place (the driver's locks alone); otherwise the
//                              driver manager's;
//   KELVO_SCALING_STATEMENT=per-query  a statement handle allocated and freed per query;
//                              otherwise one statement handle per connection, reused;
//   KELVO_SCALING_ONLY=engine or native  comparing roads, that road alone (for a profile of
//                              it; the other road's counters are then 0);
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

    /// The engine's road against the native road instead of threads against processes.
    const bool SCALING_BENCH_COMPARES_ROADS = ScalingBenchSettingIs("KELVO_SCALING_COMPARE", "roads");

    /// Queries each worker runs per measurement.
    const int SCALING_BENCH_QUERIES = ScalingBenchSetting("KELVO_SCALING_QUERIES", SCALING_BENCH_COMPARES_ROADS ? 300 : 100);

    /// Repeats of each size.
    const int SCALING_BENCH_REPEATS = ScalingBenchSetting("KELVO_SCALING_REPEATS", 2);

    /// A statement handle per query instead of one per connection.
    const bool SCALING_BENCH_STATEMENT_PER_QUERY = ScalingBenchSettingIs("KELVO_SCALING_STATEMENT", "per-query");

    /// The driver's own functions instead of the driver manager's.
    const bool SCALING_BENCH_LOADS_DRIVER = ScalingBenchSettingIs("KELVO_SCALING_LOADS", "driver");

    /// The rows every query answers.
    constexpr int SCALING_BENCH_ROWS = 10;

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

    /// The rows of the scenarios: the numbers from 0.
    void ScalingBenchAddRows(KelvoTest::ServiceScenario& io_scenario)
    {
        io_scenario.m_columns.push_back({"n", apache::hive::service::cli::thrift::TTypeId::INT_TYPE});
        for (int row = 0; row < SCALING_BENCH_ROWS; ++row)
        {
            io_scenario.m_rows.push_back({std::to_string(row)});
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
        ScalingBenchAddRows(scenario);
        server->AddScenario(std::move(scenario));
        return server;
    }

    /// The server of the road comparison: the table small (n INT), which the engine looks up,
    /// and whose SELECT, as written or as the engine writes it, answers the rows.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeScalingBenchRoadsServer()
    {
        auto server = KelvoBench::ArrowOdbcBenchCatalogServer({{"small", {"n"}}});
        KelvoTest::ServiceScenario rows;
        rows.m_pattern = "\\s*select[\\s\\S]*small[\\s\\S]*";
        ScalingBenchAddRows(rows);
        server->AddScenario(std::move(rows));
        return server;
    }

    /// One worker's connection, and its statement handle when it keeps one.
    struct ScalingBenchConnection
    {
        SQLHDBC m_connection = SQL_NULL_HDBC;
        SQLHSTMT m_reused = SQL_NULL_HSTMT;
    };

    /// Connects on the road (UseNativeQuery=1 or 0); false when the connect failed.
    bool ScalingBenchConnect(const ScalingBenchManager& in_odbc, SQLHENV in_environment, std::uint16_t in_port, bool in_isNative,
                             ScalingBenchConnection& out_connection)
    {
        const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_port) +
                                 ";AuthMech=0;ThriftTransport=0;UseNativeQuery=" + (in_isNative ? "1" : "0");
        in_odbc.AllocHandle(SQL_HANDLE_DBC, in_environment, &out_connection.m_connection);
        if (!SQL_SUCCEEDED(in_odbc.DriverConnect(out_connection.m_connection, nullptr,
                                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())), SQL_NTS, nullptr,
                                                 0, nullptr, SQL_DRIVER_NOPROMPT)))
        {
            in_odbc.FreeHandle(SQL_HANDLE_DBC, out_connection.m_connection);
            out_connection.m_connection = SQL_NULL_HDBC;
            return false;
        }
        if (!SCALING_BENCH_STATEMENT_PER_QUERY)
        {
            in_odbc.AllocHandle(SQL_HANDLE_STMT, out_connection.m_connection, &out_connection.m_reused);
        }
        return true;
    }

    void ScalingBenchDisconnect(const ScalingBenchManager& in_odbc, ScalingBenchConnection& io_connection)
    {
        if (SQL_NULL_HDBC == io_connection.m_connection)
        {
            return;
        }
        if (SQL_NULL_HSTMT != io_connection.m_reused)
        {
            in_odbc.FreeHandle(SQL_HANDLE_STMT, io_connection.m_reused);
        }
        in_odbc.Disconnect(io_connection.m_connection);
        in_odbc.FreeHandle(SQL_HANDLE_DBC, io_connection.m_connection);
        io_connection = ScalingBenchConnection();
    }

    /// The worker's queries one after the other (execute, fetch every row, close); adds the
    /// seconds of the execute calls to io_executeSeconds; false when a call failed.
    bool ScalingBenchQueries(const ScalingBenchManager& in_odbc, const ScalingBenchConnection& in_connection, const char* in_query,
                             double& io_executeSeconds)
    {
        bool isDone = true;
        for (int query = 0; isDone && (query < SCALING_BENCH_QUERIES); ++query)
        {
            SQLHSTMT statement = in_connection.m_reused;
            if (SCALING_BENCH_STATEMENT_PER_QUERY)
            {
                in_odbc.AllocHandle(SQL_HANDLE_STMT, in_connection.m_connection, &statement);
            }
            const auto start = std::chrono::steady_clock::now();
            isDone = SQL_SUCCEEDED(in_odbc.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_query)), SQL_NTS));
            io_executeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
            isDone = isDone && (SCALING_BENCH_ROWS == rows);
        }
        return isDone;
    }

    /// One worker of the threads-against-processes comparison: connects, runs the queries,
    /// disconnects; false when a call failed.
    bool ScalingBenchWorker(const ScalingBenchManager& in_odbc, SQLHENV in_environment, std::uint16_t in_port)
    {
        // The query goes to the server as written: the server answers it from a scenario and
        // has no table the engine could look up.
        ScalingBenchConnection connection;
        if (!ScalingBenchConnect(in_odbc, in_environment, in_port, true, connection))
        {
            return false;
        }
        double executeSeconds = 0;
        const bool isDone = ScalingBenchQueries(in_odbc, connection, "select n from small", executeSeconds);
        ScalingBenchDisconnect(in_odbc, connection);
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

    /// The ratios of the repeats: the lowest, the median and the highest.
    void ScalingBenchSpread(benchmark::State& io_state, std::vector<double> in_ratios)
    {
        if (in_ratios.empty())
        {
            return;
        }
        std::sort(in_ratios.begin(), in_ratios.end());
        io_state.counters["ratio_min"] = in_ratios.front();
        io_state.counters["ratio_median"] = (0 == (in_ratios.size() % 2))
                                                ? (in_ratios[in_ratios.size() / 2 - 1] + in_ratios[in_ratios.size() / 2]) / 2
                                                : in_ratios[in_ratios.size() / 2];
        io_state.counters["ratio_max"] = in_ratios.back();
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
        ScalingBenchSpread(io_state, std::move(ratios));
    }

    /// What the workers of one road took: the seconds from the start to the last one's end
    /// (negative on a failure), their execute calls' seconds and this process's CPU seconds.
    struct ScalingBenchRoadRun
    {
        double m_seconds = 0;
        double m_executeSeconds = 0;
        double m_cpuSeconds = 0;
    };

    /// Whether the road is to run: both unless KELVO_SCALING_ONLY names the other.
    bool IsScalingBenchRoadRun(bool in_isNative)
    {
        const char* const only = std::getenv("KELVO_SCALING_ONLY");
        return (nullptr == only) || ('\0' == *only) || (std::string(only) == (in_isNative ? "native" : "engine"));
    }

    /// The workers of one road as threads of this process: every one connects, then all run
    /// their queries together; the connects and disconnects are not timed.
    ScalingBenchRoadRun ScalingBenchRoad(const ScalingBenchManager& in_odbc, std::uint16_t in_port, int in_workers, bool in_isNative)
    {
        const SQLHENV environment = ScalingBenchEnvironment(in_odbc);
        std::vector<ScalingBenchConnection> connections(static_cast<std::size_t>(in_workers));
        std::vector<double> executeSeconds(connections.size(), 0.0);
        std::atomic<int> connected{0};
        std::atomic<bool> isStarted{false};
        std::atomic<bool> isFailed{false};
        std::vector<std::thread> threads;
        for (std::size_t worker = 0; worker < connections.size(); ++worker)
        {
            threads.emplace_back([&, worker] {
                const bool isConnected = ScalingBenchConnect(in_odbc, environment, in_port, in_isNative, connections[worker]);
                ++connected;
                while (!isStarted.load())
                {
                    std::this_thread::yield();
                }
                if (!isConnected || !ScalingBenchQueries(in_odbc, connections[worker], "SELECT n FROM small WHERE n >= 0",
                                                         executeSeconds[worker]))
                {
                    isFailed = true;
                }
            });
        }
        while (connected.load() < in_workers)
        {
            std::this_thread::yield();
        }
        ScalingBenchProfile(true);
        const double cpu = KelvoBench::ArrowOdbcBenchProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        isStarted = true;
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        ScalingBenchRoadRun run;
        run.m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.m_cpuSeconds = KelvoBench::ArrowOdbcBenchProcessSeconds() - cpu;
        ScalingBenchProfile(false);
        for (std::size_t worker = 0; worker < connections.size(); ++worker)
        {
            run.m_executeSeconds += executeSeconds[worker];
            ScalingBenchDisconnect(in_odbc, connections[worker]);
        }
        in_odbc.FreeHandle(SQL_HANDLE_ENV, environment);
        run.m_seconds = isFailed ? -1 : run.m_seconds;
        return run;
    }

    void BM_EngineRoadAgainstNativeRoadThreads(benchmark::State& io_state)
    {
        const int workers = static_cast<int>(io_state.range(0));
        KelvoBench::ArrowOdbcBenchConfigure();
        static const ScalingBenchManager odbc(ScalingBenchLibrary().c_str());
        static KelvoBench::ArrowOdbcBenchServer* const s_server = new KelvoBench::ArrowOdbcBenchServer(&MakeScalingBenchRoadsServer);
        ScalingBenchRoadRun engine;
        ScalingBenchRoadRun native;
        std::vector<double> ratios;
        bool isNativeFirst = true;
        for (auto _ : io_state)
        {
            // Alternated, so that neither road always runs on the warmer machine.
            ScalingBenchRoadRun runs[2];
            for (int road = 0; road < 2; ++road)
            {
                const bool isNative = (0 == road) == isNativeFirst;
                if (!IsScalingBenchRoadRun(isNative))
                {
                    continue;
                }
                ScalingBenchRoadRun& run = runs[isNative ? 1 : 0];
                run = ScalingBenchRoad(odbc, s_server->m_port, workers, isNative);
                if (run.m_seconds < 0)
                {
                    io_state.SkipWithError("a query failed");
                    return;
                }
                ScalingBenchRoadRun& total = isNative ? native : engine;
                total.m_seconds += run.m_seconds;
                total.m_executeSeconds += run.m_executeSeconds;
                total.m_cpuSeconds += run.m_cpuSeconds;
            }
            isNativeFirst = !isNativeFirst;
            if ((runs[0].m_seconds > 0) && (runs[1].m_seconds > 0))
            {
                ratios.push_back(runs[1].m_seconds / runs[0].m_seconds);
            }
            // The engine's time stands for the iteration unless the native road runs alone.
            io_state.SetIterationTime((runs[0].m_seconds > 0) ? runs[0].m_seconds : runs[1].m_seconds);
        }
        const double statements = static_cast<double>(io_state.iterations()) * workers * SCALING_BENCH_QUERIES;
        const auto perSecond = [statements](double in_seconds) { return (in_seconds > 0) ? statements / in_seconds : 0.0; };
        io_state.counters["engine_qps"] = perSecond(engine.m_seconds);
        io_state.counters["native_qps"] = perSecond(native.m_seconds);
        io_state.counters["ratio"] = ((engine.m_seconds > 0) && (native.m_seconds > 0)) ? native.m_seconds / engine.m_seconds : 0.0;
        ScalingBenchSpread(io_state, std::move(ratios));
        io_state.counters["engine_exec_us"] = 1e6 * engine.m_executeSeconds / statements;
        io_state.counters["native_exec_us"] = 1e6 * native.m_executeSeconds / statements;
        io_state.counters["engine_cpu_us"] = 1e6 * engine.m_cpuSeconds / statements;
        io_state.counters["native_cpu_us"] = 1e6 * native.m_cpuSeconds / statements;
    }

    /// The comparison the environment asks for, with its sizes.
    [[maybe_unused]] const bool SCALING_BENCH_REGISTERED = [] {
        benchmark::internal::Benchmark* const registered =
            SCALING_BENCH_COMPARES_ROADS
                ? benchmark::RegisterBenchmark("BM_EngineRoadAgainstNativeRoadThreads", &BM_EngineRoadAgainstNativeRoadThreads)
                      ->Arg(1)
                      ->Arg(16)
                      ->Arg(32)
                      ->Arg(64)
                : benchmark::RegisterBenchmark("BM_ConnectExecuteFetchThreadsAgainstProcesses",
                                               &BM_ConnectExecuteFetchThreadsAgainstProcesses)
                      ->Arg(1)
                      ->Arg(2)
                      ->Arg(4)
                      ->Arg(8)
                      ->Arg(16)
                      ->Arg(32)
                      ->Arg(64);
        registered->UseManualTime()->Iterations(SCALING_BENCH_REPEATS)->Unit(benchmark::kMillisecond);
        return true;
    }();
}
