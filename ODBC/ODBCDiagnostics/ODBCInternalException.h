#pragma once

#include "Support/ErrorException.h"

namespace Kelvo::ODBC
{
    /// An internal refusal of the ODBC layer: HY000 (DIAG_GENERAL_ERROR) with a message of
    /// the ODBC component, no row or column.
    class ODBCInternalException : public Support::ErrorException
    {
    public:
        explicit ODBCInternalException(const Support::kelvo_wstring& in_messageKey);
        ODBCInternalException(
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams);
        ~ODBCInternalException() override;
    };

    /// The same fields, of its own type: the ODBC function that catches it answers
    /// SQL_NO_DATA.
    class NoDataException : public Support::ErrorException
    {
    public:
        explicit NoDataException(const Support::kelvo_wstring& in_messageKey);
        ~NoDataException() override;
    };
}
