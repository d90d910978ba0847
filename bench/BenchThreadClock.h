#pragma once

// The CPU time of the calling thread: on a shared machine the wall clock also counts the time
// other processes hold the processor, which would blur a benchmark's ratio.

#include <time.h>

namespace KelvoBench
{
    inline double ThreadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
}
