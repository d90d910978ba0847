#include "ODBC/Task/CallGuards.h"

#include <vector>

#include "ODBC/Driver/Driver.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;

    namespace
    {
        constexpr const char* CALL_GUARDS_CLASS = "CInterface";

        /// ProfileLogger's level test: the driver log at TRACE, else the trace at 4.
        bool ShouldProfile(Support::ILogger* in_log)
        {
            return Support::Impl::ShouldLogOrTr4ce(in_log, Support::LOG_TRACE);
        }
    }

    void SwallowCurrentException(
        Support::ILogger* in_log,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_step) noexcept
    {
        try
        {
            Support::LogCurrentException(in_log, __FILE__, in_namespace, in_className, in_functionName, __LINE__);
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", in_step);
        }
    }

    Support::ILogger* GetDriverLogOrNull()
    {
        return DriverSingleton::HasInstance() ? DriverSingleton::GetInstanceUnlocked()->GetDriverLog() : nullptr;
    }

    void LogInvalidHandle(SQLSMALLINT in_handleType, const char* in_function)
    {
        const char* message = "Invalid handle.";
        switch (in_handleType)
        {
            case SQL_HANDLE_ENV:
                message = "Invalid environment handle.";
                break;
            case SQL_HANDLE_DBC:
                message = "Invalid connection handle.";
                break;
            case SQL_HANDLE_STMT:
                message = "Invalid statement handle.";
                break;
            case SQL_HANDLE_DESC:
                message = "Invalid descriptor handle.";
                break;
            default:
                break;
        }
        try
        {
            Support::ILogger* const log = GetDriverLogOrNull();
            if (nullptr != log)
            {
                log->LogError("Kelvo::ODBC", "CInterface", in_function, "%s", message);
            }
            KELVO_TRACE(1, "%s: %s", in_function, message);
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
        }
    }

    ProfileLogger::ProfileLogger(const char* in_functionName) noexcept
        : m_functionName(in_functionName), m_log(GetDriverLogOrNull())
    {
        try
        {
            if (ShouldProfile(m_log))
            {
                Support::Impl::LogAndOrTr4ce(
                    m_log, Support::LOG_KIND_FUNCTION_ENTRANCE, true, __FILE__, "", CALL_GUARDS_CLASS, m_functionName,
                    __LINE__, "%s", "unused");
            }
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            SwallowCurrentException(
                m_log, "", CALL_GUARDS_CLASS, m_functionName, "ENTRANCE_LOG_SWALLOW_EXCEPTIONS.");
        }
    }

    ProfileLogger::~ProfileLogger()
    {
        try
        {
            if (ShouldProfile(m_log))
            {
                Support::Impl::LogAndOrTr4ce(
                    m_log, Support::LOG_KIND_TRACE, true, __FILE__, "", CALL_GUARDS_CLASS, m_functionName, __LINE__,
                    "%s", "----- exit -----");
            }
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            SwallowCurrentException(m_log, "", CALL_GUARDS_CLASS, m_functionName, "TRACE_LOG");
        }
    }

    void ReportErrorOnDiagnostics(
        const ErrorException& in_error,
        DiagManager* in_diagnostics,
        const char* in_namespace,
        const char* in_className,
        const char* in_logFunction,
        const char* in_traceName) noexcept
    {
        try
        {
            Support::ILogger* const log = GetDriverLogOrNull();
            try
            {
                if (0 != kelvo_trace_level())
                {
                    const kelvo_string prefix = (nullptr == log) ? kelvo_string() : log->GetLogPrefix();
                    Support::TraceErrorException(prefix, in_traceName, __FILE__, __LINE__, in_error);
                }
                if ((nullptr != log) && Support::Impl::ShouldLogOrTr4ce(log, Support::LOG_ERROR))
                {
                    log->LogError(in_namespace, in_className, in_logFunction, in_error);
                }
            }
            catch (...)
            {
                // A failing log never keeps the record from the application.
                SwallowCurrentException(log, in_namespace, in_className, in_logFunction, "ERROR_LOG");
            }
            if (nullptr == in_diagnostics)
            {
                return;
            }
            in_diagnostics->Clear();
            in_diagnostics->PostError(in_error);
        }
        catch (...)
        {
            // Reporting must not throw: the trace keeps what could not be posted.
            if (KELVO_TRACE_ENABLED())
            {
                Support::Impl::TraceCurrentException(kelvo_string(), in_traceName, __FILE__, __LINE__);
            }
        }
    }

    DriverCreationGuard::~DriverCreationGuard()
    {
        // Freeing the environment may already have released the driver.
        if (!m_created || m_kept || !DriverSingleton::HasInstance())
        {
            return;
        }
        try
        {
            std::unique_ptr<Driver> driver;
            Driver::TakeDriver(driver);
        }
        catch (...)
        {
            // A destructor: nothing may leave it; the trace keeps the cause.
            KELVO_TRACE(1, "Exception thrown during %s", "DestroyCreatedDriver");
        }
    }
}
