#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    /// A parse tree the engine cannot build from, with the source position as parameters.
    class SEInvalidParseTreeException : public SESqlEngineException
    {
    public:
        explicit SEInvalidParseTreeException(const std::vector<Support::LocalizableString>& in_messageParams);

        ~SEInvalidParseTreeException() override;
    };
}
