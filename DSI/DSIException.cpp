/*
 * Maps the argument forms that throwers use onto constructors of the ErrorException base and adds
 * no state of its own. The forms with a message key name DSI_ERROR as the component, the literal
 * form names PREFORMATTED_MESSAGE, and a finished diagnostic is passed on with a state beside it.
 * Row and column go through unchanged, as -1 when the caller gives none.
 */
#include "DSI/DSIException.h"

#include "Support/MessageComponents.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::DiagState;
    using Support::ErrorException;
    using Support::LocalizableDiagnostic;
    using Support::LocalizableString;

    namespace
    {
        // Wraps each text as a LocalizableString, keeping order and count, because the keyed
        // message's parameters go to ErrorException in that type. An empty input gives an empty
        // vector.
        std::vector<LocalizableString> ToLiteralParameters(const std::vector<kelvo_wstring>& in_parameters)
        {
            std::vector<LocalizableString> parameters;
            parameters.reserve(in_parameters.size());
            for (const kelvo_wstring& parameter : in_parameters)
            {
                parameters.emplace_back(parameter);
            }
            return parameters;
        }
    }

    DSIException::DSIException(
        LocalizableDiagnostic in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(Support::DIAG_GENERAL_ERROR, in_message, in_rowNumber, in_columnNumber)
    {
    }

    // Delegates to the form with a state, so the parameters are converted in one place.
    DSIException::DSIException(
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : DSIException(Support::DIAG_GENERAL_ERROR, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::DSIException(
        DiagState in_diagState,
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(
              in_diagState,
              Support::DSI_ERROR,
              in_messageKey,
              ToLiteralParameters(in_messageParams),
              in_rowNumber,
              in_columnNumber)
    {
    }

    DSIException::DSIException(
        DiagState in_diagState,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(in_diagState, Support::DSI_ERROR, in_messageKey, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::DSIException(
        DiagState in_diagState,
        LocalizableDiagnostic in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(in_diagState, in_message, in_rowNumber, in_columnNumber)
    {
    }

    // The flag is unnamed because its value is not read: it only selects this overload, and false
    // would build the same exception. The native code is the caller's, for example
    // DSI_INVALID_ERRORCODE when there is none.
    DSIException::DSIException(
        bool /* in_isLiteral */,
        const kelvo_wstring& in_text,
        std::int32_t in_nativeErrorCode,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(
              Support::DIAG_GENERAL_ERROR,
              Support::PREFORMATTED_MESSAGE,
              in_nativeErrorCode,
              in_text,
              in_rowNumber,
              in_columnNumber)
    {
    }

    DSIException::~DSIException() = default;
}
