#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IParameterSet.h"

namespace Kelvo::ODBC
{
    class ExecuteParamSource;
    class ImplParamDescriptor;

    /// The parameter sources of one direction that an execution hands the data source, one
    /// per parameter of that direction in parameter order, reused for every parameter set.
    class ParameterSet : public DSI::IParameterSet
    {
    public:
        ~ParameterSet() override;

        void GetParameters(std::vector<DSI::IParameterSource*>& out_parameters) override;

        /// The statement's parameter count (of both directions).
        std::uint16_t GetParameterCount() override
        {
            return m_numParams;
        }

        bool IsEmpty() const
        {
            return m_sources.empty();
        }

        /// The 1-based data-source set the sources stand on (0 before the first).
        std::uint32_t GetCurrentSetNumber() const
        {
            return m_currentSet;
        }

        void NextSet()
        {
            ++m_currentSet;
        }

        const std::vector<std::unique_ptr<ExecuteParamSource>>& GetSources() const
        {
            return m_sources;
        }

    protected:
        ParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams);

        ImplParamDescriptor& m_ipd;
        std::vector<std::unique_ptr<ExecuteParamSource>> m_sources;

    private:
        std::uint32_t m_currentSet = 0;
        std::uint16_t m_numParams;
    };

    /// The input sides: one source over the live IPD record per input and input/output
    /// parameter.
    class InputParameterSet : public ParameterSet
    {
    public:
        /// ODBCInternalException "DescRecNotFound" for a missing IPD record.
        InputParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams);
    };

    /// The output sides: one source over a private copy of the IPD record per output and
    /// input/output parameter, so that later changes of the IPD cannot reach a running
    /// execution.
    class OutputParameterSet : public ParameterSet
    {
    public:
        /// ODBCInternalException "DescRecNotFound" for a missing IPD record.
        OutputParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams);
    };
}
