#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IResult;

    /// A list of the results of one execution with a position over it.
    class IResults
    {
    public:
        virtual ~IResults() = default;

        /// The result at the position; null past the last one.
        virtual IResult* GetCurrentResult() = 0;

        /// False past the last result; otherwise writes the parameter set (1-based) of the
        /// current result and answers whether it belongs to one.
        virtual bool GetCurrentParamSet(std::uint32_t& out_paramSet) = 0;

        /// The number of results.
        virtual std::uint64_t GetResultCount() = 0;

        /// Moves to the next result; false when there is none.
        virtual bool Next() = 0;

        /// Back to the first result.
        virtual void Reset() = 0;
    };
}
