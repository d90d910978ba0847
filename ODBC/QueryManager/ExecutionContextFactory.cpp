#include "ODBC/QueryManager/ExecutionContextFactory.h"

#include <algorithm>

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/InputParamSetIter.h"
#include "ODBC/DataProcessing/OutputParamSetIter.h"
#include "ODBC/DataProcessing/ParamValueConverter.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/QueryManager/PushedParamConverter.h"
#include "ODBC/Statement/Statement.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    ExecutionContext::ExecutionContext() = default;

    // The iterators refer to the status set: they go first.
    ExecutionContext::~ExecutionContext()
    {
        m_outputIter.reset();
        m_inputIter.reset();
        m_statusSet.reset();
    }

    ExecutionContextFactory::ExecutionContextFactory(Statement& in_statement, DSI::IQueryExecutor& in_executor, PushedParamConverter& in_converter)
        : m_statement(in_statement), m_executor(in_executor), m_converter(in_converter)
    {
    }

    ExecutionContextFactory::~ExecutionContextFactory()
    {
        m_context.reset();
    }

    std::uint16_t ExecutionContextFactory::GetNumParams()
    {
        if (m_numParams.has_value())
        {
            return *m_numParams;
        }
        const std::uint16_t demanded = m_executor.GetNumParams();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        std::uint16_t ipdRecords = 0;
        while ((ipdRecords < UINT16_MAX) && ipd.HasRecord(static_cast<SQLUSMALLINT>(ipdRecords + 1)))
        {
            ++ipdRecords;
        }
        const std::uint16_t bound = std::min<std::uint16_t>(m_statement.GetCurrentAPD().GetBoundRecordCount(), ipdRecords);
        const Support::SharedAttributeData maskValue =
            m_statement.GetConnection().GetDSIConnection().GetProperty(DSI::DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT);
        const std::uint32_t mask = (nullptr == maskValue) ? 0 : maskValue->GetUInt32Value();
        std::uint16_t count = demanded;
        if (((bound < demanded) && (0 != (mask & 1))) || ((bound > demanded) && (0 != (mask & 2))))
        {
            count = bound;
            try
            {
                KELVO_LOG_INFO(
                    m_statement.GetLog(),
                    "Kelvo::ODBC",
                    "ExecutionContextFactory",
                    "Sending %u params despite query demanding %u due to DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT",
                    static_cast<unsigned>(bound),
                    static_cast<unsigned>(demanded));
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "INFO_LOG");
            }
        }
        m_numParams = count;
        return count;
    }

    ParameterSets& ExecutionContextFactory::GetParameterSets()
    {
        if (nullptr == m_parameterSets)
        {
            m_parameterSets = std::make_unique<ParameterSets>(m_statement.GetCurrentAPD(), 0 != GetNumParams());
        }
        return *m_parameterSets;
    }

    PreConvertedPushedParameterData& ExecutionContextFactory::GetPreConvertedData()
    {
        if (nullptr == m_preConverted)
        {
            m_preConverted = std::make_unique<PreConvertedPushedParameterData>(m_statement, GetNumParams());
        }
        return *m_preConverted;
    }

    std::uint32_t ExecutionContextFactory::GetNeedDataApplicationRow() const
    {
        KELVO_ASSERT_MSG(m_needDataIter.has_value(), "%s", "m_needDataIter");
        return m_needDataIter->GetCurrentApplicationIndex() + 1;
    }

    bool ExecutionContextFactory::FindNextPreConvertedParam(bool in_continue)
    {
        const std::uint16_t numParams = GetNumParams();
        ParameterSets& sets = GetParameterSets();
        PreConvertedPushedParameterData& preConverted = GetPreConvertedData();
        if ((0 == numParams) || (0 == sets.GetNumParameterSets()))
        {
            return false;
        }
        if (in_continue && m_needDataIter.has_value())
        {
            std::uint32_t index = 0;
            if (!m_needDataIter->GetNextParameterSet(index))
            {
                ++m_needDataParam;
                m_needDataIter.reset();
            }
        }
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        for (; m_needDataParam <= numParams; ++m_needDataParam)
        {
            if (preConverted.IsPreConvertedPushedParam(m_needDataParam))
            {
                if (!m_needDataIter.has_value())
                {
                    m_needDataIter.emplace(sets, true);
                }
                ParameterSetRows rows(*m_needDataIter);
                if (apd.SeekDataAtExecRow(rows, m_needDataParam))
                {
                    const PushedParamCoordinate coordinate{
                        sets.MapApplicationParameterSetToDSIIParameterSet(m_needDataIter->GetCurrentApplicationIndex()),
                        m_needDataParam};
                    m_converter.OnNewPushedParam(coordinate, sets, false);
                    m_isPushedParamPending = true;
                    return true;
                }
            }
            m_needDataIter.reset();
            if (UINT16_MAX == m_needDataParam)
            {
                break;
            }
        }
        m_isPushedParamPending = false;
        return false;
    }

    bool ExecutionContextFactory::ContinueNeedDataSearch()
    {
        if (FindNextPreConvertedParam(true))
        {
            return true;
        }
        BuildContext();
        return false;
    }

    ExecutionContext* ExecutionContextFactory::GetExecutionContext()
    {
        if (nullptr != m_context)
        {
            return m_context.get();
        }
        const bool isContinued = m_isSearchStarted;
        m_isSearchStarted = true;
        if (FindNextPreConvertedParam(isContinued))
        {
            return nullptr;
        }
        return BuildContext();
    }

    ExecutionContext* ExecutionContextFactory::BuildContext()
    {
        if (nullptr != m_context)
        {
            return m_context.get();
        }
        const std::uint16_t numParams = GetNumParams();
        PreConvertedPushedParameterData& preConverted = GetPreConvertedData();
        auto context = std::make_unique<ExecutionContext>();
        ParameterSets& sets = GetParameterSets();
        context->m_statusSet = std::make_unique<ParameterSetStatusSet>(m_statement, m_executor, sets);
        context->m_inputIter = std::make_unique<InputParamSetIter>(
            m_statement, numParams, sets, ParamValueConverter(m_statement), &preConverted);
        context->m_outputIter = std::make_unique<OutputParamSetIter>(m_statement, *context->m_statusSet, numParams);
        m_context = std::move(context);
        return m_context.get();
    }
}
