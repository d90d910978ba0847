#pragma once

#include <cstdint>
#include <vector>

#include "Support/ErrorException.h"

namespace Kelvo::DSI
{
    /// The native error code of a literal-text DSIException whose thrower has none.
    inline constexpr std::int32_t DSI_INVALID_ERRORCODE = -1;

    /// The error the data-source interface, the SQL engine and the driver throw for failures
    /// of their own: an ErrorException of the DSI message component (DSI_ERROR) whose state
    /// defaults to DIAG_GENERAL_ERROR. Row and column -1 mean "not given".
    class DSIException : public Support::ErrorException
    {
    public:
        /// DIAG_GENERAL_ERROR with the given message.
        explicit DSIException(
            const Support::LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A DSI_ERROR message key with literal parameters, first parameter first.
        DSIException(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::kelvo_wstring>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A DSI_ERROR message key without parameters.
        DSIException(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// The given state and message.
        DSIException(
            Support::DiagState in_diagState,
            const Support::LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR with an already localized text (never looked up in a message
        /// file). The leading flag only selects this form.
        DSIException(
            bool in_isLiteral,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_nativeErrorCode,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        DSIException(const DSIException&) = default;
        DSIException& operator=(const DSIException&) = default;
        ~DSIException() override;
    };
}
