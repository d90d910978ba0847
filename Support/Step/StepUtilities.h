#pragma once

#include <cstdint>

#include <pthread.h>

namespace Kelvo::Support
{
    /// What a host executable stores in its thread-specific slot for each thread it wants
    /// to observe. The host owns and fills it; the driver reads it and sets m_socket to -1
    /// when the exchange fails.
    struct StepChannel
    {
        /// Connection to the host; -1 for none.
        std::int32_t m_socket;

        /// NUL-terminated text put in front of every step name sent on this thread; null
        /// for none.
        const char* m_prefix;
    };

    /// The function a host executable exports as "Kelvo_GetStepKey" to observe steps: it
    /// returns the thread-specific key under which its threads keep their StepChannel.
    using StepKeyFunction = pthread_key_t* (*)();

    /// Named steps of the driver's work that a host executable can observe and pace. When
    /// the executable exports "Kelvo_GetStepKey", each step is sent, NUL-terminated, over
    /// the calling thread's channel, and the thread waits for the host's one-byte answer (0
    /// to go on). Without the export a step costs one flag test.
    class StepUtilities
    {
    public:
        /// Resolves the host's step key; called at start-up. Without the export (or with a
        /// null key) steps stay disabled; once enabled they stay enabled.
        static void GetStepKey();

        /// Announces a step on the calling thread. Prefix and name are cut to 998 bytes.
        /// A failed send or receive, or an answer other than 0, closes the channel (its
        /// socket becomes -1) and later steps of the thread send nothing; the driver's work
        /// goes on either way.
        static void SetStepName(const char* in_name);

        static bool IsEnabled() noexcept;
    };
}
