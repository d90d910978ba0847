// What the engine's own execution adds per text cell: a wide table of 8 STRING columns read
// whole, every cell, through the driver manager, by the engine (UseNativeQuery=0, the table
// joined with one row of the system-environment table, so the driver runs the statement and
// the server only serves the table's rows) and as the server's own result (UseNativeQuery=1,
// the table alone: the baseline), in the same run.
//
// The service test server (in a child process, on loopback) answers the tables as Arrow
// batches of 20,000 rows: "short" (100,000 rows of texts of 8 to 40 bytes) and "long"
// (20,000 rows of texts of about 1 KB); every 17th cell is NULL. Two roads read them: the
// per-cell one (SQLFetch one row at a time, SQLGetData for every cell) and the bound one
// (SQLBindCol, rowsets of 1,000 rows), both as SQL_C_CHAR into buffers of 2,048 bytes, so
// every value is read whole. Counters: CPU nanoseconds of this process (driver and
// application, all threads) per cell for each road on each side (engine_getdata_ns,
// engine_bound_ns, native_getdata_ns, native_bound_ns), and the engine's over the server's
// (getdata_ratio, bound_ratio).
//
// To compare two builds in one session, run the program twice with KELVO_BENCH_DRIVER naming
// the other build's driver library. KELVO_TEXTCELLS_ITERATIONS sets the timed rounds (3 by
// default); KELVO_TEXTCELLS_SCALE multiplies the rows of both tables (1 by default).
//
// BM_EngineRowFreeItems: what one execution of a short statement the engine runs costs when
// its SELECT list's 8 values read no row (casts and sums of literals) beside 8 references to
// columns of the same one row (see the function).

