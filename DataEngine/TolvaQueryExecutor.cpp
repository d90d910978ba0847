#include "DataEngine/TolvaQueryExecutor.h"

#include "DataEngine/TolvaStatementText.h"

#include <cstring>
#include <exception>

#include "DataEngine/ITolvaDataEngineConnection.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "DSI/IStatement.h"
#include "DSI/DSIResults.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/TolvaResultSet.h"
#include "DataEngine/TolvaRowCountResult.h"
#include "DataEngine/TolvaPushdownGenerator.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaLoggedStatement.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaUniqueColumnNameManager.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaSQLStatementTexts.h"
#include "Utils/TolvaUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

#include <sqlext.h>

namespace Kelvo::Tolva
{
    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* QUERY_EXECUTOR_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* QUERY_EXECUTOR_CLASS = "QOQueryExecutor";

        /// The transport mode of HTTP (TESettings::m_transportMode).
        constexpr std::int32_t QUERY_EXECUTOR_HTTP_TRANSPORT = 2;

        /// The relations of a query's projected columns, for names qualified by them.
        class QueryExecutorStatementView : public ITolvaAEStatementView
        {
        public:
            explicit QueryExecutorStatementView(SQLEngine::AEStatement& in_statement) : m_statement(in_statement)
            {
            }

            bool GetProjectionRelations(std::vector<std::optional<kelvo_string>>& out_relations) const override
            {
                SQLEngine::AETreeWalker walker(&m_statement);
                while (walker.HasMore())
                {
                    SQLEngine::AENode* const node = walker.GetNext();
                    if (SQLEngine::AE_NT_RX_PROJECT != node->GetNodeType())
                    {
                        continue;
                    }
                    SQLEngine::AEValueList* const list = static_cast<SQLEngine::AEProject*>(node->GetAsRelationalExpr())->GetProjectionList();
                    out_relations.clear();
                    for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
                    {
                        SQLEngine::AENode* item = list->GetChild(i);
                        if (SQLEngine::AE_NT_VX_RENAME == item->GetNodeType())
                        {
                            item = static_cast<SQLEngine::AERename*>(item->GetAsValueExpr())->GetOperand();
                        }
                        SQLEngine::AENamedRelationalExpr* const relation =
                            (SQLEngine::AE_NT_VX_COLUMN == item->GetNodeType())
                                ? static_cast<SQLEngine::AEColumn*>(item->GetAsValueExpr())->GetNamedRelationalExpr()
                                : nullptr;
                        out_relations.push_back(relation ? std::optional<kelvo_string>(RelationName(*relation)) : std::nullopt);
                    }
                    return true;
                }
                return false;
            }

        private:
            /// The correlation name when the statement gives one, the table's name otherwise.
            static kelvo_string RelationName(const SQLEngine::AENamedRelationalExpr& in_relation)
            {
                Support::kelvo_wstring name = in_relation.GetCorrelationName();
                if (0 == name.GetLength())
                {
                    in_relation.GetTableName(name);
                }
                return name.GetAsUTF8();
            }

