// The per-cell road (SQLFetch one row at a time, SQLGetData for every cell, as pyodbc and
// most row-at-a-time applications read) beside the bound road (SQLBindCol, a rowset of
// 1,000 rows) over the same result, in the same run.
//
// The service test server (in a child process, on loopback) answers 1,000,000 rows x 4
// columns (INT, DOUBLE, STRING of up to 40 bytes, DATE; NULLs in every column) as Arrow
// batches of 20,000 rows. The driver is loaded through the driver manager. The per-cell
// road reads INT as SQL_C_SLONG, DOUBLE as SQL_C_DOUBLE, DATE as SQL_C_TYPE_DATE and the
// STRING as SQL_C_CHAR or SQL_C_WCHAR into a buffer of 256 bytes; the bound road binds the
// same C types column-wise. Counters: millions of cells per CPU second of this process
// (driver and application, all threads) of each road, and their ratio (the per-cell road's
// CPU over the bound road's): what a cell costs on the per-cell road beyond the bulk one.
//
// KELVO_GETDATA_ITERATIONS sets the timed rounds (2 by default); KELVO_GETDATA_ROWS the
// rows (1,000,000 by default); KELVO_GETDATA_KEYS adds connection keys.
// KELVO_GETDATA_CELLS_ONLY=1 runs the per-cell road alone, for a profile.

#include "WideArrowResult.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "OdbcBenchHarness.h"

namespace
{
    using namespace KelvoBench;

    int GetDataRows()
    {
        static const int s_rows = [] {
            const char* text = std::getenv("KELVO_GETDATA_ROWS");
            const int rows = (nullptr != text) ? std::atoi(text) : 0;
            return (rows > 0) ? rows : 1000000;
        }();
        return s_rows;
    }
    constexpr int GETDATA_COLUMNS = 4;
    constexpr SQLULEN BOUND_ROWSET = 1000;
    constexpr SQLLEN TEXT_BUFFER = 256;

    std::unique_ptr<KelvoTest::ServiceTestServer> GetDataServer()
    {
        auto server = std::make_unique<KelvoTest::ServiceTestServer>();
        KelvoTest::ServiceScenario scenario;
        scenario.m_pattern = "select \\* from four";
        scenario.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
        scenario.m_rowsPerBatch = 20000;
        scenario.m_columns = {{"i", tcli::TTypeId::INT_TYPE},
                              {"d", tcli::TTypeId::DOUBLE_TYPE},
                              {"s", tcli::TTypeId::STRING_TYPE},
                              {"day", tcli::TTypeId::DATE_TYPE}};
        scenario.m_rows.reserve(static_cast<std::size_t>(GetDataRows()));
        for (int r = 0; r < GetDataRows(); ++r)
        {
            char day[16];
            std::snprintf(day, sizeof(day), "%04d-%02d-%02d", 1990 + r % 50, 1 + r % 12, 1 + r % 28);
            std::vector<KelvoTest::ServiceCell> row;
            row.emplace_back(std::to_string(r * 3 - 1000000));
            row.emplace_back(std::to_string(r) + ".25");
            row.emplace_back("name-" + std::to_string(r) + std::string(static_cast<std::size_t>(r % 30), 'x'));
            row.emplace_back(day);
            // NULLs in every column, at different rows.
            for (int c = 0; c < GETDATA_COLUMNS; ++c)
            {
                if (0 == (r + 5 * c) % 23)
                {
                    row[static_cast<std::size_t>(c)].reset();
                }
            }
            scenario.m_rows.push_back(std::move(row));
        }
        server->AddScenario(std::move(scenario));
        AnswerSessionStatements(*server);
        return server;
    }

    /// The session of the whole run: KELVO_GETDATA_KEYS adds connection keys.
    struct GetDataSession
    {
        static GetDataSession& Get()
        {
            static GetDataSession s_session;
            return s_session;
        }

        ArrowOdbcBenchSession m_session{[] { return GetDataServer(); }};
        const ArrowOdbcBenchManager& odbc = m_session.odbc;
        const ArrowOdbcBenchConnection& m_road = m_session.Connect("UseNativeQuery=1;" + ArrowOdbcBenchKeysFrom("KELVO_GETDATA_KEYS"));
    };

