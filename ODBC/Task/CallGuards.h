#pragma once

#include <sql.h>

#include <memory>

#include "Support/DiagState.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
}

namespace Kelvo::ODBC
{
    class DiagManager;
    class Driver;

    /// The driver's log, or null when no driver (or no log) exists; never creates one.
    Support::ILogger* GetDriverLogOrNull();

    /// Logs the exception being handled; if that throws too, one trace line naming the
    /// step. Only inside a catch block.
    void SwallowCurrentException(
        Support::ILogger* in_log,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_step) noexcept;

    /// The entry and exit records of one ODBC call: a function entrance for class
    /// "CInterface" and the function when the driver log is at TRACE (or the trace at 4),
    /// and "----- exit -----" at TRACE when the scope ends. Logging failures are swallowed.
    class ProfileLogger
    {
    public:
        /// in_functionName is a literal; it is kept, not copied.
        explicit ProfileLogger(const char* in_functionName) noexcept;
        ~ProfileLogger();

        ProfileLogger(const ProfileLogger&) = delete;
        ProfileLogger& operator=(const ProfileLogger&) = delete;

    private:
        const char* const m_functionName;
        Support::ILogger* const m_log;
    };

    /// Reports an error on a handle's diagnostics: traces it (with the log's prefix and
    /// in_traceName), logs it at ERROR on the driver log as coming from in_namespace,
    /// in_className and in_logFunction, clears the diagnostics and posts the error as their
    /// only record. A failure of the logging still lets the record be posted; any other
    /// failure is traced and ends the report. Never throws.
    void ReportErrorOnDiagnostics(
        const Support::ErrorException& in_error,
        DiagManager* in_diagnostics,
        const char* in_namespace,
        const char* in_className,
        const char* in_logFunction,
        const char* in_traceName) noexcept;

    /// Logs (driver log and trace) that the function was called with an invalid handle of
    /// the type; a failing log is traced and dropped.
    void LogInvalidHandle(SQLSMALLINT in_handleType, const char* in_function);

    /// The environment allocation's guard of a driver it created: unless the driver was
    /// kept, it is taken out of the singleton and deleted when the scope ends, also while
    /// an exception passes.
    class DriverCreationGuard
    {
    public:
        explicit DriverCreationGuard(bool in_created) noexcept : m_created(in_created)
        {
        }

        /// Never throws.
        ~DriverCreationGuard();

        DriverCreationGuard(const DriverCreationGuard&) = delete;
        DriverCreationGuard& operator=(const DriverCreationGuard&) = delete;

        /// The driver stays in the singleton.
        void Keep() noexcept
        {
            m_kept = true;
        }

    private:
        const bool m_created;
        bool m_kept = false;
    };

    /// Leaves a lock at the end of the scope only when the holder took it; for code that
    /// takes a lock on a condition.
    class ConditionalLockGuard
    {
    public:
        ConditionalLockGuard(Support::CriticalSection& in_lock, bool in_taken) noexcept
            : m_lock(in_lock), m_taken(in_taken)
        {
        }

        ~ConditionalLockGuard()
        {
            if (m_taken)
            {
                m_lock.Leave();
            }
        }

        /// Takes the lock now (when not yet taken) and leaves it at the end.
        void Take() noexcept
        {
            if (!m_taken)
            {
                m_lock.Enter();
                m_taken = true;
            }
        }

        ConditionalLockGuard(const ConditionalLockGuard&) = delete;
        ConditionalLockGuard& operator=(const ConditionalLockGuard&) = delete;

    private:
        Support::CriticalSection& m_lock;
        bool m_taken;
    };
}
