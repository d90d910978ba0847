#pragma once

#include "DSI/DSIException.h"

namespace Kelvo::DSI
{
    /// A reference to a column that does not exist (DIAG_GENERAL_ERROR); its own class so
    /// that callers can catch a bad column apart from other DSI errors.
    class BadColumnException : public DSIException
    {
    public:
        /// A DSI_ERROR message key and its parameters (literal texts).
        BadColumnException(
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A finished diagnostic.
        explicit BadColumnException(const Support::LocalizableDiagnostic& in_message);

        ~BadColumnException() override;
    };
}
