/*
 * Builds the exception from the general-error state and the invalid-operation key, paired with the
 * support component, not the engine's, because the text is kept there.
 */
#include "SQLEngine/Common/SEInvalidOperationException.h"

#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    SEInvalidOperationException::SEInvalidOperationException(const std::vector<Support::LocalizableString>& in_messageParams) :
        Support::InvalidOperationException(
            Support::DIAG_GENERAL_ERROR,
            Support::LocalizableDiagnostic(Support::SUPPORT_ERROR, Support::kelvo_wstring(KV_EK_INVALID_OPR), in_messageParams))
    {
    }

    SEInvalidOperationException::~SEInvalidOperationException() = default;
}