            SQLEngine::AEStatement& m_statement;
        };
    }

    namespace
    {
        /// A query's result columns read in place for the one pass that copies them: the
        /// columns the engine's list of holders would forward to, without a holder made and
        /// freed for each.
        class QueryExecutorResultColumns : public DSI::IColumns
        {
        public:
            explicit QueryExecutorResultColumns(const SQLEngine::AEQueryOperation& in_query) :
                m_query(in_query), m_count(in_query.GetColumnCount())
            {
            }

            DSI::IColumn* GetColumn(std::uint16_t in_column) const override
            {
                return m_query.GetColumn(in_column);
            }

            std::uint16_t GetColumnCount() const override
            {
                return m_count;
            }

            void LogColumns(Support::ILogger* in_log) const override
            {
                for (std::uint16_t i = 0; i < m_count; ++i)
                {
                    m_query.GetColumn(i)->LogColumn(in_log);
                }
            }

        private:
            const SQLEngine::AEQueryOperation& m_query;
            const std::uint16_t m_count;
        };
    }

    namespace
    {
        /// The list whose expressions are the query's columns, in order: a projection's,
        /// under any sorts (which report their operand's columns); null for any other query.
        const SQLEngine::AEValueList* QueryExecutorResultList(const SQLEngine::AEQueryOperation& in_query)
        {
            const SQLEngine::AENode* node = &in_query;
            while (SQLEngine::AE_NT_RX_SORT == node->GetNodeType())
            {
                node = static_cast<const SQLEngine::AESort*>(node)->GetOperand();
            }
            return (SQLEngine::AE_NT_RX_PROJECT == node->GetNodeType())
                       ? static_cast<const SQLEngine::AEProject*>(node)->GetProjectionList()
                       : nullptr;
        }
    }

    namespace
    {
        /// 07001 "TolvaTooManyParameterMarkers": parameter numbers are 16-bit.
        [[noreturn, gnu::noinline, gnu::cold]] void ThrowTooManyParameters(std::size_t in_parameters)
        {
            std::vector<Support::LocalizableString> values;
            values.emplace_back(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_parameters)));
            values.emplace_back(Support::kelvo_wstring::CreateFromUTF8(std::to_string(std::numeric_limits<std::uint16_t>::max())));
            throw Support::ErrorException(Support::DIAG_WRONG_NUM_PARAMS, 100,
                                          Support::kelvo_wstring(u"TolvaTooManyParameterMarkers"), values);
        }

        /// Whether the text begins with SELECT in capitals, as the generator writes a query.
        bool BeginsWithGeneratedSelect(const kelvo_string& in_text)
        {
            return (in_text.size() >= 6) && (0 == std::memcmp(in_text.data(), "SELECT", 6));
        }
    }

    inline TolvaQueryExecutor::DeferredResultColumns::DeferredResultColumns(const SQLEngine::AEQueryOperation& in_query,
                                                                     const TolvaSettings& in_settings,
                                                                     Support::ILogger* in_logger) :
        m_query(in_query),
        m_resultList(QueryExecutorResultList(in_query)),
        m_count(in_query.GetColumnCount()),
        m_names(*this),
        m_settings(in_settings),
        m_logger(in_logger)
    {
    }

    inline DSI::IColumn* TolvaQueryExecutor::DeferredResultColumns::NamingColumn(std::uint16_t in_column,
                                                                                 const SQLEngine::AEValueExpr** out_expression) const
    {
        if ((nullptr == m_resultList) || (in_column >= m_count))
        {
            return m_query.GetColumn(in_column);
        }
        SQLEngine::AEValueExpr* const expression = m_resultList->GetElement(in_column);
        if (SQLEngine::AE_NT_VX_COLUMN == expression->GetNodeType())
        {
            // A reference answers every question as its relation's column does: that column
            // is asked directly instead of through the reference at each question.
            if (DSI::IColumn* const answering = static_cast<SQLEngine::AEColumn*>(expression)->GetAnsweringColumn())
            {
                // A table's column is a holder that hands every question on to the table's
                // own column: that column is asked, not the holder in between.
                return (typeid(*answering) == typeid(SQLEngine::AEColumnHolder))
                           ? static_cast<SQLEngine::AEColumnHolder*>(answering)->GetWrappedColumn()
                           : answering;
            }
        }
        if (nullptr != out_expression)
        {
            *out_expression = expression;
        }
        return expression;
    }

    TolvaQueryExecutor::DeferredResultColumns::~DeferredResultColumns() = default;

    DSI::DSIResultSetColumns* TolvaQueryExecutor::DeferredResultColumns::GetColumns()
    {
        if (!m_columns)
        {
            m_columns = TolvaHiveResultSetUtilities::CreateResultSetColumns(QueryExecutorResultColumns(m_query), m_settings,
                                                                            m_logger, false, nullptr);
        }
        return m_columns.get();
    }

    const DSI::IColumns& TolvaQueryExecutor::DeferredResultColumns::GetNames()
    {
        return m_names;
    }

    DSI::IColumn* TolvaQueryExecutor::DeferredResultColumns::Names::GetColumn(std::uint16_t in_column) const
    {
        const SQLEngine::AEValueExpr* expression = nullptr;
        DSI::IColumn* const column = m_owner.NamingColumn(in_column, &expression);
        // An expression of the list tells its type without making a record it need not have
        // (a literal's, which only the description would otherwise make).
        const bool isInterval =
            (nullptr != expression) ? expression->IsIntervalValue() : column->GetMetadata()->IsIntervalType();
        return isInterval ? m_owner.GetColumns()->GetColumn(in_column) : column;
    }

    std::uint16_t TolvaQueryExecutor::DeferredResultColumns::Names::GetColumnCount() const
    {
        return m_owner.m_count;
    }

    void TolvaQueryExecutor::DeferredResultColumns::Names::LogColumns(Support::ILogger* in_log) const
    {
        QueryExecutorResultColumns(m_owner.m_query).LogColumns(in_log);
    }

    TolvaQueryExecutor::TolvaQueryExecutor(const kelvo_string& in_text,
                                           ITolvaDataEngineStatement* in_statement,
                                           TolvaSettings* in_settings,
                                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                                           bool in_isCall) :
        TolvaQueryExecutor(&in_text, TranslatedParts{}, in_statement, in_settings, in_currentDatabaseManager, in_isCall)
    {
    }

    TolvaQueryExecutor::TolvaQueryExecutor(const kelvo_string& in_text,
                                           ITolvaHiveClient* in_client,
                                           Support::ILogger* in_logger,
                                           DSI::IStatement* in_statement,
                                           TolvaSettings* in_settings,
                                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                                           bool in_isCall) :
        m_statementText(in_text),
        m_statement(nullptr),
        m_dsiStatement(in_statement),
        m_settings(in_settings),
        m_currentDatabaseManager(in_currentDatabaseManager),
        m_client(in_client),
        m_logger(in_logger),
        m_isCall(in_isCall)
    {
        m_isRowCountOnly = TolvaHiveResultSetUtilities::IsNonResultSetQuery(m_statementText, *m_settings);
        Initialize();
    }

    namespace
    {
        /// Where marker in_index (from 0) of a text whose row-count markers are in_rowCounts
        /// stands: an INSERT's values fill its rows.
        TolvaValuePlace PlaceOfMarker(const std::optional<std::vector<bool>>& in_rowCounts, std::size_t in_index, bool in_isInsert)
        {
            if (in_isInsert)
            {
                return TolvaValuePlace::InsertRow;
            }
            const bool isRowCount = in_rowCounts && (in_index < in_rowCounts->size()) && (*in_rowCounts)[in_index];
            return isRowCount ? TolvaValuePlace::RowCount : TolvaValuePlace::Expression;
        }

        /// The text the server is sent when it refuses the translation: the application's,
        /// with its ODBC escapes in the server's forms (it reads no escape clause); empty, for
        /// no such text, when an escape has no form of the same meaning.
        kelvo_string FallbackTextOf(const kelvo_string& in_text)
        {
            kelvo_string translated;
            if (!TolvaStatementText::HoldsOdbcEscape(in_text))
            {
                return in_text;
            }
            TolvaStatementText::TranslateOdbcEscapes(in_text, translated);
            return translated;
        }
    }

    TolvaQueryExecutor::TolvaQueryExecutor(std::unique_ptr<SQLEngine::AEStatements>&& in_statements,
                                           std::unique_ptr<TolvaPushdownGenerator>&& in_generator,
                                           kelvo_string&& in_generatedText,
                                           ITolvaDataEngineStatement* in_statement,
                                           const Support::SharedPtr<SQLEngine::DSIExtDataEngineContext>& in_engineContext,
                                           TolvaSettings* in_settings,
                                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                                           const kelvo_string& in_textBeforeTranslation) :
        TolvaQueryExecutor(nullptr,
                           TranslatedParts{&in_statements, &in_generator, &in_generatedText, &in_engineContext,
                                           &in_textBeforeTranslation},
                           in_statement, in_settings, in_currentDatabaseManager, false)
    {
    }

    TolvaQueryExecutor::TolvaQueryExecutor(const kelvo_string* in_nativeText,
                                           const TranslatedParts& in_translated,
                                           ITolvaDataEngineStatement* in_statement,
                                           TolvaSettings* in_settings,
                                           TolvaCurrentDatabaseManager* in_currentDatabaseManager,
                                           bool in_isCall) :
        m_statementText((nullptr != in_nativeText) ? kelvo_string(*in_nativeText) : std::move(*in_translated.m_generatedText)),
        m_statement(in_statement),
        m_dsiStatement(in_statement->GetDSIStatement()),
        m_settings(in_settings),
        m_currentDatabaseManager(in_currentDatabaseManager),
        m_client(in_statement->GetClient()),
        m_logger(m_dsiStatement->GetLog()),
        m_engineContext((nullptr != in_translated.m_engineContext) ? in_translated.m_engineContext->Get() : nullptr),
        m_aeStatements((nullptr != in_translated.m_statements) ? std::move(*in_translated.m_statements) : nullptr),
        m_generator((nullptr != in_translated.m_generator) ? std::move(*in_translated.m_generator) : nullptr),
        m_textBeforeTranslation((nullptr != in_translated.m_textBeforeTranslation)
                                    ? FallbackTextOf(*in_translated.m_textBeforeTranslation)
                                    : kelvo_string()),
        m_isNative(nullptr != in_nativeText),
        m_isCall(in_isCall)
    {
        if (m_isNative)
        {
            m_isRowCountOnly = TolvaHiveResultSetUtilities::IsNonResultSetQuery(m_statementText, *m_settings);
        }
        else
        {
            SetUpTranslated(in_statement);
        }
        Initialize();
    }

    inline void TolvaQueryExecutor::SetUpTranslated(ITolvaDataEngineStatement* in_statement)
    {
        const std::size_t parameters = m_engineContext ? m_engineContext->GetParameters().size() : 0;
        if (parameters > std::numeric_limits<std::uint16_t>::max()) [[unlikely]]
        {
            ThrowTooManyParameters(parameters);
        }
        m_paramCount = static_cast<std::uint16_t>(parameters);
        SQLEngine::AEStatement* const statement =
            (m_aeStatements && (m_aeStatements->GetCount() > 0)) ? m_aeStatements->GetStatement(0) : nullptr;
        // A text beginning with SELECT (how the generator writes a query) is one the
        // classification takes for a result's at its first keyword: only other texts, such as
        // an insert's clause before its query, are read.
        m_isRowCountOnly = !BeginsWithGeneratedSelect(m_statementText) &&
                           TolvaHiveResultSetUtilities::IsNonResultSetQuery(m_statementText, *m_settings);
        if ((nullptr != statement) && (SQLEngine::AE_NT_STMT_QUERY == statement->GetNodeType()) && !m_isRowCountOnly)
        {
            ITolvaDataEngineConnection* const connection = in_statement->GetDataEngineConnection();
            TolvaUniqueColumnNameManager* const unique =
                (nullptr != connection) ? connection->GetUniqueColumnNameManager() : nullptr;
            const bool isUniqueNames = (1 != m_settings->m_serverType) && m_settings->m_isEnableUniqueColumnName &&
                                       (nullptr != unique) && unique->IsUniqueColumnNameEnabled(m_client);
            const SQLEngine::AEQueryOperation& query = *statement->GetAsQuery()->GetOperand();
            if (isUniqueNames) [[unlikely]]
            {
                MakeUniqueNamedColumns(*statement, query);
            }
            else
            {
                m_deferredColumns.emplace(query, *m_settings, m_logger);
            }
        }
    }

    void TolvaQueryExecutor::MakeUniqueNamedColumns(SQLEngine::AEStatement& in_statement, const SQLEngine::AEQueryOperation& in_query)
    {
        const QueryExecutorStatementView view(in_statement);
        m_resultColumns = TolvaHiveResultSetUtilities::CreateResultSetColumns(QueryExecutorResultColumns(in_query), *m_settings,
                                                                            m_logger, true, &view);
    }

    void TolvaQueryExecutor::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        m_results = std::make_unique<DSI::DSIResults>();
        if (m_isRowCountOnly)
        {
            m_results->AddResult(std::make_unique<TolvaRowCountResult>());
            return;
        }
        // A result set before execution, so that the result's columns can be asked for at
        // prepare time.
        ContextPtr context = CreateContext(false);
        if (m_paramCount > 0)
        {
            // The text holds bare markers the server refuses: the columns come from the SQL
            // engine's tree, or from the first execution with values.
            context->m_isLimitZeroProbeDisabled = true;
            context->m_isParameterized = true;
        }
        // Only the constructors call this: no other thread can reach the executor yet, so the
        // lock that guards the contexts against CancelExecute is not needed.
        m_preparedContext = std::move(context);
        m_results->AddResult(CreateResultSet(m_preparedContext.get()));
    }

    TolvaQueryExecutor::~TolvaQueryExecutor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        // The result sets read the contexts: they go first, their fetch threads with them.
        m_results.reset();
        {
            Support::CriticalSectionLock lock(m_contextLock);
            m_contextList.clear();
            m_preparedContext.reset();
        }
        // The tree's release recurses once per level, on whatever thread frees the statement.
        const std::size_t walk = WalkStackBytes();
        Support::FreeWithStackRoom(walk, m_generator);
        Support::FreeWithStackRoom(walk, m_aeStatements);
    }

    void TolvaQueryExecutor::ReleaseResults()
    {
        // The result sets read the contexts: they go first, their fetch threads with them.
        m_results = std::make_unique<DSI::DSIResults>();
        std::vector<ContextPtr> contexts;
        ContextPtr prepared;
        {
            Support::CriticalSectionLock lock(m_contextLock);
            contexts.swap(m_contextList);
            prepared = std::move(m_preparedContext);
        }
    }

    std::size_t TolvaQueryExecutor::WalkStackBytes() const
    {
        return m_aeStatements ? m_aeStatements->GetWalkStackBytes() : 0;
    }

    TolvaQueryExecutor::ContextPtr TolvaQueryExecutor::CreateContext(bool in_isNoResultSet)
    {
        // The prepared text of a translated statement holds no parameter values.
        return CreateContext(m_statementText, in_isNoResultSet, !m_isNative && (0 == m_paramCount));
    }

    TolvaQueryExecutor::ContextPtr TolvaQueryExecutor::CreateContext(const kelvo_string& in_text,
                                                                     bool in_isNoResultSet,
                                                                     bool in_withOriginalText)
    {
        // The text before translation has parameter markers where the translated text has
        // values: it is no stand-in for a text with values.
        const kelvo_string* const original =
            (in_withOriginalText && m_generator && !m_textBeforeTranslation.empty()) ? &m_textBeforeTranslation : nullptr;
        ContextPtr context(m_client->CreateQueryExecutionContext(in_text, m_isCanceled, in_isNoResultSet, m_dsiStatement,
                                                                  nullptr, original));
        TolvaResultColumnsHolder& holder = context->GetResultColumns();
        holder.m_callerColumns = m_resultColumns.get();
        holder.m_deferredCallerColumns = m_deferredColumns ? &*m_deferredColumns : nullptr;
        return context;
    }

    std::unique_ptr<DSI::IResult> TolvaQueryExecutor::CreateResultSet(TolvaQueryExecutionContext* in_context)
    {
        // The executor classified the statement text when it was made; a text with values
        // written in is its own.
        const kelvo_string& text = in_context->GetStatementText();
        const bool isRowCountOnly = (text == m_statementText)
                                        ? m_isRowCountOnly
                                        : TolvaHiveResultSetUtilities::IsNonResultSetQuery(text, *m_settings);
        if (nullptr != m_statement)
        {
            return std::make_unique<TolvaResultSet>(in_context, m_statement, m_settings, isRowCountOnly);
        }
        return std::make_unique<TolvaResultSet>(in_context, m_client, m_logger, m_settings, isRowCountOnly);
    }

    bool TolvaQueryExecutor::IsNativeParameterUsable() const
    {
        return m_settings->m_isNativeParameterizedQueryEffective || m_isFallbackNativeParameters;
    }

    void TolvaQueryExecutor::SetFallbackParameters(std::vector<std::size_t> in_markers, bool in_isNativeParameters)
    {
        m_paramCount = static_cast<std::uint16_t>(std::min<std::size_t>(in_markers.size(), std::numeric_limits<std::uint16_t>::max()));
        m_fallbackMarkers = std::move(in_markers);
        m_isFallbackNativeParameters = in_isNativeParameters;
        m_rowCountMarkers = TolvaStatementText::FindRowCountMarkers(m_statementText);
        if (m_paramCount > 0)
        {
            SetHoldsBareMarkers();
        }
    }

    void TolvaQueryExecutor::SetHoldsBareMarkers()
    {
        Support::CriticalSectionLock lock(m_contextLock);
        if (m_preparedContext)
        {
            // The server refuses bare markers: the columns are learnt when values run.
            m_preparedContext->m_isLimitZeroProbeDisabled = true;
            m_preparedContext->m_isParameterized = true;
        }
    }

    void TolvaQueryExecutor::CancelExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        m_isCanceled = true;
        // A copy taken under the lock: the statement's thread may replace the list meanwhile,
        // and the copies keep the contexts alive while the server is asked.
        std::vector<ContextPtr> contexts;
        {
            Support::CriticalSectionLock lock(m_contextLock);
            contexts = m_contextList;
            if (contexts.empty() && m_preparedContext)
            {
                contexts.push_back(m_preparedContext);
            }
        }
        // An execution waiting for its reply (or in a Retry-After wait) ends now, as
        // cancelled; it sends nothing more.
        for (const ContextPtr& context : contexts)
        {
            m_client->InterruptExecute(*context);
        }
        if (!m_settings->m_isEnableAsyncQueryCancellation || (QUERY_EXECUTOR_HTTP_TRANSPORT != m_settings->m_transportMode))
        {
            return;
        }
        for (const ContextPtr& context : contexts)
        {
            try
            {
                m_client->AsyncCancelQuery(*context);
            }
            catch (const std::exception& e)
            {
                // The flag is set; the running call ends with the cancellation anyway.
                KELVO_LOG_WARNING(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS,
                                  "The server was not asked to cancel: %s", e.what());
            }
        }
    }

    void TolvaQueryExecutor::ClearCancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        m_isCanceled = false;
    }

    void TolvaQueryExecutor::PopulateParameters(DSI::IParameterManager* in_parameterManager)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        if (m_generator)
        {
            PopulateTranslatedParameters(in_parameterManager);
            return;
        }
        // Text the SQL engine refused describes its markers whichever road its values take.
        const bool isFallback = !m_fallbackMarkers.empty();
        if (!isFallback && (!IsNativeParameterUsable() || !m_settings->m_isPopulateParametersForNativeQuery))
        {
            return;
        }
        for (std::uint16_t number = 1; (number != 0) && (number <= m_paramCount); ++number)
        {
            DSI::IParameterSource* const source = in_parameterManager->RegisterParameter(number);
            source->SetSQLType(SQL_VARCHAR);
            source->SetUnsigned(true);
            source->SetParameterType(DSI::PARAMETER_TYPE_INPUT);
            source->SetLength(static_cast<std::uint64_t>(std::max(m_settings->m_defaultStringColumnLength, 0)));
            source->SetPrecision(0);
            source->SetScale(0);
        }
    }

    void TolvaQueryExecutor::PopulateTranslatedParameters(DSI::IParameterManager* in_parameterManager)
    {
        if (!m_engineContext)
        {
            return;
        }
        if (!m_isRowCountOnly && (m_paramCount > 0) && m_preparedContext)
        {
            m_preparedContext->m_isParameterized = true;
        }
        for (SQLEngine::AEParameter* parameter : m_engineContext->GetParameters())
        {
            if ((nullptr == parameter) || parameter->IsDefaultValuePlaceholder())
            {
                continue;
            }
            DSI::IParameterSource* const source = in_parameterManager->RegisterParameter(parameter->GetParameterNumber());
            if (parameter->IsNamed())
            {
                source->SetName(parameter->GetName());
                source->SetUnnamed(false);
            }
            const Support::SqlTypeMetadata* const metadata = parameter->GetMetadata();
            source->SetSQLType(metadata->GetSqlType());
            source->SetUnsigned(metadata->IsUnsigned());
            source->SetParameterType(static_cast<DSI::ParameterType>(parameter->GetParameterType()));
            source->SetLength(static_cast<std::uint64_t>(std::max<std::int64_t>(metadata->GetColumnSize(), 0)));
            source->SetPrecision(metadata->GetPrecision());
            source->SetScale(metadata->GetScale());
        }
    }

    void TolvaQueryExecutor::PushParamData(std::uint32_t in_paramSet, DSI::IParameterSource* in_source)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        // The driver manager's layer hands character and binary values sent at execution
        // here, piece by piece, and nowhere else: dropping them would send the parameter
        // without its value.
        std::uint32_t length = 0;
        const void* const piece = in_source->GetInputData(length);
        const auto [entry, isFirst] =
            m_pushedValues.try_emplace({in_paramSet, in_source->GetParameterNumber()}, std::string());
        static_cast<void>(isFirst);
        if (nullptr == piece)
        {
            entry->second.reset();
        }
        else if (entry->second)
        {
            entry->second->append(static_cast<const char*>(piece), length);
        }
    }

    void TolvaQueryExecutor::FinalizePushedParamData()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
    }

    void TolvaQueryExecutor::Execute(Support::IWarningListener*,
                                     DSI::IParameterSetIter* in_inputParamSetIter,
                                     DSI::IParameterSetIter*,
                                     DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS);
        const bool hasParameterSets = (nullptr != in_inputParamSetIter) &&
                                      (in_inputParamSetIter->GetParameterSetCount() > 0) &&
                                      !in_inputParamSetIter->IsEmpty();
        // Values pushed for this execution are read once, whatever the outcome.
        struct PushedValuesRelease
        {
            decltype(m_pushedValues)& m_values;
            ~PushedValuesRelease()
            {
                m_values.clear();
            }
        } pushedValuesRelease{m_pushedValues};
        // The generator reads the values sent at execution from here while this execution
        // writes its texts, and no longer: a generator may serve another executor later.
        struct PushedReaderRelease
        {
            TolvaPushdownGenerator* m_generator;
            ~PushedReaderRelease()
            {
                if (nullptr != m_generator)
                {
                    m_generator->SetPushedValueReader({});
                }
            }
        } pushedReaderRelease{m_generator.get()};
        if (m_generator)
        {
            m_generator->SetPushedValueReader(
                [this](DSI::IParameterSource& in_source, std::uint32_t in_set, std::string& io_bytes) {
                    return PushedValueData(in_source, in_set, io_bytes);
                });
        }
        // The connection's kept table columns go before and after a statement that may
        // change definitions, and after any statement the server refused (a table may have
        // changed under another client).
        struct KeptColumnsRelease
        {
            TolvaTableColumnsStore* m_store;
            bool m_isDefinitionChange;
            int m_exceptions = std::uncaught_exceptions();
            ~KeptColumnsRelease()
            {
                if ((nullptr != m_store) && (m_isDefinitionChange || (std::uncaught_exceptions() > m_exceptions)))
                {
                    m_store->Clear();
                }
            }
        } keptColumnsRelease{(nullptr != m_statement) ? m_statement->GetTableColumnsStore() : nullptr,
                             TolvaTableColumnsStore::MayChangeDefinitions(m_statementText)};
        if ((nullptr != keptColumnsRelease.m_store) && keptColumnsRelease.m_isDefinitionChange)
        {
            keptColumnsRelease.m_store->Clear();
        }
        if (m_generator && m_generator->IsInsertValues())
        {
            // Its rows may need several statements, with or without parameters: the
            // generator gives them all.
            m_results = std::make_unique<DSI::DSIResults>();
            ExecuteInsertValues(in_inputParamSetIter, hasParameterSets, in_paramSetStatusSet);
            m_hasExecuted = true;
            m_results->Reset();
            return;
        }
        if (m_generator && (m_paramCount > 0) && hasParameterSets)
        {
            ExecuteTranslatedWithParameters(in_inputParamSetIter, in_paramSetStatusSet);
            m_hasExecuted = true;
            m_results->Reset();
            return;
        }
        if (!m_fallbackMarkers.empty() && !m_isFallbackNativeParameters && hasParameterSets)
        {
            ExecuteWithValuesWritten(in_inputParamSetIter, in_paramSetStatusSet,
                                     [this](const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set) {
                                         return WriteValuesAtMarkers(in_sources, in_set);
                                     });
            m_hasExecuted = true;
            m_results->Reset();
            return;
        }
        const bool isParameterized = m_isNative && ((m_paramCount > 0) || IsNativeParameterUsable() || m_isCall);
        if (isParameterized && hasParameterSets)
        {
            if (!IsNativeParameterUsable())
            {
                // The server would run the markers as text: refuse before anything is sent.
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                              Support::kelvo_wstring(u"TolvaParameterizedHiveQL"));
            }
            ExecuteWithNativeParameters(in_inputParamSetIter, in_paramSetStatusSet);
        }
        else
        {
            ExecuteWithoutParameters();
            const std::uint32_t sets = (nullptr == in_inputParamSetIter) ? 0 : in_inputParamSetIter->GetParameterSetCount();
            for (std::uint32_t set = 1; (nullptr != in_paramSetStatusSet) && (set <= sets); ++set)
            {
                in_paramSetStatusSet->SetStatus(set, DSI::PARAM_SET_SUCCESS);
            }
        }
        m_hasExecuted = true;
        m_results->Reset();
    }

    void TolvaQueryExecutor::ExecuteWithNativeParameters(DSI::IParameterSetIter* in_paramSetIter,
                                                         DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        // The previous results go first: their result sets read the contexts cleared next.
        m_results = std::make_unique<DSI::DSIResults>();
        {
            Support::CriticalSectionLock lock(m_contextLock);
            m_contextList.clear();
        }
        if (!m_rowCountMarkers)
        {
            // The server takes a row count as an INT only: its parameters are sent as one.
            m_rowCountMarkers = TolvaStatementText::FindRowCountMarkers(m_statementText);
        }
        while (in_paramSetIter->Next())
        {
            const std::uint32_t set = in_paramSetIter->GetCurrentParameterSetNumber();
            try
            {
                std::vector<DSI::IParameterSource*> sources;
                in_paramSetIter->GetParameterSet()->GetParameters(sources);
                if (!m_fallbackMarkers.empty() && HoldsValueWithoutNativeForm(sources))
                {
                    ExecuteSetWithValuesWritten(WriteValuesAtMarkers(sources, set), set);
                }
                else
                {
                    ExecuteSetWithNativeParameters(BuildSparkParameters(*in_paramSetIter->GetParameterSet(), set), set);
                }
            }
            catch (...)
            {
                if (nullptr != in_paramSetStatusSet)
                {
                    in_paramSetStatusSet->SetStatus(set, DSI::PARAM_SET_ERROR);
                }
                throw;
            }
            // Reported as the set ends: a later set's failure leaves this one done.
            if (nullptr != in_paramSetStatusSet)
            {
                in_paramSetStatusSet->SetStatus(set, DSI::PARAM_SET_SUCCESS);
            }
        }
    }

    void TolvaQueryExecutor::ExecuteSetWithNativeParameters(std::vector<thrift::TSparkParameter> in_parameters, std::uint32_t in_set)
    {
        if (m_isRowCountOnly)
        {
            ExecuteStatement(m_statementText, std::move(in_parameters));
            m_results->AddResult(std::make_unique<TolvaRowCountResult>(), in_set);
            return;
        }
        ContextPtr context = CreateContext(false);
        context->m_isParameterized = true;
        {
            Support::CriticalSectionLock lock(m_contextLock);
            m_contextList.push_back(context);
        }
        context->m_parameters = std::move(in_parameters);
        m_client->Execute(*context);
        m_results->AddResult(CreateResultSet(context.get()), in_set);
    }

    void TolvaQueryExecutor::ExecuteTranslatedWithParameters(DSI::IParameterSetIter* in_paramSetIter,
                                                             DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        // The generator borrows the set's sources only while the set's text is made.
        struct SourcesRelease
        {
            TolvaPushdownGenerator& m_generator;
            ~SourcesRelease()
            {
                m_generator.SetParamSources({}, 1);
            }
        } release{*m_generator};
        ExecuteWithValuesWritten(in_paramSetIter, in_paramSetStatusSet,
                                 [this](const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set) {
                                     m_generator->SetParamSources(in_sources, in_set);
                                     kelvo_string text;
                                     // The text is written again on the thread of this call,
                                     // which may have less stack than the one that prepared.
                                     Support::RunWithStackRoom(WalkStackBytes(), [&] { m_generator->Generate(text); });
                                     m_generator->SetParamSources({}, 1);
                                     return text;
                                 });
    }

    kelvo_string TolvaQueryExecutor::WriteValuesAtMarkers(const std::vector<DSI::IParameterSource*>& in_sources,
                                                          std::uint32_t in_set) const
    {
        // Values bound for an INSERT are written as its VALUES rows' values are: the target
        // column types them (a typed NULL could clash with it).
        const bool isInsert = BeginsWithKeyword(m_statementText, "INSERT");
        const TolvaPushedValueReader pushed = [this](DSI::IParameterSource& in_source, std::uint32_t in_pushedSet,
                                                     std::string& io_bytes) {
            return PushedValueData(in_source, in_pushedSet, io_bytes);
        };
        kelvo_string text;
        text.reserve(m_statementText.size());
        std::size_t copied = 0;
        for (std::size_t i = 0; i < m_fallbackMarkers.size(); ++i)
        {
            const std::size_t marker = m_fallbackMarkers[i];
            text.append(m_statementText, copied, marker - copied);
            GenerateParameterSourceLiteral(in_sources, static_cast<std::uint16_t>(i + 1), in_set, &pushed,
                                           PlaceOfMarker(m_rowCountMarkers, i, isInsert), *m_settings, text);
            copied = marker + 1;
        }
        text.append(m_statementText, copied, std::string::npos);
        return text;
    }

    void TolvaQueryExecutor::ExecuteWithValuesWritten(
        DSI::IParameterSetIter* in_paramSetIter,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet,
        const std::function<kelvo_string(const std::vector<DSI::IParameterSource*>&, std::uint32_t)>& in_writeText)
    {
        // The previous results go first: their result sets read the contexts cleared next.
        m_results = std::make_unique<DSI::DSIResults>();
        {
            Support::CriticalSectionLock lock(m_contextLock);
            m_contextList.clear();
        }
        while (in_paramSetIter->Next())
        {
            const std::uint32_t set = in_paramSetIter->GetCurrentParameterSetNumber();
            try
            {
                std::vector<DSI::IParameterSource*> sources;
                in_paramSetIter->GetParameterSet()->GetParameters(sources);
                ExecuteSetWithValuesWritten(in_writeText(sources, set), set);
            }
            catch (...)
            {
                if (nullptr != in_paramSetStatusSet)
                {
                    in_paramSetStatusSet->SetStatus(set, DSI::PARAM_SET_ERROR);
                }
                throw;
            }
            if (nullptr != in_paramSetStatusSet)
            {
                in_paramSetStatusSet->SetStatus(set, DSI::PARAM_SET_SUCCESS);
            }
        }
    }

    void TolvaQueryExecutor::ExecuteSetWithValuesWritten(const kelvo_string& in_text, std::uint32_t in_set)
    {
        // The values are in the text: the requests are logged with markers instead, unless
        // the connection asks for values.
        const std::string& logged = m_settings->m_enableLogParameters ? in_text : m_statementText;
        const TolvaLoggedStatementStandIn standIn(in_text, logged);
        if (m_isRowCountOnly)
        {
            ExecuteStatement(in_text, {});
            m_results->AddResult(std::make_unique<TolvaRowCountResult>(), in_set);
            return;
        }
        ContextPtr context = CreateContext(in_text, false, false);
        context->m_isParameterized = true;
        {
            Support::CriticalSectionLock lock(m_contextLock);
            m_contextList.push_back(context);
        }
        m_client->Execute(*context);
        m_results->AddResult(CreateResultSet(context.get()), in_set);
    }

    bool TolvaQueryExecutor::HoldsValueWithoutNativeForm(const std::vector<DSI::IParameterSource*>& in_sources)
    {
        // The server reads an interval parameter as its text, not as an interval: such a set
        // goes with its values written in, as the engine writes them.
        for (DSI::IParameterSource* source : in_sources)
        {
            if ((nullptr != source) && source->GetMetadata()->IsIntervalType())
            {
                return true;
            }
        }
        return false;
    }

    void TolvaQueryExecutor::ExecuteInsertValues(DSI::IParameterSetIter* in_paramSetIter,
                                                 bool in_hasParameterSets,
                                                 DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        const std::uint32_t sets = (nullptr == in_paramSetIter) ? 0 : in_paramSetIter->GetParameterSetCount();
        const auto reportAll = [&](DSI::ParameterSetStatus in_status) {
            for (std::uint32_t set = 1; (nullptr != in_paramSetStatusSet) && (set <= sets); ++set)
            {
                in_paramSetStatusSet->SetStatus(set, in_status);
            }
        };
        try
        {
            // Every text is made before the first is sent: a set that cannot be written
            // sends nothing.
            std::vector<std::string> statements;
            Support::RunWithStackRoom(WalkStackBytes(), [&] {
                m_generator->GenerateInsertValues(in_hasParameterSets ? in_paramSetIter : nullptr, statements);
            });
            for (const std::string& statement : statements)
            {
                const TolvaLoggedStatementStandIn standIn(
                    statement, (m_settings->m_enableLogParameters || !in_hasParameterSets) ? statement : m_statementText);
                // An INSERT the engine wrote: no USE or SET CATALOG to look for in its text
                // (a scan of every value, once per execution).
                SendStatement(statement, {});
            }
        }
        catch (...)
        {
            reportAll(DSI::PARAM_SET_ERROR);
            throw;
        }
        m_results->AddResult(std::make_unique<TolvaRowCountResult>());
        reportAll(DSI::PARAM_SET_SUCCESS);
    }

    void TolvaQueryExecutor::ExecuteWithoutParameters()
    {
        if (m_isRowCountOnly)
        {
            ExecuteStatement(m_statementText, {});
            return;
        }
        if (m_hasExecuted || !m_preparedContext)
        {
            // A new execution of the prepared statement: its earlier rows are gone, the
            // server runs it again in a context of its own.
            m_results = std::make_unique<DSI::DSIResults>();
            ContextPtr context = CreateContext(false);
            {
                Support::CriticalSectionLock lock(m_contextLock);
                m_contextList.clear();
                m_preparedContext = context;
            }
            m_results->AddResult(CreateResultSet(context.get()));
            m_client->Execute(*context);
            return;
        }
        if (m_preparedContext->m_isExecuted && !m_preparedContext->m_isReexecute)
        {
            // Executed while the statement was prepared: the result already holds it.
            return;
        }
        m_preparedContext->m_isReexecute = false;
        m_client->Execute(*m_preparedContext);
    }

    void TolvaQueryExecutor::ExecuteStatement(const kelvo_string& in_text, std::vector<thrift::TSparkParameter> in_parameters)
    {
        if ((nullptr != m_currentDatabaseManager) && in_parameters.empty() &&
            m_currentDatabaseManager->ExecuteDatabaseOrCatalogSettingStatement(in_text, m_client, nullptr))
        {
            return;
        }
        SendStatement(in_text, std::move(in_parameters));
    }

    void TolvaQueryExecutor::SendStatement(const kelvo_string& in_text, std::vector<thrift::TSparkParameter> in_parameters)
    {
        std::unique_ptr<TolvaQueryExecutionContext> context =
            m_client->CreateQueryExecutionContext(in_text, m_isCanceled, true, m_dsiStatement, nullptr, nullptr);
        context->m_parameters = std::move(in_parameters);
        m_client->Execute(*context);
    }

    std::vector<thrift::TSparkParameter> TolvaQueryExecutor::BuildSparkParameters(DSI::IParameterSet& in_parameterSet,
                                                                                  std::uint32_t in_set) const
    {
        std::vector<DSI::IParameterSource*> sources;
        in_parameterSet.GetParameters(sources);
        std::vector<thrift::TSparkParameter> parameters;
        parameters.reserve(sources.size());
        for (DSI::IParameterSource* source : sources)
        {
            thrift::TSparkParameter parameter;
            parameter.__set_ordinal(source->GetParameterNumber());
            // A value sent at execution is not in the source: a holder of the parameter's
            // type over its joined pieces stands in for it.
            std::unique_ptr<Support::SqlData> pushedData;
            std::string pushedBytes;
            bool isNull = source->IsNull();
            if (source->IsPushedValue())
            {
                pushedData = PushedValueData(*source, in_set, pushedBytes);
                isNull = pushedData->IsNull();
            }
            const Support::SqlData& data = pushedData ? *pushedData : *source->GetInputSqlData();
            kelvo_string value;
            if (!isNull)
            {
                TolvaUtils::GetParameterValueAsString(value, data);
            }
            kelvo_string typeName;
            // Only a row count takes another type than the bound one beside the text, in an
            // INSERT's query too.
            const std::size_t marker = static_cast<std::size_t>(std::max<int>(source->GetParameterNumber(), 1) - 1);
            GetNativeParameterTypeName(data, value, PlaceOfMarker(m_rowCountMarkers, marker, false), typeName);
            parameter.__set_type(typeName);
            if (!isNull)
            {
                thrift::TSparkParameterValue sparkValue;
                sparkValue.__set_stringValue(value);
                parameter.__set_value(sparkValue);
            }
            parameters.push_back(std::move(parameter));
        }
        return parameters;
    }

    std::unique_ptr<Support::SqlData> TolvaQueryExecutor::PushedValueData(DSI::IParameterSource& in_source,
                                                                          std::uint32_t in_set,
                                                                          std::string& io_bytes) const
    {
        const auto pushed = m_pushedValues.find({in_set, in_source.GetParameterNumber()});
        if (pushed == m_pushedValues.end())
        {
            // Nothing arrived: the source raises its own error.
            static_cast<void>(in_source.GetInputSqlData());
            ThrowDialectError(u"TolvaParameterValueMissing", {std::to_string(in_source.GetParameterNumber()), "0"});
        }
        const bool isNull = !pushed->second.has_value();
        io_bytes = pushed->second.value_or(std::string());
        Support::SqlDataFactory factory;
        std::unique_ptr<Support::SqlData> data = factory.CreateNewSqlData(in_source.GetMetadata());
        const auto length = static_cast<std::uint32_t>(io_bytes.size());
        data->SetLength(length);
        if ((nullptr == data->GetBuffer()) || (data->GetLength() != length))
        {
            data->AttachBuffer(io_bytes.data(), length);
        }
        else if (0 != length)
        {
            std::memcpy(data->GetBuffer(), io_bytes.data(), length);
        }
        data->SetNull(isNull);
        return data;
    }

    DSI::DSIResults* TolvaQueryExecutor::GetResults()
    {
        return m_results.get();
    }

    std::uint16_t TolvaQueryExecutor::GetNumParams()
    {
        return m_paramCount;
    }
}
