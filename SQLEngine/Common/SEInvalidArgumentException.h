#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Exceptions/InvalidArgumentException.h"

namespace Kelvo::SQLEngine
{
    /// An argument the engine cannot accept; the parameters name the source position. Its text is in the SQL engine messages.
    class SEInvalidArgumentException : public Support::InvalidArgumentException
    {
    public:
        explicit SEInvalidArgumentException(const std::vector<Support::LocalizableString>& in_messageParams);

        ~SEInvalidArgumentException() override;
    };
}
