#pragma once

#include <cstdint>
#include <vector>

#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"

namespace Kelvo::DSI
{
    /// The parameters of a batch text: exactly one parameter set, holding no parameters.
    class EmptyParamSetIter : public IParameterSetIter
    {
    public:
        EmptyParamSetIter() = default;

        /// True once (onto set 1), then false.
        bool Next() override;

        IParameterSet* GetParameterSet() override;

        std::uint32_t GetCurrentParameterSetNumber() override;

        /// 1.
        std::uint32_t GetParameterSetCount() override;

        /// True: the set holds no parameters.
        bool IsEmpty() override;

    private:
        /// A set without parameters.
        class EmptyParameterSet : public IParameterSet
        {
        public:
            void GetParameters(std::vector<IParameterSource*>& out_parameters) override;
            std::uint16_t GetParameterCount() override;
        };

        EmptyParameterSet m_set;
        std::uint32_t m_current = 0;
    };
}
