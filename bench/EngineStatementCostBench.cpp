// What the SQL engine adds to one statement: the same statements through the driver manager,
// on one connection with default settings (the engine parses, builds and rewrites the text)
// and on one with UseNativeQuery=1 (the text goes as written), alternated in the same run,
// against the loopback service test server in a child process (so this process's CPU
// seconds are the application's and the driver's alone, every driver thread counted).
// Arguments: the statement (0: SELECT 1; 1: a 20-column SELECT with WHERE, ORDER BY and two
// escapes; 2: a prepared 4-column INSERT, one row per execute; 3: the thread-scaling benchmark's
// one-column SELECT with a WHERE). Counters: CPU and wall
// microseconds per statement of both, their ratios and the engine's share in percent.
// For an instruction count (the machine's load moves CPU figures), KELVO_COST_BENCH_PROBE
// set to "engine" or "native" and a count (e.g. "engine:120") runs only that many statements
// on that connection, untimed: the difference of two counts under callgrind is the cost of
// the statements between them.

#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace
{
    using KelvoBench::ArrowOdbcBenchManager;

    /// Statements per connection in one round; rounds alternate the two connections.
    constexpr int COST_BENCH_STATEMENTS = 200;
    constexpr int COST_BENCH_ROUNDS = 3;
    constexpr int COST_BENCH_WIDE_COLUMNS = 20;

    const char* const COST_BENCH_SELECT_ONE = "SELECT 1";
    const char* const COST_BENCH_WIDE_SELECT =
        "SELECT c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20 "
        "FROM cost_wide WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5";
    const char* const COST_BENCH_INSERT = "INSERT INTO cost_narrow (a, b, c, d) VALUES (?, ?, ?, ?)";
    const char* const COST_BENCH_SMALL_SELECT = "SELECT n FROM small WHERE n >= 0";

    /// The server: the tables cost_wide (c1 .. c20 INT), cost_narrow (a, b, c, d INT) and small (n INT); a
    /// SELECT of cost_wide answers one row of 20 INTs, any other SELECT one INT, an INSERT
    /// one modified row.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeCostBenchServer()
    {
        std::vector<std::string> wide;
        for (int c = 1; c <= COST_BENCH_WIDE_COLUMNS; ++c)
        {
            wide.push_back("c" + std::to_string(c));
        }
        auto server = KelvoBench::ArrowOdbcBenchCatalogServer({{"cost_wide", wide}, {"cost_narrow", {"a", "b", "c", "d"}}, {"small", {"n"}}});

        KelvoTest::ServiceScenario wideRows;
        wideRows.m_pattern = "\\s*select[\\s\\S]*cost_wide[\\s\\S]*";
        std::vector<KelvoTest::ServiceCell> row;
        for (const std::string& name : wide)
        {
            wideRows.m_columns.push_back({name, apache::hive::service::cli::thrift::TTypeId::INT_TYPE});
            row.emplace_back("1");
        }
        wideRows.m_rows.push_back(row);
        server->AddScenario(std::move(wideRows));

        KelvoTest::ServiceScenario oneRow;
        oneRow.m_pattern = "\\s*select[\\s\\S]*";
        oneRow.m_columns.push_back({"1", apache::hive::service::cli::thrift::TTypeId::INT_TYPE});
        oneRow.m_rows.push_back({std::string("1")});
        server->AddScenario(std::move(oneRow));

        KelvoTest::ServiceScenario insert;
        insert.m_pattern = "\\s*insert[\\s\\S]*";
        insert.m_hasResultSet = false;
        insert.m_modifiedRows = 1;
        server->AddScenario(std::move(insert));
        return server;
    }

    /// One connection and its statement, ready for the statement of the benchmark; the
    /// statement is freed before the connection ends.
    struct CostBenchConnection
    {
        ~CostBenchConnection()
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                m_link->odbc.FreeHandle(SQL_HANDLE_STMT, m_statement);
            }
        }

        std::unique_ptr<KelvoBench::ArrowOdbcBenchConnection> m_link;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
        std::array<SQLINTEGER, 4> m_parameters{1, 2, 3, 4};
        std::array<SQLLEN, 4> m_indicators{0, 0, 0, 0};
    };

    bool CostBenchConnect(KelvoBench::ArrowOdbcBenchSession& in_session, bool in_isNative, int in_kind, CostBenchConnection& out_connection)
    {
        const ArrowOdbcBenchManager& odbc = in_session.odbc;
        out_connection.m_link = std::make_unique<KelvoBench::ArrowOdbcBenchConnection>(
            odbc, in_session.m_environment, in_session.m_server->m_port, in_isNative ? "UseNativeQuery=1" : "UseNativeQuery=0");
        if (!out_connection.m_link->m_isConnected)
        {
            return false;
        }
        odbc.AllocHandle(SQL_HANDLE_STMT, out_connection.m_link->m_connection, &out_connection.m_statement);
        if (2 != in_kind)
        {
            return true;
        }
        if (!SQL_SUCCEEDED(odbc.Prepare(out_connection.m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(COST_BENCH_INSERT)),
                                           SQL_NTS)))
        {
            return false;
        }
        for (SQLUSMALLINT p = 0; p < 4; ++p)
        {
            odbc.BindParameter(out_connection.m_statement, static_cast<SQLUSMALLINT>(p + 1), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                  0, 0, &out_connection.m_parameters[p], 0, &out_connection.m_indicators[p]);
        }
        return true;
    }

    /// Runs the benchmark's statement once; false when it failed.
    bool CostBenchRunOne(const ArrowOdbcBenchManager& in_odbc, CostBenchConnection& io_connection, int in_kind)
    {
        if (2 == in_kind)
        {
            ++io_connection.m_parameters[0];
            return SQL_SUCCEEDED(in_odbc.Execute(io_connection.m_statement));
        }
        const char* const text = (0 == in_kind) ? COST_BENCH_SELECT_ONE : (1 == in_kind) ? COST_BENCH_WIDE_SELECT : COST_BENCH_SMALL_SELECT;
        if (!SQL_SUCCEEDED(in_odbc.ExecDirect(io_connection.m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
        {
            return false;
        }
        int rows = 0;
        while (SQL_SUCCEEDED(in_odbc.Fetch(io_connection.m_statement)))
        {
            ++rows;
        }
        in_odbc.CloseCursor(io_connection.m_statement);
        return 1 == rows;
    }

    struct CostBenchTimes
    {
        double m_cpu = 0;
        double m_wall = 0;
    };

    /// Runs the statement COST_BENCH_STATEMENTS times; false when one failed.
    bool CostBenchRound(const ArrowOdbcBenchManager& in_odbc, CostBenchConnection& io_connection, int in_kind, CostBenchTimes& io_times)
    {
        const double cpu = KelvoBench::ArrowOdbcBenchProcessSeconds();
        const auto wall = std::chrono::steady_clock::now();
        for (int s = 0; s < COST_BENCH_STATEMENTS; ++s)
        {
            if (!CostBenchRunOne(in_odbc, io_connection, in_kind))
            {
                return false;
            }
        }
        io_times.m_cpu += KelvoBench::ArrowOdbcBenchProcessSeconds() - cpu;
        io_times.m_wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        return true;
    }

    void BM_EngineStatementCost(benchmark::State& io_state)
    {
        const int kind = static_cast<int>(io_state.range(0));
        // One server and environment for every run of the process, kept to its end.
        static KelvoBench::ArrowOdbcBenchSession* const s_session = new KelvoBench::ArrowOdbcBenchSession(&MakeCostBenchServer);
        const ArrowOdbcBenchManager& odbc = s_session->odbc;
        bool isProbeNative = false;
        int probeStatements = 0;
        if (KelvoBench::ArrowOdbcBenchProbe("KELVO_COST_BENCH_PROBE", isProbeNative, probeStatements))
        {
            CostBenchConnection probed;
            if (!CostBenchConnect(*s_session, isProbeNative, kind, probed))
            {
                io_state.SkipWithError("the driver did not connect or prepare");
                return;
            }
            for (int s = 0; s < probeStatements; ++s)
            {
                if (!CostBenchRunOne(odbc, probed, kind))
                {
                    io_state.SkipWithError("a statement failed");
                    return;
                }
            }
            for (auto _ : io_state)
            {
            }
            return;
        }
        CostBenchConnection engine;
        CostBenchConnection native;
        if (!CostBenchConnect(*s_session, false, kind, engine) || !CostBenchConnect(*s_session, true, kind, native))
        {
            io_state.SkipWithError("the driver did not connect or prepare");
            return;
        }
        // One untimed round each: first-use costs (the connection's caches, the thread pool).
        CostBenchTimes warm;
        if (!CostBenchRound(odbc, engine, kind, warm) || !CostBenchRound(odbc, native, kind, warm))
        {
            io_state.SkipWithError("a statement failed");
            return;
        }
        CostBenchTimes engineTimes;
        CostBenchTimes nativeTimes;
        for (auto _ : io_state)
        {
            CostBenchTimes iterationEngine;
            for (int round = 0; round < COST_BENCH_ROUNDS; ++round)
            {
                if (!CostBenchRound(odbc, engine, kind, iterationEngine) || !CostBenchRound(odbc, native, kind, nativeTimes))
                {
                    io_state.SkipWithError("a statement failed");
                    return;
                }
            }
            engineTimes.m_cpu += iterationEngine.m_cpu;
            engineTimes.m_wall += iterationEngine.m_wall;
            io_state.SetIterationTime(iterationEngine.m_cpu);
        }

        const double statements = static_cast<double>(io_state.iterations()) * COST_BENCH_ROUNDS * COST_BENCH_STATEMENTS;
        io_state.counters["engine_cpu_us"] = engineTimes.m_cpu * 1e6 / statements;
        io_state.counters["native_cpu_us"] = nativeTimes.m_cpu * 1e6 / statements;
        io_state.counters["cpu_ratio"] = engineTimes.m_cpu / nativeTimes.m_cpu;
        io_state.counters["engine_adds_cpu_pct"] = (engineTimes.m_cpu / nativeTimes.m_cpu - 1) * 100;
        io_state.counters["engine_wall_us"] = engineTimes.m_wall * 1e6 / statements;
        io_state.counters["native_wall_us"] = nativeTimes.m_wall * 1e6 / statements;
        io_state.counters["wall_ratio"] = engineTimes.m_wall / nativeTimes.m_wall;
    }
    BENCHMARK(BM_EngineStatementCost)
        ->ArgName("statement")
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
