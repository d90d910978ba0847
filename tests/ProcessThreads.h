#pragma once

// The number of threads of the test process, for tests that check no thread is left.

#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace KelvoTest
{
    /// The number of threads of this process.
    inline std::size_t CountThreads()
    {
        // A sanitizer starts a helper thread of its own with the first thread the process
        // creates: create one first, so that a count taken before the test's threads is
        // comparable with one taken after.
        static const bool s_warmedUp = [] {
            long tid = 0;
            std::thread([&tid] { tid = ::syscall(SYS_gettid); }).join();
            // A joined thread can still be listed for a moment after join returns (the
            // kernel wakes the joiner before it takes the thread out of the process): wait
            // until it is gone, so that it is not counted.
            const std::filesystem::path entry = "/proc/self/task/" + std::to_string(tid);
            while (std::filesystem::exists(entry))
            {
                std::this_thread::yield();
            }
            return true;
        }();
        (void)s_warmedUp;
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        {
            ++count;
        }
        return count;
    }
}
