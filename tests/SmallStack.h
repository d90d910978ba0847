#pragma once

// Running a call on a thread with a small stack, as application threads and thread pools
// often have, to show that deep trees are handled without recursion.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include <gtest/gtest.h>

namespace KelvoTest
{
    /// The stack of the thread the deep trees are handled on: small next to the 8 MiB of a
    /// main thread.
    inline constexpr std::size_t SMALL_STACK_BYTES = 1024 * 1024;

    /// Runs the call on a new thread with a stack of the given size and waits for it; an
    /// exception of the call is rethrown here, not lost with the thread.
    inline void RunOnStack(std::size_t in_stackBytes, const std::function<void()>& in_call)
    {
        struct Job
        {
            const std::function<void()>* m_call;
            std::exception_ptr m_error;
        };
        Job job{&in_call, nullptr};
        pthread_attr_t attributes;
        ASSERT_EQ(0, pthread_attr_init(&attributes));
        ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, in_stackBytes));
        pthread_t thread;
        const int created = pthread_create(
            &thread,
            &attributes,
            [](void* in_job) -> void* {
                Job& running = *static_cast<Job*>(in_job);
                try
                {
                    (*running.m_call)();
                }
                catch (...)
                {
                    running.m_error = std::current_exception();
                }
                return nullptr;
            },
            &job);
        pthread_attr_destroy(&attributes);
        ASSERT_EQ(0, created);
        ASSERT_EQ(0, pthread_join(thread, nullptr));
        if (job.m_error)
        {
            std::rethrow_exception(job.m_error);
        }
    }

    namespace StackDepthDetail
    {
        /// What a stack word holds until a call writes it.
        inline constexpr std::uint64_t PAINT = 0x5ca1ab1e0ddba11ULL;

        /// The bytes of the calling thread's stack below the caller's frame that may be painted:
        /// its lowest address and how far up from there.
        inline bool StackBelowHere(std::uintptr_t& out_lowest, std::uintptr_t& out_top)
        {
            pthread_attr_t attributes;
            if (0 != pthread_getattr_np(pthread_self(), &attributes))
            {
                return false;
            }
            void* lowest = nullptr;
            std::size_t size = 0;
            const bool isKnown = (0 == pthread_attr_getstack(&attributes, &lowest, &size));
            pthread_attr_destroy(&attributes);
            // Off the guard at the bottom, and below this frame with a margin for the calls
            // that paint and read.
            out_lowest = reinterpret_cast<std::uintptr_t>(lowest) + 16 * 1024;
            out_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - 4 * 1024;
            return isKnown && (out_top > out_lowest);
        }

        // Stack words below the frame are read and written as they are, whatever the
        // sanitizer last marked them as.
        [[gnu::noinline]] __attribute__((no_sanitize("address", "thread"))) inline void Paint(std::uintptr_t in_lowest, std::uintptr_t in_top)
        {
            for (auto* word = reinterpret_cast<volatile std::uint64_t*>(in_lowest);
                 reinterpret_cast<std::uintptr_t>(word) + sizeof(std::uint64_t) <= in_top; ++word)
            {
                *word = PAINT;
            }
        }

        /// The lowest painted address a call wrote.
        [[gnu::noinline]] __attribute__((no_sanitize("address", "thread"))) inline std::uintptr_t LowestWritten(std::uintptr_t in_lowest, std::uintptr_t in_top)
        {
            for (auto* word = reinterpret_cast<volatile std::uint64_t*>(in_lowest);
                 reinterpret_cast<std::uintptr_t>(word) + sizeof(std::uint64_t) <= in_top; ++word)
            {
                if (PAINT != *word)
                {
                    return reinterpret_cast<std::uintptr_t>(word);
                }
            }
            return in_top;
        }
    }

    /// The most stack the call used on this thread below the caller's frame, in bytes, found by
    /// painting the free stack before the call and reading how far down it was written.
    /// Nothing the call runs on other threads counts. 0 when the thread's stack is unknown.
    [[gnu::noinline]] inline std::size_t StackDepthOf(const std::function<void()>& in_call)
    {
        std::uintptr_t lowest = 0;
        std::uintptr_t top = 0;
        if (!StackDepthDetail::StackBelowHere(lowest, top))
        {
            in_call();
            return 0;
        }
        StackDepthDetail::Paint(lowest, top);
        in_call();
        return top - StackDepthDetail::LowestWritten(lowest, top);
    }
}
