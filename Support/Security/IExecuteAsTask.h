#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// Work run under the identity of authenticated credentials (ICredentials::ExecuteAs).
    class IExecuteAsTask
    {
    public:
        virtual ~IExecuteAsTask() = default;

        virtual std::int32_t Execute() = 0;
    };
}
