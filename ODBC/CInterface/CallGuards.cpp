#include "ODBC/CInterface/CallGuards.h"

#include <vector>

#include "ODBC/CInterface/CInterfaceUtilities.h"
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

        /// Logs the exception being handled; if that throws too, one trace line naming the
        /// step. Only inside a catch block.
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
    }

    Support::ILogger* GetDriverLogOrNull()
    {
        return DriverSingleton::HasInstance() ? DriverSingleton::GetInstanceUnlocked()->GetDriverLog() : nullptr;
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

    void LogErrorMessage(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        const ErrorException& in_error,
        const char* in_functionName) noexcept
    {
        try
        {
            DiagManager* const diagnostics = DriverSingleton::HasInstance()
                ? GetDiagManagerForHandle(*DriverSingleton::GetInstanceUnlocked(), in_handleType, in_handle)
                : nullptr;
            if (nullptr == diagnostics)
            {
                // Freed meanwhile (or never valid): the driver log gets the error, no record.
                ReportErrorOnDiagnostics(in_error, nullptr, "", CALL_GUARDS_CLASS, in_functionName, "LogErrorMessage");
                CInterfaceUtilities::LogInvalidHandle(in_handleType, in_functionName);
                return;
            }
            ReportErrorOnDiagnostics(in_error, diagnostics, "", CALL_GUARDS_CLASS, in_functionName, "LogErrorMessage");
        }
        catch (...)
        {
            // Reporting must not throw: the trace keeps what could not be posted.
            if (KELVO_TRACE_ENABLED())
            {
                Support::Impl::TraceCurrentException(kelvo_string(), "LogErrorMessage", __FILE__, __LINE__);
            }
        }
    }

    void LogErrorMessage(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        Support::DiagState in_diagState,
        const Support::kelvo_wstring& in_messageKey,
        const char* in_functionName) noexcept
    {
        try
        {
            const ErrorException error(in_diagState, Support::ODBC_ERROR, in_messageKey, -1, -1);
            LogErrorMessage(in_handleType, in_handle, error, in_functionName);
        }
        catch (...)
        {
            // Reporting must not throw: the trace keeps what could not be posted.
            if (KELVO_TRACE_ENABLED())
            {
                Support::Impl::TraceCurrentException(kelvo_string(), "LogErrorMessage", __FILE__, __LINE__);
            }
        }
    }

    void LogODBCApiException(SQLSMALLINT in_handleType, SQLHANDLE in_handle, const char* in_functionName) noexcept
    {
        try
        {
            try
            {
                throw;
            }
            catch (const ErrorException& in_error)
            {
                LogErrorMessage(in_handleType, in_handle, in_error, in_functionName);
            }
            catch (const std::bad_alloc&)
            {
                LogErrorMessage(
                    in_handleType, in_handle, Support::DIAG_MEM_ALLOC_ERR, Support::kelvo_wstring(MessageKeys::MemAllocErr),
                    in_functionName);
            }
            catch (...)
            {
                const ErrorException error(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::GenErr1),
                    std::vector<Support::LocalizableString>{Support::LocalizableString(Support::GetCurrentExceptionMessage())},
                    -1, -1);
                LogErrorMessage(in_handleType, in_handle, error, in_functionName);
            }
        }
        catch (...)
        {
            // Even the error's text could not be had: the plain record stands in.
            SwallowCurrentException(
                GetDriverLogOrNull(), "", CALL_GUARDS_CLASS, in_functionName, "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            LogErrorMessage(
                in_handleType, in_handle, Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(MessageKeys::GenErr), in_functionName);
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
