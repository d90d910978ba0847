// A reporting tool's catalog browse on connect, through the driver manager: SQLGetInfo,
// SQLGetTypeInfo, SQLTables, then for each of 50 tables of 20 columns SQLColumns,
// SQLPrimaryKeys, SQLStatistics and a prepare-and-describe of SELECT * FROM t WHERE 1=0, on a
// new connection each time. Default settings (the SQL engine prepares the statements, with
// the connection's kept columns) against UseNativeQuery=1;EnableNativeParameterizedQuery=0
// (the text goes as written, the server describes it), alternated in the same run against
// the loopback service test server in this process, which counts the requests. Counters:
// wall milliseconds per browse of both and their ratio, the same split in three parts (the
// connection's opening and closing, the catalog calls with their fetches, the prepares with
// their descriptions), the GetColumns calls per table, the server requests and the process's
// minor page faults per browse of both. The two roads send the same requests but for the
// prepare's text: the parts show which calls a difference of the wall ratio comes from, the
// calling thread's CPU milliseconds of the catalog calls and of the prepares whether a part's
// difference is the driver's own work on that thread (user and kernel time, cache misses
// included) or a wait for the server or another thread, the page faults whether a road's heap
// gives memory back and takes it again (each fault costs microseconds of kernel time that no
// instruction count shows).
//
// For an instruction count (the machine's load moves wall figures), KELVO_BROWSE_BENCH_PROBE
// set to "engine" or "native" and a count (e.g. "engine:3") runs only that many browses on
// that road after one untimed browse: the difference of two counts under callgrind is the
// cost of the browses between them.

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace
{
    using KelvoBench::ArrowOdbcBenchManager;

    constexpr int BROWSE_BENCH_TABLES = 50;
    constexpr int BROWSE_BENCH_COLUMNS = 20;
    constexpr int BROWSE_BENCH_ROUNDS = 3;

    std::string BrowseTableName(int in_table)
    {
        return "browse_t" + std::to_string(in_table);
    }

    /// The server: 50 tables browse_t0 .. browse_t49 of INT columns c1 .. c20 with a primary
    /// key c1; a SELECT of any of them answers their 20 columns and no row. One scenario for
    /// all: the server tries a statement against each scenario in turn, which would make the
    /// longer text the engine generates cost the server more per table than the text as written.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeBrowseServer()
    {
        namespace thrift_cli = apache::hive::service::cli::thrift;
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        auto server = std::make_unique<KelvoTest::ServiceTestServer>(options);
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceScenario describe;
        describe.m_pattern = "\\s*select[\\s\\S]*\\bbrowse_t\\d+\\b[\\s\\S]*";
        for (int c = 1; c <= BROWSE_BENCH_COLUMNS; ++c)
        {
            describe.m_columns.push_back({"c" + std::to_string(c), thrift_cli::TTypeId::INT_TYPE});
        }
        server->AddScenario(std::move(describe));
        for (int t = 0; t < BROWSE_BENCH_TABLES; ++t)
        {
            KelvoTest::ServiceCatalogTable table;
            table.m_catalog = "spark_catalog";
            table.m_schema = "default";
            table.m_name = BrowseTableName(t);
            table.m_primaryKey = {"c1"};
            for (int c = 1; c <= BROWSE_BENCH_COLUMNS; ++c)
            {
                KelvoTest::ServiceCatalogColumn column;
                column.m_name = "c" + std::to_string(c);
                column.m_type = thrift_cli::TTypeId::INT_TYPE;
                column.m_typeName = "INT";
                table.m_columns.push_back(column);
            }
            model.m_tables.push_back(table);
        }
        server->SetCatalog(model);
        return server;
    }

    /// Wall seconds of each part of a browse, and the calling thread's CPU seconds of the
    /// catalog calls and of the prepares.
    struct BrowseParts
    {
        double m_connection = 0;
        double m_catalog = 0;
        double m_prepare = 0;
        double m_catalogCpu = 0;
        double m_prepareCpu = 0;
    };

    /// The calling thread's CPU seconds so far.
    double BrowseThreadCpu()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    /// Adds the wall time of its scope to one part, and the calling thread's CPU time to
    /// another when given one.
    class BrowsePartTimer
    {
    public:
        explicit BrowsePartTimer(double& io_seconds, double* io_cpuSeconds = nullptr) :
            m_seconds(io_seconds), m_cpuSeconds(io_cpuSeconds), m_cpuStart((nullptr == io_cpuSeconds) ? 0 : BrowseThreadCpu())
        {
        }

        BrowsePartTimer(const BrowsePartTimer&) = delete;
        BrowsePartTimer& operator=(const BrowsePartTimer&) = delete;

        ~BrowsePartTimer()
        {
            m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            if (nullptr != m_cpuSeconds)
            {
                *m_cpuSeconds += BrowseThreadCpu() - m_cpuStart;
            }
        }

    private:
        double& m_seconds;
        double* const m_cpuSeconds;
        const double m_cpuStart;
        const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    };

    SQLCHAR* BrowseText(const std::string& in_text)
    {
        return reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str()));
    }

    /// Reads every row of the statement's result and closes it; false when the call failed.
    bool BrowseDrain(const ArrowOdbcBenchManager& in_odbc, SQLHSTMT in_statement, SQLRETURN in_result)
    {
        if (!SQL_SUCCEEDED(in_result))
        {
            return false;
        }
        SQLRETURN fetched = SQL_SUCCESS;
        while (SQL_SUCCEEDED(fetched = in_odbc.Fetch(in_statement)))
        {
        }
        in_odbc.CloseCursor(in_statement);
        return SQL_NO_DATA == fetched;
    }

    /// One browse on a new connection with the given keys, its parts' times added to
    /// io_parts; false when a call failed.
    bool Browse(const ArrowOdbcBenchManager& in_odbc, SQLHENV in_environment, const std::string& in_keys, BrowseParts& io_parts)
    {
        SQLHDBC connection = SQL_NULL_HDBC;
        in_odbc.AllocHandle(SQL_HANDLE_DBC, in_environment, &connection);
        bool isConnected = false;
        {
            const BrowsePartTimer timer(io_parts.m_connection);
            isConnected = SQL_SUCCEEDED(
                in_odbc.DriverConnect(connection, nullptr, BrowseText(in_keys), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        }
        if (!isConnected)
        {
            in_odbc.FreeHandle(SQL_HANDLE_DBC, connection);
            return false;
        }
        bool isSuccess = true;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        const std::string catalog = "spark_catalog";
        const std::string schema = "default";
        const std::string tableType = "TABLE";
        const std::string all = "%";
        {
            const BrowsePartTimer timer(io_parts.m_catalog, &io_parts.m_catalogCpu);
            for (const SQLUSMALLINT info : {SQL_DBMS_NAME, SQL_DBMS_VER, SQL_DRIVER_NAME, SQL_IDENTIFIER_QUOTE_CHAR,
                                            SQL_CATALOG_NAME_SEPARATOR, SQL_CATALOG_USAGE, SQL_SCHEMA_USAGE, SQL_MAX_COLUMN_NAME_LEN,
                                            SQL_SQL_CONFORMANCE, SQL_ODBC_INTERFACE_CONFORMANCE})
            {
                char buffer[256];
                SQLSMALLINT length = 0;
                isSuccess = isSuccess && SQL_SUCCEEDED(in_odbc.GetInfo(connection, info, buffer, sizeof(buffer), &length));
            }
            in_odbc.AllocHandle(SQL_HANDLE_STMT, connection, &statement);
            isSuccess = isSuccess && BrowseDrain(in_odbc, statement, in_odbc.GetTypeInfo(statement, SQL_ALL_TYPES));
            isSuccess = isSuccess && BrowseDrain(in_odbc, statement,
                                                 in_odbc.Tables(statement, BrowseText(catalog), SQL_NTS, BrowseText(schema), SQL_NTS,
                                                                BrowseText(all), SQL_NTS, BrowseText(tableType), SQL_NTS));
        }
        for (int t = 0; isSuccess && (t < BROWSE_BENCH_TABLES); ++t)
        {
            const std::string table = BrowseTableName(t);
            {
                const BrowsePartTimer timer(io_parts.m_catalog, &io_parts.m_catalogCpu);
                isSuccess = BrowseDrain(in_odbc, statement,
                                        in_odbc.Columns(statement, BrowseText(catalog), SQL_NTS, BrowseText(schema), SQL_NTS,
                                                        BrowseText(table), SQL_NTS, nullptr, 0)) &&
                            BrowseDrain(in_odbc, statement,
                                        in_odbc.PrimaryKeys(statement, BrowseText(catalog), SQL_NTS, BrowseText(schema), SQL_NTS,
                                                            BrowseText(table), SQL_NTS)) &&
                            BrowseDrain(in_odbc, statement,
                                        in_odbc.Statistics(statement, BrowseText(catalog), SQL_NTS, BrowseText(schema), SQL_NTS,
                                                           BrowseText(table), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK));
            }
            const BrowsePartTimer prepareTimer(io_parts.m_prepare, &io_parts.m_prepareCpu);
            const std::string query = "SELECT * FROM " + table + " WHERE 1=0";
            SQLSMALLINT columns = 0;
            isSuccess = isSuccess && SQL_SUCCEEDED(in_odbc.Prepare(statement, BrowseText(query), SQL_NTS)) &&
                        SQL_SUCCEEDED(in_odbc.NumResultCols(statement, &columns)) && (BROWSE_BENCH_COLUMNS == columns);
            for (SQLUSMALLINT c = 1; isSuccess && (c <= columns); ++c)
            {
                SQLCHAR name[128];
                SQLSMALLINT nameLength = 0;
                SQLSMALLINT type = 0;
                SQLULEN size = 0;
                SQLSMALLINT digits = 0;
                SQLSMALLINT nullable = 0;
                isSuccess = SQL_SUCCEEDED(
                    in_odbc.DescribeCol(statement, c, name, sizeof(name), &nameLength, &type, &size, &digits, &nullable));
            }
            in_odbc.FreeStmt(statement, SQL_CLOSE);
        }
        in_odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        const BrowsePartTimer timer(io_parts.m_connection);
        in_odbc.Disconnect(connection);
        in_odbc.FreeHandle(SQL_HANDLE_DBC, connection);
        return isSuccess;
    }

    struct BrowseTotals
    {
        double m_seconds = 0;
        BrowseParts m_parts;
        std::size_t m_getColumns = 0;
        std::size_t m_requests = 0;
        long m_pageFaults = 0;
    };

    /// The process's minor page faults so far.
    long BrowsePageFaults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    bool BrowseMeasured(const ArrowOdbcBenchManager& in_odbc, SQLHENV in_environment, const std::string& in_keys,
                        const KelvoTest::ServiceTestServer& in_server, BrowseTotals& io_totals)
    {
        const std::size_t getColumns = in_server.Requests("GetColumns").size();
        const std::size_t requests = in_server.Requests().size();
        const long pageFaults = BrowsePageFaults();
        const auto start = std::chrono::steady_clock::now();
        if (!Browse(in_odbc, in_environment, in_keys, io_totals.m_parts))
        {
            return false;
        }
        io_totals.m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        io_totals.m_getColumns += in_server.Requests("GetColumns").size() - getColumns;
        io_totals.m_pageFaults += BrowsePageFaults() - pageFaults;
        io_totals.m_requests += in_server.Requests().size() - requests;
        return true;
    }

    void BM_CatalogBrowse(benchmark::State& io_state)
    {
        KelvoBench::ArrowOdbcBenchConfigure();
        static const ArrowOdbcBenchManager odbc;
        static KelvoTest::ServiceTestServer* const s_server = MakeBrowseServer().release();
        const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(s_server->Port()) +
                                 ";AuthMech=0;ThriftTransport=0";
        const std::string engineKeys = keys + ";UseNativeQuery=0";
        const std::string nativeKeys = keys + ";UseNativeQuery=1;EnableNativeParameterizedQuery=0";

        SQLHENV environment = SQL_NULL_HENV;
        odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        odbc.SetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        bool isProbeNative = false;
        int probeBrowses = 0;
        if (KelvoBench::ArrowOdbcBenchProbe("KELVO_BROWSE_BENCH_PROBE", isProbeNative, probeBrowses))
        {
            const std::string& probeKeys = isProbeNative ? nativeKeys : engineKeys;
            BrowseTotals probed;
            for (int b = 0; b <= probeBrowses; ++b)
            {
                if (!BrowseMeasured(odbc, environment, probeKeys, *s_server, probed))
                {
                    io_state.SkipWithError("a browse call failed");
                    return;
                }
            }
            odbc.FreeHandle(SQL_HANDLE_ENV, environment);
            for (auto _ : io_state)
            {
            }
            return;
        }
        // One untimed browse each: first-use costs (message files, the thread pool).
        BrowseTotals warm;
        if (!BrowseMeasured(odbc, environment, engineKeys, *s_server, warm) ||
            !BrowseMeasured(odbc, environment, nativeKeys, *s_server, warm))
        {
            io_state.SkipWithError("a browse call failed");
            return;
        }
        BrowseTotals engine;
        BrowseTotals native;
        for (auto _ : io_state)
        {
            const double before = engine.m_seconds;
            for (int round = 0; round < BROWSE_BENCH_ROUNDS; ++round)
            {
                if (!BrowseMeasured(odbc, environment, engineKeys, *s_server, engine) ||
                    !BrowseMeasured(odbc, environment, nativeKeys, *s_server, native))
                {
                    io_state.SkipWithError("a browse call failed");
                    return;
                }
            }
            io_state.SetIterationTime(engine.m_seconds - before);
        }
        odbc.FreeHandle(SQL_HANDLE_ENV, environment);

        const double browses = static_cast<double>(io_state.iterations()) * BROWSE_BENCH_ROUNDS;
        io_state.counters["engine_ms"] = engine.m_seconds * 1e3 / browses;
        io_state.counters["native_ms"] = native.m_seconds * 1e3 / browses;
        io_state.counters["wall_ratio"] = engine.m_seconds / native.m_seconds;
        io_state.counters["engine_connection_ms"] = engine.m_parts.m_connection * 1e3 / browses;
        io_state.counters["native_connection_ms"] = native.m_parts.m_connection * 1e3 / browses;
        io_state.counters["engine_catalog_ms"] = engine.m_parts.m_catalog * 1e3 / browses;
        io_state.counters["native_catalog_ms"] = native.m_parts.m_catalog * 1e3 / browses;
        io_state.counters["engine_prepare_ms"] = engine.m_parts.m_prepare * 1e3 / browses;
        io_state.counters["native_prepare_ms"] = native.m_parts.m_prepare * 1e3 / browses;
        io_state.counters["engine_catalog_cpu_ms"] = engine.m_parts.m_catalogCpu * 1e3 / browses;
        io_state.counters["native_catalog_cpu_ms"] = native.m_parts.m_catalogCpu * 1e3 / browses;
        io_state.counters["engine_prepare_cpu_ms"] = engine.m_parts.m_prepareCpu * 1e3 / browses;
        io_state.counters["native_prepare_cpu_ms"] = native.m_parts.m_prepareCpu * 1e3 / browses;
        io_state.counters["engine_getcolumns_per_table"] = static_cast<double>(engine.m_getColumns) / browses / BROWSE_BENCH_TABLES;
        io_state.counters["native_getcolumns_per_table"] = static_cast<double>(native.m_getColumns) / browses / BROWSE_BENCH_TABLES;
        io_state.counters["engine_requests"] = static_cast<double>(engine.m_requests) / browses;
        io_state.counters["native_requests"] = static_cast<double>(native.m_requests) / browses;
        io_state.counters["engine_page_faults"] = static_cast<double>(engine.m_pageFaults) / browses;
        io_state.counters["native_page_faults"] = static_cast<double>(native.m_pageFaults) / browses;
    }
    BENCHMARK(BM_CatalogBrowse)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}
