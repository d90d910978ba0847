#include "tools/PlatformProbes.h"

#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Kelvo
{
namespace
{
    // A lock over the whole file: from offset 0 to its end, however it grows.
    struct flock WholeFile(short in_type)
    {
        struct flock range{};
        range.l_type = in_type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 0;
        range.l_pid = 0;
        return range;
    }

    // Reads a small text file into out_text (without the line end); false on failure.
    bool ReadSmallFile(const std::string& in_path, char* out_text, std::size_t in_size)
    {
        const int fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            return false;
        }
        ssize_t length;
        do
        {
            length = ::read(fd, out_text, in_size - 1);
        } while (length < 0 && errno == EINTR);
        ::close(fd);
        if (length <= 0)
        {
            return false;
        }
        while (length > 0 && (out_text[length - 1] == '\n' || out_text[length - 1] == ' '))
        {
            --length;
        }
        out_text[length] = '\0';
        return true;
    }

    // A cache size as the kernel writes it ("1024K"); 0 when unreadable.
    unsigned long long ParseCacheSize(const char* in_text)
    {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(in_text, &end, 10);
        if (errno != 0 || end == in_text)
        {
            return 0;
        }
        switch (*end)
        {
            case 'K': return value << 10;
            case 'M': return value << 20;
            case 'G': return value << 30;
            case '\0': return value;
            default: return 0;
        }
    }

    // The smallest level-2 data or unified cache that the kernel lists for any
    // processor; 0 when none is listed.
    unsigned long long SmallestListedL2Cache()
    {
        static const char s_cpuRoot[] = "/sys/devices/system/cpu";
        DIR* cpus = ::opendir(s_cpuRoot);
        if (cpus == nullptr)
        {
            return 0;
        }
        unsigned long long smallest = 0;
        while (const dirent* cpu = ::readdir(cpus))
        {
            if (std::strncmp(cpu->d_name, "cpu", 3) != 0 || cpu->d_name[3] < '0' || cpu->d_name[3] > '9')
            {
                continue;
            }
            const std::string cacheRoot = std::string(s_cpuRoot) + "/" + cpu->d_name + "/cache";
            DIR* caches = ::opendir(cacheRoot.c_str());
            if (caches == nullptr)
            {
                continue;
            }
            while (const dirent* cache = ::readdir(caches))
            {
                if (std::strncmp(cache->d_name, "index", 5) != 0)
                {
                    continue;
                }
                const std::string base = cacheRoot + "/" + cache->d_name + "/";
                char text[64];
                if (!ReadSmallFile(base + "level", text, sizeof(text)) || std::strcmp(text, "2") != 0)
                {
                    continue;
                }
                if (ReadSmallFile(base + "type", text, sizeof(text)) && std::strcmp(text, "Instruction") == 0)
                {
                    continue;
                }
                if (!ReadSmallFile(base + "size", text, sizeof(text)))
                {
                    continue;
                }
                const unsigned long long size = ParseCacheSize(text);
                if (size != 0 && (smallest == 0 || size < smallest))
                {
                    smallest = size;
                }
            }
            ::closedir(caches);
        }
        ::closedir(cpus);
        return smallest;
    }

    std::mutex s_prognameLock;
    const std::string* s_progname = nullptr;

    // Whole-file lock of an open file description; the public form is LockFileHandle.
    int Lock(int in_fd, bool in_exclusive, bool in_callingFromTrace)
    {
        struct flock range = WholeFile(in_exclusive ? F_WRLCK : F_RDLCK);
        if (::fcntl(in_fd, F_OFD_SETLK, &range) == 0)
        {
            return 1;
        }
        int error = errno;
        if (error == EAGAIN || error == EACCES)
        {
            // Held by another open file description: wait for it.
            for (;;)
            {
                range = WholeFile(in_exclusive ? F_WRLCK : F_RDLCK);
                if (::fcntl(in_fd, F_OFD_SETLKW, &range) == 0)
                {
                    return 0;
                }
                error = errno;
                if (error != EINTR)
                {
                    break;
                }
            }
        }
        const char* type = in_exclusive ? "F_WRLCK" : "F_RDLCK";
        const std::string message = Win32ErrorToString(error, in_callingFromTrace);
        if (in_callingFromTrace)
        {
            TABORT_NOTRACE("fcntl(%d, F_OFD_SETLKW, %s): %s", in_fd, type, message.c_str());
        }
        KELVO_TRACE(KELVO_TRACE_ERROR, "fcntl(%d, F_OFD_SETLKW, %s): %s", in_fd, type, message.c_str());
        KELVO_THROW(std::runtime_error(std::string("fcntl(F_OFD_SETLKW, ") + type + ") failed: " + message));
    }

    // Releases the lock taken by Lock; the public form is UnlockFileHandle.
    int Unlock(int in_fd, bool in_callingFromTrace)
    {
        struct flock range = WholeFile(F_UNLCK);
        if (::fcntl(in_fd, F_OFD_SETLK, &range) == 0)
        {
            return 1;
        }
        const int error = errno;
        const std::string message = Win32ErrorToString(error, in_callingFromTrace);
        if (in_callingFromTrace)
        {
            TABORT_NOTRACE("fcntl(%d, F_OFD_SETLK, F_UNLCK) failed: (%d) %s", in_fd, error, message.c_str());
        }
        KELVO_TRACE(KELVO_TRACE_ERROR, "fcntl(%d, F_OFD_SETLK, F_UNLCK) failed: (%d) %s", in_fd, error, message.c_str());
        KELVO_THROW(std::runtime_error("fcntl(F_OFD_SETLK, F_UNLCK) failed: " + message));
    }
}

