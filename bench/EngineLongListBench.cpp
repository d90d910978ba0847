// The engine's own execution of statements with one long list, and of deeply nested value
// expressions, over the local query tests' table n (five rows): each statement is prepared
// (parsed, built, optimized), executed and every cell of every row read through the result,
// as a statement run in the driver is.
// - BM_LongList/<shape>/<n>: a searched CASE of n WHEN branches, a simple CASE of n branches,
//   an IN list of n values, COALESCE of n arguments and VALUES of n rows, n from 2,000 to
//   20,000. Counters: us_per_element at each size; a cost per element that grows with n is a
//   cost that grows faster than the list.
// - BM_Nested/<shape>/<levels>: NULLIF, IFNULL, COALESCE and CASE nested 10 to 40 levels deep
//   in their first operand, NULLIF and COALESCE in turn (nullif_coalesce), and that mix with a
//   sum and a CASE at each level (mixed_sum_case). Counters: us_per_level; each level adds the
//   same text, so the cost per level should stay flat.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/DSIResults.h"
#include "LocalResultReading.h"
#include "SQLEngine/Executor/Materializer/LocalQueryTestSupport.h" // tests/ is on the include path

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;

    /// The local query tests' engine, running SQL text as the engine runs a statement.
    class LongListRoad : public KelvoTest::LocalQueryFixture
    {
    public:
        void TestBody() override
        {
        }

        /// Prepares and executes the statement and reads every cell of every row; the rows.
        std::uint64_t Rows(const std::string& in_text)
        {
            const Support::kelvo_wstring text = Support::kelvo_wstring::CreateFromUTF8(in_text);
            std::unique_ptr<DSI::IQueryExecutor> prepared = Engine().Prepare(text, false);
            m_executor.reset(static_cast<DSIExtQueryExecutor*>(prepared.release()));
            ExecutePlain(*m_executor);
            DSI::DSIResults* results = m_executor->GetResults();
            results->Reset();
            DSI::IResult* result = results->GetCurrentResult();
            if (nullptr == result)
            {
                throw std::runtime_error("the engine gave no result");
            }
            const std::uint64_t rows = KelvoBench::ReadEveryCell(*result);
            m_executor.reset();
            return rows;
        }
    };

    LongListRoad& TheRoad()
    {
        // Never destroyed: the engine's fixture would go after the process's singletons.
        static LongListRoad* s_road = new LongListRoad();
        return *s_road;
    }

    using TextOf = std::function<std::string(std::size_t)>;

    /// in_each for 0 .. in_count - 1, joined by in_separator.
    std::string Listed(std::size_t in_count, const char* in_separator, const std::function<std::string(std::size_t)>& in_each)
    {
        std::string text;
        for (std::size_t i = 0; i < in_count; ++i)
        {
            text += (0 == i) ? "" : in_separator;
            text += in_each(i);
        }
        return text;
    }

    std::string Nested(std::size_t in_levels, const std::string& in_inner, const std::string& in_before, const std::string& in_after)
    {
        std::string text = in_inner;
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = in_before + text + in_after;
        }
        return text;
    }

    void RunShape(benchmark::State& io_state, const TextOf& in_text, const char* in_counter)
    {
        const std::size_t count = static_cast<std::size_t>(io_state.range(0));
        const std::string text = in_text(count);
        LongListRoad& road = TheRoad();
        double seconds = 0;
        std::uint64_t runs = 0;
        for (auto _ : io_state)
        {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(road.Rows(text));
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++runs;
        }
        io_state.counters[in_counter] = (0 == runs) ? 0.0 : seconds * 1e6 / static_cast<double>(runs * count);
        io_state.counters["text_bytes"] = static_cast<double>(text.size());
    }

    void BM_LongList(benchmark::State& io_state, TextOf in_text)
    {
        RunShape(io_state, in_text, "us_per_element");
    }

    void BM_Nested(benchmark::State& io_state, TextOf in_text)
    {
        RunShape(io_state, in_text, "us_per_level");
    }

    std::string SearchedCase(std::size_t in_count)
    {
        return "SELECT CASE " + Listed(in_count, " ", [](std::size_t i) {
                   return "WHEN k = " + std::to_string(i) + " THEN " + std::to_string(i);
               }) + " ELSE -1 END FROM n";
    }

    std::string SimpleCase(std::size_t in_count)
    {
        return "SELECT CASE k " + Listed(in_count, " ", [](std::size_t i) {
                   return "WHEN " + std::to_string(i) + " THEN " + std::to_string(i);
               }) + " ELSE -1 END FROM n";
    }

    std::string InList(std::size_t in_count)
    {
        return "SELECT k FROM n WHERE k IN (" + Listed(in_count, ", ", [](std::size_t i) { return std::to_string(i); }) + ")";
    }

    std::string Coalesce(std::size_t in_count)
    {
        return "SELECT COALESCE(" + Listed(in_count, ", ", [](std::size_t) { return std::string("k"); }) + ") FROM n";
    }

    std::string ValuesRows(std::size_t in_count)
    {
        return "VALUES " + Listed(in_count, ", ", [](std::size_t i) { return "(" + std::to_string(i) + ")"; });
    }

    std::string NestedNullIf(std::size_t in_levels)
    {
        return "SELECT " + Nested(in_levels, "k", "NULLIF(", ", 0)") + " FROM n";
    }

    std::string NestedIfNull(std::size_t in_levels)
    {
        return "SELECT " + Nested(in_levels, "k", "{fn IFNULL(", ", 0)}") + " FROM n";
    }

    std::string NestedCoalesce(std::size_t in_levels)
    {
        return "SELECT " + Nested(in_levels, "k", "COALESCE(", ", 0)") + " FROM n";
    }

    std::string NestedCase(std::size_t in_levels)
    {
        return "SELECT " + Nested(in_levels, "k", "CASE WHEN k > 9 THEN 0 ELSE ", " END") + " FROM n";
    }

    /// NULLIF around COALESCE around NULLIF ...: neither folds into the other.
    std::string NestedMixed(std::size_t in_levels)
    {
        std::string text = "k";
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = (0 == level % 2) ? ("NULLIF(" + text + ", 0)") : ("COALESCE(" + text + ", 0)");
        }
        return "SELECT " + text + " FROM n";
    }

    /// NULLIF over a sum over COALESCE over a CASE ...: every level tests a value larger
    /// than one column.
    std::string NestedMixedSumCase(std::size_t in_levels)
    {
        std::string text = "k";
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            switch (level % 3)
            {
                case 0:
                    text = "NULLIF(" + text + " + 1, 3)";
                    break;
                case 1:
                    text = "COALESCE(" + text + ", k)";
                    break;
                default:
                    text = "CASE WHEN k > 2 THEN " + text + " ELSE 0 END";
                    break;
            }
        }
        return "SELECT " + text + " FROM n";
    }

    void ListSizes(benchmark::internal::Benchmark* io_bench)
    {
        io_bench->Unit(benchmark::kMillisecond)->Iterations(1);
        for (std::int64_t size : {2000, 5000, 10000, 20000})
        {
            io_bench->Arg(size);
        }
    }

    void NestingLevels(benchmark::internal::Benchmark* io_bench)
    {
        io_bench->Unit(benchmark::kMillisecond)->Iterations(1);
        for (std::int64_t levels : {10, 20, 30, 40})
        {
            io_bench->Arg(levels);
        }
    }
}

