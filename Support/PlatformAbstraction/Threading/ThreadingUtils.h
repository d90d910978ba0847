#pragma once

#include <cstdint>
#include <ctime>

// Small helpers shared by the locks of this folder.

namespace Kelvo::Support
{
    /// All bits of a 32-bit count: the value a counter of the locks and the pool must never
    /// pass, and the pool's "no limit" of threads.
    inline constexpr std::uint32_t KELVO_UINT32_MAX = UINT32_MAX;

    /// Ends the process when a threading call of the system returned an error number:
    /// "<call> failed: (<number>) <text>".
    void CheckThreadingResult(int in_result, const char* in_call) noexcept;

    /// The point on the monotonic clock in_milliseconds from now, as the timed waits of
    /// the locks here expect it. A failing clock ends the process.
    struct timespec MonotonicDeadline(std::uint32_t in_milliseconds) noexcept;
}
