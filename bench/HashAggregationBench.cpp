// GROUP BY k, SUM(v) over 10 million rows with 100,000 BIGINT keys through the hash
// aggregation wrapper, in memory and spilling under 16 MiB, against the same grouping in a
// std::unordered_map<int64_t, double> in the same run.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/DSIDirection.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    constexpr std::uint64_t ROWS = 10000000;
    constexpr std::uint64_t KEYS = 100000;

    // Gives the key of a row without storing any. 2654435761 leaves 35761 modulo 100000, which
    // shares no factor with 100000, so each stretch of 100,000 rows meets every key once, in
    // scattered order. Row 0 gives -1000000, row 1 gives 35761 * 31 - 1000000 = 108591. The
    // product stays far below the 64-bit limit for 10 million rows.
    std::int64_t KeyOf(std::uint64_t in_row)
    {
        return static_cast<std::int64_t>((in_row * 2654435761ULL) % KEYS) * 31 - 1000000;
    }

    // The value repeats every 1000 rows and a key every 100,000, so all 100 rows of a key carry
    // the same value. Key 108591 always comes with 1 and sums to 100.
    std::int32_t ValueOf(std::uint64_t in_row)
    {
        return static_cast<std::int32_t>(in_row % 1000);
    }

    /// Rows (k BIGINT, v INTEGER) made as they are read.
    class GeneratedRelation : public ETRelationalExpr
    {
    public:
        // Keeps a reference to the columns, so they must outlive the relation.
        explicit GeneratedRelation(const DSI::IColumns& in_columns) : m_columns(in_columns)
        {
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
            return Support::kelvo_wstring("GeneratedRelation");
        }

        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return true;
        }

        void Reset() override
        {
            // Puts the position back before the first row. The rows come out the same again, as
            // they depend on the row number alone.
            m_row = 0;
        }

        void Open(const Context&) override
        {
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns.GetColumn(in_column);
        }

        DSI::IColumns* GetColumns() const override
        {
            return nullptr;
        }

        std::uint16_t GetColumnCount() const override
        {
            return 2;
        }

        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = ROWS;
            return true;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        // Writes one cell of the current row into the request's buffer: 8 bytes for column 0, 4
        // bytes for any other. The buffer must be of the matching type, and a move must have
        // succeeded first, since m_row - 1 would wrap around at 0.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            Support::SqlData* data = io_request.GetSqlData();
            data->SetNull(false);
            if (0 == in_column)
            {
                const std::int64_t key = KeyOf(m_row - 1);
                std::memcpy(data->GetBuffer(), &key, sizeof(key));
            }
            else
            {
                const std::int32_t value = ValueOf(m_row - 1);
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
        // Goes one row forward whatever the request says. After the last row it returns false on
        // every call until Reset.
        bool DoMove(const ETMoveRequest&) override
        {
            if (m_row == ROWS)
            {
                return false;
            }
            ++m_row;
            return true;
        }

    private:
        const DSI::IColumns& m_columns;
        // The number of rows moved to so far: 0 stands before the first row, and the current row's
        // index is m_row - 1.
        std::uint64_t m_row = 0;
    };

    // The argument of SUM. It keeps no position of its own and reads column 1 of whichever row the
    // relation stands on, so it must refer to the same relation that feeds the aggregation.
    class ValueColumn : public ETValueExpr
    {
    public:
        explicit ValueColumn(GeneratedRelation& in_relation) : m_relation(in_relation)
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
            return Support::kelvo_wstring("ValueColumn");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_relation.RetrieveData(1, io_request);
        }

    private:
        GeneratedRelation& m_relation;
    };

    double Seconds(std::chrono::steady_clock::time_point in_start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - in_start).count();
    }

    // Times the filling of the map and the pass over its sums. The map grows without a reserve,
    // and its destruction is not counted because the time is taken before the locals go away.
    double Baseline()
    {
        const auto start = std::chrono::steady_clock::now();
        std::unordered_map<std::int64_t, double> sums;
        for (std::uint64_t row = 0; row < ROWS; ++row)
        {
            // A key seen for the first time starts at 0.0, as operator[] value-initializes the new
            // entry.
            sums[KeyOf(row)] += static_cast<double>(ValueOf(row));
        }
        double total = 0;
        for (const auto& [key, sum] : sums)
        {
            total += sum;
        }
        benchmark::DoNotOptimize(total);
        return Seconds(start);
    }

    // Runs the grouping under the given memory limit and returns its seconds, or -1 with both out
    // parameters untouched when the number of groups is wrong.
    double Ours(std::uint32_t in_limitMiB, bool& out_spilled, double& out_runs)
    {
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = 100;
        DSI::MemoryManager memory(settings);
        DSI::TestSupport::TestMemoryContext context;
        const auto input = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_INTEGER}});
        const auto output = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_DOUBLE}});
        GeneratedRelation relation(*input);
        // The template arguments follow the column types: INTEGER values in, a DOUBLE sum out. The
        // wrapper below gets only the raw pointer, so this owner has to stay alive beside it.
        Support::SharedPtr<ETHashAggrFnWrapper> sum(new ETHashAggrFnWrapper(
            std::make_unique<ETSumHashAggrFn<double, std::int32_t>>(input->GetColumn(1)->GetMetadata(), 0), ETValueExprPtr(new ValueColumn(relation))));
        ETHashAggWrapperFixedLengAggState wrapper(1, 1, output.get(), &context, &relation, {sum.Get()}, memory);
        ETDataRequest result(output->GetColumn(1)->GetMetadata(), true);

        // The clock starts once the relation, function and wrapper exist, so only producing and
        // reading the groups is measured.
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        std::uint64_t groups = 0;
        // Each successful move stands on one finished group, whose sum is output column 1.
        while (wrapper.MoveToNextRow())
        {
            wrapper.RetrieveData(1, result);
            double value = 0;
            std::memcpy(&value, result.GetSqlData()->GetBuffer(), sizeof(value));
            total += value;
            ++groups;
        }
        const double elapsed = Seconds(start);
        benchmark::DoNotOptimize(total);
        if (KEYS != groups)
        {
            return -1;
        }
        // Any run at all counts as a spill. The count is read here while the wrapper still owns
        // its map.
        out_spilled = wrapper.GetHashMap().GetRunCount() > 0;
        out_runs = static_cast<double>(wrapper.GetHashMap().GetRunCount());
        return elapsed;
    }

    void Run(benchmark::State& io_state, std::uint32_t in_limitMiB)
    {
        for (auto _ : io_state)
        {
            const double baseline = Baseline();
            bool spilled = false;
            double runs = 0;
            const double ours = Ours(in_limitMiB, spilled, runs);
            // Only the wrapper's time becomes the benchmark's time. The baseline shows up just in
            // its counter and in the ratio, where a value above 1 means the wrapper was slower.
            io_state.SetIterationTime(ours);
            io_state.counters["baseline_s"] = baseline;
            io_state.counters["hashagg_s"] = ours;
            io_state.counters["ratio"] = ours / baseline;
            io_state.counters["spilled"] = spilled ? 1 : 0;
            io_state.counters["runs"] = runs;
        }
    }

    void BM_HashAggregationInMemory(benchmark::State& io_state)
    {
        Run(io_state, 4096);
    }

    void BM_HashAggregationSpilling16MiB(benchmark::State& io_state)
    {
        Run(io_state, 16);
    }
}

// UseManualTime makes the library report the time set in Run; otherwise the baseline's seconds
// would be included.
BENCHMARK(BM_HashAggregationInMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_HashAggregationSpilling16MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
