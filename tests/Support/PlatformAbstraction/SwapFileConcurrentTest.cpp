/*
 * Eight threads write to swap files of their own against one limit of 64 KiB, and after its writes
 * each thread compares the shared total with that limit. Accepted bytes and any overrun are
 * gathered in atomics, which the main thread judges after the joins. The limit belongs to the
 * class, not to a file, so it is set before the threads start and reset at the end.
 */
#include "Support/PlatformAbstraction/SwapFile.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"

using namespace Kelvo::Support;
using KelvoTest::TempDir;

// Threads with their own swap files compete for one budget: no reservation is lost, the
// limit is never passed, and every byte comes back.
TEST(SwapFileConcurrentTest, ThreadsShareOneBudgetWithoutLosingBytes)
{
    TempDir dir;
    const kelvo_wstring directory = kelvo_wstring::CreateFromUTF8(dir.Path().string());
    constexpr int THREADS = 8;
    constexpr int WRITES = 200;
    constexpr std::uint64_t LIMIT = 64 * 1024;
    SwapFile::SetSwapFileLimit(LIMIT);

    std::atomic<std::uint64_t> accepted{0};
    std::atomic<bool> overLimit{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            SwapFile file(directory, nullptr);
            // Chunks run from 100 to 107 bytes, so the threads together ask for 828 * 200 = 165600
            // bytes; while many files are open, the limit of 65536 can refuse some writes.
            const std::string chunk(100 + t, 'c');
            for (int i = 0; i < WRITES; ++i)
            {
                const std::int64_t written =
                    file.Write(ConstByteSpan(chunk.data(), static_cast<std::uint32_t>(chunk.size())));
                if (written > 0)
                {
                    accepted += static_cast<std::uint64_t>(written);
                }
                if (SwapFile::GetUsedSwapDiskSize() > LIMIT)
                {
                    overLimit = true;
                }
            }
            // The file is only appended to, so a refused write that moved the position or kept its
            // reservation would make these two differ.
            EXPECT_EQ(file.GetAccountedSize(), static_cast<std::uint64_t>(file.GetPosition()));
            // Files that end early hand their bytes to the others.
            if (0 == (t % 2))
            {
                file.Close();
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_FALSE(overLimit.load());
    EXPECT_GT(accepted.load(), 0u);
    // After the joins each file has been closed or destroyed, so a remainder here is a lost
    // release.
    EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
    SwapFile::SetSwapFileLimit(0);
}
