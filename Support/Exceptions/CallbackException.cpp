/*
 * Forwards each construction to ErrorException with DIAG_GENERAL_ERROR filled in, so callers
 * choose the message and position but not the state.
 */
#include "Support/Exceptions/CallbackException.h"

namespace Kelvo::Support
{
    CallbackException::CallbackException(
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(DIAG_GENERAL_ERROR, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber)
    {
    }

    // The defaults for the position are in the header: a row of 5 given without a column is passed
    // on as row 5, column -1.
    CallbackException::CallbackException(
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(DIAG_GENERAL_ERROR, in_componentId, in_messageKey, in_rowNumber, in_columnNumber)
    {
    }

    // The diagnostic already names its component, so no id is taken here.
    CallbackException::CallbackException(
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(DIAG_GENERAL_ERROR, in_message, in_rowNumber, in_columnNumber)
    {
    }

    CallbackException::~CallbackException() = default;
    BadStateException::~BadStateException() = default;
}
