/*
 * Both exception types hand the same general-error state and ODBC component to ErrorException and
 * differ only in type, so a catch clause, not the SQLSTATE, tells them apart.
 */
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"

#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    ODBCInternalException::ODBCInternalException(const Support::kelvo_wstring& in_messageKey)
        : ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, in_messageKey)
    {
    }

    ODBCInternalException::ODBCInternalException(
        const Support::kelvo_wstring& in_messageKey,
        const std::vector<Support::LocalizableString>& in_messageParams)
        : ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, in_messageKey, in_messageParams)
    {
    }

    ODBCInternalException::~ODBCInternalException() = default;

    // Not derived from ODBCInternalException, so a handler for that type does not catch it.
    NoDataException::NoDataException(const Support::kelvo_wstring& in_messageKey)
        : ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, in_messageKey)
    {
    }

    NoDataException::~NoDataException() = default;
}