#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace
{
    using namespace KelvoBench;
    namespace tcli = apache::hive::service::cli::thrift;

    constexpr int TEXT_COLUMNS = 8;
    constexpr SQLLEN TEXT_BUFFER = 2048;
    constexpr SQLULEN BOUND_ROWSET = 1000;
    constexpr int NULL_EVERY = 17;

    struct TextTable
    {
        const char* m_name;
        int m_rows;
        std::size_t m_baseLength;
    };

    int Scale()
    {
        const char* text = std::getenv("KELVO_TEXTCELLS_SCALE");
        const int scale = (nullptr != text) ? std::atoi(text) : 0;
        return (scale > 0) ? scale : 1;
    }

    const TextTable SHORT_TABLE{"short_texts", 100000, 8};
    const TextTable LONG_TABLE{"long_texts", 20000, 1000};

    int RowsOf(const TextTable& in_table)
    {
        return in_table.m_rows * Scale();
    }

    /// The text of a cell: its row and column, then letters up to the table's length (and up
    /// to 32 more, varying by row).
    std::string CellText(const TextTable& in_table, int in_row, int in_column)
    {
        std::string text = std::to_string(in_row) + "-" + std::to_string(in_column) + "-";
        text.append(in_table.m_baseLength + static_cast<std::size_t>((in_row * 7 + in_column) % 33), static_cast<char>('a' + in_column));
        return text;
    }

    std::unique_ptr<KelvoTest::ServiceTestServer> TextCellsServer()
    {
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        auto server = std::make_unique<KelvoTest::ServiceTestServer>(options);
        KelvoTest::ServiceCatalogModel model;
        model.m_schemas = {{"spark_catalog", {"default", "spark_system"}}};
        for (const TextTable* table : {&SHORT_TABLE, &LONG_TABLE})
        {
            KelvoTest::ServiceCatalogTable entry;
            entry.m_catalog = "spark_catalog";
            entry.m_schema = "default";
            entry.m_name = table->m_name;
            for (int c = 1; c <= TEXT_COLUMNS; ++c)
            {
                KelvoTest::ServiceCatalogColumn column;
                column.m_name = "c" + std::to_string(c);
                entry.m_columns.push_back(column);
            }
            model.m_tables.push_back(entry);
        }
        KelvoTest::ServiceCatalogTable environment;
        environment.m_catalog = "spark_catalog";
        environment.m_schema = "spark_system";
        environment.m_name = "spark_system";
        for (const char* name : {"key", "value"})
        {
            KelvoTest::ServiceCatalogColumn column;
            column.m_name = name;
            environment.m_columns.push_back(column);
        }
        model.m_tables.push_back(environment);
        server->SetCatalog(model);

        KelvoTest::ServiceScenario settings;
        settings.m_pattern = "set -v";
        settings.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
        settings.m_columns = {{"key"}, {"value"}, {"meaning"}};
        settings.m_rows = {{std::string("spark.app.name"), std::string("bench"), std::string("The application's name")}};
        server->AddScenario(settings);

        for (const TextTable* table : {&SHORT_TABLE, &LONG_TABLE})
        {
            KelvoTest::ServiceScenario rows;
            rows.m_pattern = std::string("\\s*select[\\s\\S]*") + table->m_name + "[\\s\\S]*";
            rows.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
            rows.m_rowsPerBatch = 20000;
            for (int c = 1; c <= TEXT_COLUMNS; ++c)
            {
                rows.m_columns.push_back({"c" + std::to_string(c), tcli::TTypeId::STRING_TYPE});
            }
            rows.m_rows.reserve(static_cast<std::size_t>(RowsOf(*table)));
            for (int r = 0; r < RowsOf(*table); ++r)
            {
                std::vector<KelvoTest::ServiceCell> row;
                for (int c = 0; c < TEXT_COLUMNS; ++c)
                {
                    if (0 == (r * TEXT_COLUMNS + c) % NULL_EVERY)
                    {
                        row.emplace_back();
                    }
                    else
                    {
                        row.emplace_back(CellText(*table, r, c));
                    }
                }
                rows.m_rows.push_back(std::move(row));
            }
            server->AddScenario(std::move(rows));
        }
        KelvoTest::ServiceScenario session;
        session.m_pattern = "(set|use) .*";
        session.m_hasResultSet = false;
        server->AddScenario(session);
        return server;
    }

    /// The session of the whole run: one connection on each road.
    struct TextCellsSession
    {
        static TextCellsSession& Get()
        {
            static TextCellsSession s_session;
            return s_session;
        }

        ArrowOdbcBenchSession m_session{[] { return TextCellsServer(); }};
        const ArrowOdbcBenchManager& odbc = m_session.odbc;
        const ArrowOdbcBenchConnection* m_engine = &m_session.Connect("UseNativeQuery=0;");
        const ArrowOdbcBenchConnection* m_native = &m_session.Connect("UseNativeQuery=1;");
    };

    /// The statement: the table's columns, joined with one row of the environment on the
    /// engine's side (so the driver runs it), as written on the server's.
    std::string Statement(const TextTable& in_table, bool in_isNative)
    {
        std::string text = "SELECT ";
        for (int c = 1; c <= TEXT_COLUMNS; ++c)
        {
            text += std::string((1 == c) ? "" : ", ") + "w.c" + std::to_string(c);
        }
        text += std::string(" FROM ") + in_table.m_name + " w";
        if (!in_isNative)
        {
            text += ", SPARK.spark_system.spark_system e WHERE e.envkey = 'spark.app.name'";
        }
        return text;
    }

    /// Every row fetched alone, every cell read by SQLGetData; the cells read, or -1 when a
    /// call failed or a value came back cut.
    std::int64_t ReadByCell(const ArrowOdbcBenchManager& in_odbc, SQLHDBC in_connection, const std::string& in_text)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        in_odbc.AllocHandle(SQL_HANDLE_STMT, in_connection, &statement);
        std::int64_t cells = -1;
        if (SQL_SUCCEEDED(in_odbc.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
        {
            std::vector<unsigned char> text(TEXT_BUFFER);
            std::int64_t read = 0;
            std::int64_t sum = 0;
            SQLRETURN result = SQL_SUCCESS;
            bool isWhole = true;
            while (isWhole && SQL_SUCCEEDED(result = in_odbc.Fetch(statement)))
            {
                for (SQLUSMALLINT c = 1; isWhole && (c <= TEXT_COLUMNS); ++c)
                {
                    SQLLEN indicator = 0;
                    isWhole = (SQL_SUCCESS == in_odbc.GetData(statement, c, SQL_C_CHAR, text.data(), TEXT_BUFFER, &indicator));
                    sum += text[0] + indicator;
                    ++read;
                }
            }
            benchmark::DoNotOptimize(sum);
            cells = (isWhole && (SQL_NO_DATA == result)) ? read : -1;
            in_odbc.CloseCursor(statement);
        }
        in_odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        return cells;
    }

    /// The same result through bound arrays of BOUND_ROWSET rows; the cells read, or -1.
    std::int64_t ReadBound(const ArrowOdbcBenchManager& in_odbc, SQLHDBC in_connection, const std::string& in_text)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        in_odbc.AllocHandle(SQL_HANDLE_STMT, in_connection, &statement);
        SQLULEN fetched = 0;
        in_odbc.SetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(BOUND_ROWSET), 0);
        in_odbc.SetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::vector<unsigned char> texts(BOUND_ROWSET * TEXT_BUFFER * TEXT_COLUMNS);
        std::vector<SQLLEN> indicators(BOUND_ROWSET * TEXT_COLUMNS);
        for (SQLUSMALLINT c = 0; c < TEXT_COLUMNS; ++c)
        {
            in_odbc.BindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, texts.data() + c * BOUND_ROWSET * TEXT_BUFFER, TEXT_BUFFER,
                            indicators.data() + c * BOUND_ROWSET);
        }
        const std::int64_t rows = ArrowOdbcBenchFetchAll(in_odbc, statement, in_text, fetched, texts.data());
        in_odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        return (rows < 0) ? -1 : rows * TEXT_COLUMNS;
    }

    /// CPU seconds of this process for one read; out_cells is what it read.
    template <typename Read>
    double Timed(const Read& in_read, std::int64_t& out_cells)
    {
        const double start = ArrowOdbcBenchProcessSeconds();
        out_cells = in_read();
        return ArrowOdbcBenchProcessSeconds() - start;
    }

    void BM_EngineTextCells(benchmark::State& io_state, const TextTable* in_table)
    {
        TextCellsSession& session = TextCellsSession::Get();
        if (!session.m_engine->m_isConnected || !session.m_native->m_isConnected)
        {
            io_state.SkipWithError("the driver did not connect");
            return;
        }
        const auto& odbc = session.odbc;
        const std::string engineText = Statement(*in_table, false);
        const std::string nativeText = Statement(*in_table, true);
        const SQLHDBC engine = session.m_engine->m_connection;
        const SQLHDBC native = session.m_native->m_connection;
        const std::int64_t expected = static_cast<std::int64_t>(RowsOf(*in_table)) * TEXT_COLUMNS;
        // One untimed round of each: what the process does once is not charged to the timed ones.
        if ((expected != ReadByCell(odbc, engine, engineText)) || (expected != ReadBound(odbc, engine, engineText)) ||
            (expected != ReadByCell(odbc, native, nativeText)) || (expected != ReadBound(odbc, native, nativeText)))
        {
            io_state.SkipWithError("a road failed, ended early or cut a value");
            return;
        }
        double seconds[4] = {0, 0, 0, 0};
        for (auto _ : io_state)
        {
            std::int64_t cells[4] = {0, 0, 0, 0};
            seconds[0] += Timed([&] { return ReadByCell(odbc, engine, engineText); }, cells[0]);
            seconds[1] += Timed([&] { return ReadBound(odbc, engine, engineText); }, cells[1]);
            seconds[2] += Timed([&] { return ReadByCell(odbc, native, nativeText); }, cells[2]);
            seconds[3] += Timed([&] { return ReadBound(odbc, native, nativeText); }, cells[3]);
            if (std::any_of(std::begin(cells), std::end(cells), [&](std::int64_t in_cells) { return expected != in_cells; }))
            {
                io_state.SkipWithError("a road failed, ended early or cut a value");
                return;
            }
        }
        const double cells = static_cast<double>(expected) * static_cast<double>(io_state.iterations());
        io_state.counters["engine_getdata_ns"] = seconds[0] / cells * 1e9;
        io_state.counters["engine_bound_ns"] = seconds[1] / cells * 1e9;
        io_state.counters["native_getdata_ns"] = seconds[2] / cells * 1e9;
        io_state.counters["native_bound_ns"] = seconds[3] / cells * 1e9;
        io_state.counters["getdata_ratio"] = seconds[0] / seconds[2];
        io_state.counters["bound_ratio"] = seconds[1] / seconds[3];
    }

    /// Prepares in_text and executes it in_executions times, every cell of its one row read
    /// as SQL_C_CHAR; the executions that read one row, or -1 when a call failed.
    int ExecuteRepeatedly(const ArrowOdbcBenchManager& in_odbc, SQLHDBC in_connection, const std::string& in_text, int in_executions)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        in_odbc.AllocHandle(SQL_HANDLE_STMT, in_connection, &statement);
        int done = -1;
        if (SQL_SUCCEEDED(in_odbc.Prepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
        {
            done = 0;
            for (int e = 0; (e < in_executions) && (done == e); ++e)
            {
                if (!SQL_SUCCEEDED(in_odbc.Execute(statement)) || !SQL_SUCCEEDED(in_odbc.Fetch(statement)))
                {
                    break;
                }
                bool isRead = true;
                for (SQLUSMALLINT c = 1; isRead && (c <= TEXT_COLUMNS); ++c)
                {
                    char cell[64];
                    SQLLEN indicator = 0;
                    isRead = SQL_SUCCEEDED(in_odbc.GetData(statement, c, SQL_C_CHAR, cell, sizeof(cell), &indicator));
                }
                done += (isRead && (SQL_NO_DATA == in_odbc.Fetch(statement))) ? 1 : 0;
                in_odbc.CloseCursor(statement);
            }
        }
        in_odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        return done;
    }

    /// The cost of one execution of a short statement the engine runs, one row of 8 values:
    /// casts and sums of literals, which read no row (computed once when the statement
    /// executes, then for the row), beside 8 references to the environment row's columns.
    /// Counters: CPU microseconds per execution of each (row_free_us, columns_us) and their
    /// ratio.
    void BM_EngineRowFreeItems(benchmark::State& io_state)
    {
        TextCellsSession& session = TextCellsSession::Get();
        if (!session.m_engine->m_isConnected)
        {
            io_state.SkipWithError("the driver did not connect");
            return;
        }
        constexpr int EXECUTIONS = 300;
        const std::string from = " FROM SPARK.spark_system.spark_system e WHERE e.envkey = 'spark.app.name'";
        std::string rowFree = "SELECT ";
        std::string columns = "SELECT ";
        for (int c = 1; c <= TEXT_COLUMNS; ++c)
        {
            const std::string separator = (1 == c) ? "" : ", ";
            rowFree += separator + "CAST(CAST('" + std::to_string(c) + "' AS INT) + " + std::to_string(c * 10) + " AS STRING)";
            columns += separator + ((0 == c % 2) ? "e.envkey" : "e.envvalue");
        }
        rowFree += from;
        columns += from;
        const SQLHDBC engine = session.m_engine->m_connection;
        if ((EXECUTIONS != ExecuteRepeatedly(session.odbc, engine, rowFree, EXECUTIONS)) ||
            (EXECUTIONS != ExecuteRepeatedly(session.odbc, engine, columns, EXECUTIONS)))
        {
            io_state.SkipWithError("an execution failed");
            return;
        }
        double rowFreeSeconds = 0;
        double columnSeconds = 0;
        for (auto _ : io_state)
        {
            double start = ArrowOdbcBenchProcessSeconds();
            const int a = ExecuteRepeatedly(session.odbc, engine, rowFree, EXECUTIONS);
            rowFreeSeconds += ArrowOdbcBenchProcessSeconds() - start;
            start = ArrowOdbcBenchProcessSeconds();
            const int b = ExecuteRepeatedly(session.odbc, engine, columns, EXECUTIONS);
            columnSeconds += ArrowOdbcBenchProcessSeconds() - start;
            if ((EXECUTIONS != a) || (EXECUTIONS != b))
            {
                io_state.SkipWithError("an execution failed");
                return;
            }
        }
        const double executions = static_cast<double>(EXECUTIONS) * static_cast<double>(io_state.iterations());
        io_state.counters["row_free_us"] = rowFreeSeconds / executions * 1e6;
        io_state.counters["columns_us"] = columnSeconds / executions * 1e6;
        io_state.counters["ratio"] = rowFreeSeconds / columnSeconds;
    }

    const struct TextCellsRegistration
    {
        TextCellsRegistration()
        {
            const char* rounds = std::getenv("KELVO_TEXTCELLS_ITERATIONS");
            const benchmark::IterationCount iterations = (nullptr != rounds) ? std::max(1, std::atoi(rounds)) : 3;
            for (const TextTable* table : {&SHORT_TABLE, &LONG_TABLE})
            {
                benchmark::RegisterBenchmark((std::string("BM_EngineTextCells/") + table->m_name).c_str(), BM_EngineTextCells, table)
                    ->Iterations(iterations)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark("BM_EngineRowFreeItems", BM_EngineRowFreeItems)->Iterations(iterations)->Unit(benchmark::kMillisecond);
        }
    } s_textCellsRegistration;
}
