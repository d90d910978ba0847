#pragma once

#include <sql.h>

#include <cstdint>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    /// The process-wide state every export checks before it does anything: 0 no driver
    /// object exists, 1 ready, 2 the process is shutting down. The first environment
    /// allocation moves it from 0 to 1, the release of the last environment from 1 to 0
    /// (both under the environment lock), and the exit handler to 2.
    class DriverState
    {
    public:
        enum State : std::int32_t
        {
            STATE_NOT_INITIALIZED = 0,
            STATE_READY = 1,
            STATE_DESTROYED = 2
        };

        DriverState() = delete;

        static std::int32_t Get();
        static void Set(std::int32_t in_state);

        static bool IsReady()
        {
            return STATE_READY == Get();
        }

        /// True once the library's static objects are being destroyed (process exit or
        /// unload): no environment can be allocated from then on.
        static bool AreStaticsDestroyed();

        /// The driver-wide setting RelaxedErrorReportingDuringUnload, read at each first
        /// environment: SQLFreeHandle, SQLFreeStmt(SQL_DROP) and SQLDisconnect then answer
        /// SQL_SUCCESS silently while the driver is not ready.
        static bool IsRelaxedUnload();
        static void SetRelaxedUnload(bool in_relaxed);

        /// Held by every environment allocation and release; never destroyed.
        static Support::CriticalSection& GetEnvironmentLock();

        /// Writes "<file>:<function>:<line>: Driver not yet initialized!" (or "Driver
        /// already destroyed!" in state 2) to the standard error stream; returns SQL_ERROR.
        static SQLRETURN ReportNotReady(const char* in_file, const char* in_function, int in_line);

        /// Registers the handler that sets state 2 at process exit; once per process, however
        /// often the driver starts. False when the C runtime refused it.
        static bool RegisterExitHandler();

        /// How many exit handlers this process registered (at most one).
        static std::int32_t GetExitHandlerCount();

        /// Tests only: forgets a state 2 so that the driver can start again.
        static void ResetForTesting();
    };
}

/// The export shell's first step: unless the driver is ready, report it and return
/// SQL_ERROR from the export.
#define KELVO_EXPORT_GUARD(in_exportName)                                                         \
    do                                                                                            \
    {                                                                                             \
        if (!::Kelvo::ODBC::DriverState::IsReady())                                               \
        {                                                                                         \
            return ::Kelvo::ODBC::DriverState::ReportNotReady(__FILE__, (in_exportName), __LINE__); \
        }                                                                                         \
    } while (0)
