// Rows keyed by a text column declared 255 long (a server's STRING) sorted by the engine's
// sorted temporary table, then every value read back. A text that fills its cell is kept
// whole in the table's long-data cache too, so a text longer than its declared length
// survives the sort: "fit, cached" is that layout with texts of 24 to 40 bytes (each row
// appends a row of the cache table and nothing more), against "fit, plain" (the same cells
// without a cache table, which refuses a longer text); "longer, cached" has texts of 300 to
// 316 bytes, which only the cached layout holds. In memory (256 MiB) and spilling (8 MiB).
// The texts differ in their first 12 bytes, which the rows keep: texts that differ only past
// the kept bytes are compared on pieces read back from the cache, at a far higher cost.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    constexpr std::size_t ROWS = 500000;

    std::vector<std::string> MakeTexts(std::size_t in_baseLength)
    {
        std::mt19937_64 random(42);
        std::vector<std::string> texts(ROWS);
        for (std::string& text : texts)
        {
            text.assign(in_baseLength + random() % 17, 'a');
            for (std::size_t i = 0; i < 12; ++i)
            {
                text[i] = static_cast<char>('a' + random() % 26);
            }
        }
        return texts;
    }

    /// Seconds to fill, sort and read back every text; the bytes read back.
    double SortTexts(const std::vector<std::string>& in_texts, bool in_fixedCells, std::uint32_t in_limitMiB, std::uint64_t& out_bytes)
    {
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = 100;
        DSI::MemoryManager memory(settings);
        DSI::TestSupport::TestMemoryContext context;
        auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 255}, {SQL_INTEGER}});
        auto text = DSI::RowBlockTesting::MakeHolder(*columns, 0);
        auto id = DSI::RowBlockTesting::MakeHolder(*columns, 1);
        std::atomic<bool> canceled{false};
        double seconds = 0;
        out_bytes = 0;
        {
            const auto start = std::chrono::steady_clock::now();
            ETSortedTemporaryTable table(&context, {{0, true}},
                                         std::make_unique<ETTemporaryTableInfo>(columns.get(), &context, false, &memory, in_fixedCells),
                                         nullptr, 64 * 1024, 8, &canceled, nullptr, SQL_NC_LOW, false, &memory);
            std::int32_t row = 0;
            for (const std::string& value : in_texts)
            {
                table.AppendRow();
                text->SetNull(false);
                text->SetLength(static_cast<std::uint32_t>(value.size()));
                std::memcpy(text->GetBuffer(), value.data(), value.size());
                id->SetNull(false);
                std::memcpy(id->GetBuffer(), &row, sizeof(row));
                ++row;
                table.WriteData(0, text.get(), nullptr);
                table.WriteData(1, id.get(), nullptr);
            }
            table.Sort();
            while (table.Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                table.RetrieveData(0, text.get(), std::int32_t(0), std::int32_t(-1));
                out_bytes += text->GetLength();
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
        return seconds;
    }

    void Run(benchmark::State& io_state, std::size_t in_baseLength, bool in_fixedCells, std::uint32_t in_limitMiB)
    {
        const std::vector<std::string> texts = MakeTexts(in_baseLength);
        std::uint64_t bytes = 0;
        for (auto _ : io_state)
        {
            io_state.SetIterationTime(SortTexts(texts, in_fixedCells, in_limitMiB, bytes));
        }
        io_state.counters["rows"] = static_cast<double>(texts.size());
        io_state.counters["bytes read"] = static_cast<double>(bytes);
    }
}

// Base length of the texts, the cached layout or not, the memory budget in MiB.
BENCHMARK_CAPTURE(Run, FitCachedInMemory, 24, true, 256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, FitPlainInMemory, 24, false, 256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, LongerCachedInMemory, 300, true, 256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, FitCachedSpilling8MiB, 24, true, 8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, FitPlainSpilling8MiB, 24, false, 8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, LongerCachedSpilling8MiB, 300, true, 8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
