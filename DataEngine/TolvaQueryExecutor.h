#pragma once
// The executor that sends a statement text to the server through the statement's service
// client and hands back its results.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DSI/IColumns.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlData;
}

namespace Kelvo::DSI
{
    class DSIResults;
    class IParameterSet;
    class IStatement;
}

namespace Kelvo::SQLEngine
{
    class AEQueryOperation;
    class AEStatements;
    class AEValueList;
    class AEValueExpr;
    class DSIExtDataEngineContext;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaPushdownGenerator;
    class TolvaCurrentDatabaseManager;
    class TolvaQueryExecutionContext;
    class TolvaSettings;
    class ITolvaDataEngineStatement;

    /// Runs native text (the UseNativeQuery setting, ODBC procedure calls, text the SQL
    /// engine cannot take) on the server, with parameter values sent beside the text when
    /// the server takes native parameters; or text the dialect generator wrote from the SQL
    /// engine's tree, generated again with each parameter set's values written in. One cancel flag is shared with every execution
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
                           ITolvaDataEngineStatement* in_statement,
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

        /// Over text the generator wrote from the statements' tree at prepare time. The
        /// executor keeps the tree and the generator; the parameters are the data-engine
        /// context's. The text before translation is sent instead when the server finds the
        /// generated text semantically wrong (unless DisableTranslatedToOriginalQueryFallback),
        /// only for a statement without parameter values written in.
        /// The parts taken over are taken from the caller's own holders (no holder of the
        /// call's own is made and freed).
        TolvaQueryExecutor(std::unique_ptr<SQLEngine::AEStatements>&& in_statements,
                           std::unique_ptr<TolvaPushdownGenerator>&& in_generator,
                           kelvo_string&& in_generatedText,
                           ITolvaDataEngineStatement* in_statement,
                           const Support::SharedPtr<SQLEngine::DSIExtDataEngineContext>& in_engineContext,
                           TolvaSettings* in_settings,
                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                           const kelvo_string& in_textBeforeTranslation);

        /// Releases the results (ending their fetch threads) before the contexts they read.
        ~TolvaQueryExecutor() override;

        /// Sets the cancel flag; with EnableAsyncQueryCancellation over HTTP also asks the
        /// server to cancel the running operations. Never throws.
        void CancelExecute() override;
        void ClearCancel() override;

        /// With native parameters usable and PopulateParametersForNativeQuery on, describes
        /// every parameter as an input VARCHAR of DefaultStringColumnLength characters; a
        /// translated statement describes its parameters as the SQL engine typed them;
        /// otherwise registers nothing.
        void PopulateParameters(DSI::IParameterManager* in_parameterManager) override;

        /// Keeps each piece of a character or binary value sent at execution, joined per
        /// parameter set and parameter, for the next Execute; the finalisation only logs.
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

        /// The result sets and the contexts of the last execution go (the server's operations
        /// are closed now, as when the executor is freed); the next execution runs in a context
        /// of its own.
        void ReleaseResults() override;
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

        /// Native text that the SQL engine refused, with parameter markers at the byte offsets
        /// in_markers (at most 65535): its parameters are described as input VARCHARs, and each
        /// parameter set's values are sent beside the text when in_isNativeParameters, else
        /// written into the text at the markers. No LIMIT 0 probe and no execution runs the
        /// text with its bare markers.
        void SetFallbackParameters(std::vector<std::size_t> in_markers, bool in_isNativeParameters);

        /// The native text holds parameter markers the server would refuse bare: the columns
        /// are not learnt before execution (no LIMIT 0 probe, no execution at prepare).
        void SetHoldsBareMarkers();

        /// The stack a walk of the statement's tree needs (AEStatements::GetWalkStackBytes):
        /// the later calls find that room; 0 for a statement sent as written.
        std::size_t WalkStackBytes() const;

    private:
        using ContextPtr = std::shared_ptr<TolvaQueryExecutionContext>;

        /// The columns the engine's tree gives a translated query, made only when the result
        /// reports them as they stand; until then the tree's own columns answer for their names.
        class DeferredResultColumns : public ITolvaDeferredColumns
        {
        public:
            /// The query (the executor's tree) and the settings outlive the columns.
            DeferredResultColumns(const SQLEngine::AEQueryOperation& in_query,
                                  const TolvaSettings& in_settings,
                                  Support::ILogger* in_logger);
            ~DeferredResultColumns() override;

            DeferredResultColumns(const DeferredResultColumns&) = delete;
            DeferredResultColumns& operator=(const DeferredResultColumns&) = delete;

            DSI::DSIResultSetColumns* GetColumns() override;
            const DSI::IColumns& GetNames() override;

        private:
            /// Without qualifying relations the made columns take the tree's names, labels and
            /// unnamed marks as they stand, and its local type names but for intervals, which
            /// are made anew: an interval column answers as its made column (all are made then).
            class Names : public DSI::IColumns
            {
            public:
                explicit Names(DeferredResultColumns& in_owner) : m_owner(in_owner)
                {
                }

                DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
                std::uint16_t GetColumnCount() const override;
                void LogColumns(Support::ILogger* in_log) const override;

            private:
                DeferredResultColumns& m_owner;
            };

            /// The column the names view hands out for the query's column; out_expression is
            /// set to it when that column is the list's own expression (else null).
            DSI::IColumn* NamingColumn(std::uint16_t in_column, const SQLEngine::AEValueExpr** out_expression = nullptr) const;

            const SQLEngine::AEQueryOperation& m_query;
            /// The expressions of the query's columns when the query is a projection (under
            /// sorts): read in place, and a table column's reference through to its column.
            const SQLEngine::AEValueList* const m_resultList;
            const std::uint16_t m_count;
            const Names m_names;
            const TolvaSettings& m_settings;
            Support::ILogger* const m_logger;
            std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        };

        /// What a translated statement's executor takes over from its caller's holders: all
        /// null for native text.
        struct TranslatedParts
        {
            std::unique_ptr<SQLEngine::AEStatements>* m_statements = nullptr;
            std::unique_ptr<TolvaPushdownGenerator>* m_generator = nullptr;
            kelvo_string* m_generatedText = nullptr;
            const Support::SharedPtr<SQLEngine::DSIExtDataEngineContext>* m_engineContext = nullptr;
            const kelvo_string* m_textBeforeTranslation = nullptr;
        };

        /// The one body of the statement's constructors, native text's and translated text's:
        /// both roads run the same member setup. Native text is given (copied) with no parts;
        /// a translated statement gives its parts (its generated text taken over) and no native
        /// text.
        [[gnu::noinline]] TolvaQueryExecutor(const kelvo_string* in_nativeText,
                                             const TranslatedParts& in_translated,
                                             ITolvaDataEngineStatement* in_statement,
                                             TolvaSettings* in_settings,
                                             TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                                             bool in_isCall);

        /// The translated statement's part of the constructor: its parameter count, its
        /// classification and its result columns.
        [[gnu::always_inline]] inline void SetUpTranslated(ITolvaDataEngineStatement* in_statement);

        /// The query's result columns made now, named unique with their relations' names (the
        /// connection asks for unique names): out of the common statement's road.
        [[gnu::cold, gnu::noinline]] void MakeUniqueNamedColumns(SQLEngine::AEStatement& in_statement,
                                                                 const SQLEngine::AEQueryOperation& in_query);

        /// The shared part of the constructors, after they classified the text
        /// (m_isRowCountOnly): the results list and the prepared context with its result.
        void Initialize();

        /// A new context of the statement text over the executor's cancel flag.
        ContextPtr CreateContext(bool in_isNoResultSet);

        /// A new context of the text; the text before translation goes with it only when
        /// asked (a text without parameter values).
        ContextPtr CreateContext(const kelvo_string& in_text, bool in_isNoResultSet, bool in_withOriginalText);

        /// A translated statement with parameter sets: the values of each set written into
        /// the text, run set by set (an INSERT ... VALUES as statements covering all sets).
        void ExecuteTranslatedWithParameters(DSI::IParameterSetIter* in_paramSetIter,
                                             DSI::IParameterSetStatusSet* in_paramSetStatusSet);

        /// Runs the text in_writeText makes from each parameter set's sources (and the set's
        /// number), set by set.
        void ExecuteWithValuesWritten(
            DSI::IParameterSetIter* in_paramSetIter,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet,
            const std::function<kelvo_string(const std::vector<DSI::IParameterSource*>&, std::uint32_t)>& in_writeText);

        /// The native text with each marker replaced by the literal of its parameter's value
        /// in set in_set (a value sent at execution from its pushed pieces). HY000
        /// "TolvaParameterValueMissing" for a marker without a value.
        kelvo_string WriteValuesAtMarkers(const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set) const;

        /// A holder of in_source's type over the pieces pushed for it in set in_set (NULL when
        /// a NULL was pushed); io_bytes keeps the bytes the holder may point into. Nothing
        /// pushed: the source's own error, else HY000 "TolvaParameterValueMissing".
        std::unique_ptr<Support::SqlData> PushedValueData(DSI::IParameterSource& in_source,
                                                          std::uint32_t in_set,
                                                          std::string& io_bytes) const;

        /// The translated statement's parameters as the SQL engine typed them.
        void PopulateTranslatedParameters(DSI::IParameterManager* in_parameterManager);

        /// An INSERT ... VALUES over every parameter set (its own values when there are no
        /// sets); all sets of the iterator share the outcome.
        void ExecuteInsertValues(DSI::IParameterSetIter* in_paramSetIter,
                                 bool in_hasParameterSets,
                                 DSI::IParameterSetStatusSet* in_paramSetStatusSet);

