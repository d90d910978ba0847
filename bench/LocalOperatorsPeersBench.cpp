// Two comparisons of the engine with SQLite on the same in-memory integer tables, in one run:
// the hash join of two tables of 2^20 rows on a key each holds once (2^20 matches), GROUP BY
// with 1,000 groups and with 2^20 groups (SUM of an INTEGER), ORDER BY an INTEGER and DISTINCT
// of a column of 1,000 values.
// - BM_Sql<query>: the query's SQL text through the engine as a statement runs: prepared
//   (parsed, built, optimized) and executed (materialized, run) by the engine's query executor
//   over tables of the test engine that hold the same rows, with the memory budget the engine
//   gives itself, and every cell of every result row read through the result, as the ODBC
//   layer reads it. This is the road an application's statement takes.
// - BM_HandBuilt<query>: the engine's operators built by hand (no parser, optimizer or
//   materializer; the join given 1 GiB, DISTINCT as a hash aggregation, the join's and the
//   sort's result cells not read): what the operators alone cost.
// Counters per query: engine_s, sqlite_s and ratio (engine over SQLite; at most 1 is the
// goal), the CPU seconds of each (engine_cpu_s, sqlite_cpu_s, cpu_ratio: on a loaded machine
// the wall time also holds the time the thread waited for a processor) and engine_mib, how far
// the process's resident memory rose above where it stood when the engine's run began. SQLite
// reads every cell of its result too.
// bench/local_operators_peers.py runs this program and, where the Python it runs under has
// the analytical engine's package, the same queries there, and prints them side by side.
//
// The tables, the same as the script makes them (n = 2^20, i = 0 .. n - 1):
//   l: k BIGINT = (i * 2654435761) mod n, g BIGINT = i mod 1000, v INTEGER = (i * 7919) mod 1000003
//   r: k BIGINT = (i * 40503) mod n
// Both multipliers are odd, so each k column holds every value of 0 .. n - 1 once.

#include <chrono>
#include <fstream>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>
#include <sqlite3.h>

