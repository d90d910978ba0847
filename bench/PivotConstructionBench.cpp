// Building a PIVOT node over an IN list of 2,000 and 4,000 entries. Naming stays linear in
// the number of generated columns (repeated names are found through a hash set), so the
// time for 4,000 entries should stay within 2.5 times the time for 2,000; a pairwise
// comparison of names would take four times as long.

#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "SQLEngine/AEProcessor/AETree/Relational/AEPivotTestSupport.h" // tests/ is on the include path

namespace
{
    using namespace Kelvo::SQLEngine;

    /// An engine, a connection and a statement as the tree tests have them.
    class PivotBenchEnvironment : public KelvoTest::AERelationalFixture
    {
    public:
        void TestBody() override
        {
        }

        /// SUM(x) over (k, x, f) FOR f IN (1, 2, ..., in_entries).
        std::unique_ptr<KelvoTest::PivotBuilder> Prepare(std::size_t in_entries, std::unique_ptr<AETable>& out_operand)
        {
            out_operand = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"f", SQL_INTEGER}});
            auto builder = std::make_unique<KelvoTest::PivotBuilder>(Context());
            builder->AddAggregate(out_operand.get(), 7, 1, nullptr);
            builder->AddFor(out_operand.get(), 2);
            m_texts.resize(in_entries);
            for (std::size_t index = 0; index < in_entries; ++index)
            {
                m_texts[index] = std::to_string(index + 1);
                builder->AddEntry({{{m_texts[index].c_str(), PS_LITERAL_USINT}}});
            }
            return builder;
        }

    private:
        std::vector<std::string> m_texts;
    };

    void BM_PivotConstruction(benchmark::State& io_state)
    {
        PivotBenchEnvironment environment;
        const auto entries = static_cast<std::size_t>(io_state.range(0));
        for (auto _ : io_state)
        {
            io_state.PauseTiming();
            std::unique_ptr<AETable> operand;
            std::unique_ptr<KelvoTest::PivotBuilder> builder = environment.Prepare(entries, operand);
            io_state.ResumeTiming();
            std::unique_ptr<AEPivot> pivot = builder->Build(std::move(operand));
            benchmark::DoNotOptimize(pivot.get());
            io_state.PauseTiming();
            pivot.reset();
            builder.reset();
            io_state.ResumeTiming();
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations() * entries));
    }
    BENCHMARK(BM_PivotConstruction)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);
}
