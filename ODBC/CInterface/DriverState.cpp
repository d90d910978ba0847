/*
 * Keeps the driver's lifecycle word and the flags around it in file-level atomics, so a state
 * check takes no lock. Setters store with release and getters load with acquire, so a thread that
 * reads a new state also sees what was written before it. Two separate signals tell of the end:
 * the exit handler changes the state, while a static object's destructor raises its own flag.
 */
#include "ODBC/CInterface/DriverState.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Kelvo::ODBC
{
    namespace
    {
        // Plain atomics: constant-initialised, never destroyed, so exports running while
        // the process exits still read valid words.
        std::atomic<std::int32_t> s_driverState{DriverState::STATE_NOT_INITIALIZED};
        std::atomic<bool> s_staticsDestroyed{false};
        std::atomic<bool> s_relaxedUnload{false};
        std::atomic<std::int32_t> s_exitHandlerCount{0};

        /// Marks the start of the static destruction of the library.
        struct StaticsDestroyedMarker
        {
            ~StaticsDestroyedMarker()
            {
                s_staticsDestroyed.store(true, std::memory_order_release);
            }
        };
        // Static destructors and exit handlers run in reverse order of construction and
        // registration, so a handler registered after this object was built runs before its
        // destructor.
        StaticsDestroyedMarker s_staticsDestroyedMarker;

        void OnProcessExit()
        {
            s_driverState.store(DriverState::STATE_DESTROYED, std::memory_order_release);
        }
    }

    std::int32_t DriverState::Get()
    {
        return s_driverState.load(std::memory_order_acquire);
    }

    void DriverState::Set(std::int32_t in_state)
    {
        s_driverState.store(in_state, std::memory_order_release);
    }

    bool DriverState::AreStaticsDestroyed()
    {
        return s_staticsDestroyed.load(std::memory_order_acquire);
    }

    bool DriverState::IsRelaxedUnload()
    {
        return s_relaxedUnload.load(std::memory_order_acquire);
    }

    void DriverState::SetRelaxedUnload(bool in_relaxed)
    {
        s_relaxedUnload.store(in_relaxed, std::memory_order_release);
    }

    Support::CriticalSection& DriverState::GetEnvironmentLock()
    {
        // Allocated on first use and deliberately not deleted, so code running during static
        // destruction can still take the lock.
        static auto* const s_lock = new Support::CriticalSection();
        return *s_lock;
    }

    SQLRETURN DriverState::ReportNotReady(const char* in_file, const char* in_function, int in_line)
    {
        // The state is read afresh here; any value but 2 gives the "not yet initialized" text.
        const char* const message =
            (STATE_DESTROYED == Get()) ? "Driver already destroyed!" : "Driver not yet initialized!";
        std::fprintf(stderr, "%s:%s:%d: %s\n", in_file, in_function, in_line, message);
        std::fflush(stderr);
        return SQL_ERROR;
    }

    bool DriverState::RegisterExitHandler()
    {
        // The driver manager starts and stops the driver on every connect cycle; one
        // handler serves them all.
        static std::mutex s_mutex;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_exitHandlerCount.load(std::memory_order_acquire) > 0)
        {
            return true;
        }
        // A refusal leaves the count at 0, so the next call tries again.
        if (0 != std::atexit(&OnProcessExit))
        {
            return false;
        }
        s_exitHandlerCount.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }

    std::int32_t DriverState::GetExitHandlerCount()
    {
        return s_exitHandlerCount.load(std::memory_order_acquire);
    }

    void DriverState::ResetForTesting()
    {
        // The exit handler stays registered and counted, and the statics flag is left as it is.
        s_driverState.store(STATE_NOT_INITIALIZED, std::memory_order_release);
    }
}
