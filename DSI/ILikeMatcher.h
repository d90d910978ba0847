#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// A compiled LIKE pattern. A matcher keeps work state, so it serves one thread at a time.
    class ILikeMatcher
    {
    public:
        virtual ~ILikeMatcher();

        /// Whether in_length bytes at in_data match the pattern.
        virtual bool IsMatch(const void* in_data, std::uint32_t in_length) = 0;
    };
}
