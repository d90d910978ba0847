#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IParameterSet;

    /// Walks the parameter sets of one execution; starts before the first set.
    class IParameterSetIter
    {
    public:
        virtual ~IParameterSetIter() = default;

        /// Moves to the next parameter set; false when there is none.
        virtual bool Next() = 0;

        /// The set the iterator stands on (owned by the iterator).
        virtual IParameterSet* GetParameterSet() = 0;

        /// The 1-based number of the current set (0 before the first).
        virtual std::uint32_t GetCurrentParameterSetNumber() = 0;

        virtual std::uint32_t GetParameterSetCount() = 0;

        /// True when the sets hold no parameters.
        virtual bool IsEmpty() = 0;
    };
}
