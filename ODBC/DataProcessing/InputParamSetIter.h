#pragma once

#include <cstdint>

#include "DSI/IParameterSetIter.h"
#include "ODBC/DataProcessing/ParamValueConverter.h"
#include "ODBC/DataProcessing/ParameterSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class DataParamSource;
    class PreConvertedPushedParameterData;
    class Statement;

    /// Presents the input values of the sent parameter sets one set at a time: for each
    /// application row not ignored, the bound values of the row are converted into the input
    /// sources (or taken from the values sent at execution and converted in advance).
    class InputParamSetIter : public DSI::IParameterSetIter
    {
    public:
        /// The sets and the pre-converted data must outlive the iterator.
        InputParamSetIter(
            Statement& in_statement,
            std::uint16_t in_numParams,
            const ParameterSets& in_paramSets,
            ParamValueConverter in_converter,
            PreConvertedPushedParameterData* in_preConverted);

        ~InputParamSetIter() override;

        /// Converts the next sent row into the sources; false past the last.
        bool Next() override;

        DSI::IParameterSet* GetParameterSet() override
        {
            return &m_inputSet;
        }

        std::uint32_t GetCurrentParameterSetNumber() override
        {
            return m_inputSet.GetCurrentSetNumber();
        }

        std::uint32_t GetParameterSetCount() override
        {
            return m_paramSets.GetNumParameterSets();
        }

        /// No input parameters.
        bool IsEmpty() override
        {
            return m_inputSet.IsEmpty();
        }

        /// Fills the sources from application row in_row (1-based).
        void PullInput(std::uint32_t in_row);

        /// The source's bound value in that row is a data-at-execution marker.
        static bool IsPushedParameter(DSI::IParameterSource& in_source, AppDescriptor& in_apd, std::uint32_t in_row);

    private:
        AppDescriptor& m_apd;
        InputParameterSet m_inputSet;
        const ParameterSets& m_paramSets;
        ParameterSets::Iterator m_rows;
        PreConvertedPushedParameterData* m_preConverted;
        ParamValueConverter m_converter;
        std::uint16_t m_numParams;
    };
}
