/*
 * Runs a prepared statement once per parameter set and gathers the results. The constructor starts
 * the execution and puts the output iterator on the first set; Execute then drives the loop in
 * RunParameterSets. When a set has values still to be pushed, Execute returns null and keeps its
 * state: the caller reads GetNeedDataParameters, hands over the data with SetPushedParameterData
 * and calls Execute again to resume that same set. Sets are numbered from 1, so 0 stands for
 * "none" in the current and the waiting set number. m_results is non-null until Execute hands it
 * out or throws, and the end notice to the data engine depends on it.
 */
#include "SQLEngine/Pipeline/DSIExtExecutionContext.h"

#include <algorithm>
#include <limits>

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IStatement.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/Materializer/ETResults.h"
#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"
#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/IWarningListener.h"

namespace Kelvo::SQLEngine
{
    using Support::ErrorException;

    namespace
    {
        constexpr const char* EXECUTION_CONTEXT_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* EXECUTION_CONTEXT_CLASS = "DSIExtExecutionContext";

        /// Bit of DSI_CONN_STOP_ON_ERROR that asks to stop at the first failing set.
        constexpr std::uint32_t STOP_ON_ERROR_BIT = 2;

        // Call this inside a catch block, as it logs the exception in flight. The logged line is
        // the one below whoever calls, so the function name is what tells the callers apart.
        void LogExecutionContextException(Support::ILogger* in_log, const char* in_function) noexcept
        {
            Support::LogCurrentException(
                in_log, __FILE__, EXECUTION_CONTEXT_NAMESPACE, EXECUTION_CONTEXT_CLASS, in_function, __LINE__);
        }

        // A null iterator or a null parameter set leaves the list empty, so callers can loop over
        // it without a test.
        void FillParameters(DSI::IParameterSetIter* in_iter, std::vector<DSI::IParameterSource*>& out_parameters)
        {
            out_parameters.clear();
            if (nullptr == in_iter)
            {
                return;
            }
            if (DSI::IParameterSet* parameterSet = in_iter->GetParameterSet())
            {
                parameterSet->GetParameters(out_parameters);
            }
        }

        bool AnyDescriptorChanged(const std::vector<DSI::IParameterSource*>& in_parameters)
        {
            return std::any_of(in_parameters.begin(), in_parameters.end(), [](DSI::IParameterSource* in_parameter) {
                return in_parameter->IsMetadataSetByApplication();
            });
        }

        /// The row number of a set's diagnostics: the set, or -2 when it does not fit.
        std::int32_t DiagnosticRowOfSet(std::uint32_t in_paramSet)
        {
            return (in_paramSet > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                ? -2
                : static_cast<std::int32_t>(in_paramSet);
        }
    }

