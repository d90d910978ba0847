#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// The outcome of one parameter set, shared with the ODBC layer's status array.
    enum ParameterSetStatus : std::int32_t
    {
        PARAM_SET_SUCCESS = 0,
        PARAM_SET_SUCCESS_WITH_INFO = 1,
        PARAM_SET_UNUSED = 2,
        PARAM_SET_DIAG_UNAVAILABLE = 3,
        PARAM_SET_ERROR = 4
    };

    /// The outcomes of the parameter sets of one execution, by 1-based set number. The
    /// executor writes them; the caller reads them afterwards.
    class IParameterSetStatusSet
    {
    public:
        virtual ~IParameterSetStatusSet() = default;

        virtual ParameterSetStatus GetStatus(std::uint32_t in_statusIndex) = 0;

        virtual void SetStatus(std::uint32_t in_statusIndex, ParameterSetStatus in_status) = 0;

        virtual std::uint32_t GetStatusSetCount() = 0;

        /// True when there is no set to report on.
        virtual bool IsEmpty() = 0;
    };
}