int LockFileHandle(int in_fd, bool in_exclusive, bool in_callingFromTrace)
{
    return Lock(in_fd, in_exclusive, in_callingFromTrace);
}

bool TryLockFileHandle(int in_fd, bool in_exclusive)
{
    for (;;)
    {
        struct flock range = WholeFile(in_exclusive ? F_WRLCK : F_RDLCK);
        if (::fcntl(in_fd, F_OFD_SETLK, &range) == 0)
        {
            return true;
        }
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
        {
            return false;
        }
        if (error != EINTR)
        {
            const std::string message = Win32ErrorToString(error, false);
            KELVO_TRACE(KELVO_TRACE_ERROR, "fcntl(%d, F_OFD_SETLK): %s", in_fd, message.c_str());
            KELVO_THROW(std::runtime_error("fcntl(F_OFD_SETLK) failed: " + message));
        }
    }
}

int UnlockFileHandle(int in_fd, bool in_callingFromTrace)
{
    return Unlock(in_fd, in_callingFromTrace);
}

int GetHandleFromFileDescriptor(int in_fd, bool in_abortOnFailure, bool in_callingFromTrace)
{
    if (in_fd >= 0 && ::fcntl(in_fd, F_GETFD) != -1)
    {
        return in_fd;
    }
    if (in_abortOnFailure || in_callingFromTrace)
    {
        KELVO_TABORT_IMPL(!in_callingFromTrace, "%d was not a valid file descriptor", in_fd);
    }
    KELVO_TRACE(KELVO_TRACE_ERROR, "%d was not a valid file descriptor", in_fd);
    KELVO_THROW(std::runtime_error("Kelvo::GetHandleFromFileDescriptor(): Invalid file descriptor"));
}

std::uint32_t GetL2CacheSize()
{
    unsigned long long size = SmallestListedL2Cache();
    if (size == 0)
    {
        const long configured = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
        size = (configured > 0) ? static_cast<unsigned long long>(configured) : 0;
    }
    if (size == 0)
    {
        KELVO_TRACE(KELVO_TRACE_ERROR, "%s", "No L2 cache information returned.");
        return KELVO_L2_CACHE_UNKNOWN;
    }
    if (size > INT32_MAX)
    {
        KELVO_TRACE(KELVO_TRACE_ERROR, "L2 cache size %llu is out of range.", size);
        return KELVO_L2_CACHE_UNKNOWN;
    }
    return static_cast<std::uint32_t>(size);
}

std::string GenerateUuidString()
{
    // Random (version 4) identifiers: nothing of the machine shows in them.
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

const char* getprogname()
{
    std::lock_guard<std::mutex> guard(s_prognameLock);
    if (s_progname != nullptr)
    {
        return s_progname->c_str();
    }
    std::string path(256, '\0');
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
        {
            const std::string message = Win32ErrorToString(errno, false);
            KELVO_TRACE(KELVO_TRACE_ERROR, "readlink(\"/proc/self/exe\") failed with error : %s", message.c_str());
            KELVO_THROW(std::runtime_error(
                "Failed to retrieve the program name using readlink(\"/proc/self/exe\"). Error: " + message));
        }
        if (static_cast<std::size_t>(length) < path.size())
        {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // Never destroyed: callers keep the pointer for the life of the process.
    s_progname = new std::string(std::move(path));
    return s_progname->c_str();
}

double GetUptimeSeconds()
{
    struct timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
}
