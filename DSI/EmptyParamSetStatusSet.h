#pragma once

#include "DSI/IParameterSetStatusSet.h"

namespace Kelvo::DSI
{
    /// The status of the single parameter set of a batch text, which has no parameters:
    /// one value, PARAM_SET_UNUSED until the executor sets it. Set number 1 is the only one
    /// (assertion "in_statusIndex == 1").
    class EmptyParamSetStatusSet : public IParameterSetStatusSet
    {
    public:
        EmptyParamSetStatusSet() = default;

        ParameterSetStatus GetStatus(std::uint32_t in_statusIndex) override;

        void SetStatus(std::uint32_t in_statusIndex, ParameterSetStatus in_status) override;

        /// 1.
        std::uint32_t GetStatusSetCount() override;

        /// False.
        bool IsEmpty() override;

    private:
        ParameterSetStatus m_status = PARAM_SET_UNUSED;
    };
}