BENCHMARK_CAPTURE(BM_LongList, searched_case, SearchedCase)->Apply(ListSizes);
BENCHMARK_CAPTURE(BM_LongList, simple_case, SimpleCase)->Apply(ListSizes);
BENCHMARK_CAPTURE(BM_LongList, in_list, InList)->Apply(ListSizes);
BENCHMARK_CAPTURE(BM_LongList, coalesce, Coalesce)->Apply(ListSizes);
BENCHMARK_CAPTURE(BM_LongList, values, ValuesRows)->Apply(ListSizes);
BENCHMARK_CAPTURE(BM_Nested, nullif, NestedNullIf)->Apply(NestingLevels);
BENCHMARK_CAPTURE(BM_Nested, ifnull, NestedIfNull)->Apply(NestingLevels);
BENCHMARK_CAPTURE(BM_Nested, coalesce, NestedCoalesce)->Apply(NestingLevels);
BENCHMARK_CAPTURE(BM_Nested, case, NestedCase)->Apply(NestingLevels);
BENCHMARK_CAPTURE(BM_Nested, nullif_coalesce, NestedMixed)->Apply(NestingLevels);
BENCHMARK_CAPTURE(BM_Nested, mixed_sum_case, NestedMixedSumCase)->Apply(NestingLevels);
