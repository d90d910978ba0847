#include "tools/PlatformProbes.h"

#include "TraceChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Kelvo;

// Threads holding their own open file descriptions of one file exclude each other
// as processes do: at most one is ever inside the locked section.
TEST(PlatformProbesConcurrentTest, WholeFileLockSerialisesSeparateDescriptions)
{
    KelvoTest::TempDirectory dir;
    const std::string path = dir / "shared";
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> sections{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            for (int i = 0; i < 200; ++i)
            {
                LockFileHandle(fd, true, false);
                if (inside.fetch_add(1) != 0)
                {
                    overlaps.fetch_add(1);
                }
                sections.fetch_add(1);
                inside.fetch_sub(1);
                UnlockFileHandle(fd, false);
            }
            ::close(fd);
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(800, sections.load());
}
