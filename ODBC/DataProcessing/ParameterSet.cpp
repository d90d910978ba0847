/*
 * Builds the parameter sources of one direction for an execution by walking the parameter numbers
 * from 1 and testing the direction in each IPD record. The derived constructors fill the shared
 * source list once, and GetParameters then hands out pointers to it in the same order. An
 * input/output parameter passes both direction tests, so it has a source in each of the two sets.
 */
#include "ODBC/DataProcessing/ParameterSet.h"

#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        ImplParamDescriptorRecord& RequireParameterSetRecord(ImplParamDescriptor& in_ipd, std::uint16_t in_param)
        {
            // The check comes first so that a missing number ends in an exception and never
            // reaches GetOrCreateRecord.
            if (!in_ipd.HasRecord(in_param))
            {
                KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(MessageKeys::DescRecNotFound)));
            }
            return in_ipd.GetOrCreateRecord(in_param);
        }
    }

    ParameterSet::ParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams)
        : m_ipd(in_ipd), m_numParams(in_numParams)
    {
        m_sources.reserve(in_numParams);
    }

    ParameterSet::~ParameterSet() = default;

    void ParameterSet::GetParameters(std::vector<DSI::IParameterSource*>& out_parameters)
    {
        out_parameters.clear();
        for (const std::unique_ptr<ExecuteParamSource>& source : m_sources)
        {
            // Ownership stays with this set, so the pointers are valid only while it lives.
            out_parameters.push_back(source.get());
        }
    }

    InputParameterSet::InputParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams)
        : ParameterSet(in_ipd, in_numParams)
    {
        for (std::uint16_t param = 1; param <= in_numParams; ++param)
        {
            const SQLSMALLINT direction = RequireParameterSetRecord(in_ipd, param).GetParameterType();
            if ((SQL_PARAM_INPUT == direction) || (SQL_PARAM_INPUT_OUTPUT == direction))
            {
                m_sources.push_back(in_ipd.MakeNewExecuteParamSource(param, true));
            }
        }
    }

    OutputParameterSet::OutputParameterSet(ImplParamDescriptor& in_ipd, std::uint16_t in_numParams)
        : ParameterSet(in_ipd, in_numParams)
    {
        for (std::uint16_t param = 1; param <= in_numParams; ++param)
        {
            ImplParamDescriptorRecord& record = RequireParameterSetRecord(in_ipd, param);
            const SQLSMALLINT direction = record.GetParameterType();
            // With parameters 1 input, 2 output and 3 input/output, this list holds 2 and 3, so a
            // list position is not a parameter number.
            if ((SQL_PARAM_OUTPUT == direction) || (SQL_PARAM_INPUT_OUTPUT == direction))
            {
                m_sources.push_back(std::make_unique<ExecuteParamSource>(record, false, true));
            }
        }
    }
}
