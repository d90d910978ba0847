#pragma once

#include <sql.h>

#include "Support/DiagState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ErrorException;
}

namespace Kelvo::ODBC
{
    /// The failure helpers of the C interface. The handle is looked up again by its type
    /// (a handle freed meanwhile is logged as invalid and gets no record); the error is
    /// logged on the driver log for class "CInterface" and in_functionName and becomes the
    /// handle's only record. Never throw.
    void LogErrorMessage(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        const Support::ErrorException& in_error,
        const char* in_functionName) noexcept;

    /// As above, for an error of a state and an ODBC-component message key.
    void LogErrorMessage(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        Support::DiagState in_diagState,
        const Support::kelvo_wstring& in_messageKey,
        const char* in_functionName) noexcept;

    /// Only inside a catch block: the exception being handled through LogErrorMessage; an
    /// ErrorException as it is, anything else as HY000 "GenErr1" with its description (a
    /// failed assertion's a fixed text; "GenErr" when even that cannot be built).
    void LogODBCApiException(SQLSMALLINT in_handleType, SQLHANDLE in_handle, const char* in_functionName) noexcept;
}
