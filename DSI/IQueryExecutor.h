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
    class IParameterSetIter;
    class IParameterSetStatusSet;

    /// When an executor wants the data of data-at-execution parameters.
    enum PushedParamMode : std::int32_t
    {
        PUSH_PARAMS_BEFORE_EXECUTE = 0, ///< all pushed data is finalised before Execute
        PUSH_PARAMS_DURING_EXECUTE = 1  ///< Execute asks for pushed data as it runs
    };

    /// The executor of one prepared or directly executed statement of a data engine.
    ///
    /// This is the part of the interface that the results and the preparation metadata
    /// need; the parameter operations (populating, pushing and finalising parameter data,
    /// Execute over parameter sets, the pushed-parameter requests) join it with the query
    /// execution layer that calls them.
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
    };
}
