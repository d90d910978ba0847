#pragma once

// Small platform probes of the low-level tools: whole-file locks, the descriptor
// behind a stream, the level-2 cache size, a new UUID as text, the program's
// path and the uptime.
//
// Functions taking in_callingFromTrace end the process (without tracing) on a
// failure when the caller is the trace itself, instead of tracing and throwing.

#include <cstdint>
#include <string>

namespace Kelvo
{
    // Returned by GetL2CacheSize when the size cannot be determined.
    inline constexpr std::uint32_t KELVO_L2_CACHE_UNKNOWN = UINT32_MAX;

    // Takes a whole-file lock (exclusive or shared) on an open file descriptor for
    // its open file description, waiting until it is granted. Returns non-zero when
    // the lock was granted at once, 0 when it was granted after waiting. Failures
    // throw std::runtime_error, or end the process with in_callingFromTrace.
    int LockFileHandle(int in_fd, bool in_exclusive, bool in_callingFromTrace);

    // Takes the whole-file lock only when it is free: true when granted, false when another
    // open file description holds it (nothing waits). Other failures throw
    // std::runtime_error.
    bool TryLockFileHandle(int in_fd, bool in_exclusive);

    // Releases the whole-file lock; returns non-zero. Failures as above.
    int UnlockFileHandle(int in_fd, bool in_callingFromTrace);

    // The descriptor itself once checked to be open. An invalid descriptor throws
    // std::runtime_error, or ends the process with in_abortOnFailure or
    // in_callingFromTrace.
    int GetHandleFromFileDescriptor(int in_fd, bool in_abortOnFailure, bool in_callingFromTrace);

    // Size of the processor's level-2 cache in bytes (the smallest one when they
    // differ), or KELVO_L2_CACHE_UNKNOWN. Never throws for system failures.
    std::uint32_t GetL2CacheSize();

    // A new random UUID as 36 lower-case hexadecimal characters in 8-4-4-4-12 groups.
    std::string GenerateUuidString();

    // Full path of the process executable; throws std::runtime_error when it cannot
    // be read (tried again at the next call).
    const char* getprogname();

    // Seconds on the monotonic clock.
    double GetUptimeSeconds();
}
