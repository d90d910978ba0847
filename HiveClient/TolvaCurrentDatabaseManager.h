#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace apache::hive::service::cli::thrift
{
    class TCLIServiceIf;
    class TOperationHandle;
    class TSessionHandle;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class ITolvaHS1Executor;
    class ITolvaCurrentDatabaseOwner;
    class TolvaSettings;

    /// One token of a statement text.
    struct StatementToken
    {
        enum Kind : std::int32_t
        {
            WORD = 0,
            QUOTED_IDENTIFIER = 1,
            STRING_LITERAL = 2,
            OPENING_PARENTHESIS = 3,
            CLOSING_PARENTHESIS = 4,
            SEMICOLON = 5
        };

        /// First character (for quoted tokens the opening delimiter).
        const char* m_start = nullptr;
        /// Characters, delimiters included.
        std::int32_t m_length = 0;
        std::int32_t m_kind = WORD;
        StatementToken* m_previous = nullptr;
        StatementToken* m_next = nullptr;
    };

    /// The tokens of one statement in text order, each linked both ways to its neighbours.
    using StatementTokens = std::vector<std::unique_ptr<StatementToken>>;

    /// Splits a statement text into tokens. Blanks separate tokens; comments ("--" to the
    /// end of the line, "/* */") are skipped like blanks; double quotes, backticks and
    /// square brackets delimit identifiers and apostrophes string literals, a doubled
    /// closing delimiter staying inside the token; each parenthesis and each semicolon is
    /// a token of its own; anything else is a word. A token without its closing delimiter
    /// runs to the end of the text.
    void TokenizeStatement(const kelvo_string& in_text, StatementTokens& out_tokens);

    /// Recognises the statements that change the current database or catalog:
    /// "USE name" (is-database), "USE CATALOG name" and "SET quarventis.catalog = name"
    /// (is-set-catalog). Keywords in any case; final semicolons and comments are ignored;
    /// a quoted name loses its delimiters and its doubled delimiters become single ones.
    /// Any other text, several statements included, is not recognised (false).
    bool ParseDatabaseOrCatalogStatement(
        const kelvo_string& in_text,
        kelvo_string& out_name,
        bool& out_isDatabase,
        bool& out_isSetCatalog);

    /// True when the text, of the given length, starts with the keyword, each character
    /// matching the lower-case or the upper-case spelling at its place (no locale).
    bool MatchKeywordIgnoreCase(const char* in_lower, const char* in_upper, const char* in_text, std::size_t in_length);

    /// True when the token has exactly the keyword's length and matches it.
    bool KeywordEqualsIgnoreCase(const StatementToken& in_token, const char* in_lower, const char* in_upper);

    /// Moves the cursor over tab, line feed, vertical tab, form feed, carriage return and
    /// space, never past the last character.
    void SkipWhitespace(const char*& io_cursor, const char* in_last);

    /// Closes a server operation; the reply is not examined. A Thrift failure becomes the
    /// error ThrowReplyFault gives it for "CloseOperation", any other failure
    /// "TolvaHS2CloseOperationError".
    void CloseServerOperation(
        const apache::hive::service::cli::thrift::TOperationHandle& in_operationHandle,
        apache::hive::service::cli::thrift::TCLIServiceIf* in_client);

    /// The connection's current catalog and current database (schema), and the only place
    /// that recognises, runs and records the statements that change them.
    ///
    /// Lock order: the session manager's lock, then this manager's lock, never the other
    /// way. The execute forms hold this lock for the whole server round trip, so a reader
    /// never sees a name the server has not confirmed; what the session manager must learn
    /// is queued under the lock and handed over once the outermost hold is released, with
    /// the session manager's lock taken first and the queue read under both.
    class TolvaCurrentDatabaseManager
    {
    public:
        /// The log, settings and connection are the connection's (the connection may be
        /// null, then nothing is passed on to it).
        TolvaCurrentDatabaseManager(Support::ILogger* in_log, TolvaSettings* in_settings, ITolvaCurrentDatabaseOwner* in_connection);

        ~TolvaCurrentDatabaseManager();

        TolvaCurrentDatabaseManager(const TolvaCurrentDatabaseManager&) = delete;
        TolvaCurrentDatabaseManager& operator=(const TolvaCurrentDatabaseManager&) = delete;

        /// A copy of the current catalog. An empty catalog while empty catalogs are not
        /// allowed fails with "TEEmptyStringCurrentCatalogSetError".
        kelvo_string GetCurrentCatalog();

        /// A copy of the current database.
        kelvo_string GetCurrentDatabase();

        /// The catalog change: see the class comment of the source.
        void SetCurrentCatalog(const kelvo_string& in_catalog);

        void SetCurrentDatabase(const kelvo_string& in_database);

        /// ParseDatabaseOrCatalogStatement with the settings applied: catalog statements
        /// only on a server with catalogs, the SET form only where the server accepts the
        /// property; an empty catalog name while empty catalogs are not allowed fails with
        /// "TEEmptyStringAsCurrentCatalogError".
        bool ParseStatement(const kelvo_string& in_text, kelvo_string& out_name, bool& out_isDatabase);

        /// Runs a recognised statement on the session and records the name; false (nothing
        /// sent) for any other text.
        bool ExecuteDatabaseOrCatalogSettingStatementOnServer(
            const kelvo_string& in_text,
            apache::hive::service::cli::thrift::TCLIServiceIf* in_client,
            const apache::hive::service::cli::thrift::TSessionHandle& in_sessionHandle);

        /// Runs a recognised statement through a service client and records the name.
        bool ExecuteDatabaseOrCatalogSettingStatement(
            const kelvo_string& in_text,
            ITolvaHiveClient* in_client,
            void* in_executionData);

        /// A USE statement on a first-generation session; such sessions have no catalogs.
        bool ExecuteDatabaseOrCatalogSettingStatementWithExecutor(const kelvo_string& in_text, ITolvaHS1Executor* in_executor);

        /// Whether the calling thread holds the manager's lock.
        bool IsLockHeldByCurrentThread() const;

    private:
        /// Records a recognised name; under the lock.
        void RecordName(const kelvo_string& in_name, bool in_isDatabase);

        /// The catalog change itself; under the lock.
        void ApplyCatalogChange(const kelvo_string& in_catalog);

        /// Hands the queued namespace changes to the session manager once the calling
        /// thread no longer holds the lock.
        void PublishNamespace();

        Support::ILogger* m_log;
        TolvaSettings* m_settings;
        ITolvaCurrentDatabaseOwner* m_connection;
        kelvo_string m_currentCatalog;
        kelvo_string m_currentDatabase;
        Support::CriticalSection m_lock;
        /// Held while a statement of ExecuteDatabaseOrCatalogSettingStatement runs; taken
        /// before the session's lock and the manager's.
        Support::CriticalSection m_statementOrderLock;

        // Queued for the session manager; guarded by m_lock.
        bool m_hasPendingCatalog = false;
        kelvo_string m_pendingCatalog;
        bool m_hasPendingSchema = false;
        kelvo_string m_pendingSchema;
    };
}