#include "BenchThreadClock.h"
#include "LocalResultReading.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "SQLEngine/Executor/Materializer/LocalQueryTestSupport.h" // tests/ is on the include path

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    constexpr std::int64_t ROWS = std::int64_t(1) << 20;

    double Seconds(std::chrono::steady_clock::time_point in_start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - in_start).count();
    }

    /// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
    double StatusKiB(const std::string& in_key)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (0 == line.compare(0, in_key.size(), in_key))
            {
                return std::stod(line.substr(in_key.size()));
            }
        }
        return 0;
    }

    /// Sets the process's peak resident memory back to its current one.
    void ResetPeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }

    /// The columns of both tables, made once.
    struct Tables
    {
        std::vector<std::int64_t> m_lk;
        std::vector<std::int64_t> m_lg;
        std::vector<std::int64_t> m_lv;
        std::vector<std::int64_t> m_rk;
    };

    const Tables& TheTables()
    {
        static const Tables tables = [] {
            Tables made;
            for (std::int64_t i = 0; i < ROWS; ++i)
            {
                made.m_lk.push_back(static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * 2654435761ULL) % ROWS));
                made.m_lg.push_back(i % 1000);
                made.m_lv.push_back((i * 7919) % 1000003);
                made.m_rk.push_back((i * 40503) % ROWS);
            }
            return made;
        }();
        return tables;
    }

    /// Columns of integers held in vectors, each BIGINT or INTEGER.
    class IntegerRows : public ETRelationalExpr
    {
    public:
        IntegerRows(std::vector<const std::vector<std::int64_t>*> in_columns, const std::vector<std::int16_t>& in_types) :
            m_values(std::move(in_columns)),
            m_types(in_types)
        {
            std::vector<DSI::RowBlockTesting::ColumnSpec> specs;
            for (const std::int16_t type : in_types)
            {
                specs.push_back({type});
            }
            m_columns = DSI::RowBlockTesting::MakeColumns(specs);
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("IntegerRows");
        }
        void Close() override
        {
            m_isOpen = false;
        }
        bool IsOpen() const override
        {
            return m_isOpen;
        }
        void Reset() override
        {
            m_row = -1;
        }
        void Open(const Context&) override
        {
            m_isOpen = true;
            m_row = -1;
        }
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns->GetColumn(in_column);
        }
        DSI::IColumns* GetColumns() const override
        {
            return m_columns.get();
        }
        std::uint16_t GetColumnCount() const override
        {
            return static_cast<std::uint16_t>(m_values.size());
        }
        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = static_cast<std::uint64_t>(ROWS);
            return true;
        }
        bool IsOffsetSupported() const override
        {
            return false;
        }
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            Support::SqlData* data = io_request.GetSqlData();
            data->SetNull(false);
            const std::int64_t value = (*m_values[in_column])[static_cast<std::size_t>(m_row)];
            if (SQL_INTEGER == m_types[in_column])
            {
                const auto narrow = static_cast<std::int32_t>(value);
                std::memcpy(data->GetBuffer(), &narrow, sizeof(narrow));
            }
            else
            {
                std::memcpy(data->GetBuffer(), &value, sizeof(value));
            }
            return false;
        }
        bool MarkCell(std::uint16_t) override
        {
            return false;
        }
        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }
        const void* GetBookmark() override
        {
            return nullptr;
        }
        bool GotoBookmark(const void*) override
        {
            return false;
        }

    protected:
        bool DoMove(const ETMoveRequest&) override
        {
            if (m_row + 1 >= ROWS)
            {
                return false;
            }
            ++m_row;
            return true;
        }

    private:
        std::vector<const std::vector<std::int64_t>*> m_values;
        std::vector<std::int16_t> m_types;
        std::unique_ptr<DSI::IColumns> m_columns;
        std::int64_t m_row = -1;
        bool m_isOpen = false;
    };

    /// The relation's column 1, as the aggregate's argument.
    class SecondColumn : public ETValueExpr
    {
    public:
        explicit SecondColumn(ETRelationalExpr& in_relation) : m_relation(in_relation)
        {
        }
        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_COLUMN_REF;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("SecondColumn");
        }
        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_relation.RetrieveData(1, io_request);
        }

    private:
        ETRelationalExpr& m_relation;
    };

    /// A budget of 4 GiB: every query runs in memory.
    DSI::MemoryManagerSettings InMemory()
    {
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = 4096;
        settings.m_thresholdPercent = 100;
        return settings;
    }

    std::uint64_t EngineHashJoin()
    {
        const Tables& tables = TheTables();
        std::atomic<bool> canceled{false};
        DSIExtOperatorFunctorFactory comparisonContext;
        DSI::DSIColumnMetadata keyColumn;
        auto* left = new IntegerRows({&tables.m_lk, &tables.m_lv}, {SQL_BIGINT, SQL_INTEGER});
        auto* right = new IntegerRows({&tables.m_rk}, {SQL_BIGINT});
        std::vector<ETValueExprPtr> leftKeys;
        leftKeys.emplace_back(new ETColumnRef(left, 0));
        std::vector<ETValueExprPtr> rightKeys;
        rightKeys.emplace_back(new ETColumnRef(right, 0));
        auto algorithm = std::make_unique<HybridHashJoinAlgorithm>(
            left, right, std::make_unique<ETValueList>(std::move(leftKeys)), std::make_unique<ETValueList>(std::move(rightKeys)),
            JoinAlgorithmBase::INNER_JOIN, std::vector<Support::SqlTypeMetadata*>{left->GetColumn(0)->GetMetadata()},
            std::vector<DSI::DSIColumnMetadata*>{&keyColumn}, nullptr, &comparisonContext, &canceled);
        ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(algorithm), &canceled);
        join.AssignMemory(std::uint64_t(1) << 30);
        join.Open(ETRelationalExpr::Context{});
        std::uint64_t rows = 0;
        while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
        {
            ++rows;
        }
        join.Close();
        return rows;
    }

    /// GROUP BY the first column, SUM of the second (INTEGER) when in_sum.
    std::uint64_t EngineGroupBy(const std::vector<std::int64_t>& in_keys, bool in_sum)
    {
        const Tables& tables = TheTables();
        DSI::MemoryManager memory(InMemory());
        DSI::TestSupport::TestMemoryContext context;
        IntegerRows relation({&in_keys, &tables.m_lv}, {SQL_BIGINT, SQL_INTEGER});
        const auto output = in_sum ? DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_DOUBLE}})
                                   : DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}});
        std::vector<ETHashAggrFnWrapper*> functions;
        Support::SharedPtr<ETHashAggrFnWrapper> sum;
        if (in_sum)
        {
            sum = Support::SharedPtr<ETHashAggrFnWrapper>(new ETHashAggrFnWrapper(
                std::make_unique<ETSumHashAggrFn<double, std::int32_t>>(relation.GetColumn(1)->GetMetadata(), 0),
                ETValueExprPtr(new SecondColumn(relation))));
            functions.push_back(sum.Get());
        }
        ETHashAggWrapperFixedLengAggState wrapper(1, in_sum ? 1 : 0, output.get(), &context, &relation, functions, memory);
        ETDataRequest key(output->GetColumn(0)->GetMetadata(), true);
        std::uint64_t groups = 0;
        while (wrapper.MoveToNextRow())
        {
            wrapper.RetrieveData(0, key);
            ++groups;
        }
        return groups;
    }

    std::uint64_t EngineOrderBy()
    {
        const Tables& tables = TheTables();
        DSI::MemoryManager memory(InMemory());
        DSI::TestSupport::TestMemoryContext requester;
        auto operand = std::make_unique<IntegerRows>(std::vector<const std::vector<std::int64_t>*>{&tables.m_lv, &tables.m_lk},
                                                     std::vector<std::int16_t>{SQL_INTEGER, SQL_BIGINT});
        DSI::IColumns* columns = operand->GetColumns();
        std::uint64_t rows = 0;
        {
            ETSort sort(&requester, std::move(operand), columns, {{0, true}}, 0, nullptr, nullptr, SQL_NC_LOW, false, &memory);
            sort.Open({});
            while (sort.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                ++rows;
            }
            sort.Close();
        }
        memory.CleanupMemoryRecords(requester.GetQueryID());
        return rows;
    }

    /// A table of the test engine over columns of integers held in vectors, each BIGINT or
    /// INTEGER, read in the column's own layout.
    class IntegerTable : public KelvoTest::EngineTestTable
    {
    public:
        IntegerTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory, const std::vector<KelvoTest::TestColumnSpec>& in_columns,
                     std::vector<const std::vector<std::int64_t>*> in_values) :
            EngineTestTable(in_factory, in_columns),
            m_values(std::move(in_values))
        {
        }

        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t, std::int32_t) override
        {
            const std::int64_t value = (*m_values[in_column])[m_row];
            io_data->SetNull(false);
            if (SQL_INTEGER == io_data->GetMetadata()->GetSqlType())
            {
                const auto narrow = static_cast<std::int32_t>(value);
                std::memcpy(io_data->GetBuffer(), &narrow, sizeof(narrow));
            }
            else
            {
                std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
            }
            return false;
        }

        using EngineTestTable::RetrieveData;

    protected:
        void DoCloseCursor() override
        {
            m_isStarted = false;
        }

        void MoveToBeforeFirstRow() override
        {
            m_isStarted = false;
        }

        bool MoveToNextRow() override
        {
            m_row = m_isStarted ? m_row + 1 : 0;
            m_isStarted = true;
            return m_row < m_values[0]->size();
        }

    private:
        std::vector<const std::vector<std::int64_t>*> m_values;
        std::size_t m_row = 0;
        bool m_isStarted = false;
    };

    /// The test engine with tables l and r, running SQL text as the engine runs a statement.
    class SqlRoad : public KelvoTest::LocalQueryFixture
    {
    public:
        SqlRoad()
        {
            const Tables& tables = TheTables();
            AddTable("l", {{u"k", SQL_BIGINT}, {u"g", SQL_BIGINT}, {u"v", SQL_INTEGER}}, {&tables.m_lk, &tables.m_lg, &tables.m_lv});
            AddTable("r", {{u"k", SQL_BIGINT}}, {&tables.m_rk});
        }

        void TestBody() override
        {
        }

        /// Prepares and executes the query, reads every cell of every row of its result and
        /// answers the rows.
        std::uint64_t Rows(const char16_t* in_query)
        {
            DSIExtQueryExecutor& executor = Prepare(in_query);
            ExecutePlain(executor);
            DSI::DSIResults* results = executor.GetResults();
            results->Reset();
            DSI::IResult* result = results->GetCurrentResult();
            if (nullptr == result)
            {
                std::string posts;
                for (const std::string& post : m_statementListener.Take())
                {
                    posts += " " + post;
                }
                throw std::runtime_error("the engine gave no result:" + posts);
            }
            const std::uint64_t rows = KelvoBench::ReadEveryCell(*result);
            m_executor.reset();
            return rows;
        }

    private:
        void AddTable(const char* in_name, std::vector<KelvoTest::TestColumnSpec> in_columns,
                      std::vector<const std::vector<std::int64_t>*> in_values)
        {
            Engine().m_tableMakers[in_name] = [this, in_columns, in_values] { return NewTable(in_columns, in_values); };
        }

        /// A table over the columns; a copied statement reads a copy over the same columns.
        Support::SharedPtr<DSIExtResultSet> NewTable(const std::vector<KelvoTest::TestColumnSpec>& in_columns,
                                                     const std::vector<const std::vector<std::int64_t>*>& in_values)
        {
            Support::SharedPtr<IntegerTable> table(
                new IntegerTable(Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), in_columns, in_values));
            table->m_duplicate = [this, in_columns, in_values] { return NewTable(in_columns, in_values); };
            return Support::SharedPtr<DSIExtResultSet>(table.Get());
        }
    };

    SqlRoad& TheSqlRoad()
    {
        // Never destroyed: the engine's fixture would go after the process's singletons.
        static SqlRoad* road = [] {
            Support::Testing::InstallTypedDataServices();
            return new SqlRoad();
        }();
        return *road;
    }

    /// SQLite over the same tables, in memory.
    class SQLiteTables
    {
    public:
        SQLiteTables()
        {
            sqlite3_open(":memory:", &m_database);
            Execute("CREATE TABLE l (k INTEGER, g INTEGER, v INTEGER)");
            Execute("CREATE TABLE r (k INTEGER)");
            Execute("BEGIN");
            const Tables& tables = TheTables();
            sqlite3_stmt* left = nullptr;
            sqlite3_prepare_v2(m_database, "INSERT INTO l VALUES (?, ?, ?)", -1, &left, nullptr);
            sqlite3_stmt* right = nullptr;
            sqlite3_prepare_v2(m_database, "INSERT INTO r VALUES (?)", -1, &right, nullptr);
            for (std::size_t i = 0; i < tables.m_lk.size(); ++i)
            {
                sqlite3_bind_int64(left, 1, tables.m_lk[i]);
                sqlite3_bind_int64(left, 2, tables.m_lg[i]);
                sqlite3_bind_int64(left, 3, tables.m_lv[i]);
                sqlite3_step(left);
                sqlite3_reset(left);
                sqlite3_bind_int64(right, 1, tables.m_rk[i]);
                sqlite3_step(right);
                sqlite3_reset(right);
            }
            sqlite3_finalize(left);
            sqlite3_finalize(right);
            Execute("COMMIT");
        }

        ~SQLiteTables()
        {
            sqlite3_close(m_database);
        }

        SQLiteTables(const SQLiteTables&) = delete;
        SQLiteTables& operator=(const SQLiteTables&) = delete;

        /// Steps through every result row, reading every column; answers the rows.
        std::uint64_t Rows(const char* in_query)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(m_database, in_query, -1, &statement, nullptr);
            std::uint64_t rows = 0;
            std::int64_t total = 0;
            const int columns = sqlite3_column_count(statement);
            while (SQLITE_ROW == sqlite3_step(statement))
            {
                for (int column = 0; column < columns; ++column)
                {
                    total += sqlite3_column_int64(statement, column);
                }
                ++rows;
            }
            sqlite3_finalize(statement);
            benchmark::DoNotOptimize(total);
            return rows;
        }

    private:
        void Execute(const char* in_statement)
        {
            sqlite3_exec(m_database, in_statement, nullptr, nullptr, nullptr);
        }

        sqlite3* m_database = nullptr;
    };

    SQLiteTables& TheSQLiteTables()
    {
        static SQLiteTables tables;
        return tables;
    }

    /// Times the engine's run and SQLite's query, which must give the same number of rows.
    void Compare(benchmark::State& io_state, const std::function<std::uint64_t()>& in_engine, const char* in_query)
    {
        TheTables();
        // The engine's fixture is made before the first timed run.
        TheSqlRoad();
        SQLiteTables& sqlite = TheSQLiteTables();
        for (auto _ : io_state)
        {
            ResetPeakMemory();
            const double resident = StatusKiB("VmRSS:");
            double cpu = KelvoBench::ThreadCpuSeconds();
            auto start = std::chrono::steady_clock::now();
            const std::uint64_t ours = in_engine();
            const double engine = Seconds(start);
            const double engineCpu = KelvoBench::ThreadCpuSeconds() - cpu;
            const double engineMiB = (StatusKiB("VmHWM:") - resident) / 1024;
            cpu = KelvoBench::ThreadCpuSeconds();
            start = std::chrono::steady_clock::now();
            const std::uint64_t theirs = sqlite.Rows(in_query);
            const double peer = Seconds(start);
            const double peerCpu = KelvoBench::ThreadCpuSeconds() - cpu;
            if (ours != theirs)
            {
                io_state.SkipWithError(("the engine gave " + std::to_string(ours) + " rows, SQLite " + std::to_string(theirs)).c_str());
                return;
            }
            io_state.SetIterationTime(engine);
            io_state.counters["rows"] = static_cast<double>(ours);
            io_state.counters["engine_s"] = engine;
            io_state.counters["sqlite_s"] = peer;
            io_state.counters["ratio"] = engine / peer;
            io_state.counters["cpu_ratio"] = engineCpu / peerCpu;
            io_state.counters["engine_cpu_s"] = engineCpu;
            io_state.counters["sqlite_cpu_s"] = peerCpu;
            io_state.counters["engine_mib"] = engineMiB;
        }
    }

    /// The queries: the name, the engine's operators built by hand, and the SQL text (the
    /// engine's and SQLite's).
    struct Query
    {
        const char* m_name;
        std::function<std::uint64_t()> m_handBuilt;
        const char16_t* m_sql;
        const char* m_sqlite;
    };

    const bool REGISTERED = [] {
        const Query queries[] = {
            {"HashJoin", &EngineHashJoin, u"SELECT l.k FROM l JOIN r ON l.k = r.k", "SELECT l.k FROM l JOIN r ON l.k = r.k"},
            {"GroupBy1kGroups", [] { return EngineGroupBy(TheTables().m_lg, true); }, u"SELECT g, SUM(v) FROM l GROUP BY g",
             "SELECT g, SUM(v) FROM l GROUP BY g"},
            {"GroupBy1MGroups", [] { return EngineGroupBy(TheTables().m_lk, true); }, u"SELECT k, SUM(v) FROM l GROUP BY k",
             "SELECT k, SUM(v) FROM l GROUP BY k"},
            {"OrderBy", &EngineOrderBy, u"SELECT v, k FROM l ORDER BY v", "SELECT v, k FROM l ORDER BY v"},
            {"Distinct", [] { return EngineGroupBy(TheTables().m_lg, false); }, u"SELECT DISTINCT g FROM l", "SELECT DISTINCT g FROM l"},
        };
        const auto add = [](const std::string& in_name, std::function<std::uint64_t()> in_engine, const char* in_sqlite) {
            benchmark::RegisterBenchmark(in_name.c_str(),
                                         [in_engine, in_sqlite](benchmark::State& io_state) { Compare(io_state, in_engine, in_sqlite); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        for (const Query& query : queries)
        {
            const char16_t* sql = query.m_sql;
            add(std::string("BM_Sql") + query.m_name, [sql] { return TheSqlRoad().Rows(sql); }, query.m_sqlite);
        }
        for (const Query& query : queries)
        {
            add(std::string("BM_HandBuilt") + query.m_name, query.m_handBuilt, query.m_sqlite);
        }
        return true;
    }();
}
