#pragma once

#include "Support/ErrorException.h"

namespace Kelvo::ODBC
{
    /// A diagnostic of one cell or parameter that is either an error or a warning: what a
    /// conversion reports when a NULL value meets a buffer without an indicator, say. The
    /// diagnostics area posts it as what it is (DiagManager::PostDataWarningOrError).
    class DataWarningOrError : public Support::ErrorException
    {
    public:
        /// A message of the ODBC component.
        DataWarningOrError(
            bool in_isError,
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber);

        ~DataWarningOrError() override;

        bool IsError() const
        {
            return m_isError;
        }

    private:
        bool m_isError;
    };
}