    /// The per-cell road: every row fetched alone, every cell read by SQLGetData; the cells
    /// read, or -1 when a call failed.
    std::int64_t ReadByCell(const GetDataSession& in_session, SQLHSTMT in_statement, SQLSMALLINT in_textType)
    {
        const auto& odbc = in_session.odbc;
        if (!SQL_SUCCEEDED(odbc.ExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select * from four")), SQL_NTS)))
        {
            return -1;
        }
        SQLINTEGER number = 0;
        SQLDOUBLE real = 0;
        SQL_DATE_STRUCT day{};
        unsigned char text[TEXT_BUFFER];
        SQLLEN indicators[GETDATA_COLUMNS];
        std::int64_t cells = 0;
        std::int64_t sum = 0;
        SQLRETURN result = SQL_SUCCESS;
        while (SQL_SUCCEEDED(result = odbc.Fetch(in_statement)))
        {
            if (!SQL_SUCCEEDED(odbc.GetData(in_statement, 1, SQL_C_SLONG, &number, 0, &indicators[0])) ||
                !SQL_SUCCEEDED(odbc.GetData(in_statement, 2, SQL_C_DOUBLE, &real, 0, &indicators[1])) ||
                !SQL_SUCCEEDED(odbc.GetData(in_statement, 3, in_textType, text, TEXT_BUFFER, &indicators[2])) ||
                !SQL_SUCCEEDED(odbc.GetData(in_statement, 4, SQL_C_TYPE_DATE, &day, 0, &indicators[3])))
            {
                odbc.CloseCursor(in_statement);
                return -1;
            }
            sum += number + static_cast<std::int64_t>(real) + text[0] + day.day + indicators[2];
            cells += GETDATA_COLUMNS;
        }
        benchmark::DoNotOptimize(sum);
        odbc.CloseCursor(in_statement);
        return (SQL_NO_DATA == result) ? cells : -1;
    }

    /// The same result through bound arrays of BOUND_ROWSET rows; the cells read, or -1.
    std::int64_t ReadBound(const GetDataSession& in_session, SQLSMALLINT in_textType)
    {
        const auto& odbc = in_session.odbc;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        odbc.AllocHandle(SQL_HANDLE_STMT, in_session.m_road.m_connection, &statement);
        SQLULEN fetched = 0;
        odbc.SetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(BOUND_ROWSET), 0);
        odbc.SetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::vector<SQLINTEGER> numbers(BOUND_ROWSET);
        std::vector<SQLDOUBLE> reals(BOUND_ROWSET);
        std::vector<unsigned char> texts(BOUND_ROWSET * TEXT_BUFFER);
        std::vector<SQL_DATE_STRUCT> days(BOUND_ROWSET);
        std::vector<SQLLEN> indicators(BOUND_ROWSET * GETDATA_COLUMNS);
        odbc.BindCol(statement, 1, SQL_C_SLONG, numbers.data(), 0, indicators.data());
        odbc.BindCol(statement, 2, SQL_C_DOUBLE, reals.data(), 0, indicators.data() + BOUND_ROWSET);
        odbc.BindCol(statement, 3, in_textType, texts.data(), TEXT_BUFFER, indicators.data() + 2 * BOUND_ROWSET);
        odbc.BindCol(statement, 4, SQL_C_TYPE_DATE, days.data(), 0, indicators.data() + 3 * BOUND_ROWSET);
        const std::int64_t rows = ArrowOdbcBenchFetchAll(odbc, statement, "select * from four", fetched, texts.data());
        odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        return (rows < 0) ? -1 : rows * GETDATA_COLUMNS;
    }

    void BM_GetDataRoad(benchmark::State& io_state, SQLSMALLINT in_textType)
    {
        GetDataSession& session = GetDataSession::Get();
        if (!session.m_road.m_isConnected)
        {
            io_state.SkipWithError("the driver did not connect");
            return;
        }
        SQLHSTMT statement = SQL_NULL_HSTMT;
        session.odbc.AllocHandle(SQL_HANDLE_STMT, session.m_road.m_connection, &statement);
        const std::int64_t expected = static_cast<std::int64_t>(GetDataRows()) * GETDATA_COLUMNS;
        // One untimed round of each: what the process does once is not charged to the timed ones.
        if ((expected != ReadByCell(session, statement, in_textType)) || (expected != ReadBound(session, in_textType)))
        {
            io_state.SkipWithError("a road failed or ended early");
            session.odbc.FreeHandle(SQL_HANDLE_STMT, statement);
            return;
        }
        const bool cellsOnly = nullptr != std::getenv("KELVO_GETDATA_CELLS_ONLY");
        double cellSeconds = 0;
        double boundSeconds = 0;
        for (auto _ : io_state)
        {
            const double cellStart = ArrowOdbcBenchProcessSeconds();
            const std::int64_t byCell = ReadByCell(session, statement, in_textType);
            cellSeconds += ArrowOdbcBenchProcessSeconds() - cellStart;
            if (cellsOnly)
            {
                continue;
            }
            const double boundStart = ArrowOdbcBenchProcessSeconds();
            const std::int64_t bound = ReadBound(session, in_textType);
            boundSeconds += ArrowOdbcBenchProcessSeconds() - boundStart;
            if ((expected != byCell) || (expected != bound))
            {
                io_state.SkipWithError("a road failed or ended early");
                break;
            }
        }
        session.odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        const double cells = static_cast<double>(expected) * static_cast<double>(io_state.iterations());
        io_state.counters["getdata_Mcps"] = cells / cellSeconds / 1e6;
        io_state.counters["bound_Mcps"] = cells / boundSeconds / 1e6;
        io_state.counters["ratio"] = cellSeconds / boundSeconds;
        io_state.counters["ns_per_getdata"] = cellSeconds / cells * 1e9;
    }

    const struct GetDataRegistration
    {
        GetDataRegistration()
        {
            const char* rounds = std::getenv("KELVO_GETDATA_ITERATIONS");
            const benchmark::IterationCount iterations = (nullptr != rounds) ? std::max(1, std::atoi(rounds)) : 2;
            benchmark::RegisterBenchmark("BM_GetDataRoad/SQL_C_CHAR", BM_GetDataRoad, static_cast<SQLSMALLINT>(SQL_C_CHAR))
                ->Iterations(iterations)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_GetDataRoad/SQL_C_WCHAR", BM_GetDataRoad, static_cast<SQLSMALLINT>(SQL_C_WCHAR))
                ->Iterations(iterations)
                ->Unit(benchmark::kMillisecond);
        }
    } s_getDataRegistration;
}
