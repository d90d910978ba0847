#pragma once

#include <cstdint>

#include "Support/ErrorException.h"

namespace Kelvo::Support
{
    /// A cancel request was seen while the operation ran: DIAG_OPER_CANCELED (HY008) with a
    /// message key of a component.
    class OperationCanceledException : public ErrorException
    {
    public:
        OperationCanceledException(std::int32_t in_componentId, const kelvo_wstring& in_messageKey);
        ~OperationCanceledException() override;
    };
}
