#include "E2EQueryExecutor.h"

#include <algorithm>
#include <vector>

#include "DSI/DSIRowCountResult.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "E2EConnection.h"
#include "E2EResultSet.h"
#include "Support/IWarningListener.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace KelvoE2E
{
    E2EQueryExecutor::E2EQueryExecutor(
        std::shared_ptr<const E2EStatementScript> in_script,
        E2EConnection& in_connection) :
        m_script(std::move(in_script)),
        m_connection(in_connection),
        m_results(m_script->m_describeAtExecute ? std::make_unique<Kelvo::DSI::DSIResults>() : MakeResults())
    {
    }

    E2EQueryExecutor::~E2EQueryExecutor() = default;

    void E2EQueryExecutor::CancelExecute()
    {
        m_cancel.Raise();
    }

    void E2EQueryExecutor::ClearCancel()
    {
        m_cancel.Clear();
    }

    Kelvo::DSI::DSIResults* E2EQueryExecutor::GetResults()
    {
        return m_results.get();
    }

    std::uint16_t E2EQueryExecutor::GetNumParams()
    {
        return static_cast<std::uint16_t>(m_script->m_parameters.size());
    }

    void E2EQueryExecutor::PopulateParameters(Kelvo::DSI::IParameterManager* in_parameterManager)
    {
        for (std::size_t i = 0; i < m_script->m_parameters.size(); ++i)
        {
            const E2EColumnScript& parameter = m_script->m_parameters[i];
            Kelvo::DSI::IParameterSource* const source = in_parameterManager->RegisterParameter(static_cast<std::uint16_t>(i + 1));
            source->SetSQLType(parameter.m_sqlType);
            if (SQL_DECIMAL == parameter.m_sqlType)
            {
                source->SetPrecision(static_cast<std::int16_t>(parameter.m_length));
                source->SetScale(parameter.m_scale);
            }
            else if (0 != parameter.m_length)
            {
                source->SetLength(parameter.m_length);
            }
            source->SetNullable(parameter.m_nullable ? Kelvo::DSI::NULLABILITY_NULLABLE : Kelvo::DSI::NULLABILITY_NO_NULLS);
        }
    }

    std::string E2EQueryExecutor::DescribeInput(Kelvo::DSI::IParameterSource& in_source, Kelvo::Support::IWarningListener* in_warningListener)
    {
        if (in_source.IsPushedValue())
        {
            const auto pushed = m_pushed.find({m_currentSet, in_source.GetParameterNumber()});
            if (m_pushed.end() == pushed)
            {
                return "PUSHED";
            }
            // Character values arrive in the parameter's encoding; the journal is UTF-8.
            const Kelvo::Support::SqlTypeMetadata* const metadata = in_source.GetMetadata();
            if ((nullptr == metadata) || !metadata->IsAnyCharacterType() || ("DEFAULT" == pushed->second) || ("NULL" == pushed->second))
            {
                return pushed->second;
            }
            return Kelvo::Support::kelvo_wstring(pushed->second.data(), static_cast<std::int32_t>(pushed->second.size()), in_source.GetEncoding())
                .GetAsUTF8();
        }
        if (in_source.IsInputDefaultValue())
        {
            return "DEFAULT";
        }
        if (in_source.IsNull())
        {
            return "NULL";
        }
        Kelvo::Support::SqlData& value = *in_source.GetInputSqlData();
        std::vector<char> text(static_cast<std::size_t>(value.GetLength()) * 4 + 64);
        Kelvo::Support::SqlCData target(m_connection.GetSqlCTypeMetadataFactory(), SQL_C_CHAR);
        target.GetMetadata()->SetBufferLength(static_cast<std::int64_t>(text.size()));
        target.SetDataPointer(text.data());
        target.SetBufferValid(true);
        const std::unique_ptr<Kelvo::Support::ISqlToCConverter> converter =
            m_connection.GetSqlConverterFactory()->CreateNewSqlToCConverter(value, target, in_warningListener);
        const std::unique_ptr<Kelvo::Support::ConversionResult> result = converter->Convert(value, target);
        if (nullptr != result)
        {
            result->Check(in_warningListener, -1, -1, true);
        }
        return std::string(text.data());
    }

    void E2EQueryExecutor::RunParameterSets(
        Kelvo::Support::IWarningListener* in_warningListener,
        Kelvo::DSI::IParameterSetIter& in_inputParamSetIter,
        Kelvo::DSI::IParameterSetStatusSet& in_paramSetStatusSet)
    {
        std::vector<Kelvo::DSI::IParameterSource*> sources;
        while (in_inputParamSetIter.Next())
        {
            const std::uint32_t set = in_inputParamSetIter.GetCurrentParameterSetNumber();
            m_currentSet = set;
            in_inputParamSetIter.GetParameterSet()->GetParameters(sources);
            std::string line = "set " + std::to_string(set) + ":";
            for (std::size_t i = 0; i < sources.size(); ++i)
            {
                line += ((0 == i) ? " " : "|") + DescribeInput(*sources[i], in_warningListener);
            }
            m_connection.Script().Journal(line);
            const auto failure = std::find_if(m_script->m_paramSetErrors.begin(), m_script->m_paramSetErrors.end(),
                                              [set](const auto& in_error) { return in_error.first == set; });
            if (failure == m_script->m_paramSetErrors.end())
            {
                in_paramSetStatusSet.SetStatus(set, Kelvo::DSI::PARAM_SET_SUCCESS);
                continue;
            }
            // The row of the diagnostic is the data source's set number; the ODBC layer
            // shows it as the application's row.
            in_warningListener->PostErrorText(Kelvo::Support::SQLState(failure->second.m_state.c_str()),
                                              Kelvo::Support::kelvo_wstring::CreateFromUTF8(failure->second.m_text),
                                              static_cast<std::int32_t>(set), -1);
            in_paramSetStatusSet.SetStatus(set, Kelvo::DSI::PARAM_SET_ERROR);
        }
    }

    void E2EQueryExecutor::PushParamData(std::uint32_t in_paramSet, Kelvo::DSI::IParameterSource* in_source)
    {
        const std::uint16_t param = in_source->GetParameterNumber();
        std::string& value = m_pushed[{in_paramSet, param}];
        std::string piece = "DEFAULT";
        if (in_source->IsInputDefaultValue())
        {
            value = "DEFAULT";
        }
        else if (in_source->IsNull())
        {
            value = piece = "NULL";
        }
        else
        {
            std::uint32_t length = 0;
            const void* const bytes = in_source->GetInputData(length);
            value.append(static_cast<const char*>(bytes), length);
            piece = std::to_string(length) + " bytes";
        }
        m_connection.Script().Journal("push set " + std::to_string(in_paramSet) + " param " + std::to_string(param) + ": " + piece);
    }

    void E2EQueryExecutor::FinalizePushedParamData()
    {
    }

    void E2EQueryExecutor::Execute(
        Kelvo::Support::IWarningListener* in_warningListener,
        Kelvo::DSI::IParameterSetIter* in_inputParamSetIter,
        Kelvo::DSI::IParameterSetIter* /* in_outputParamSetIter */,
        Kelvo::DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        // A failed execution leaves no results of an earlier one behind.
        m_results = std::make_unique<Kelvo::DSI::DSIResults>();
        if (!m_script->m_gate.empty())
        {
            E2EGate::Pass(m_script->m_gate, m_cancel);
        }
        for (const E2EDiagnosticScript& warning : m_script->m_warnings)
        {
            in_warningListener->PostWarningText(Kelvo::Support::SQLState(warning.m_state.c_str()),
                                                Kelvo::Support::kelvo_wstring::CreateFromUTF8(warning.m_text), -1, -1);
        }
        if (m_script->m_error)
        {
            ThrowScripted(m_script->m_error->m_state, m_script->m_error->m_text);
        }
        if (!m_script->m_parameters.empty() && (nullptr != in_inputParamSetIter) && (nullptr != in_paramSetStatusSet))
        {
            RunParameterSets(in_warningListener, *in_inputParamSetIter, *in_paramSetStatusSet);
        }
        m_pushed.clear();
        m_results = MakeResults();
    }

    std::unique_ptr<Kelvo::DSI::DSIResults> E2EQueryExecutor::MakeResults() const
    {
        auto results = std::make_unique<Kelvo::DSI::DSIResults>(m_script->m_results.size());
        for (const E2EResultScript& result : m_script->m_results)
        {
            if (result.m_isRowCount)
            {
                results->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(result.m_rowCount));
            }
            else
            {
                results->AddResult(std::make_unique<E2EResultSet>(m_script, result, *m_connection.GetSqlTypeMetadataFactory()));
            }
        }
        return results;
    }
}
