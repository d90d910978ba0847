#pragma once
// The executor that sends a statement text to the server through the statement's service
// client and hands back its results.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIResults;
    class IParameterSet;
    class IStatement;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaCurrentDatabaseManager;
    class TolvaQueryExecutionContext;
    class TolvaSettings;
    class TolvaStatement;

    /// Runs native text (the UseNativeQuery setting, ODBC procedure calls, text the SQL
    /// engine cannot take) on the server, with parameter values sent beside the text when
    /// the server takes native parameters. One cancel flag is shared with every execution
    /// context it makes, their result sets and fetch threads.
    ///
    /// Owned by the statement's query manager and used by the thread of the statement's
    /// call, except CancelExecute, which may come from any thread while an execution or a
    /// fetch runs.
    class TolvaQueryExecutor : public DSI::IQueryExecutor
    {
    public:
        /// Over native text. The statement, settings and manager outlive the executor.
        TolvaQueryExecutor(const kelvo_string& in_text,
                           TolvaStatement* in_statement,
                           TolvaSettings* in_settings,
                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                           bool in_isCall);

        /// The statement's parts given one by one (a statement that is not the driver's own,
        /// or none); the client and the logger must be given.
        TolvaQueryExecutor(const kelvo_string& in_text,
                           ITolvaHiveClient* in_client,
                           Support::ILogger* in_logger,
                           DSI::IStatement* in_statement,
                           TolvaSettings* in_settings,
                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                           bool in_isCall);

        /// Releases the results (ending their fetch threads) before the contexts they read.
        ~TolvaQueryExecutor() override;

        /// Sets the cancel flag; with EnableAsyncQueryCancellation over HTTP also asks the
        /// server to cancel the running operations. Never throws.
        void CancelExecute() override;
        void ClearCancel() override;

        /// With native parameters usable and PopulateParametersForNativeQuery on, describes
        /// every parameter as an input VARCHAR of DefaultStringColumnLength characters;
        /// otherwise registers nothing.
        void PopulateParameters(DSI::IParameterManager* in_parameterManager) override;

        /// Streamed parameter data is not supported: these only log.
        void PushParamData(std::uint32_t in_paramSet, DSI::IParameterSource* in_source) override;
        void FinalizePushedParamData() override;

        /// Runs the statement once per parameter set (or once without parameters). Each
        /// set's status is written as the set ends, so a failure at set k leaves the sets
        /// before it reported as done. Parameters for native text while the server takes no
        /// native parameters: "TolvaParameterizedHiveQL" (HY000), nothing sent.
        void Execute(Support::IWarningListener* in_warningListener,
                     DSI::IParameterSetIter* in_inputParamSetIter,
                     DSI::IParameterSetIter* in_outputParamSetIter,
                     DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

        using DSI::IQueryExecutor::GetResults;
        DSI::DSIResults* GetResults() override;
        std::uint16_t GetNumParams() override;

        const kelvo_string& GetStatementString() const
        {
            return m_statementText;
        }

        /// The number of parameter markers of a native text whose parameters are described
        /// (set by the data engine after prepare).
        void SetNumParams(std::uint16_t in_count)
        {
            m_paramCount = in_count;
        }

    private:
        using ContextPtr = std::shared_ptr<TolvaQueryExecutionContext>;

        /// The shared part of both constructors: the results list, the classification and
        /// the prepared context with its result.
        void Initialize();

        /// A new context of the statement text over the executor's cancel flag.
        ContextPtr CreateContext(bool in_isNoResultSet);

        /// A result set over the context.
        std::unique_ptr<DSI::IResult> CreateResultSet(TolvaQueryExecutionContext* in_context);

        /// Runs a text that returns no rows: a USE or SET CATALOG statement through the
        /// current database manager, anything else in a context of its own.
        void ExecuteStatement(const kelvo_string& in_text,
                              std::vector<apache::hive::service::cli::thrift::TSparkParameter> in_parameters);

        /// The statement once per parameter set, parameter values sent beside the text.
        void ExecuteWithNativeParameters(DSI::IParameterSetIter* in_paramSetIter,
                                         DSI::IParameterSetStatusSet* in_paramSetStatusSet);

        /// The statement without parameters: the prepared context, executed unless it was
        /// already and no new execution is due.
        void ExecuteWithoutParameters();

        /// One TSparkParameter per parameter of the set, in the set's order.
        static std::vector<apache::hive::service::cli::thrift::TSparkParameter> BuildSparkParameters(
            DSI::IParameterSet& in_parameterSet);

        /// Whether the connection sends parameter values beside native text.
        bool IsNativeParameterUsable() const;

        kelvo_string m_statementText;
        TolvaStatement* m_statement;
        DSI::IStatement* m_dsiStatement;
        std::atomic<bool> m_isCanceled{false};
        /// Written only by the statement's thread; read under the lock by CancelExecute.
        ContextPtr m_preparedContext;
        std::vector<ContextPtr> m_contextList;
        Support::CriticalSection m_contextLock;
        std::unique_ptr<DSI::DSIResults> m_results;
        TolvaSettings* m_settings;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        ITolvaHiveClient* m_client;
        Support::ILogger* m_logger;
        std::uint16_t m_paramCount = 0;
        bool m_isNative = true;
        bool m_isRowCountOnly = false;
        bool m_isCall;
        /// An Execute ran: a later one executes the statement again.
        bool m_hasExecuted = false;
    };
}
