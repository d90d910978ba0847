#include "ODBC/DataProcessing/OutputParamSetIter.h"

#include "DSI/IConnection.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    namespace
    {
        std::int32_t OutputParamRow(std::uint32_t in_set)
        {
            return (in_set > 2147483647u) ? SQL_ROW_NUMBER_UNKNOWN : static_cast<std::int32_t>(in_set);
        }
    }

    OutputParamSetIter::OutputParamSetIter(Statement& in_statement, ParameterSetStatusSet& in_statusSet, std::uint16_t in_numParams)
        : m_outputSet(in_statement.GetImplicitIPD(), in_numParams),
          m_diagManager(in_statement.GetDiagManager()),
          m_connection(in_statement.GetConnection().GetDSIConnection()),
          m_statusSet(in_statusSet),
          m_paramSets(in_statusSet.GetParameterSets()),
          m_rows(in_statusSet.GetParameterSets(), false),
          m_converters(in_numParams)
    {
        SetAPD(&in_statement.GetCurrentAPD());
    }

    OutputParamSetIter::~OutputParamSetIter() = default;

    void OutputParamSetIter::SetAPD(AppDescriptor* in_apd)
    {
        for (std::unique_ptr<Support::ISqlToCConverter>& converter : m_converters)
        {
            converter.reset();
        }
        m_converters.resize(m_outputSet.GetParameterCount());
        m_apd = in_apd;
        m_outputs.clear();
        if (nullptr == in_apd)
        {
            return;
        }
        for (const std::unique_ptr<ExecuteParamSource>& source : m_outputSet.GetSources())
        {
            const std::uint16_t param = source->GetParameterNumber();
            if (in_apd->HasRecord(param))
            {
                m_outputs.emplace_back(source.get(), &in_apd->GetRecord(param));
            }
        }
    }

    bool OutputParamSetIter::Next()
    {
        KELVO_ASSERT_MSG(nullptr != m_apd, "%s", "APD not set!");
        if (m_hasCurrent)
        {
            try
            {
                WriteOutputs(m_rows.GetCurrentApplicationIndex() + 1);
            }
            catch (...)
            {
                m_statusSet.SetStatus(m_outputSet.GetCurrentSetNumber(), DSI::PARAM_SET_ERROR);
                m_outputSet.NextSet();
                std::uint32_t unused = 0;
                m_hasCurrent = m_rows.GetNextParameterSet(unused);
                KELVO_RETHROW_TRACE();
                throw;
            }
        }
        m_outputSet.NextSet();
        std::uint32_t unused = 0;
        m_hasCurrent = m_rows.GetNextParameterSet(unused);
        return m_hasCurrent;
    }

    void OutputParamSetIter::WriteOutputs(std::uint32_t in_row)
    {
        for (const auto& [source, record] : m_outputs)
        {
            WriteOutput(*source, *record, in_row);
        }
    }

    void OutputParamSetIter::WriteOutput(ExecuteParamSource& in_source, AppDescriptorRecord& in_record, std::uint32_t in_row)
    {
        const std::uint32_t set = m_outputSet.GetCurrentSetNumber();
        const std::uint16_t param = in_source.GetParameterNumber();
        in_record.SetOffset(in_row);
        SQLLEN* const indicator = in_record.GetIndicatorPtrAtOffset();
        SQLLEN* const octetLength = in_record.GetOctetLengthPtrAtOffset();
        if (nullptr == in_record.GetDataPtr())
        {
            if ((nullptr != indicator) && (SQL_NULL_DATA == *indicator))
            {
                return;
            }
            KELVO_THROW(Support::ErrorException(
                Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH,
                Support::ODBC_ERROR,
                Support::kelvo_wstring(u"InvalidStrOrBuffLen"),
                OutputParamRow(set),
                param));
        }
        if (in_source.IsInput() || (!in_source.IsOutputWritten() && (nullptr == indicator)))
        {
            // An input/output value the data source never answered stays the application's.
            return;
        }
        Support::SqlData& value = in_source.GetValue();
        Support::SqlCData& target = in_record.GetCData();
        std::unique_ptr<Support::ISqlToCConverter>& converter = m_converters[param - 1];
        if (nullptr == converter)
        {
            converter = m_connection.GetSqlConverterFactory()->CreateNewSqlToCConverter(value, target, &m_diagManager);
        }
        target.SetNull(false);
        const std::unique_ptr<Support::ConversionResult> result = converter->Convert(value, target);
        if (nullptr != result)
        {
            // Errors throw here; warnings are posted for the set and parameter.
            result->Check(&m_diagManager, static_cast<std::int16_t>(param), OutputParamRow(set), true);
        }
        if (target.IsNull() || value.IsNull())
        {
            if (nullptr == indicator)
            {
                throw DataWarningOrError(
                    true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(u"NullIndPtrNotSupplied"), OutputParamRow(set), param);
            }
            *indicator = SQL_NULL_DATA;
            return;
        }
        if (nullptr != octetLength)
        {
            const std::int64_t converted = target.GetConvertedLength();
            *octetLength = (converted < 0) ? SQL_NO_TOTAL : static_cast<SQLLEN>(converted);
        }
        if ((nullptr != indicator) && (indicator != octetLength))
        {
            *indicator = 0;
        }
    }
}