    // With no parameter sets nothing is started, and neither Execute nor the destructor then sends
    // an end notice. The parameter lists are filled once here and passed to the execution for each
    // set, so the sources in them must stay valid while the iterators move on.
    DSIExtExecutionContext::DSIExtExecutionContext(
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        DSI::IParameterSetIter* in_inputParamSetIter,
        DSI::IParameterSetIter* in_outputParamSetIter,
        bool in_hasPushedData,
        const DSIExtParameterCacheManager::Handle& in_pushedData,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet,
        ETResultFactory* in_resultFactory,
        Support::IWarningListener* in_warningListener) :
        m_continueOnError(false),
        m_isCanceled(&in_executorContext->GetCancelFlag()),
        m_numParamSets(in_paramSetStatusSet->GetStatusSetCount()),
        m_parentDataEngine(&DSIExtSqlDataEngine::Of(*in_executorContext->GetDataEngineContext())),
        m_executorContext(in_executorContext),
        m_paramSetStatusSet(in_paramSetStatusSet),
        m_inputParamSetIter(in_inputParamSetIter),
        m_outputParamSetIter(in_outputParamSetIter),
        m_hasPushedData(in_hasPushedData),
        m_warningListener(in_warningListener),
        m_log(in_executorContext->GetLog()),
        m_resultFactory(in_resultFactory),
        m_results(std::make_unique<ETResults>())
    {
        DSIExtDataEngineContext& dataEngineContext = *in_executorContext->GetDataEngineContext();
        // An ODBC 2 application keeps the initial false and stops at the first failing set. For
        // others bit 2 decides: a property value of 2 or 3 stops, while 0, 1 or 4 continues.
        if (!dataEngineContext.IsOdbc2Application())
        {
            const std::uint32_t stopOnError =
                dataEngineContext.GetStatement()->GetParentConnection()->GetProperty(DSI::DSI_CONN_STOP_ON_ERROR)->GetUInt32Value();
            m_continueOnError = (0 == (stopOnError & STOP_ON_ERROR_BIT));
        }
        if (m_hasPushedData)
        {
            m_pushedData = in_pushedData;
        }
        if (0 == m_numParamSets)
        {
            return;
        }
        m_parentDataEngine->OnStartExecution(this);
        FillParameters(m_inputParamSetIter, m_inputParameters);
        FillParameters(m_outputParamSetIter, m_outputParameters);
        MoveParamSetIter(m_outputParamSetIter, false, false);
        const bool hasDescriptorChanged = AnyDescriptorChanged(m_inputParameters) || AnyDescriptorChanged(m_outputParameters);
        m_execution = m_resultFactory->Execute(m_numParamSets, hasDescriptorChanged, *this);
        KELVO_ASSERT(m_execution);
    }

    // A context dropped while it waits for pushed data still holds m_results and sends the notice
    // here. Once Execute has returned results or thrown, m_results is null and the notice has
    // already gone out.
    DSIExtExecutionContext::~DSIExtExecutionContext()
    {
        // Only an execution that started and handed out no results still owes the end
        // notice.
        if (m_results && (0 != m_numParamSets))
        {
            NotifyExecutionEnd();
        }
    }

    std::uint32_t DSIExtExecutionContext::GetCurrentParameterSet() const
    {
        return m_currentParamSet;
    }

    std::uint32_t DSIExtExecutionContext::GetParameterSetCount() const
    {
        return m_numParamSets;
    }

    void DSIExtExecutionContext::PostError(std::uint32_t in_paramSet, const ErrorException& in_error)
    {
        // With set 3 current, errors for sets 1 to 3 are accepted when the run continues on
        // errors, but just set 3 when it does not; set 4 has not started and is refused either
        // way.
        if ((in_paramSet > m_currentParamSet) || (!m_continueOnError && (in_paramSet != m_currentParamSet)))
        {
            SETHROW_INVALID_ARG();
        }
        // The row and column numbers are set on a copy, so the caller's exception keeps its own.
        ErrorException error(in_error);
        error.SetRowNumber(DiagnosticRowOfSet(in_paramSet), true);
        error.SetColumnNumber(-1, true);
        m_warningListener->PostError(error);
        MarkParameterSetFailed(in_paramSet);
    }

    void DSIExtExecutionContext::MarkParameterSetFailed(std::uint32_t in_paramSet)
    {
        // Several errors may be posted for one set, yet it enters the list once, so the listener
        // gets one notice for it per delivery.
        if (DSI::PARAM_SET_ERROR == m_paramSetStatusSet->GetStatus(in_paramSet))
        {
            return;
        }
        m_paramSetStatusSet->SetStatus(in_paramSet, DSI::PARAM_SET_ERROR);
        if (m_failedParamSets.end() == std::find(m_failedParamSets.begin(), m_failedParamSets.end(), in_paramSet))
        {
            m_failedParamSets.push_back(in_paramSet);
        }
    }

    void DSIExtExecutionContext::PostWarning(std::uint32_t in_paramSet, const ErrorException& in_warning)
    {
        // Unlike PostError, this accepts an earlier set in both error modes; just a set that has
        // not started is refused.
        if (in_paramSet > m_currentParamSet)
        {
            SETHROW_INVALID_ARG();
        }
        m_paramSetStatusSet->SetStatus(in_paramSet, DSI::PARAM_SET_SUCCESS_WITH_INFO);
        ErrorException warning(in_warning);
        warning.SetRowNumber(DiagnosticRowOfSet(in_paramSet), true);
        warning.SetColumnNumber(-1, true);
        m_warningListener->PostWarning(warning);
    }

