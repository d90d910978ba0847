#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    /// An internal inconsistency of the engine, with the source position as parameters.
    class SELogicErrorException : public SESqlEngineException
    {
    public:
        explicit SELogicErrorException(const std::vector<Support::LocalizableString>& in_messageParams);

        ~SELogicErrorException() override;
    };
}
