// Arrow results through the driver's ODBC functions: SQLExecDirect, column-wise SQLBindCol
// with a row array of 10,000 and a SQLFetch loop over 1,000,000 rows x 20 columns (5 INT,
// 5 BIGINT, 4 DOUBLE, 4 VARCHAR of up to 32 bytes, DATE, TIMESTAMP; NULLs in every column)
// from the loopback service test server, LZ4 off and on. The driver is loaded by the
// driver manager from a temporary odbcinst.ini; the server runs in a child process, so the
// CPU seconds of this process are the application's and the driver's alone. Counters:
// cells per CPU second, the same for a plain Arrow IPC decode loop over the same batches
// in the same run (touching every cell), their ratio, and the generated client's fetch
// loop alone.

#include "WideArrowResult.h"

#include <sql.h>
#include <sqlext.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GeneratedClientSession.h"
#include "OdbcBenchHarness.h"

namespace
{
    using namespace KelvoBench;
    using apache::hive::service::cli::thrift::TExecuteStatementReq;
    using apache::hive::service::cli::thrift::TFetchResultsResp;
    using apache::hive::service::cli::thrift::TSparkArrowBatch;

    /// One column's bound arrays.
    struct ArrowOdbcBenchColumn
    {
        SQLSMALLINT m_cType;
        SQLLEN m_width;
        std::vector<unsigned char> m_values;
        std::vector<SQLLEN> m_indicators;
    };

    void BM_ArrowThroughOdbc(benchmark::State& io_state)
    {
        const bool lz4 = 0 != io_state.range(0);
        ArrowOdbcBenchSession session([lz4] { return KelvoBench::WideArrowServer(lz4, false); });
        const ArrowOdbcBenchManager& odbc = session.odbc;
        const ArrowOdbcBenchServer& server = *session.m_server;
        // KELVO_ROAD_KEYS adds connection keys ("BulkFetchBatchSizeThreshold=1000000000"
        // keeps the worker pool out).
        const ArrowOdbcBenchConnection& connection =
            session.Connect(std::string("RowsFetchedPerBlock=100000;UseNativeQuery=1;EnableQueryResultLZ4Compression=") + (lz4 ? "1;" : "0;") +
                            ArrowOdbcBenchKeysFrom("KELVO_ROAD_KEYS"));
        if (!connection.m_isConnected)
        {
            io_state.SkipWithError("the driver did not connect");
            return;
        }
        SQLHSTMT statement = SQL_NULL_HSTMT;
        odbc.AllocHandle(SQL_HANDLE_STMT, connection.m_connection, &statement);
        SQLULEN fetched = 0;
        odbc.SetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(KelvoBench::WIDE_ROW_ARRAY)), 0);
        odbc.SetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::vector<ArrowOdbcBenchColumn> columns;
        for (int c = 0; c < KelvoBench::WIDE_COLUMNS; ++c)
        {
            ArrowOdbcBenchColumn column{};
            if (c < 5)
            {
                column = {SQL_C_SLONG, sizeof(SQLINTEGER), {}, {}};
            }
            else if (c < 10)
            {
                column = {SQL_C_SBIGINT, sizeof(SQLBIGINT), {}, {}};
            }
            else if (c < 14)
            {
                column = {SQL_C_DOUBLE, sizeof(SQLDOUBLE), {}, {}};
            }
            else if (c < 18)
            {
                column = {SQL_C_CHAR, 33, {}, {}};
            }
            else if (c == 18)
            {
                column = {SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), {}, {}};
            }
            else
            {
                column = {SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), {}, {}};
            }
            column.m_values.resize(static_cast<std::size_t>(column.m_width) * KelvoBench::WIDE_ROW_ARRAY);
            column.m_indicators.resize(KelvoBench::WIDE_ROW_ARRAY);
            columns.push_back(std::move(column));
        }
        for (std::size_t c = 0; c < columns.size(); ++c)
        {
            odbc.BindCol(statement, static_cast<SQLUSMALLINT>(c + 1), columns[c].m_cType, columns[c].m_values.data(), columns[c].m_width,
                       columns[c].m_indicators.data());
        }

        double driverSeconds = 0;
        double baselineSeconds = 0;
        double generatedSeconds = 0;
        std::int64_t cells = 0;
        const auto schema = KelvoBench::WideArrowSchema(false);
        for (auto _ : io_state)
        {
            const double start = ArrowOdbcBenchProcessSeconds();
            const std::int64_t rows = ArrowOdbcBenchFetchAll(odbc, statement, "select * from wide", fetched, columns[0].m_values.data());
            const double seconds = ArrowOdbcBenchProcessSeconds() - start;
            if (KelvoBench::WIDE_ROWS != rows)
            {
                io_state.SkipWithError("the fetch failed or ended early");
                break;
            }
            cells = rows * KelvoBench::WIDE_COLUMNS;
            driverSeconds += seconds;
            io_state.SetIterationTime(seconds);

            // The same batches, fetched by the generated client alone, then decoded by Arrow.
            std::vector<std::string> batches;
            {
                KelvoBench::GeneratedClientSession session(server.m_port, "select * from wide", [](TExecuteStatementReq& io_request) {
                    io_request.__set_canReadArrowResult(true);
                });
                TFetchResultsResp page;
                const double fetchStart = KelvoBench::ThreadCpuSeconds();
                do
                {
                    session.Fetch(page, 100000);
                    for (TSparkArrowBatch& batch : page.results.arrowBatches)
                    {
                        batches.push_back(std::move(batch.batch));
                    }
                } while (page.hasMoreRows);
                generatedSeconds += KelvoBench::ThreadCpuSeconds() - fetchStart;
            }
            double decodeSeconds = 0;
            if (cells != KelvoBench::ArrowDecodeBaseline(batches, lz4, schema, decodeSeconds))
            {
                io_state.SkipWithError("the baseline read other cells");
                break;
            }
            baselineSeconds += decodeSeconds;
        }
        odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        const auto iterations = static_cast<double>(io_state.iterations());
        io_state.counters["cells_per_cpu_s"] = static_cast<double>(cells) * iterations / driverSeconds;
        io_state.counters["baseline_cells_per_cpu_s"] = static_cast<double>(cells) * iterations / baselineSeconds;
        io_state.counters["ratio_to_baseline"] = driverSeconds / baselineSeconds;
        io_state.counters["generated_fetch_cpu_s"] = generatedSeconds / iterations;
        io_state.SetItemsProcessed(cells * io_state.iterations());
    }

    BENCHMARK(BM_ArrowThroughOdbc)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}
