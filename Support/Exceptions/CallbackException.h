#pragma once

#include <vector>

#include "Support/ErrorException.h"

namespace Kelvo::Support
{
    /// An error raised while the ODBC layer calls back into the data-source layer (parameter
    /// sources, status sets); always DIAG_GENERAL_ERROR without custom SQLSTATE.
    class CallbackException : public ErrorException
    {
    public:
        CallbackException(
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        CallbackException(
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        explicit CallbackException(
            const LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        ~CallbackException() override;
    };

    /// A callback found its object in a state that does not allow the call.
    class BadStateException : public CallbackException
    {
    public:
        using CallbackException::CallbackException;
        ~BadStateException() override;
    };
}
