/*
 * Builds the exception by passing its base class the general-error state and a localizable
 * message: the SQL engine component, the invalid-argument key and the caller's parameters.
 */
#include "SQLEngine/Common/SEInvalidArgumentException.h"

#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    SEInvalidArgumentException::SEInvalidArgumentException(const std::vector<Support::LocalizableString>& in_messageParams) :
        Support::InvalidArgumentException(
            Support::DIAG_GENERAL_ERROR,
            Support::LocalizableDiagnostic(Support::SQL_ENGINE_ERROR, Support::kelvo_wstring(KV_EK_INVALID_ARG), in_messageParams))
    {
    }

    SEInvalidArgumentException::~SEInvalidArgumentException() = default;
}
