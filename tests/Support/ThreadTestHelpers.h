#pragma once

// Helpers for tests of threads and locks: the kernel's view of a thread (to know it is
// blocked before acting on it) and a gate built on the standard library, so that a test
// never synchronises through the code it tests.

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace KelvoTest
{
    // The kernel id of the calling thread.
    inline pid_t CurrentThreadId()
    {
        return static_cast<pid_t>(::syscall(SYS_gettid));
    }

    // The state letter of a thread of this process ('R' running, 'S' sleeping, ...); '?'
    // when it cannot be read (the thread has ended).
    inline char ThreadState(pid_t in_threadId)
    {
        std::ifstream stat("/proc/self/task/" + std::to_string(in_threadId) + "/stat");
        std::string text;
        std::getline(stat, text);
        // The command name in parentheses may hold blanks: the state follows the last ')'.
        const std::string::size_type close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size())
        {
            return '?';
        }
        return text[close + 2];
    }

    // Waits until a thread sleeps in the kernel, or has ended. Callers make sure that the
    // only place the thread can sleep from then on is the wait they mean.
    inline void WaitUntilAsleep(pid_t in_threadId)
    {
        for (;;)
        {
            const char state = ThreadState(in_threadId);
            if (state == 'S' || state == '?' || state == 'Z' || state == 'X')
            {
                return;
            }
            std::this_thread::yield();
        }
    }

    template <typename TPredicate>
    void SpinUntil(TPredicate in_predicate)
    {
        while (!in_predicate())
        {
            std::this_thread::yield();
        }
    }

    // A gate that threads wait at until it is opened; it stays open.
    class Gate
    {
    public:
        void Open()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_open = true;
            }
            m_condition.notify_all();
        }

        void Pass()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this] { return m_open; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_condition;
        bool m_open = false;
    };
}
