#pragma once

// The number of threads of the test process, for tests that check no thread is left.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace KelvoTest
{
    /// Whether the thread of the given /proc/self/task entry still runs: a thread that has
    /// just ended (even one already joined) can stay listed for a moment as dead or zombie.
    inline bool IsLiveTask(const std::filesystem::path& in_entry)
    {
        // Read with the system calls: a thread that ends while its file is read makes the read
        // fail (ESRCH), and a file stream turns that failure into an exception.
        std::string stat;
        const int file = ::open((in_entry / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
        {
            return false;
        }
        char buffer[1024];
        ssize_t got = 0;
        while ((got = ::read(file, buffer, sizeof(buffer))) > 0)
        {
            stat.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(file);
        if (got < 0)
        {
            return false;
        }
        const std::size_t end = stat.rfind(')');
        if ((std::string::npos == end) || (stat.size() < end + 3))
        {
            // Gone while being read.
            return false;
        }
        const char state = stat[end + 2];
        if (('Z' == state) || ('X' == state) || ('x' == state))
        {
            return false;
        }
        // A thread whose exit has released the process's memory map (which is when a join of
        // it returns) reads a virtual size of 0 while it is still listed: it runs no more code.
        // The size is the 23rd field; the fields after the name start with the 3rd, the state.
        std::size_t field = 3;
        std::size_t at = end + 2;
        while ((field < 23) && (std::string::npos != at))
        {
            at = stat.find(' ', at);
            if (std::string::npos != at)
            {
                ++at;
                ++field;
            }
        }
        return (std::string::npos == at) || ('0' != stat[at]) || ((at + 1 < stat.size()) && (' ' != stat[at + 1]));
    }

    /// The number of live threads of this process.
    inline std::size_t CountThreads()
    {
        // A sanitizer starts a helper thread of its own with the first thread the process
        // creates: create one first, so that a count taken before the test's threads is
        // comparable with one taken after.
        static const bool s_warmedUp = [] {
            pid_t id = 0;
            std::thread([&id] { id = static_cast<pid_t>(::syscall(SYS_gettid)); }).join();
            // The joined thread stays listed (and can read as live) until the kernel finishes
            // its exit: the first count, usually a test's count before, must not include it.
            const std::string entry = "/proc/self/task/" + std::to_string(id);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((0 == ::access(entry.c_str(), F_OK)) && (std::chrono::steady_clock::now() < deadline))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        }();
        (void)s_warmedUp;
        std::size_t count = 0;
        // Entries come and go while the folder is read: errors are codes, never exceptions.
        std::error_code error;
        for (std::filesystem::directory_iterator entry("/proc/self/task", error), end; !error && (entry != end);
             entry.increment(error))
        {
            if (IsLiveTask(entry->path()))
            {
                ++count;
            }
        }
        return count;
    }

    /// The number of live threads once those already joined have left: a joined thread is
    /// listed as running until the kernel finishes its exit, which a loaded machine can delay.
    /// Counts again for up to five seconds while more than the expected number are listed; a
    /// thread that really was left behind still shows in the count returned.
    inline std::size_t SettledThreadCount(std::size_t in_expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t count = CountThreads();
        while ((count > in_expected) && (std::chrono::steady_clock::now() < deadline))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            count = CountThreads();
        }
        return count;
    }

    /// Makes thread creation fail while it lives (threads made with the default attributes,
    /// as std::thread makes them): every new thread would need an impossible stack.
    class ThreadCreationFailure
    {
    public:
        ThreadCreationFailure()
        {
            pthread_attr_t attributes;
            ::pthread_getattr_default_np(&attributes);
            ::pthread_attr_getstacksize(&attributes, &m_savedStackSize);
            ::pthread_attr_setstacksize(&attributes, std::size_t(1) << 50);
            m_active = ::pthread_setattr_default_np(&attributes) == 0;
            ::pthread_attr_destroy(&attributes);
        }

        ~ThreadCreationFailure()
        {
            pthread_attr_t attributes;
            ::pthread_getattr_default_np(&attributes);
            ::pthread_attr_setstacksize(&attributes, m_savedStackSize);
            ::pthread_setattr_default_np(&attributes);
            ::pthread_attr_destroy(&attributes);
        }

        bool Active() const
        {
            return m_active;
        }

    private:
        std::size_t m_savedStackSize = 0;
        bool m_active = false;
    };
}