        /// A result set over the context: of the statement text, classified as the executor
        /// classified it; of another text, classified anew.
        std::unique_ptr<DSI::IResult> CreateResultSet(TolvaQueryExecutionContext* in_context);

        /// Runs a text that returns no rows: a USE or SET CATALOG statement through the
        /// current database manager, anything else in a context of its own.
        void ExecuteStatement(const kelvo_string& in_text,
                              std::vector<apache::hive::service::cli::thrift::TSparkParameter> in_parameters);

        /// Runs a text that returns no rows in a context of its own, without asking whether
        /// it names a database or catalog: for texts the engine wrote from a statement that
        /// is neither (the INSERT ... VALUES of a prepared insert, once per execution).
        void SendStatement(const kelvo_string& in_text,
                           std::vector<apache::hive::service::cli::thrift::TSparkParameter> in_parameters);

        /// Runs one parameter set's text with its values written in.
        void ExecuteSetWithValuesWritten(const kelvo_string& in_text, std::uint32_t in_set);

        /// Runs the statement's own text with one parameter set's values beside it.
        void ExecuteSetWithNativeParameters(std::vector<apache::hive::service::cli::thrift::TSparkParameter> in_parameters,
                                            std::uint32_t in_set);

        /// Whether a set holds a value the server would not read as its type when sent beside
        /// the text (an interval).
        static bool HoldsValueWithoutNativeForm(const std::vector<DSI::IParameterSource*>& in_sources);

        /// The statement once per parameter set, parameter values sent beside the text (a
        /// text the engine refused has a set without a native form of its values written in).
        void ExecuteWithNativeParameters(DSI::IParameterSetIter* in_paramSetIter,
                                         DSI::IParameterSetStatusSet* in_paramSetStatusSet);

        /// The statement without parameters: the prepared context, executed unless it was
        /// already and no new execution is due.
        void ExecuteWithoutParameters();

        /// One TSparkParameter per parameter of the set (number in_set), in the set's order;
        /// a value sent at execution comes from the pieces pushed for it.
        std::vector<apache::hive::service::cli::thrift::TSparkParameter> BuildSparkParameters(
            DSI::IParameterSet& in_parameterSet, std::uint32_t in_set) const;

        /// Whether the connection sends parameter values beside native text (or this text,
        /// which the SQL engine refused, sends them so).
        bool IsNativeParameterUsable() const;

        kelvo_string m_statementText;
        ITolvaDataEngineStatement* m_statement;
        DSI::IStatement* m_dsiStatement;
        std::atomic<bool> m_isCanceled{false};
        /// Written only by the statement's thread; read under the lock by CancelExecute.
        ContextPtr m_preparedContext;
        std::vector<ContextPtr> m_contextList;
        Support::CriticalSection m_contextLock;
        std::unique_ptr<DSI::DSIResults> m_results;
        /// Character and binary values the application sent at execution (SQLPutData), joined,
        /// by parameter set and parameter number; none for a NULL. Read and dropped by the
        /// next Execute.
        std::map<std::pair<std::uint32_t, std::uint16_t>, std::optional<std::string>> m_pushedValues;
        TolvaSettings* m_settings;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        ITolvaHiveClient* m_client;
        Support::ILogger* m_logger;
        // Translated statements only. The parameters of the tree are registered with the
        // context: it outlives the tree, which outlives the generator that reads it.
        Support::SharedPtr<SQLEngine::DSIExtDataEngineContext> m_engineContext;
        std::unique_ptr<SQLEngine::AEStatements> m_aeStatements;
        std::unique_ptr<TolvaPushdownGenerator> m_generator;
        /// The result columns of a translated query, named as the application's statement
        /// names them (the generated text names them by generated aliases); every context
        /// of the executor reports them. Null for native text and for statements without rows.
        /// Made with the executor where the names are qualified by their relations, else
        /// (m_deferredColumns) only when the columns are reported before the server's.
        std::unique_ptr<DSI::DSIResultSetColumns> m_resultColumns;
        std::optional<DeferredResultColumns> m_deferredColumns;
        kelvo_string m_textBeforeTranslation;
        std::uint16_t m_paramCount = 0;
        /// Text the SQL engine refused: the byte offsets of its parameter markers, and whether
        /// their values go beside the text (else they are written in at these offsets).
        std::vector<std::size_t> m_fallbackMarkers;
        /// For each parameter marker of m_statementText in order, whether it stands as a row
        /// count (LIMIT ?): read with the markers of a text the SQL engine refused, else when
        /// values are first sent beside the text.
        std::optional<std::vector<bool>> m_rowCountMarkers;
        bool m_isFallbackNativeParameters = false;
        bool m_isNative = true;
        bool m_isRowCountOnly = false;
        bool m_isCall;
        /// An Execute ran: a later one executes the statement again.
        bool m_hasExecuted = false;
    };
}
