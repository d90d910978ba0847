#include "DSI/DSIException.h"

#include <utility>

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        std::vector<LocalizableString> ToLiteralParameters(const std::vector<kelvo_wstring>& in_texts)
        {
            std::vector<LocalizableString> parameters;
            parameters.reserve(in_texts.size());
            for (const kelvo_wstring& text : in_texts)
            {
                parameters.emplace_back(text);
            }
            return parameters;
        }
    }

    DSIException::DSIException(
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(DIAG_GENERAL_ERROR, in_message, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::DSIException(
        DiagState in_diagState,
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(
            in_diagState,
            DSI_ERROR,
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
        std::int32_t in_columnNumber) :
        ErrorException(in_diagState, DSI_ERROR, in_messageKey, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::DSIException(
        DiagState in_diagState,
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(in_diagState, in_message, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::DSIException(
        bool /* in_isLiteral */,
        const kelvo_wstring& in_text,
        std::int32_t in_nativeErrorCode,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(DIAG_GENERAL_ERROR, PREFORMATTED_MESSAGE, in_nativeErrorCode, in_text, in_rowNumber, in_columnNumber)
    {
    }

    DSIException::~DSIException() = default;
}
