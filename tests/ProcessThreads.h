#pragma once

// The number of threads of the test process, for tests that check no thread is left.

#include <cstddef>
#include <filesystem>
#include <thread>

namespace KelvoTest
{
    /// The number of threads of this process.
    inline std::size_t CountThreads()
    {
        // A sanitizer starts a helper thread of its own with the first thread the process
        // creates: create one first, so that a count taken before the test's threads is
        // comparable with one taken after.
        static const bool s_warmedUp = [] {
            std::thread([] {}).join();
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
