#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"

#include <cerrno>

#include "Support/Assertions.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    void CheckThreadingResult(int in_result, const char* in_call) noexcept
    {
        if (in_result != 0)
        {
            kelvo_abort("%s failed: (%d) %s", in_call, in_result, Kelvo::kelvo_strerror(in_result).c_str());
        }
    }

    struct timespec MonotonicDeadline(std::uint32_t in_milliseconds) noexcept
    {
        struct timespec deadline{};
        if (::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0)
        {
            CheckThreadingResult(errno, "clock_gettime(CLOCK_MONOTONIC)");
        }
        deadline.tv_sec += static_cast<time_t>(in_milliseconds / 1000);
        deadline.tv_nsec += static_cast<long>(in_milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        return deadline;
    }
}
