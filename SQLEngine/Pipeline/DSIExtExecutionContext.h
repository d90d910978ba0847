#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtParameterCacheManager.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class IParameterSetIter;
    class IParameterSetStatusSet;
    class IParameterSource;
}

namespace Kelvo::SQLEngine
{
    class DSIExtExecutorContext;
    class DSIExtSqlDataEngine;
    class ETResults;

    /// One Execute call of the engine's query executor: walks the parameter sets, runs each
    /// through the statement's execution, posts each set's errors and warnings with the set
    /// number as row number, records each set's status, stops on cancel or (by setting) on
    /// the first error, pauses when a set waits for data-at-execution values, and hands the
    /// results back.
    ///
    /// Used by the statement's calling thread; the cancel flag is only read here.
    class DSIExtExecutionContext
    {
    public:
        /// Told about the progress of the parameter sets.
        class Listener
        {
        public:
            static constexpr std::int32_t OK = 0;

            virtual ~Listener() = default;

            virtual void OnStartParameterSet(std::uint32_t in_paramSet) = 0;

            /// Must answer OK.
            virtual std::int32_t OnFinishParameterSet(std::uint32_t in_paramSet) = 0;

            virtual void OnParameterSetError(std::uint32_t in_paramSet) = 0;
        };

        /// With at least one parameter set the data engine is told that an execution starts,
        /// the parameters are read, the output iterator moves onto the first set and the
        /// result factory makes the execution. The handle is copied when the flag is set.
        DSIExtExecutionContext(
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            DSI::IParameterSetIter* in_inputParamSetIter,
            DSI::IParameterSetIter* in_outputParamSetIter,
            bool in_hasPushedData,
            const DSIExtParameterCacheManager::Handle& in_pushedData,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet,
            ETResultFactory* in_resultFactory,
            Support::IWarningListener* in_warningListener);

        DSIExtExecutionContext(const DSIExtExecutionContext&) = delete;
        DSIExtExecutionContext& operator=(const DSIExtExecutionContext&) = delete;

        virtual ~DSIExtExecutionContext();

        virtual std::uint32_t GetCurrentParameterSet() const;
        virtual std::uint32_t GetParameterSetCount() const;

        /// Posts the error for the set (row number the set, column -1) and marks it failed.
        /// A later set, or another set while stopping on errors, raises
        /// SEInvalidArgumentException.
        virtual void PostError(std::uint32_t in_paramSet, const Support::ErrorException& in_error);

        /// Status 4 for the set, once; the set's listener notice follows.
        virtual void MarkParameterSetFailed(std::uint32_t in_paramSet);

        /// Status 1 for the set and the warning posted; a later set raises
        /// SEInvalidArgumentException.
        virtual void PostWarning(std::uint32_t in_paramSet, const Support::ErrorException& in_warning);

        /// One listener at a time: a second raises SEInvalidOperationException.
        virtual void RegisterListener(Listener* in_listener);
        virtual void UnregisterListener(Listener* in_listener);

        /// Runs or resumes the sets: the results (the context keeps none afterwards), or null
        /// while a set waits for data. A further call after results were handed out, or after
        /// a failure left the run, is an assertion failure.
        std::unique_ptr<ETResults> Execute();

        /// The set that waits for data (0 for none); the numbers of its parameters that need
        /// data are copied into the list.
        std::uint32_t GetNeedDataParameters(std::vector<std::uint16_t>& out_parameters) const;

        /// The pushed data of the waiting set (not owned; it outlives the next Execute).
        void SetPushedParameterData(const DSIExtParameterChunks* in_chunks);

        /// The application asked for the default of a parameter that waits for data: it no
        /// longer waits.
        void NotifyNeedDataParamIsDefault(std::uint16_t in_paramNumber);

    private:
        enum class SetOutcome
        {
            DONE,
            WAITING
        };

        SetOutcome RunParameterSets();
        SetOutcome ExecuteCurrentParameterSet(bool in_isResuming);
        SetOutcome FinishParameterSets(bool in_isCanceled);
        void DeliverFailedSetNotices();
        void MoveParamSetIter(DSI::IParameterSetIter* in_iter, bool in_isInput, bool in_isAfterExec);
        void NotifyExecutionEnd() noexcept;

        bool m_continueOnError;
        const std::atomic<bool>* m_isCanceled;
        std::uint32_t m_numParamSets;
        DSIExtSqlDataEngine* m_parentDataEngine;
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
        DSI::IParameterSetStatusSet* m_paramSetStatusSet;
        DSI::IParameterSetIter* m_inputParamSetIter;
        DSI::IParameterSetIter* m_outputParamSetIter;
        bool m_hasPushedData;
        DSIExtParameterCacheManager::Handle m_pushedData;
        std::vector<DSI::IParameterSource*> m_inputParameters;
        std::vector<DSI::IParameterSource*> m_outputParameters;
        Support::IWarningListener* m_warningListener;
        Support::ILogger* m_log;
        ETResultFactory* m_resultFactory;
        Listener* m_listener = nullptr;
        std::vector<std::uint32_t> m_failedParamSets;
        std::uint32_t m_currentParamSet = 0;
        std::unique_ptr<ETResults> m_results;
        std::unique_ptr<ETResultFactory::Execution> m_execution;
        std::vector<std::uint16_t> m_needDataParameters;
        std::uint32_t m_needDataParamSet = 0;
        const DSIExtParameterChunks* m_pushedDataOfWaitingSet = nullptr;
    };
}