    void DSIExtExecutionContext::RegisterListener(Listener* in_listener)
    {
        // There is room for one listener: a second registration fails until the first listener is
        // unregistered, rather than silently replacing it.
        if (nullptr != m_listener)
        {
            SETHROW_INVALID_OPR("RegisterListener");
        }
        m_listener = in_listener;
    }

    void DSIExtExecutionContext::UnregisterListener(Listener* in_listener)
    {
        // The caller must name the listener that is registered; null is refused even when none is,
        // where the comparison alone would let it through.
        if ((nullptr == in_listener) || (m_listener != in_listener))
        {
            SETHROW_INVALID_OPR("UnregisterListener");
        }
        m_listener = nullptr;
    }

    // Returns the results when the run is over, or null when a set waits for pushed data and
    // Execute must be called again. A set that fails inside the loop does not throw from here: its
    // error goes to the warning listener and the set statuses, and results are still returned.
    std::unique_ptr<ETResults> DSIExtExecutionContext::Execute()
    {
        KELVO_ASSERT_MSG(m_results, "%s", "Execute() called after it already returned results or threw!");
        if (0 == m_numParamSets)
        {
            return std::move(m_results);
        }
        SetOutcome outcome = SetOutcome::DONE;
        try
        {
            outcome = RunParameterSets();
        }
        catch (...)
        {
            // Dropping the results before the notice keeps the destructor from sending the notice
            // a second time.
            m_results.reset();
            NotifyExecutionEnd();
            throw;
        }
        // m_results stays in place, which lets the next call pass the assertion above and resume.
        if (SetOutcome::WAITING == outcome)
        {
            return nullptr;
        }
        // Moving the results out first leaves m_results null, so the destructor sees that the
        // notice is no longer owed.
        std::unique_ptr<ETResults> results = std::move(m_results);
        NotifyExecutionEnd();
        return results;
    }

    DSIExtExecutionContext::SetOutcome DSIExtExecutionContext::RunParameterSets()
    {
        // A resumed set was already counted and announced to the listener before the wait, so its
        // first pass skips that whole block.
        bool isResuming = (0 != m_needDataParamSet);
        while (true)
        {
            if (!isResuming)
            {
                // Each pass first closes the set run by the pass before. With two sets the number
                // goes from 0 to 1 and set 1 runs, the next pass closes set 1 and runs set 2, and
                // the third closes set 2 and finishes, as 2 >= 2.
                if (0 != m_currentParamSet)
                {
                    DeliverFailedSetNotices();
                    m_paramSetStatusSet->SetStatus(m_currentParamSet, DSI::PARAM_SET_SUCCESS);
                    if (nullptr != m_listener)
                    {
                        const std::int32_t result = m_listener->OnFinishParameterSet(m_currentParamSet);
                        KELVO_ASSERT(Listener::OK == result);
                    }
                }
                if (m_currentParamSet >= m_numParamSets)
                {
                    return FinishParameterSets(false);
                }
                ++m_currentParamSet;
                // The flag is tested after the number moves on, so the cancel error belongs to the
                // set that was about to run. The listener has not been told of its start, and gets
                // no finish call for it either.
                if (m_isCanceled->load())
                {
                    PostError(
                        m_currentParamSet,
                        SESqlEngineException(Support::DIAG_OPER_CANCELED, Support::kelvo_wstring(SE_EK_OPERATION_CANCELED)));
                    return FinishParameterSets(true);
                }
                if (nullptr != m_listener)
                {
                    m_listener->OnStartParameterSet(m_currentParamSet);
                }
            }

            try
            {
                if (SetOutcome::WAITING == ExecuteCurrentParameterSet(isResuming))
                {
                    return SetOutcome::WAITING;
                }
            }
            catch (...)
            {
                const ErrorException error = ErrorException::GetCurrentExceptionAsErrorException();
                // Posting comes before the decision to stop, so the failing set is marked and
                // reported whether or not the run goes on.
                PostError(m_currentParamSet, error);
                // A cancel or the query time-out ends the whole run, not one parameter set.
                const bool isCanceled =
                    (Support::DIAG_OPER_CANCELED == error.GetDiagState()) || (Support::DIAG_TIMEOUT_EXPIRED == error.GetDiagState());
                if (isCanceled || !m_continueOnError)
                {
                    if (nullptr != m_listener)
                    {
                        // The run ends here; what the listener answers changes nothing.
                        static_cast<void>(m_listener->OnFinishParameterSet(m_currentParamSet));
                    }
                    return FinishParameterSets(isCanceled);
                }
            }
            // Reached after a success and after a failure that lets the run continue; the next
            // pass then starts a new set.
            isResuming = false;
        }
    }

