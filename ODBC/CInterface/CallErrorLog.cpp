/*
 * Turns a failed call into a driver log entry and, where the handle still has a diagnostics area,
 * into a record on it. LogODBCApiException sorts the exception in flight into an ErrorException;
 * the overload taking a state and message key builds one; both end in the first LogErrorMessage,
 * which finds the handle's DiagManager and reports. Since the helpers are noexcept, failures while
 * reporting are caught at their own level and reduced to a trace line or a plainer record.
 */
#include "ODBC/CInterface/CallErrorLog.h"

#include <new>
#include <vector>

#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Task/CallGuards.h"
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
        constexpr const char* CALL_ERROR_LOG_CLASS = "CInterface";
    }

    void LogErrorMessage(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        const ErrorException& in_error,
        const char* in_functionName) noexcept
    {
        try
        {
            // GetInstanceUnlocked is called only once HasInstance has confirmed the singleton.
            // With no driver, diagnostics is null and the call takes the same path as an unknown
            // handle.
            DiagManager* const diagnostics = DriverSingleton::HasInstance()
                ? GetDiagManagerForHandle(*DriverSingleton::GetInstanceUnlocked(), in_handleType, in_handle)
                : nullptr;
            if (nullptr == diagnostics)
            {
                // Freed meanwhile (or never valid): the driver log gets the error, no record.
                ReportErrorOnDiagnostics(in_error, nullptr, "", CALL_ERROR_LOG_CLASS, in_functionName, "LogErrorMessage");
                LogInvalidHandle(in_handleType, in_functionName);
                return;
            }
            ReportErrorOnDiagnostics(in_error, diagnostics, "", CALL_ERROR_LOG_CLASS, in_functionName, "LogErrorMessage");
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
            // Copying the key into an ErrorException can throw, so this step needs its own try
            // although the overload called next is noexcept.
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
                // Rethrowing lets the handlers below tell the types apart. With no exception being
                // handled, a bare throw calls std::terminate, hence the rule that this runs inside
                // a catch block.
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
                // Fetching the description and building the parameter list can throw again.
                // Handlers of the same try do not catch that, so it goes to the outer catch, which
                // uses a key without parameters.
                const ErrorException error(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::GenErr1),
                    std::vector<Support::LocalizableString>{Support::LocalizableString(Support::GetCurrentExceptionMessageForApplication())},
                    -1, -1);
                LogErrorMessage(in_handleType, in_handle, error, in_functionName);
            }
        }
        catch (...)
        {
            // Even the error's text could not be had: the plain record stands in.
            SwallowCurrentException(
                GetDriverLogOrNull(), "", CALL_ERROR_LOG_CLASS, in_functionName, "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            LogErrorMessage(
                in_handleType, in_handle, Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(MessageKeys::GenErr), in_functionName);
        }
    }
}
