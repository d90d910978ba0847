// The memory the driver takes for one large statement of the shapes report tools and ORMs
// write: SELECT ... WHERE a IN (1, 2, ...) and a multi-row INSERT ... VALUES, run through the
// driver manager with default settings (the SQL engine parses, builds and rewrites the text)
// and with UseNativeQuery=1 (the text goes as written: the baseline of the run), at three
// sizes of each shape. Each statement runs in a child process of its own, whose peak resident
// memory is reset just before the statement runs (after the connection is made and the
// application's text is built), so the peak is what the driver added for the statement; the
// service test server runs in another child. Counters: the peak in MiB and the peak over the
// statement's text (its UTF-8 bytes) for each size and setting, named by the size.

#include <sql.h>
#include <sqlext.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "OdbcBenchHarness.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace
{
    using KelvoBench::ArrowOdbcBenchManager;

    /// The server: the table mem_t (a, b, c, d INT); a SELECT answers one INT column and no
    /// row, an INSERT one modified row per statement.
    std::unique_ptr<KelvoTest::ServiceTestServer> MakeMemoryBenchServer()
    {
        namespace thrift_cli = apache::hive::service::cli::thrift;
        auto server = KelvoBench::ArrowOdbcBenchCatalogServer({{"mem_t", {"a", "b", "c", "d"}}});

        KelvoTest::ServiceScenario select;
        select.m_pattern = "\\s*select[\\s\\S]*";
        select.m_columns.push_back({"a", thrift_cli::TTypeId::INT_TYPE});
        server->AddScenario(std::move(select));
        KelvoTest::ServiceScenario insert;
        insert.m_pattern = "\\s*insert[\\s\\S]*";
        insert.m_hasResultSet = false;
        insert.m_modifiedRows = 1;
        server->AddScenario(std::move(insert));
        return server;
    }

    /// `SELECT a FROM mem_t WHERE a IN (0, 1, ...)` with in_count integers.
    std::string InList(std::uint32_t in_count)
    {
        std::string text = "SELECT a FROM mem_t WHERE a IN (";
        for (std::uint32_t value = 0; value < in_count; ++value)
        {
            text += (0 == value) ? "" : ", ";
            text += std::to_string(value);
        }
        return text + ")";
    }

    /// `INSERT INTO mem_t (a, b, c, d) VALUES (0, 1, 2, 3), ...` with in_count rows.
    std::string ValuesRows(std::uint32_t in_count)
    {
        std::string text = "INSERT INTO mem_t (a, b, c, d) VALUES ";
        for (std::uint32_t row = 0; row < in_count; ++row)
        {
            text += (0 == row) ? "(" : ", (";
            text += std::to_string(row) + ", " + std::to_string(row % 7) + ", 2, 3)";
        }
        return text;
    }

    std::int64_t StatusKilobytes(const char* in_field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        const std::string prefix = std::string(in_field) + ":";
        while (std::getline(status, line))
        {
            if (0 == line.compare(0, prefix.size(), prefix))
            {
                return std::stoll(line.substr(prefix.size()));
            }
        }
        return -1;
    }

    /// In a child process: connects, runs the text and answers the bytes the peak resident
    /// memory rose by while it ran, or -1 when a step failed.
    std::int64_t MeasureInChild(std::uint16_t in_port, bool in_isNative, const std::string& in_text)
    {
        int answer[2];
        if (0 != pipe(answer))
        {
            return -1;
        }
        const pid_t child = fork();
        if (0 == child)
        {
            close(answer[0]);
            std::int64_t peak = -1;
            const ArrowOdbcBenchManager odbc;
            SQLHENV environment = SQL_NULL_HENV;
            SQLHDBC connection = SQL_NULL_HDBC;
            SQLHSTMT statement = SQL_NULL_HSTMT;
            odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
            odbc.SetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
            odbc.AllocHandle(SQL_HANDLE_DBC, environment, &connection);
            const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_port) +
                                     ";AuthMech=0;ThriftTransport=0;UseNativeQuery=" + (in_isNative ? "1" : "0");
            if (SQL_SUCCEEDED(odbc.DriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                                                 SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
            {
                odbc.AllocHandle(SQL_HANDLE_STMT, connection, &statement);
                // The peak starts again from what the process holds now.
                std::ofstream("/proc/self/clear_refs") << "5";
                const std::int64_t before = StatusKilobytes("VmRSS");
                const SQLRETURN result =
                    odbc.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS);
                if (SQL_SUCCEEDED(result))
                {
                    peak = (StatusKilobytes("VmHWM") - before) * 1024;
                }
            }
            (void)!write(answer[1], &peak, sizeof(peak));
            _exit(0);
        }
        close(answer[1]);
        std::int64_t peak = -1;
        if (sizeof(peak) != read(answer[0], &peak, sizeof(peak)))
        {
            peak = -1;
        }
        close(answer[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return peak;
    }

    /// Both settings at every size of the shape (argument 0: IN list, 1: VALUES rows), each
    /// counter named by its size: the ratio to the text at a small size is mostly the
    /// statement's fixed cost, at a large one what each element adds.
    void BM_StatementPeakMemory(benchmark::State& io_state)
    {
        KelvoBench::ArrowOdbcBenchConfigure();
        static KelvoBench::ArrowOdbcBenchServer* const s_server = new KelvoBench::ArrowOdbcBenchServer(&MakeMemoryBenchServer);
        const bool isValues = (1 == io_state.range(0));
        const std::vector<std::uint32_t> sizes =
            isValues ? std::vector<std::uint32_t>{1000, 10000, 100000} : std::vector<std::uint32_t>{10000, 100000, 1000000};
        for (auto _ : io_state)
        {
            for (const std::uint32_t size : sizes)
            {
                const std::string text = isValues ? ValuesRows(size) : InList(size);
                const std::string label = std::to_string(size);
                for (const bool isNative : {false, true})
                {
                    const std::int64_t peak = MeasureInChild(s_server->m_port, isNative, text);
                    if (peak < 0)
                    {
                        io_state.SkipWithError("the statement failed");
                        return;
                    }
                    const std::string setting = isNative ? "native_" : "engine_";
                    io_state.counters[setting + "peak_mib_" + label] = static_cast<double>(peak) / (1024.0 * 1024.0);
                    io_state.counters[setting + "peak_per_text_" + label] = static_cast<double>(peak) / static_cast<double>(text.size());
                }
                io_state.counters["text_mib_" + label] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
            }
        }
    }
    BENCHMARK(BM_StatementPeakMemory)
        ->ArgNames({"shape"})
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}