    // Runs one set, or returns WAITING before anything is executed when the set has pushed values
    // and their data was not supplied up front. A failure is logged and rethrown for
    // RunParameterSets to post.
    DSIExtExecutionContext::SetOutcome DSIExtExecutionContext::ExecuteCurrentParameterSet(bool in_isResuming)
    {
        try
        {
            const DSIExtParameterChunks* chunks = nullptr;
            if (in_isResuming)
            {
                // The input iterator moved onto this set before the wait, so moving it again here
                // would skip a set.
                chunks = m_pushedDataOfWaitingSet;
            }
            else
            {
                MoveParamSetIter(m_inputParamSetIter, true, false);
                if (m_hasPushedData)
                {
                    DSIExtParameterCacheManager::Cache& cache = m_pushedData.GetCache();
                    // The cache is keyed by set number, counted from 1; a set without an entry
                    // runs with null chunks.
                    const auto found = cache.find(m_currentParamSet);
                    chunks = (cache.end() == found) ? nullptr : &found->second;
                }
                else
                {
                    m_needDataParameters.clear();
                    for (DSI::IParameterSource* parameter : m_inputParameters)
                    {
                        if (parameter->IsPushedValue())
                        {
                            m_needDataParameters.push_back(parameter->GetParameterNumber());
                        }
                    }
                    if (!m_needDataParameters.empty())
                    {
                        // The non-zero number is what makes the next RunParameterSets resume, and
                        // what GetNeedDataParameters reports.
                        m_needDataParamSet = m_currentParamSet;
                        return SetOutcome::WAITING;
                    }
                }
            }
            m_execution->ExecuteCurrentParameterSet(m_currentParamSet, m_inputParameters, m_outputParameters, chunks);
            // Cleared together, so a later set is not taken for a waiting one and does not receive
            // this set's chunks.
            m_needDataParamSet = 0;
            m_pushedDataOfWaitingSet = nullptr;
            MoveParamSetIter(m_outputParamSetIter, false, true);
            return SetOutcome::DONE;
        }
        catch (...)
        {
            LogExecutionContextException(m_log, "ExecuteCurrentParameterSet[Outer]");
            m_needDataParamSet = 0;
            m_pushedDataOfWaitingSet = nullptr;
            try
            {
                // A failed execution never reached the move above. Without this one, the output
                // iterator would still stand on set 1 when set 2 runs.
                MoveParamSetIter(m_outputParamSetIter, false, true);
            }
            catch (...)
            {
                // The first failure is the one rethrown below; this one is logged beside it.
                LogExecutionContextException(m_log, "ExecuteCurrentParameterSet[Inner]");
            }
            throw;
        }
    }

    DSIExtExecutionContext::SetOutcome DSIExtExecutionContext::FinishParameterSets(bool in_isCanceled)
    {
        // Just in this case must the input be used up: a cancel or a stop at the first error may
        // leave later sets unread.
        if (!in_isCanceled && m_continueOnError && (nullptr != m_inputParamSetIter))
        {
            KELVO_ASSERT_MSG(
                !m_inputParamSetIter->Next(),
                "%s",
                "Input parameter set iterator had another parameter set at the end of execution.");
        }
        DeliverFailedSetNotices();
        // The execution is given away here, so no further set can run after this step.
        m_results->AddResults(m_resultFactory->GetResults(std::move(m_execution), m_paramSetStatusSet));
        return SetOutcome::DONE;
    }

