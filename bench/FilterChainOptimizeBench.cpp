// The local optimizer on the flat condition chains a generated WHERE clause holds: a chain of n
// AND terms (each conjunct placed on its own) against a chain of n OR terms of the same
// comparisons (placed as one unit), the baseline of the run, at 250, 500 and 995 terms (995 is
// about the longest chain the parse takes). The time per term should not grow with the chain:
// counters us_per_term at each size, and_per_or (the AND chain's time over the OR chain's) and
// growth (the largest size's time per term over the middle size's) on the AND rows.
//
// One table (t.a <> i) and two tables (half the terms on u, with a join condition) are timed:
// with two, conjuncts move and the chain's ANDs go as they do.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizerTestSupport.h" // from tests/
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

namespace
{
    using Kelvo::SQLEngine::AEStatement;

    /// The optimizer tests' engine (tables t and u), with the rewriting passes switched on.
    class ChainEnvironment : public KelvoTest::KelvoOptimizerFixture
    {
    public:
        ChainEnvironment()
        {
            SetUp();
            SetEngineProperty(Kelvo::SQLEngine::DEP_OPTIMIZE_TREE, u"Y");
        }

        void TestBody() override
        {
        }

        std::unique_ptr<AEStatement> BuildText(const std::u16string& in_text)
        {
            return Build(in_text.c_str());
        }

        void OptimizeTree(AEStatement* io_statement)
        {
            Optimize(io_statement);
        }
    };

    std::u16string ChainText(std::int64_t in_terms, bool in_isAnd, bool in_twoTables)
    {
        std::string text = in_twoTables ? "SELECT t.a FROM t, u WHERE u.x = t.b AND " : "SELECT t.a FROM t WHERE ";
        for (std::int64_t i = 0; i < in_terms; ++i)
        {
            if (0 != i)
            {
                text += in_isAnd ? " AND " : " OR ";
            }
            text += (in_twoTables && (1 == i % 2)) ? "u.x <> " : "t.a <> ";
            text += std::to_string(i);
        }
        return std::u16string(text.begin(), text.end());
    }

    /// Seconds per term of the last OR run of each (size, tables), read by the AND run after it.
    std::map<std::pair<std::int64_t, bool>, double>& OrSecondsPerTerm()
    {
        static auto* s_seconds = new std::map<std::pair<std::int64_t, bool>, double>();
        return *s_seconds;
    }

    std::map<bool, double>& MiddleAndSecondsPerTerm()
    {
        static auto* s_seconds = new std::map<bool, double>();
        return *s_seconds;
    }

    void BM_OptimizeChain(benchmark::State& io_state)
    {
        const std::int64_t terms = io_state.range(0);
        const bool isAnd = (0 != io_state.range(1));
        const bool twoTables = (0 != io_state.range(2));
        ChainEnvironment environment;
        const std::u16string text = ChainText(twoTables ? terms - 1 : terms, isAnd, twoTables);
        double seconds = 0;
        std::int64_t runs = 0;
        for (auto _ : io_state)
        {
            io_state.PauseTiming();
            std::unique_ptr<AEStatement> statement = environment.BuildText(text);
            if (!statement)
            {
                io_state.SkipWithError("the engine refused the statement");
                return;
            }
            io_state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            environment.OptimizeTree(statement.get());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++runs;
            io_state.PauseTiming();
            statement.reset();
            io_state.ResumeTiming();
        }
        const double perTerm = seconds / static_cast<double>(runs) / static_cast<double>(terms);
        io_state.counters["us_per_term"] = perTerm * 1e6;
        if (!isAnd)
        {
            OrSecondsPerTerm()[{terms, twoTables}] = perTerm;
            return;
        }
        const auto baseline = OrSecondsPerTerm().find({terms, twoTables});
        if (baseline != OrSecondsPerTerm().end())
        {
            io_state.counters["and_per_or"] = perTerm / baseline->second;
        }
        if (500 == terms)
        {
            MiddleAndSecondsPerTerm()[twoTables] = perTerm;
        }
        else if ((995 == terms) && (0 != MiddleAndSecondsPerTerm().count(twoTables)))
        {
            io_state.counters["growth"] = perTerm / MiddleAndSecondsPerTerm()[twoTables];
        }
    }

    // The OR chain of each size before the AND chain it is the baseline of; sizes in order.
    void ChainArguments(benchmark::internal::Benchmark* io_benchmark)
    {
        for (const std::int64_t twoTables : {0, 1})
        {
            for (const std::int64_t terms : {250, 500, 995})
            {
                io_benchmark->Args({terms, 0, twoTables});
                io_benchmark->Args({terms, 1, twoTables});
            }
        }
    }

    BENCHMARK(BM_OptimizeChain)->Apply(ChainArguments)->ArgNames({"terms", "and", "two_tables"})->Unit(benchmark::kMicrosecond);
}
