#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DataEngine/TolvaMetadataCache.h"
#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"
#include "Support/Variant.h"
#include "Support/ErrorException.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class AEStatements;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaAETreeXmlGenerator;
    class TolvaCatalogFunctionHelper;
    class TolvaCurrentDatabaseManager;
    class TolvaMetadataCache;
    class TolvaMetadataHelper;
    class TolvaQueryExecutor;
    class TolvaSettings;
    class TolvaTable;
    class TolvaTemporaryTableManager;
    class ITolvaDataEngineStatement;

    /// Whether the text comes back unit for unit from its UTF-8 form: no NUL unit and no
    /// surrogate without its pair (the engine then reads the received text itself).
    bool IsKeptByUtf8(const Support::kelvo_wstring& in_text);

    /// Whether the text, its leading blanks trimmed, may be a BEGIN TRANSACTION, COMMIT or
    /// ROLLBACK: false only for a text that begins with a letter none of them begins with.
    bool MayBeTransactionStatement(const kelvo_string& in_text);

    /// Whether the text holds '#', '{' or '?' anywhere (a temporary table or schema, an escape
    /// clause, a parameter marker): its preparation is never run again for another execution.
    bool HoldsUnkeyedCharacter(const Support::kelvo_wstring& in_text);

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
        /// the engine; the current catalog and database are copied from the manager, and
        /// the metadata cache is made for the statement's client.
        TolvaDataEngine(
            ITolvaDataEngineStatement* in_statement,
            TolvaSettings* in_settings,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        ~TolvaDataEngine() override;

        /// The executor of the text. An empty text: "TolvaEmptyStatementString" (HY090);
        /// CREATE, ALTER or USE on the local temporary schema: "InvalidSparkTempTableOperation"
        /// (3F000); native text with more parameter markers than a statement can have:
        /// "TolvaTooManyParameterMarkers" (07001).
        std::unique_ptr<DSI::IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        /// True only for a plain query the engine wrote for the server (no parameter, no
        /// escape, no temporary or driver-only table, nothing the statement changes), prepared
        /// for a direct execution of exactly in_text, when nothing that preparation read has
        /// changed: the connection's properties, its kept table columns, the current catalog
        /// and schema, the switches a session opening sets.
        bool IsDirectPreparationReusable(const Support::kelvo_wstring& in_text) const override;

        /// Prepares the text only to learn the server text (SQLNativeSql): the statement
        /// will never run, so a transaction statement among them tells the connection nothing.
        void SetTranslationOnly(bool in_isTranslationOnly)
        {
            m_isTranslationOnly = in_isTranslationOnly;
        }

        // Catalog, table and procedure services ----------------------------------------------

        /// A catalog function with the server's case rules: keys go to the server's key
        /// calls (or an empty result with the PK/FK switch off); for the other functions the
        /// filters of the call are kept for the sources, and the result is the engine's, over
        /// restrictions case-folded to the server's conventions unless MixedCaseIdentifier is
        /// on.
        std::unique_ptr<DSI::IResult> MakeNewMetadataResult(
            std::int32_t in_tableId,
            const std::vector<Support::Variant>& in_restrictions,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override;

        /// The engine's result of the (case-folded) restrictions; the table id is recorded.
        std::unique_ptr<DSI::IResult> MakeNewCaseInsensitiveMetadataResult(
            std::int32_t in_tableId,
            const std::vector<Support::Variant>& in_restrictions,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier);

        /// The source of a catalog function: tables and columns through one prefetch of
        /// the metadata cache, the catalog and schema lists, stored procedures and their
        /// parameters from information_schema, the server's type information; null where
        /// the engine's own source answers.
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

        /// The executor of a statement the SQL engine has built: CREATE TABLE and DROP TABLE
        /// run locally (through CreateTable and DropTable), as do queries of the
        /// system-environment table; every other statement is written again in the server's
        /// dialect and sent by a TolvaQueryExecutor that keeps the tree and the generator. A
        /// CREATE TABLE ... AS SELECT with EnableTranslationForCTAS off raises
        /// "TETranslationForCtasDisabled"; an INSERT ... VALUES for a server below 1.3
        /// "InsertIntoValuesNotSupported".
        std::unique_ptr<DSI::IQueryExecutor> CreateQueryExecutor(std::unique_ptr<SQLEngine::AEStatements> in_statements) override;

        /// With the logger at its most detailed level, logs the statement's tree as XML
        /// ("AE Tree dump: %s").
        void LogAETreeXML(SQLEngine::AEStatement* in_statement);

        /// The engine's result; with CaseInsensitiveMetadataFilter, SQLColumns without the
        /// metadata id attribute matches its pattern arguments in any letter case.
        std::unique_ptr<DSI::IResult> GetMetadataResultImplementation(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSI::DSIMetadataSource> in_metadataSource,
            std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters) override;

        /// REMARKS as long as MaxCommentLen.
        CatalogFunctionHelper* GetCatalogFunctionHelper() override;

        /// A stored procedure of the server's information_schema, or a function the server
        /// lists by name in the current catalog (no parameters); empty otherwise.
        Support::SharedPtr<SQLEngine::DSIExtProcedure> OpenProcedure(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_procedureName) override;

        /// A helper over the metadata cache with the filters of the last catalog call.
        std::unique_ptr<SQLEngine::DSIExtMetadataHelper> CreateMetadataHelper() override;

        /// The driver's column factory and supported conversions.
        std::unique_ptr<SQLEngine::DSIExtCustomBehaviorProvider> CreateCustomBehaviorProvider() override;

        /// A provider of the driver's own class over this statement's connection: what it makes
        /// before the first request for its other handlers (the coercion handler, the supported
        /// conversions) holds nothing of an engine or a statement.
        bool IsCustomBehaviorProviderReusable(const SQLEngine::DSIExtCustomBehaviorProvider& in_provider) const override;

        /// As the same value's column of a statement the server runs is described: one
        /// statement describes its columns alike on both roads.
        std::unique_ptr<Support::SqlTypeMetadata> DescribeResultColumn(const Support::SqlTypeMetadata& in_type) const override;
        /// SQL_NULLABLE: the server describes every result column so, a constant or a count
        /// included.
        std::int32_t DescribeResultNullability(std::int32_t in_own) const override;

        /// The id of the last catalog function, -1 before the first.
        std::int32_t GetLastMetadataTableId() const
        {
            return m_lastMetadataTableId;
        }

        /// "#" tables (with EnableTempTable) go to the connection's temporary-table manager,
        /// others to the server.
        void CreateTable(SQLEngine::TableSpecification* in_specification) override;
        void DropTable(const Support::kelvo_wstring& in_catalogName,
                       const Support::kelvo_wstring& in_schemaName,
                       const Support::kelvo_wstring& in_tableName) override;

        /// Whether the name is an emulated temporary table's: EnableTempTable is on and the
        /// name begins with "#".
        bool IsTempTable(const std::string& in_tableName) const;

        /// Notes a table only the driver has among those the statement being prepared reads.
        void NoteDriverOnlyTable(const Support::kelvo_wstring& in_catalogName,
                                 const Support::kelvo_wstring& in_schemaName,
                                 const Support::kelvo_wstring& in_tableName);

        /// Where the engine refused a statement that reads a table only the driver has: its
        /// refusal, naming what it cannot run, rather than the server's answer to a table it
        /// does not know.
        void RefuseDriverOnlyStatement() const;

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

        /// The statement's metadata cache: the temporary-table one when EnableTempTable is on.
        /// Made at the first request (a statement that runs no catalog function and opens no
        /// table, or only tables the connection keeps, never needs one), on the statement's
        /// thread; it takes the kept tables served before.
        TolvaMetadataCache* GetMetadataCache() const;

        /// The server's functions the engine has no node of its own for (ODBC's BIT_LENGTH,
        /// CHAR_LENGTH, CHARACTER_LENGTH and OCTET_LENGTH); null for any other name.
        Support::SharedPtr<SQLEngine::DSIExtCustomScalarFunction> OpenScalarFunction(const Support::kelvo_wstring& in_name,
                                                                                     std::size_t in_argumentCount) override;

    protected:
        /// The SQL engine's part of preparation: the executor of the text the engine has
        /// parsed (CreateQueryExecutor). An ErrorException says why the engine failed;
        /// preparation rethrows the errors that end it and falls back to native text on the
        /// others. in_utf8Text: the text's UTF-8 form (its GetAsUTF8 bytes) when preparation
        /// holds it, which the parser takes over instead of converting the text again; else empty.
        virtual std::unique_ptr<DSI::IQueryExecutor> PrepareWithSqlEngine(const Support::kelvo_wstring& in_text,
                                                                          bool in_isAutoIPD,
                                                                          kelvo_string&& in_utf8Text = kelvo_string());

        /// The native executor of a cleaned text; the one place preparation makes it.
        virtual std::unique_ptr<TolvaQueryExecutor> CreateNativeExecutor(const kelvo_string& in_text, bool in_isCall);

    private:
        /// The kept table of the names given, opened as the store remembers an earlier
        /// statement opened them in this engine's state; null when it remembers none.
        /// In line: the kept road of OpenTable runs through one short function.
        [[gnu::always_inline]] inline Support::SharedPtr<SQLEngine::DSIExtResultSet> OpenKeptTable(
            const TolvaTableColumnsStore& in_store,
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        /// OpenTable's road for names no kept reference answers (in_store: the store asked
        /// first, or null; in_isOpenedAsked: whether it was asked). Kept apart so that the
        /// kept road does not run through its lines.
        [[gnu::noinline]] Support::SharedPtr<SQLEngine::DSIExtResultSet> OpenNamedTable(
            TolvaTableColumnsStore* in_store,
            bool in_isOpenedAsked,
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            std::int32_t in_openType);

        /// Remembers how the names given were opened, for a later statement.
        void RememberOpened(TolvaTableColumnsStore& io_store,
                            const TolvaTable& in_table,
                            const Support::kelvo_wstring& in_catalogName,
                            const Support::kelvo_wstring& in_schemaName,
                            const Support::kelvo_wstring& in_tableName) const;

        /// The native executor of text the SQL engine refused: its parameter markers are
        /// counted and their values go beside the text where the server takes native
        /// parameters, else the executor writes them into the text.
        /// 07001 "TolvaTooManyParameterMarkers" above 65535 markers.
        std::unique_ptr<DSI::IQueryExecutor> CreateFallbackExecutor(const kelvo_string& in_text, bool in_isCall);

        /// 07001 "TolvaTooManyParameterMarkers" when in_markers is above 65535.
        static void CheckParameterMarkerCount(std::size_t in_markers);

        /// The label of the statement texts in the log.
        const char* GetTextLabel() const;

        /// Steps 11 of preparation: the SQL engine, its retries and the native fallback.
        /// in_preparedWide: io_preparedText decoded, when known (else null); io_preparedText is rewritten
        /// in place and handed on to the engine.
        std::unique_ptr<DSI::IQueryExecutor> PrepareThroughSqlEngine(
            const kelvo_string& in_cleanedText,
            kelvo_string&& io_preparedText,
            const Support::kelvo_wstring* in_preparedWide,
            bool in_isCall,
            bool in_isAutoIPD);

        /// The prepared text with its "#temp." qualifiers quoted (in place), and the wide text
        /// the engine reads: in_preparedWide when given and nothing was quoted, else the text
        /// decoded into m_preparedText.
        [[gnu::noinline]] const Support::kelvo_wstring* QuoteAndDecode(kelvo_string& io_preparedText,
                                                                       const Support::kelvo_wstring* in_preparedWide);

        /// The roads of PrepareThroughSqlEngine after the engine refused the text as given:
        /// io_preparedText (the engine's text, read back) with the default schema quoted, an
        /// INSERT ... SELECT's query alone, then the native text. Kept apart so that the
        /// statement the engine takes runs through a short function.
        [[gnu::noinline]] std::unique_ptr<DSI::IQueryExecutor> PrepareRefusedText(const kelvo_string& in_cleanedText,
                                                                                   kelvo_string& io_preparedText,
                                                                                   bool in_isCall,
                                                                                   bool in_isAutoIPD);

        /// One attempt of the SQL engine on the text (which nothing changes while the engine
        /// reads it); null when it failed with an error that lets preparation go on (logged
        /// with the given format), else the error is rethrown. in_utf8Text as for
        /// PrepareWithSqlEngine. In line: the statement's first attempt then runs through no
        /// call of its own.
        [[gnu::always_inline]] inline std::unique_ptr<DSI::IQueryExecutor> TryPrepareWithSqlEngine(const Support::kelvo_wstring& in_text,
                                                                     bool in_isAutoIPD,
                                                                     bool in_isSubQuery,
                                                                     kelvo_string&& in_utf8Text = kelvo_string());

        /// Rethrows the errors of the SQL engine that end preparation (among them its limit
        /// refusals: too many markers, a name or text too long, a tree nesting too deep);
        /// returns for the others.
        static void ClassifyParseFailure(const Support::ErrorException& in_exception);

        /// A failed attempt of the SQL engine (inside the handler of its error): the error is
        /// rethrown as ClassifyParseFailure says, else logged (in_isSubQuery: the query of an
        /// INSERT ... SELECT).
        void NoteParseFailure(const Support::ErrorException& in_exception, bool in_isSubQuery);

        /// A helper over the metadata cache with the filters of the last catalog call.
        std::unique_ptr<TolvaMetadataHelper> MakeTolvaMetadataHelper();

        /// The statement's client: made at its first use and never changed after (a statement
        /// that reads no table leaves the asking to its executor).
        ITolvaHiveClient* GetClient() const;

        /// SQLPrimaryKeys and SQLForeignKeys.
        std::unique_ptr<DSI::IResult> MakeKeysResult(std::int32_t in_tableId,
                                                     const std::vector<Support::Variant>& in_restrictions,
                                                     const Support::kelvo_wstring& in_escapeChar,
                                                     const Support::kelvo_wstring& in_identifierQuoteChar,
                                                     bool in_filterAsIdentifier);

        /// Whether a key call's catalog restrictions leave nothing for the server to find.
        bool IsKeysResultEmpty(std::int32_t in_tableId, const std::vector<Support::Variant>& in_restrictions) const;

        /// Steps that keep the call's catalog, schema, table and column filters.
        void RecordCatalogFilters(std::int32_t in_tableId);

        /// Whether procedures come from information_schema rather than the function list.
        bool IsProceduresRule() const;

        /// The catalog pattern of a prefetch and whether the catalog can match at all.
        Support::kelvo_wstring WorkOutCatalogPattern(bool& out_isCatalogCanMatch);

        /// A filter in the metadata cache's pattern form (NULL stays NULL).
        Support::kelvo_wstring ToCacheForm(const Support::kelvo_wstring& in_filter, bool in_isIdentifier) const;

        /// BEGIN TRANSACTION, COMMIT and ROLLBACK told to the connection.
        void NotifyTransactionStatement(const kelvo_string& in_text);

        /// What a preparation reads besides its text and the current catalog and schema, each
        /// as a count that changes with it or as its values.
        struct PreparationKey
        {
            /// The connection's properties (0: not counted, never reused).
            std::uint64_t m_connectionProperties = 0;
            /// The connection's kept table columns.
            std::uint64_t m_keptColumns = 0;
            /// The settings a session opening may set again, one bit each.
            std::uint32_t m_sessionSwitches = 0;
            std::int32_t m_serverType = 0;

            bool operator==(const PreparationKey&) const = default;
        };

        /// The key as it stands now.
        PreparationKey ReadPreparationKey() const;

        /// Whether the cleaned text of the statement just prepared is one whose preparation
        /// the key describes whole.
        bool IsKeyedText() const;

        /// The direct preparation that may run again (IsDirectPreparationReusable): its text
        /// and the key read before it began.
        struct ReusablePreparation
        {
            Support::kelvo_wstring m_text;
            PreparationKey m_key;
        };
        std::optional<ReusablePreparation> m_reusable;
        /// Set by CreateQueryExecutor when it made an executor of a plain query for the server.
        bool m_isPlainPushedQuery = false;

        ITolvaDataEngineStatement* m_statement;
        TolvaSettings* m_settings;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        kelvo_string m_currentCatalog;
        kelvo_string m_currentDatabase;
        /// A wide text the engine was given that preparation decoded itself (else NULL).
        Support::kelvo_wstring m_preparedText;
        kelvo_string m_insertClause;
        kelvo_string m_ansiText;
        bool m_isPrepared = false;
        bool m_isTranslationOnly = false;
        /// Set when translation alone left out a look-up that would have sent a statement (a
        /// table only DESC describes, a procedure): the engine's refusal is then no answer.
        bool m_isLookupLeftOut = false;
        /// The table only the driver has (the system-environment table, a temporary table)
        /// that the statement being prepared reads, as written; empty when it reads none.
        /// Such a statement cannot go to the server when the engine refuses it.
        kelvo_string m_driverOnlyTable;
        /// The engine's last refusal of the statement being prepared.
        std::optional<Support::ErrorException> m_engineRefusal;
        /// Made by GetMetadataCache, from the parts below taken when the engine was made.
        mutable std::unique_ptr<TolvaMetadataCache> m_metadataCache;
        /// The kept tables OpenTable served before the cache was made; the cache takes them.
        mutable TolvaBorrowedTables m_borrowedTables;
        TolvaTemporaryTableManager* m_temporaryTables = nullptr;
        /// The statement's client, asked for at the first need (GetClient).
        mutable ITolvaHiveClient* m_client = nullptr;
        /// Made on the first tree logged.
        std::unique_ptr<TolvaAETreeXmlGenerator> m_aeTreeXmlGenerator;
        Support::ILogger* m_logger;

        // The last catalog call, overwritten by each.
        std::vector<Support::Variant> m_restrictions;
        Support::kelvo_wstring m_catalogFilter;
        Support::kelvo_wstring m_schemaFilter;
        Support::kelvo_wstring m_tableFilter;
        Support::kelvo_wstring m_columnFilter;
        Support::kelvo_wstring m_escapeChar;
        std::int32_t m_lastMetadataTableId = -1;
        bool m_isMetadataId = false;
        /// The call's filters are identifiers: the metadata id attribute, SQLColumns, or an
        /// ODBC 2 application (whose catalog arguments are no patterns).
        bool m_isIdentifierFilter = false;
        std::unique_ptr<TolvaCatalogFunctionHelper> m_catalogFunctionHelper;
    };
}
