// A lock-wait profile for the thread-scaling benchmark: this program's own definitions of
// the mutex and read-write lock entry points stand in front of the C library's for every
// library loaded into it (the driver manager and the driver included, without a preload).
// A lock that is free is taken at once and not counted; a lock that must be waited for is
// timed, and the wait is charged to the call stack that asked for it. The counting runs
// only while the benchmark turns it on (its threads' run); at exit the stacks that waited
// longest are written to standard error, symbolised by addr2line.
//   KELVO_LOCK_PROFILE_FRAMES=N  frames of the stack that tell one site from another (6);
//   KELVO_LOCK_PROFILE_SITES=N   sites written (15).

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
    using MutexFunction = int (*)(pthread_mutex_t*);
    using RWLockFunction = int (*)(pthread_rwlock_t*);

    constexpr int PROFILE_FRAMES = 12;
    /// Frames skipped at the top of a stack: this file's own.
    constexpr int PROFILE_SKIPPED = 2;
    constexpr std::size_t PROFILE_SITES = 8192;

    struct ProfileSite
    {
        std::atomic<std::uint64_t> m_key{0};
        std::atomic<std::uint64_t> m_waits{0};
        std::atomic<std::uint64_t> m_nanoseconds{0};
        std::array<void*, PROFILE_FRAMES> m_frames{};
        int m_depth = 0;
    };

    std::atomic<bool> s_enabled{false};
    /// Frames of a stack that tell one site from another (KELVO_LOCK_PROFILE_FRAMES, 6).
    int s_groupFrames = 6;
    std::atomic<std::uint64_t> s_lostWaits{0};
    ProfileSite* s_sites = nullptr;
    MutexFunction s_mutexLock = nullptr;
    RWLockFunction s_readLock = nullptr;
    RWLockFunction s_writeLock = nullptr;

    std::uint64_t ProfileNow()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    }

    void ProfileCharge(std::uint64_t in_nanoseconds)
    {
        void* frames[PROFILE_FRAMES + PROFILE_SKIPPED];
        const int depth = std::min(s_groupFrames, backtrace(frames, PROFILE_FRAMES + PROFILE_SKIPPED) - PROFILE_SKIPPED);
        if (depth <= 0)
        {
            return;
        }
        std::uint64_t key = 1469598103934665603u;
        for (int frame = 0; frame < depth; ++frame)
        {
            key = (key ^ reinterpret_cast<std::uintptr_t>(frames[frame + PROFILE_SKIPPED])) * 1099511628211u;
        }
        key |= 1;
        for (std::size_t probe = 0; probe < PROFILE_SITES; ++probe)
        {
            ProfileSite& site = s_sites[(key + probe) % PROFILE_SITES];
            std::uint64_t found = site.m_key.load(std::memory_order_acquire);
            if (0 == found)
            {
                // The stack is written before the key is published with a second mark, so
                // that the dump never reads a half-written stack.
                if (site.m_key.compare_exchange_strong(found, 2, std::memory_order_acq_rel))
                {
                    std::copy(frames + PROFILE_SKIPPED, frames + PROFILE_SKIPPED + depth, site.m_frames.begin());
                    site.m_depth = depth;
                    site.m_key.store(key, std::memory_order_release);
                    found = key;
                }
            }
            while (2 == found)
            {
                sched_yield();
                found = site.m_key.load(std::memory_order_acquire);
            }
            if (found == key)
            {
                site.m_waits.fetch_add(1, std::memory_order_relaxed);
                site.m_nanoseconds.fetch_add(in_nanoseconds, std::memory_order_relaxed);
                return;
            }
        }
        s_lostWaits.fetch_add(1, std::memory_order_relaxed);
    }

    template <typename TLock, typename TFunction>
    int ProfileWait(TLock* in_lock, int (*in_try)(TLock*), TFunction in_real)
    {
        if (0 == in_try(in_lock))
        {
            return 0;
        }
        if (nullptr == in_real)
        {
            // Before the real entry points are found (the loader's first moments).
            int result = 0;
            while (0 != (result = in_try(in_lock)))
            {
                if (EBUSY != result)
                {
                    return result;
                }
                sched_yield();
            }
            return 0;
        }
        if (!s_enabled.load(std::memory_order_relaxed))
        {
            return in_real(in_lock);
        }
        const std::uint64_t start = ProfileNow();
        const int result = in_real(in_lock);
        ProfileCharge(ProfileNow() - start);
        return result;
    }

    std::string ProfileBaseName(const std::string& in_path)
    {
        const std::size_t slash = in_path.rfind('/');
        return (std::string::npos == slash) ? in_path : in_path.substr(slash + 1);
    }

    /// Names of the addresses: function and source line, from one addr2line run per library
    /// (a large library takes a while to read).
    std::map<void*, std::string> ProfileSymbols(const std::vector<void*>& in_addresses)
    {
        std::map<void*, std::string> names;
        std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byLibrary;
        for (void* const address : in_addresses)
        {
            Dl_info info{};
            if ((0 == dladdr(address, &info)) || (nullptr == info.dli_fname))
            {
                char text[32];
                std::snprintf(text, sizeof(text), "%p", address);
                names[address] = text;
                continue;
            }
            names[address] = std::string((nullptr != info.dli_sname) ? info.dli_sname : "?") + "  [" + ProfileBaseName(info.dli_fname) + "]";
            // A return address is one past its call: the call itself is asked for.
            byLibrary[info.dli_fname].emplace_back(
                address, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1);
        }
        for (const auto& [library, addresses] : byLibrary)
        {
            std::string command = "addr2line -f -C -e '" + library + "'";
            for (const auto& [address, offset] : addresses)
            {
                char hex[32];
                std::snprintf(hex, sizeof(hex), " 0x%zx", static_cast<std::size_t>(offset));
                command += hex;
            }
            command += " 2>/dev/null";
            FILE* const pipe = popen(command.c_str(), "r");
            if (nullptr == pipe)
            {
                continue;
            }
            const auto readLine = [pipe](std::string& out_line) {
                char buffer[8192];
                if (nullptr == std::fgets(buffer, sizeof(buffer), pipe))
                {
                    return false;
                }
                out_line = buffer;
                while (!out_line.empty() && ('\n' == out_line.back()))
                {
                    out_line.pop_back();
                }
                return true;
            };
            for (const auto& [address, offset] : addresses)
            {
                std::string name;
                std::string line;
                if (!readLine(name) || !readLine(line))
                {
                    break;
                }
                if (name.empty() || ("??" == name))
                {
                    continue;
                }
                if (name.size() > 110)
                {
                    name = name.substr(0, 107) + "...";
                }
                line = ProfileBaseName(line);
                const bool isKnown = !line.empty() && ('?' != line[0]);
                names[address] = name + "  [" + ProfileBaseName(library) + (isKnown ? " " + line : "") + "]";
            }
            pclose(pipe);
        }
        return names;
    }

    void ProfileDump()
    {
        s_enabled.store(false);
        const int shown = s_groupFrames;
        std::vector<const ProfileSite*> sites;
        std::uint64_t waits = 0;
        std::uint64_t nanoseconds = 0;
        for (std::size_t index = 0; index < PROFILE_SITES; ++index)
        {
            const ProfileSite& site = s_sites[index];
            if (site.m_key.load() > 2)
            {
                sites.push_back(&site);
                waits += site.m_waits.load();
                nanoseconds += site.m_nanoseconds.load();
            }
        }
        std::sort(sites.begin(), sites.end(), [](const ProfileSite* in_left, const ProfileSite* in_right) {
            return in_left->m_nanoseconds.load() > in_right->m_nanoseconds.load();
        });
        std::fprintf(stderr, "\nLock waits while the threads ran: %llu waits, %.3f s waited in all (%llu not filed)\n",
                     static_cast<unsigned long long>(waits), static_cast<double>(nanoseconds) / 1e9,
                     static_cast<unsigned long long>(s_lostWaits.load()));
        const char* const countText = std::getenv("KELVO_LOCK_PROFILE_SITES");
        const std::size_t count = std::min<std::size_t>(sites.size(), (nullptr == countText) ? 15 : std::atoi(countText));
        std::vector<void*> addresses;
        for (std::size_t index = 0; index < count; ++index)
        {
            addresses.insert(addresses.end(), sites[index]->m_frames.begin(), sites[index]->m_frames.begin() + sites[index]->m_depth);
        }
        const std::map<void*, std::string> names = ProfileSymbols(addresses);
        for (std::size_t index = 0; index < count; ++index)
        {
            const ProfileSite& site = *sites[index];
            std::fprintf(stderr, "\n#%zu  %.3f s waited (%.1f%%), %llu waits, %.1f us a wait\n", index + 1,
                         static_cast<double>(site.m_nanoseconds.load()) / 1e9,
                         (0 == nanoseconds) ? 0.0 : 100.0 * static_cast<double>(site.m_nanoseconds.load()) / static_cast<double>(nanoseconds),
                         static_cast<unsigned long long>(site.m_waits.load()),
                         static_cast<double>(site.m_nanoseconds.load()) / 1e3 / static_cast<double>(std::max<std::uint64_t>(1, site.m_waits.load())));
            for (int frame = 0; frame < std::min(shown, site.m_depth); ++frame)
            {
                std::fprintf(stderr, "    %s\n", names.at(site.m_frames[frame]).c_str());
            }
        }
    }

    __attribute__((constructor)) void ProfileStart()
    {
        s_sites = new ProfileSite[PROFILE_SITES];
        const char* const framesText = std::getenv("KELVO_LOCK_PROFILE_FRAMES");
        if (nullptr != framesText)
        {
            s_groupFrames = std::clamp(std::atoi(framesText), 1, PROFILE_FRAMES);
        }
        // The unwinder loads itself at its first use: not inside a lock call.
        void* frames[4];
        (void)backtrace(frames, 4);
        s_mutexLock = reinterpret_cast<MutexFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        s_readLock = reinterpret_cast<RWLockFunction>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
        s_writeLock = reinterpret_cast<RWLockFunction>(dlsym(RTLD_NEXT, "pthread_rwlock_wrlock"));
        std::atexit(&ProfileDump);
    }
}

extern "C"
{
    /// Turns the counting on and off (the benchmark's hook).
    void KelvoLockProfileSetEnabled(bool in_enabled)
    {
        s_enabled.store(in_enabled);
    }

    int pthread_mutex_lock(pthread_mutex_t* io_mutex)
    {
        return ProfileWait(io_mutex, &pthread_mutex_trylock, s_mutexLock);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* io_lock)
    {
        return ProfileWait(io_lock, &pthread_rwlock_tryrdlock, s_readLock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* io_lock)
    {
        return ProfileWait(io_lock, &pthread_rwlock_trywrlock, s_writeLock);
    }
}
