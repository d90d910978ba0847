// The external merge sort (the sort operator's block size and fan-in) against std::sort of the same (key, payload) pairs, in one run:
// in memory, and spilling under a 64 MiB budget against std::sort plus writing and reading
// the same bytes with pwrite/pread.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"
#include "SQLEngine/Executor/TemporaryTable/ETMergeSort.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "SQLEngine/Executor/TemporaryTable/SortedTemporaryTableWrapper.h"
#include "DSI/DSIDefaultCollation.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    // At 16 bytes a pair this is 160,000,000 bytes, about 153 MiB: well under the 4096 MiB limit
    // of the in-memory run and more than twice the 64 MiB one.
    constexpr std::size_t ROWS = 10000000;

    double Seconds(std::chrono::steady_clock::time_point in_start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - in_start).count();
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> MakePairs()
    {
        // The fixed seed gives the same keys on each run, so timings of separate runs compare the
        // same input.
        std::mt19937_64 random(42);
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs(ROWS);
        for (std::size_t i = 0; i < ROWS; ++i)
        {
            // The cast keeps all 64 random bits, so about half of the keys are negative. The
            // payload is the pair's original position.
            pairs[i] = {static_cast<std::int64_t>(random()), static_cast<std::int64_t>(i)};
        }
        return pairs;
    }

    /// std::sort of the pairs, plus (when asked) writing them to a file and reading them back
    /// twice, as a two-pass spill would.
    double Baseline(std::vector<std::pair<std::int64_t, std::int64_t>> in_pairs, bool in_withIo)
    {
        // The pairs arrive by value: the caller's vector stays unsorted for the merge sort, and
        // the copy is made before the clock starts.
        const auto start = std::chrono::steady_clock::now();
        // Compares keys only, so pairs with equal keys may end in either order.
        std::sort(in_pairs.begin(), in_pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (in_withIo)
        {
            // A writable array, because mkstemp replaces the X characters in place.
            char path[] = "/tmp/kelvo-mergesort-bench-XXXXXX";
            const int fd = mkstemp(path);
            // The name goes at once while the open descriptor keeps the data, so the file
            // disappears at close even if the run is cut short.
            unlink(path);
            const std::size_t bytes = in_pairs.size() * sizeof(in_pairs[0]);
            const std::size_t chunk = 1 << 20;
            std::vector<char> buffer(chunk);
            // Both passes use the same offsets, so the file stays at 160,000,000 bytes while
            // 320,000,000 are written and as many read.
            for (int pass = 0; pass < 2; ++pass)
            {
                for (std::size_t offset = 0; offset < bytes; offset += chunk)
                {
                    // The last chunk is shorter: 152 full chunks of 1 MiB leave 616,448 bytes.
                    const std::size_t n = std::min(chunk, bytes - offset);
                    benchmark::DoNotOptimize(pwrite(fd, reinterpret_cast<const char*>(in_pairs.data()) + offset, n, static_cast<off_t>(offset)));
                }
                for (std::size_t offset = 0; offset < bytes; offset += chunk)
                {
                    benchmark::DoNotOptimize(pread(fd, buffer.data(), std::min(chunk, bytes - offset), static_cast<off_t>(offset)));
                }
            }
            close(fd);
        }
        return Seconds(start);
    }

    // Loads the pairs into a swap manager under the given memory limit and returns the seconds
    // spent in the sort alone; out_spilled tells whether the manager had a swap device afterwards.
    double MergeSort(const std::vector<std::pair<std::int64_t, std::int64_t>>& in_pairs, std::uint32_t in_limitMiB, std::uint64_t in_blockSize,
                     bool& out_spilled)
    {
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = 100;
        DSI::MemoryManager memory(settings);
        DSI::TestSupport::TestMemoryContext context;
        auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_BIGINT}});
        ETColumnKeyInfo key;
        // Only column 0 is a sort key, matching the baseline's comparison; the payload is just
        // carried along.
        key.m_column = 0;
        key.m_metadata = columns->GetColumn(0)->GetMetadata();
        key.m_collation = DSI::DSIDefaultCollation::Get();
        ETKeySet keys({key}, nullptr, SQL_NC_LOW);
        ETRowComparator comparator(&keys);
        double seconds = 0;
        {
            // The manager is given pointers to the context, the columns and the memory manager, so
            // it lives in an inner scope that ends before any of them, and before the memory
            // records are cleaned up.
            auto manager = std::make_unique<DSI::SwapManager>(&context, in_blockSize, columns.get(), nullptr, 256, 3,
                                                              std::make_unique<ETMSSwapAssistant>(0, &memory), false, &memory);
            for (const auto& [k, payload] : in_pairs)
            {
                // The block is asked for again for each row, since the row being appended need not
                // be in the same block as the last one.
                DSI::RowBlock* block = manager->AppendRow();
                block->WriteData(0, &k, sizeof(k));
                block->WriteData(1, &payload, sizeof(payload));
            }
            // Loading the rows is finished here and is not timed, just as the baseline receives a
            // filled vector.
            const auto start = std::chrono::steady_clock::now();
            ETMergeSort sort(SortedTemporaryTableWrapper::MAX_BLOCKS, &comparator);
            sort.Sort(manager, nullptr);
            // Taken before the scope ends, so destroying the sort and the manager is not counted.
            seconds = Seconds(start);
            out_spilled = manager->HasSwapDevice();
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
        return seconds;
    }

    // Sorts the same pairs both ways, one after the other, and reports the merge sort's time as
    // the iteration's time, with the baseline in the counters.
    void Run(benchmark::State& io_state, std::uint32_t in_limitMiB, std::uint64_t in_blockSize, bool in_withIo)
    {
        const auto pairs = MakePairs();
        for (auto _ : io_state)
        {
            const double baseline = Baseline(pairs, in_withIo);
            bool spilled = false;
            const double ours = MergeSort(pairs, in_limitMiB, in_blockSize, spilled);
            // This value is what the benchmark reports, which is why the registrations below ask
            // for manual time; generating pairs, loading rows and the baseline stay out of it.
            io_state.SetIterationTime(ours);
            io_state.counters["baseline_s"] = baseline;
            io_state.counters["mergesort_s"] = ours;
            // Above 1 the merge sort is the slower one: 3 s against a baseline of 2 s gives 1.5.
            io_state.counters["ratio"] = ours / baseline;
            io_state.counters["spilled"] = spilled ? 1 : 0;
        }
    }

    void BM_MergeSortInMemory(benchmark::State& io_state)
    {
        Run(io_state, 4096, SortedTemporaryTableWrapper::BLOCK_SIZE, false);
    }

    void BM_MergeSortSpilling64MiB(benchmark::State& io_state)
    {
        // The baseline does file reads and writes here too, so that both sides pay for I/O.
        Run(io_state, 64, SortedTemporaryTableWrapper::BLOCK_SIZE, true);
    }
}

// One iteration is fixed because each sorts ten million rows twice; otherwise the library would
// choose the number of repeats itself.
BENCHMARK(BM_MergeSortInMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MergeSortSpilling64MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
