// The cost of a cell read's query time-out guard: a guard whose clock starts at the first
// reading at a cancellation point, the call's few points passed within it, against one whose
// clock starts at the call (a clock reading per cell) and the same call without a time-out.
// Compare the three in one run. The 4096-point calls are a long call's rows: what the
// time-out's readings add per row.
#include <atomic>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "SQLEngine/Common/SEUtilities.h"

namespace
{
    using Kelvo::SQLEngine::CheckAndThrowIfCanceled;
    using Kelvo::SQLEngine::SELocalCallDeadline;

    /// A cell read: a guard and as many cancellation points as the read passes.
    void ReadCells(benchmark::State& io_state, std::uint32_t in_timeoutMs, SELocalCallDeadline::Start in_start)
    {
        const std::atomic<bool> isCanceled{false};
        const auto points = static_cast<int>(io_state.range(0));
        for (auto _ : io_state)
        {
            const SELocalCallDeadline deadline(in_timeoutMs, in_start);
            for (int i = 0; i < points; ++i)
            {
                CheckAndThrowIfCanceled(isCanceled);
            }
            benchmark::ClobberMemory();
        }
        io_state.SetItemsProcessed(io_state.iterations());
    }

    void BM_CellWithoutTimeOut(benchmark::State& io_state)
    {
        ReadCells(io_state, 0, SELocalCallDeadline::Start::AtCall);
    }

    void BM_CellClockAtCall(benchmark::State& io_state)
    {
        ReadCells(io_state, 3600000, SELocalCallDeadline::Start::AtCall);
    }

    void BM_CellClockAtFirstReading(benchmark::State& io_state)
    {
        ReadCells(io_state, 3600000, SELocalCallDeadline::Start::AtFirstReading);
    }
}

BENCHMARK(BM_CellWithoutTimeOut)->Arg(0)->Arg(1)->Arg(4)->Arg(4096);
BENCHMARK(BM_CellClockAtCall)->Arg(0)->Arg(1)->Arg(4)->Arg(4096);
BENCHMARK(BM_CellClockAtFirstReading)->Arg(0)->Arg(1)->Arg(4)->Arg(4096);
