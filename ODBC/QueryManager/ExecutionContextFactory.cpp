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

    ExecutionContextFactory::ExecutionContextFactory(Statement& in_statement, DSI::IQueryExecutor& in_executor)
        : m_statement(in_statement), m_executor(in_executor)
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
        const Support::AttributeData* const maskValue =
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

    void ExecutionContextFactory::RefuseDataAtExecution()
    {
        const std::uint16_t numParams = GetNumParams();
        if (0 == numParams)
        {
            return;
        }
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        ParameterSets::Iterator rows(GetParameterSets(), false);
        std::uint32_t index = 0;
        while (rows.GetNextParameterSet(index))
        {
            for (std::uint16_t param = 1; param <= numParams; ++param)
            {
                if (SQL_PARAM_OUTPUT == ipd.GetOrCreateRecord(param).GetParameterType())
                {
                    continue;
                }
                AppDescriptorRecord& record = apd.GetRecord(param);
                record.SetOffset(index + 1);
                if (record.NeedsDataAtExecution())
                {
                    KELVO_THROW(Support::ErrorException(
                        Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(u"FeatureNotImplemented")));
                }
            }
        }
    }

    ExecutionContext* ExecutionContextFactory::GetExecutionContext()
    {
        if (nullptr != m_context)
        {
            return m_context.get();
        }
        const std::uint16_t numParams = GetNumParams();
        if (nullptr == m_preConverted)
        {
            m_preConverted = std::make_unique<PreConvertedPushedParameterData>(m_statement, numParams);
        }
        RefuseDataAtExecution();
        auto context = std::make_unique<ExecutionContext>();
        ParameterSets& sets = GetParameterSets();
        context->m_statusSet = std::make_unique<ParameterSetStatusSet>(m_statement, m_executor, sets);
        context->m_inputIter = std::make_unique<InputParamSetIter>(
            m_statement, numParams, sets, ParamValueConverter(m_statement), m_preConverted.get());
        context->m_outputIter = std::make_unique<OutputParamSetIter>(m_statement, *context->m_statusSet, numParams);
        m_context = std::move(context);
        return m_context.get();
    }
}
