#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IParameterSource;

    /// What the ODBC layer hands a query executor so that it can describe the parameters of
    /// its statement: while populating after prepare it registers each parameter; while
    /// updating before an execution it may fetch the parameters it wants to revise. The
    /// sources handed out stay with the manager and are valid until the call that received
    /// the manager returns.
    class IParameterManager
    {
    public:
        virtual ~IParameterManager() = default;

        /// During IQueryExecutor::PopulateParameters: the source of the 1-based parameter,
        /// the same one when registered twice.
        virtual IParameterSource* RegisterParameter(std::uint16_t in_paramNumber) = 0;

        /// During IQueryExecutor::UpdateParameters: the source of the 1-based parameter, or
        /// null when the number is beyond the parameters sent.
        virtual IParameterSource* GetParameter(std::uint16_t in_paramNumber) = 0;
    };
}
