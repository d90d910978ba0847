#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::DSI
{
    class IParameterSource;

    /// The parameters of one parameter set of an execution, in parameter order.
    class IParameterSet
    {
    public:
        virtual ~IParameterSet() = default;

        /// Clears the vector and fills it with the set's parameters (still owned by the set).
        virtual void GetParameters(std::vector<IParameterSource*>& out_parameters) = 0;

        virtual std::uint16_t GetParameterCount() = 0;
    };
}
