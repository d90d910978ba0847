/*
 * Builds a cancellation error whose state is fixed, while the caller chooses the component and
 * message key.
 */
#include "Support/Exceptions/OperationCanceledException.h"

namespace Kelvo::Support
{
    OperationCanceledException::OperationCanceledException(std::int32_t in_componentId, const kelvo_wstring& in_messageKey) :
        ErrorException(DIAG_OPER_CANCELED, in_componentId, in_messageKey)
    {
    }

    OperationCanceledException::~OperationCanceledException() = default;
}
