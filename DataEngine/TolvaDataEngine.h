#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaCurrentDatabaseManager;
    class TolvaQueryExecutor;
    class TolvaSettings;
    class TolvaStatement;

    /// The data engine of one statement. Statement text is cleaned (trailing semicolons,
    /// the temporary-schema and synthetic-catalog qualifiers, procedure-call braces) and sent
    /// to the server as it stands through the native query executor when UseNativeQuery is
    /// on or the text is a procedure call; other text is offered to the SQL engine first,
    /// with the fallbacks of a text the engine cannot take ending in native execution. The
    /// catalog, table and procedure services of the engine are in TolvaDataEngineCatalog.cpp.
    ///
    /// Used by the thread of its statement's calls, one call at a time; takes no lock.
    class TolvaDataEngine : public SQLEngine::DSIExtSqlDataEngine
    {
    public:
        /// The statement, the settings and the manager are the connection's and outlive
        /// the engine; the current catalog and database are copied from the manager.
        TolvaDataEngine(
            TolvaStatement* in_statement,
            TolvaSettings* in_settings,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        ~TolvaDataEngine() override;

        /// The executor of the text. An empty text: "TolvaEmptyStatementString" (HY090);
        /// CREATE, ALTER or USE on the local temporary schema: "InvalidSparkTempTableOperation"
        /// (3F000); native text with more parameter markers than a statement can have:
        /// "TolvaTooManyParameterMarkers" (07001).
        std::unique_ptr<DSI::IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        // Catalog, table and procedure services ----------------------------------------------

        std::unique_ptr<DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& in_filters,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override;

        Support::SharedPtr<SQLEngine::DSIExtResultSet> OpenTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            std::int32_t in_openType) override;

        // State ------------------------------------------------------------------------------

        const kelvo_string& GetCurrentCatalog() const
        {
            return m_currentCatalog;
        }

        const kelvo_string& GetCurrentDatabase() const
        {
            return m_currentDatabase;
        }

        /// The INSERT INTO/OVERWRITE TABLE clause split off the last prepared INSERT ...
        /// SELECT, or empty.
        const kelvo_string& GetInsertClause() const
        {
            return m_insertClause;
        }

        /// The cleaned text of the last prepare, in UTF-8.
        const kelvo_string& GetAnsiText() const
        {
            return m_ansiText;
        }

        /// The text the SQL engine was last given.
        const Support::kelvo_wstring& GetPreparedText() const
        {
            return m_preparedText;
        }

    protected:
        /// The SQL engine's part of preparation: the executor of the text the engine has
        /// parsed and turned into server SQL, or null when the engine cannot take the text
        /// (the SQL parser and the server-SQL generator are not part of this build, so every
        /// text gets null here). An ErrorException says why the engine failed; preparation
        /// rethrows the errors that end it and falls back to native text on the others.
        virtual std::unique_ptr<DSI::IQueryExecutor> PrepareWithSqlEngine(const Support::kelvo_wstring& in_text,
                                                                          bool in_isAutoIPD);

        /// The native executor of a cleaned text; the one place preparation makes it.
        virtual std::unique_ptr<TolvaQueryExecutor> CreateNativeExecutor(const kelvo_string& in_text, bool in_isCall);

    private:
        /// The label of the statement texts in the log.
        const char* GetTextLabel() const;

        /// Steps 11 of preparation: the SQL engine, its retries and the native fallback.
        std::unique_ptr<DSI::IQueryExecutor> PrepareThroughSqlEngine(
            const kelvo_string& in_cleanedText,
            const kelvo_string& in_preparedText,
            bool in_isCall,
            bool in_isAutoIPD);

        /// One attempt of the SQL engine; null when it failed with an error that lets
        /// preparation go on (logged with the given format), else the error is rethrown.
        std::unique_ptr<DSI::IQueryExecutor> TryPrepareWithSqlEngine(const kelvo_string& in_text,
                                                                     bool in_isAutoIPD,
                                                                     bool in_isSubQuery);

        /// Rethrows the errors of the SQL engine that end preparation; returns for the
        /// others.
        static void ClassifyParseFailure(const Support::ErrorException& in_exception);

        /// BEGIN TRANSACTION, COMMIT and ROLLBACK told to the connection.
        void NotifyTransactionStatement(const kelvo_string& in_text);

        TolvaStatement* m_statement;
        TolvaSettings* m_settings;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        kelvo_string m_currentCatalog;
        kelvo_string m_currentDatabase;
        Support::kelvo_wstring m_preparedText;
        kelvo_string m_insertClause;
        kelvo_string m_ansiText;
        bool m_isPrepared = false;
        Support::ILogger* m_logger;
    };
}
