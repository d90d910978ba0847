#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DSI/IParameterSetIter.h"
#include "ODBC/DataProcessing/ParameterSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"

namespace Kelvo::Support
{
}

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class AppDescriptorRecord;
    class DiagManager;
    class OutputConverter;
    class ExecuteParamSource;
    class ParameterSetStatusSet;
    class Statement;

    /// Hands the data source the output sources of the sent parameter sets one set at a
    /// time, and writes each set's outputs into the application's buffers of its row (data,
    /// octet length, indicator) when the data source moves past it.
    class OutputParamSetIter : public DSI::IParameterSetIter
    {
    public:
        /// The status set must outlive the iterator. The statement's APD is attached.
        OutputParamSetIter(Statement& in_statement, ParameterSetStatusSet& in_statusSet, std::uint16_t in_numParams);

        ~OutputParamSetIter() override;

        /// Attaches (or with null detaches) the application descriptor the outputs are
        /// written to; cached converters are dropped.
        void SetAPD(AppDescriptor* in_apd);

        /// Writes the outputs of the set it stood on, then moves on; false past the last. A
        /// set whose outputs cannot be written is marked SQL_PARAM_ERROR and passed before
        /// the failure propagates.
        bool Next() override;

        DSI::IParameterSet* GetParameterSet() override
        {
            return &m_outputSet;
        }

        std::uint32_t GetCurrentParameterSetNumber() override
        {
            return m_outputSet.GetCurrentSetNumber();
        }

        std::uint32_t GetParameterSetCount() override
        {
            return m_paramSets.GetNumParameterSets();
        }

        bool IsEmpty() override
        {
            return m_outputSet.IsEmpty();
        }

    private:
        void WriteOutputs(std::uint32_t in_row);

        void WriteOutput(ExecuteParamSource& in_source, AppDescriptorRecord& in_record, std::uint32_t in_row);

        /// The conversion's outcome for set in_set and parameter in_param: nothing, 22002 for
        /// a NULL without an indicator, or a truncation warning.
        void HandleConversionResult(std::int32_t in_result, std::uint32_t in_set, std::uint16_t in_param);

        AppDescriptor* m_apd = nullptr;
        OutputParameterSet m_outputSet;
        DiagManager& m_diagManager;
        DSI::IConnection& m_connection;
        ParameterSetStatusSet& m_statusSet;
        const ParameterSets& m_paramSets;
        ParameterSets::Iterator m_rows;
        /// One per parameter, made on first use: a StrategyOutputConverter (kind 1) for
        /// character or binary values into character or binary buffers, else a
        /// DirectOutputConverter (kind 0).
        std::vector<std::unique_ptr<OutputConverter>> m_converters;
        std::vector<std::uint8_t> m_converterKinds;
        bool m_hasCurrent = false;
        std::vector<std::pair<ExecuteParamSource*, AppDescriptorRecord*>> m_outputs;
    };
}
