#pragma once

// Running a call on a thread with a small stack, as application threads and thread pools
// often have, to show that deep trees are handled without recursion.

#include <pthread.h>

#include <cstddef>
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
}
