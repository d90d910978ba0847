/*
 * Hands both forms of a bad-column error to DSIException: the keyed form fixes the diagnostic at
 * DIAG_GENERAL_ERROR, the other passes a finished diagnostic on as given.
 */
#include "DSI/BadColumnException.h"

namespace Kelvo::DSI
{
    BadColumnException::BadColumnException(
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        DSIException(Support::DIAG_GENERAL_ERROR, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber)
    {
    }

    BadColumnException::BadColumnException(const Support::LocalizableDiagnostic& in_message) :
        DSIException(in_message)
    {
    }

    BadColumnException::~BadColumnException() = default;
}
