// 256 MiB of 64-byte rows appended to a temporary table under a 16 MiB memory budget and
// read back, against pwrite/pread of the same bytes in 1 MiB buffers to a file of the same
// folder. Compare "table_plain" and "table_compressed" with "baseline" of the same run: the
// table may take up to 2x (plain) and 3x (compressed) the baseline's time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlext.h>
#include <unistd.h>

#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h" // tests/ is on the include path
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/SwapTestSupport.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::DSI;

namespace
{
    // A row must divide BUFFER_BYTES evenly, as Baseline writes full buffers only: 1048576 / 64 =
    // 16384 rows a buffer, and 4194304 rows fill exactly 256 buffers.
    constexpr std::uint64_t ROW_BYTES = 64;
    constexpr std::uint64_t TOTAL_BYTES = 256ull << 20;
    constexpr std::uint64_t ROWS = TOTAL_BYTES / ROW_BYTES;
    constexpr std::uint64_t BUFFER_BYTES = 1 << 20;

    /// The bytes of a row: its number, then text that varies a little from row to row.
    void FillRow(std::uint64_t in_row, std::uint8_t* out_row)
    {
        std::memcpy(out_row, &in_row, 8);
        for (std::uint64_t i = 8; i < ROW_BYTES; ++i)
        {
            // The letters repeat every 23 bytes and shift by one from row to row: the last byte (i
            // = 63) is 'r' in row 0, as 63 % 23 = 17, and 's' in row 1.
            out_row[i] = static_cast<std::uint8_t>('a' + (in_row + i) % 23);
        }
    }

    std::string Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        return ((nullptr != tmp) && ('\0' != *tmp)) ? tmp : "/tmp";
    }

    MemoryManagerSettings Budget()
    {
        // The limit is a sixteenth of the data, so the table cannot keep all its rows in memory;
        // Table checks that it did swap.
        MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = 16;
        settings.m_thresholdPercent = 100;
        return settings;
    }

    void Table(benchmark::State& io_state, bool in_compressed)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_BINARY, std::int64_t(ROW_BYTES)}});
        const auto holder = RowBlockTesting::MakeHolder(*columns, 0);
        // One manager serves all iterations and is declared before the tables that point to it, so
        // it outlives them.
        MemoryManager memory(Budget());
        TestSupport::TestMemoryContext context;
        std::uint8_t row[ROW_BYTES];
        std::uint64_t checksum = 0;
        for (auto _ : io_state)
        {
            // The table is created and destroyed inside the timed part, as the baseline's file is
            // opened and closed inside its own.
            TemporaryTable table(&context, std::make_unique<TemporaryTableInfo>(columns.get()), 256, BUFFER_BYTES, 2,
                                 std::make_unique<SwapTesting::LruAssistant>(), in_compressed, &memory);
            // The holder is also the target of the reads below, so its null mark is cleared again
            // before each round of writes.
            holder->SetNull(false);
            for (std::uint64_t i = 0; i < ROWS; ++i)
            {
                // The row is built in a local array and then copied, just as in Baseline, so both
                // sides bear the same cost for generating the data.
                FillRow(i, row);
                // WriteData names a column but no row, so the row must be appended before its
                // value is written.
                table.AppendRow();
                holder->SetLength(ROW_BYTES);
                std::memcpy(holder->GetBuffer(), row, ROW_BYTES);
                table.WriteData(0, holder.get(), nullptr);
            }
            while (table.Move(TEMP_TABLE_NEXT, 0))
            {
                table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
                // One byte of each row goes into the sum, which keeps the read values in use; the
                // sum is not compared with anything, and unsigned wraparound does no harm.
                checksum += static_cast<const std::uint8_t*>(holder->GetBuffer())[ROW_BYTES - 1];
            }
            benchmark::DoNotOptimize(checksum);
            io_state.PauseTiming();
            // Without a swap device the run would have timed memory alone and could not be set
            // against file I/O, so it is reported as an error. The check itself is not timed.
            if (!table.GetSwapManager().HasSwapDevice())
            {
                io_state.SkipWithError("the table never swapped");
            }
            io_state.ResumeTiming();
        }
        // Runs after the loop, when every table that used this query ID is gone.
        memory.CleanupMemoryRecords(context.GetQueryID());
        io_state.SetBytesProcessed(std::int64_t(io_state.iterations()) * std::int64_t(TOTAL_BYTES));
    }

    void Baseline(benchmark::State& io_state)
    {
        std::vector<std::uint8_t> buffer(BUFFER_BYTES);
        const std::string path = Folder() + "/temporary-table-bench.tmp";
        std::uint8_t row[ROW_BYTES];
        std::uint64_t checksum = 0;
        for (auto _ : io_state)
        {
            // Unlinked while open, so the file vanishes at close. Unlike the table's setup check,
            // nothing in this loop is left out of the time.
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::unlink(path.c_str());
            std::uint64_t used = 0;
            std::uint64_t offset = 0;
            for (std::uint64_t i = 0; i < ROWS; ++i)
            {
                FillRow(i, row);
                std::memcpy(buffer.data() + used, row, ROW_BYTES);
                used += ROW_BYTES;
                // Equality is enough because used grows by 64 from 0 and meets 1048576 exactly
                // after 16384 rows. The last row fills the last buffer, so no tail is left to
                // write after the loop.
                if (BUFFER_BYTES == used)
                {
                    benchmark::DoNotOptimize(::pwrite(fd, buffer.data(), used, off_t(offset)));
                    offset += used;
                    used = 0;
                }
            }
            // offset now holds the total of the full buffers, 268435456, which gives 256 reads.
            // The buffer that was written from is reused as the target.
            for (std::uint64_t at = 0; at < offset; at += BUFFER_BYTES)
            {
                benchmark::DoNotOptimize(::pread(fd, buffer.data(), BUFFER_BYTES, off_t(at)));
                for (std::uint64_t r = 0; r < BUFFER_BYTES; r += ROW_BYTES)
                {
                    // Each row is copied out and its last byte summed, to match the table's
                    // retrieval into the holder.
                    std::memcpy(row, buffer.data() + r, ROW_BYTES);
                    checksum += row[ROW_BYTES - 1];
                }
            }
            benchmark::DoNotOptimize(checksum);
            ::close(fd);
        }
        io_state.SetBytesProcessed(std::int64_t(io_state.iterations()) * std::int64_t(TOTAL_BYTES));
    }
}

// The iteration count is fixed, so the library does not choose one itself: each benchmark moves
// the 256 MiB out and back three times.
BENCHMARK(Baseline)->Name("baseline")->Unit(benchmark::kMillisecond)->Iterations(3);
// The captured name is appended to the function's, so a filter has to match Table/table_plain.
BENCHMARK_CAPTURE(Table, table_plain, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Table, table_compressed, true)->Unit(benchmark::kMillisecond)->Iterations(3);
