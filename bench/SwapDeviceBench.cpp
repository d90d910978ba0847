// 256 MiB of row blocks through a swap device against pwrite/pread of the same bytes to a
// file of the same folder. Compare the time of the "device" rows with the "baseline" rows
// of the same direction: plain ("swap") and encrypted ("encrypted") swap files.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlext.h>
#include <unistd.h>

#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/DiskSwapDevice.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h" // tests/ is on the include path

using namespace Kelvo;
using namespace Kelvo::DSI;

namespace
{
    // This is the manager's block size as well as the baseline's pwrite and pread size, so both
    // sides move the same amount per call: 268435456 / 1048576 = 256 calls.
    constexpr std::uint64_t BLOCK_BYTES = 1 << 20;
    constexpr std::uint64_t TOTAL_BYTES = 256ull << 20;
    constexpr std::uint64_t BLOCKS = TOTAL_BYTES / BLOCK_BYTES;

    /// One full uncompressed block of 1 MiB (64 rows of a 16376-byte text column).
    struct BlockSource
    {
        BlockSource()
        {
            // 64 rows of 16376 bytes make 1048064 bytes, which leaves 512 bytes of the 1 MiB
            // block, 8 a row, for anything else the block keeps. A change to the column width, the
            // row count or BLOCK_BYTES must keep this balance.
            columns = RowBlockTesting::MakeColumns({{SQL_VARCHAR, 16376}});
            manager = std::make_unique<SwapManager>(&context, BLOCK_BYTES, columns.get(), nullptr, 0, 1,
                                                    std::make_unique<RowBlockTesting::CountingAssistant>(), false);
            const std::string text(16376, 'x');
            for (int row = 0; row < 64; ++row)
            {
                // The pointer is replaced on each pass, so block ends as the one that took the
                // last row, and rows is the count of that block alone.
                block = manager->AppendRow();
                block->WriteData(0, text.data(), static_cast<std::uint32_t>(text.size()));
            }
            rows = block->GetRowCount();
        }

        // The manager is built from pointers to context and columns, so both are declared before
        // it and would be destroyed after it. block is borrowed and never deleted here.
        TestSupport::TestMemoryContext context;
        std::unique_ptr<DSIResultSetColumns> columns;
        std::unique_ptr<SwapManager> manager;
        RowBlock* block = nullptr;
        std::uint32_t rows = 0;
    };

    BlockSource& Source()
    {
        // Built on the first call and never deleted, so every Device run shares one block and no
        // destructor runs at exit.
        static BlockSource* s_source = new BlockSource();
        return *s_source;
    }

    Support::kelvo_wstring Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; the null test must come first because the second test
        // dereferences the pointer.
        return Support::kelvo_wstring::CreateFromUTF8((nullptr != tmp) && ('\0' != *tmp) ? tmp : "/tmp");
    }

    void Device(benchmark::State& io_state, bool in_encrypt, bool in_read)
    {
        BlockSource& source = Source();
        // Declared outside the loop so that it outlives each device whose file is created with it.
        MemoryManager memory(MemoryManagerSettings{});
        for (auto _ : io_state)
        {
            io_state.PauseTiming();
            auto owned = std::make_unique<DiskSwapDevice>(source.manager.get(), FileFactory::Create(nullptr, memory, in_encrypt, Folder()));
            DiskSwapDevice& device = *owned;
            if (in_read)
            {
                for (std::uint64_t i = 0; i < BLOCKS; ++i)
                {
                    // The same block is flushed under a new row range each time, so the device
                    // gets 256 distinct blocks without refilling: with 64 rows, i = 3 covers rows
                    // 192 to 255. ReadBlock below asks for the same start rows.
                    source.block->SetRowRange(i * source.rows, source.rows);
                    device.FlushBlock(source.block);
                }
                // Flushed while the clock is stopped, so this cost is not charged to the reads.
                device.GetFile().Flush();
            }
            // Reads go to a block of their own, which leaves the shared source block's contents
            // alone; it is allocated before the clock resumes.
            auto target = std::make_unique<RowBlock>(&source.manager->GetBlockProperties());
            io_state.ResumeTiming();
            for (std::uint64_t i = 0; i < BLOCKS; ++i)
            {
                if (in_read)
                {
                    benchmark::DoNotOptimize(device.ReadBlock(i * source.rows, target.get()));
                }
                else
                {
                    source.block->SetRowRange(i * source.rows, source.rows);
                    device.FlushBlock(source.block);
                }
            }
            // Part of the measured time in both directions.
            device.GetFile().Flush();
            io_state.PauseTiming();
            // Released by hand while the clock is stopped; left to the end of the scope, both
            // would be destroyed after ResumeTiming and be timed.
            target.reset();
            owned.reset();
            io_state.ResumeTiming();
        }
        // The last flush leaves the shared block at row 255 * 64 = 16320, so its range is put back
        // for the next run.
        source.block->SetRowRange(0, source.rows);
        io_state.SetBytesProcessed(std::int64_t(io_state.iterations()) * std::int64_t(TOTAL_BYTES));
    }

    void Baseline(benchmark::State& io_state, bool in_read)
    {
        std::vector<std::uint8_t> buffer(BLOCK_BYTES, 'x');
        const std::string path = Folder().GetAsUTF8() + "/swap-device-bench.tmp";
        for (auto _ : io_state)
        {
            io_state.PauseTiming();
            // The name is removed right after the open, but the file lives on until the descriptor
            // is closed, so nothing stays in the folder even if the run is cut short.
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::unlink(path.c_str());
            if (in_read)
            {
                for (std::uint64_t i = 0; i < BLOCKS; ++i)
                {
                    benchmark::DoNotOptimize(::pwrite(fd, buffer.data(), BLOCK_BYTES, off_t(i * BLOCK_BYTES)));
                }
            }
            io_state.ResumeTiming();
            for (std::uint64_t i = 0; i < BLOCKS; ++i)
            {
                if (in_read)
                {
                    // Nothing here syncs the file or drops the page cache, so these reads can be
                    // answered from memory.
                    benchmark::DoNotOptimize(::pread(fd, buffer.data(), BLOCK_BYTES, off_t(i * BLOCK_BYTES)));
                }
                else
                {
                    benchmark::DoNotOptimize(::pwrite(fd, buffer.data(), BLOCK_BYTES, off_t(i * BLOCK_BYTES)));
                }
            }
            // Closing frees the storage of the unlinked file, which is kept out of the time.
            io_state.PauseTiming();
            ::close(fd);
            io_state.ResumeTiming();
        }
        io_state.SetBytesProcessed(std::int64_t(io_state.iterations()) * std::int64_t(TOTAL_BYTES));
    }
}

BENCHMARK_CAPTURE(Baseline, write_baseline, false)->Unit(benchmark::kMillisecond)->Iterations(4);
// The flags are in_encrypt, then in_read.
BENCHMARK_CAPTURE(Device, write_device_swap, false, false)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Device, write_device_encrypted, true, false)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Baseline, read_baseline, true)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Device, read_device_swap, false, true)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Device, read_device_encrypted, true, true)->Unit(benchmark::kMillisecond)->Iterations(4);
