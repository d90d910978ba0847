#include "E2EQueryExecutor.h"

#include "DSI/DSIRowCountResult.h"
#include "E2EResultSet.h"
#include "Support/IWarningListener.h"
#include "Support/SQLState.h"

namespace KelvoE2E
{
    E2EQueryExecutor::E2EQueryExecutor(
        std::shared_ptr<const E2EStatementScript> in_script,
        Kelvo::Support::SqlTypeMetadataFactory& in_factory) :
        m_script(std::move(in_script)),
        m_factory(in_factory),
        m_results(MakeResults())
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
        return 0;
    }

    void E2EQueryExecutor::FinalizePushedParamData()
    {
    }

    void E2EQueryExecutor::Execute(
        Kelvo::Support::IWarningListener* in_warningListener,
        Kelvo::DSI::IParameterSetIter* /* in_inputParamSetIter */,
        Kelvo::DSI::IParameterSetIter* /* in_outputParamSetIter */,
        Kelvo::DSI::IParameterSetStatusSet* /* in_paramSetStatusSet */)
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
                results->AddResult(std::make_unique<E2EResultSet>(m_script, result, m_factory));
            }
        }
        return results;
    }
}
