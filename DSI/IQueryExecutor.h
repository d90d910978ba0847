#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class DSIResults;
    class DSIResultsReader;
    class IColumns;
    class IParameterManager;
    class IParameterSetIter;
    class IParameterSource;
    class IParameterSetStatusSet;

    /// When an executor wants the data of data-at-execution parameters.
    enum PushedParamMode : std::int32_t
    {
        PUSH_PARAMS_BEFORE_EXECUTE = 0, ///< all pushed data is finalised before Execute
        PUSH_PARAMS_DURING_EXECUTE = 1  ///< Execute asks for pushed data as it runs
    };

    /// The executor of one prepared or directly executed statement of a data engine. The
    /// order of the virtual operations is part of the contract with the ODBC layer: new
    /// operations go last.
    class IQueryExecutor
    {
    public:
        virtual ~IQueryExecutor();

        /// Asks a running execution to stop; must not throw.
        virtual void CancelExecute() = 0;

        /// Forgets a cancel request that was not acted on.
        virtual void ClearCancel() = 0;

        /// The columns of the result set the statement will produce, or null (no results
        /// yet, no current result, or a row count). The list stays with the executor.
        virtual IColumns* GetPrepareMetadata();

        /// After prepare: registers every parameter with the manager
        /// (IParameterManager::RegisterParameter) and writes its description into the source
        /// handed back. The base registers nothing.
        virtual void PopulateParameters(IParameterManager* in_parameterManager);

        /// Before an execution whose parameters the application described or changed: the
        /// executor may fetch parameters (IParameterManager::GetParameter) to read or revise
        /// their descriptions. The base does nothing.
        virtual void UpdateParameters(IParameterManager* in_parameterManager);

        /// One piece of a parameter's pushed value for the 1-based parameter set; the source
        /// holds the piece (or the default-value flag). The base raises
        /// InvalidOperationException (KV_ERR_INVALID_OPR).
        virtual void PushParamData(std::uint32_t in_paramSet, IParameterSource* in_source);

        /// A reader over the executor's results, borrowing the list (null results give a
        /// reader without list); out_kind is set to 0. An executor that gives its list up
        /// hands out an owning reader instead.
        virtual void GetResults(std::unique_ptr<DSIResultsReader>& out_results, std::int32_t& out_kind);

        /// The results of the last execution, or null before one; the executor keeps them.
        virtual DSIResults* GetResults() = 0;

        /// The number of parameter markers of the prepared statement.
        virtual std::uint16_t GetNumParams() = 0;

        /// Ends the pushed data of the parameters.
        virtual void FinalizePushedParamData() = 0;

        /// Runs the statement over the parameter sets, posting errors and warnings of single
        /// sets to the listener and the outcome of each set to the status set.
        virtual void Execute(
            Support::IWarningListener* in_warningListener,
            IParameterSetIter* in_inputParamSetIter,
            IParameterSetIter* in_outputParamSetIter,
            IParameterSetStatusSet* in_paramSetStatusSet) = 0;

        /// When the executor wants pushed parameter data; PUSH_PARAMS_BEFORE_EXECUTE in the
        /// base.
        virtual PushedParamMode GetPushedParamMode();

        /// During an execution in PUSH_PARAMS_DURING_EXECUTE mode: whether (and for which set
        /// and parameter) pushed data is wanted now. The base raises
        /// InvalidOperationException (KV_ERR_INVALID_OPR).
        virtual bool GetNextPushedParamRequested(std::uint32_t& out_paramSet, std::uint16_t& out_param);

        /// The statement closed its cursor. The base does nothing.
        virtual void OnClose();

        /// The statement sets the executor aside, its cursor closed, until it executes it
        /// again: the last execution's results, and what they hold of the server, may go now
        /// (the next execution makes its own). The base does nothing.
        virtual void ReleaseResults();
    };
}
