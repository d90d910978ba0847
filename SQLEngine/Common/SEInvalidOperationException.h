#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Exceptions/InvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    /// An operation the object's class or state does not offer; the parameters name the operation and the source position. Its text is in the support messages.
    class SEInvalidOperationException : public Support::InvalidOperationException
    {
    public:
        explicit SEInvalidOperationException(const std::vector<Support::LocalizableString>& in_messageParams);

        ~SEInvalidOperationException() override;
    };
}