    void DSIExtExecutionContext::DeliverFailedSetNotices()
    {
        if (nullptr != m_listener)
        {
            // Notices go out newest first: failures recorded for set 3 and then set 1 are
            // delivered as 1, 3.
            for (auto set = m_failedParamSets.rbegin(); set != m_failedParamSets.rend(); ++set)
            {
                m_listener->OnParameterSetError(*set);
            }
        }
        // The list is emptied even without a listener, so one registered later hears nothing of
        // older failures.
        m_failedParamSets.clear();
    }

    void DSIExtExecutionContext::MoveParamSetIter(DSI::IParameterSetIter* in_iter, bool in_isInput, bool in_isAfterExec)
    {
        if (nullptr == in_iter)
        {
            return;
        }
        const bool moved = in_iter->Next();
        // Before a set both iterators move onto the current set; after it the output
        // iterator moves onto the next one.
        const std::uint64_t target = static_cast<std::uint64_t>(m_currentParamSet) + ((in_isAfterExec || (0 == m_currentParamSet)) ? 1 : 0);
        const bool expected = (target <= m_numParamSets);
        KELVO_ASSERT_MSG(
            moved == expected,
            "%s parameter set iterator unexpectedly %s another parameter set (ParamSet=%u,NumSets=%u,IsAfterExec=%s)",
            in_isInput ? "Input" : "Output",
            moved ? "had" : "didn't have",
            m_currentParamSet,
            m_numParamSets,
            in_isAfterExec ? "True" : "False");
    }

    // Returns the waiting set, or 0 when none waits. The list may then still hold the numbers of
    // the last wait, so test the returned number and not the list.
    std::uint32_t DSIExtExecutionContext::GetNeedDataParameters(std::vector<std::uint16_t>& out_parameters) const
    {
        out_parameters = m_needDataParameters;
        return m_needDataParamSet;
    }

    void DSIExtExecutionContext::SetPushedParameterData(const DSIExtParameterChunks* in_chunks)
    {
        // Just the pointer is kept, so the chunks must live until the Execute call that resumes
        // the set has returned.
        m_pushedDataOfWaitingSet = in_chunks;
    }

    // Takes a parameter off the waiting list, so that no data is asked for it. It must be listed
    // exactly once, and a set must be waiting. The set still counts as waiting when the list
    // becomes empty, and the next Execute resumes it.
    void DSIExtExecutionContext::NotifyNeedDataParamIsDefault(std::uint16_t in_paramNumber)
    {
        KELVO_ASSERT_MSG(m_parentDataEngine->GetContext(), "%s", "m_parentDataEngine.GetContext()");
        KELVO_ASSERT_MSG(
            DSI::PUSH_PARAMS_DURING_EXECUTE == ::Kelvo::SQLEngine::GetPushedParamMode(*m_parentDataEngine->GetContext()),
            "%s",
            "IQueryExecutor::PUSH_PARAMS_DURING_EXECUTE == GetPushedParamMode(*m_parentDataEngine->GetContext())");
        KELVO_ASSERT(m_needDataParamSet);
        const auto itr = std::find(m_needDataParameters.begin(), m_needDataParameters.end(), in_paramNumber);
        KELVO_ASSERT(itr != m_needDataParameters.end());
        KELVO_ASSERT(m_needDataParameters.end() == std::find(itr + 1, m_needDataParameters.end(), in_paramNumber));
        m_needDataParameters.erase(itr);
    }

    void DSIExtExecutionContext::NotifyExecutionEnd() noexcept
    {
        try
        {
            m_parentDataEngine->OnFinishExecution();
        }
        catch (...)
        {
            // Called from a destructor's road (noexcept): the failure is logged.
            LogExecutionContextException(m_log, "~DSIExtExecutionContext");
        }
    }
}
