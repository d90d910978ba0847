#pragma once

#include <cstdint>
#include <vector>

#include "Support/ErrorException.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The native error code of a literal-text DSIException whose thrower has none.
    inline constexpr std::int32_t DSI_INVALID_ERRORCODE = -1;

    /// The error the data-source interface, the SQL engine and the driver throw for failures
    /// of their own: an ErrorException whose messages belong to the DSI_ERROR component and
    /// whose state defaults to DIAG_GENERAL_ERROR (HY000).
    class DSIException : public Support::ErrorException
    {
    public:
        /// DIAG_GENERAL_ERROR with a finished diagnostic, moved in (an argument given with
        /// std::move is left empty).
        explicit DSIException(
            Support::LocalizableDiagnostic in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR, a DSI_ERROR message key and its parameters (literal texts, put
        /// into the message in order).
        DSIException(
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A state, a DSI_ERROR message key and its parameters.
        DSIException(
            Support::DiagState in_diagState,
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A state and a DSI_ERROR message key without parameters.
        DSIException(
            Support::DiagState in_diagState,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A state and a finished diagnostic, moved in.
        DSIException(
            Support::DiagState in_diagState,
            Support::LocalizableDiagnostic in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR with an already localized text, never looked up in a message
        /// file. The flag selects this form; callers pass true.
        DSIException(
            bool in_isLiteral,
            const kelvo_wstring& in_text,
            std::int32_t in_nativeErrorCode,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        DSIException(const DSIException&) = default;
        DSIException& operator=(const DSIException&) = default;
        ~DSIException() override;
    };
}
