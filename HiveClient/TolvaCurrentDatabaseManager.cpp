/*
 * Recognises the statements that change the current database or catalog, runs them on the server
 * and keeps track of the names now in force. The text is split into tokens, parsed into a name and
 * its kind, executed, and recorded under m_lock only if the call did not throw; a text of another
 * form returns false with nothing sent. Namespace changes wait in the pending fields until
 * PublishNamespace hands them to the session manager, after m_lock is released. The session's lock
 * comes before m_lock, so code that holds m_lock must not go on to take the session's.
 */
#include "HiveClient/TolvaCurrentDatabaseManager.h"

#include <cstring>

#include <thrift/Thrift.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaCurrentDatabaseOwner.h"
#include "HiveClient/ITolvaHS1Executor.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "generated/TCLIService.h"

namespace Kelvo::Tolva
{
    namespace thrift = apache::hive::service::cli::thrift;
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* CDM_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CDM_CLASS = "QOCurrentDatabaseManager";
        /// The catalog of servers without catalogs.
        constexpr const char* CDM_SYNTHETIC_CATALOG = "SPARK";
        constexpr const char* CDM_DEFAULT_DATABASE = "default";
        constexpr const char* CDM_CATALOG_PROPERTY = "quarventis.catalog";

        bool CdmIsWhitespace(char in_char)
        {
            return (' ' == in_char) || ('\t' == in_char) || ('\n' == in_char) || ('\v' == in_char) ||
                   ('\f' == in_char) || ('\r' == in_char);
        }

        /// The character that closes a quoted token opened by the given one, or '\0'.
        char CdmClosingDelimiter(char in_opening)
        {
            switch (in_opening)
            {
                case '"':
                    return '"';
                case '`':
                    return '`';
                case '[':
                    return ']';
                case '\'':
                    return '\'';
                default:
                    return '\0';
            }
        }

        // A dot or an equals sign does not end a word, so a.b and x=1 each stay one token. Each
        // character listed here must have its own branch in TokenizeStatement, ahead of the word
        // branch.
        bool CdmEndsWord(char in_char)
        {
            return CdmIsWhitespace(in_char) || ('"' == in_char) || ('\'' == in_char) || ('(' == in_char) ||
                   (')' == in_char) || ('[' == in_char) || ('`' == in_char) || (';' == in_char);
        }

        /// The position after a comment starting at the cursor, or the cursor itself when
        /// no comment starts there.
        const char* CdmSkipComment(const char* in_cursor, const char* in_end)
        {
            if ((in_end - in_cursor >= 2) && ('-' == in_cursor[0]) && ('-' == in_cursor[1]))
            {
                const char* cursor = in_cursor + 2;
                while ((cursor < in_end) && ('\n' != *cursor))
                {
                    ++cursor;
                }
                return cursor;
            }
            if ((in_end - in_cursor >= 2) && ('/' == in_cursor[0]) && ('*' == in_cursor[1]))
            {
                // The search begins after the opening pair, so the opening star cannot also serve
                // as the closing one when a slash follows it at once. Block comments do not nest,
                // and an unclosed one reaches to the end of the text.
                const char* cursor = in_cursor + 2;
                while ((in_end - cursor >= 2) && !(('*' == cursor[0]) && ('/' == cursor[1])))
                {
                    ++cursor;
                }
                return (in_end - cursor >= 2) ? cursor + 2 : in_end;
            }
            return in_cursor;
        }

        // The token keeps a pointer into the statement's text, which must therefore outlive the
        // tokens. Each token has its own allocation, so the links between neighbours survive when
        // the vector grows.
        void CdmAppendToken(StatementTokens& io_tokens, const char* in_start, std::size_t in_length, std::int32_t in_kind)
        {
            auto token = std::make_unique<StatementToken>();
            token->m_start = in_start;
            token->m_length = static_cast<std::int32_t>(in_length);
            token->m_kind = in_kind;
            if (!io_tokens.empty())
            {
                token->m_previous = io_tokens.back().get();
                io_tokens.back()->m_next = token.get();
            }
            io_tokens.push_back(std::move(token));
        }

        /// The name a token stands for: a quoted token without its delimiters and with each
        /// doubled closing delimiter made single; a word as it stands.
        kelvo_string CdmTokenName(const StatementToken& in_token)
        {
            const kelvo_string text(in_token.m_start, static_cast<std::size_t>(in_token.m_length));
            if ((StatementToken::QUOTED_IDENTIFIER != in_token.m_kind) && (StatementToken::STRING_LITERAL != in_token.m_kind))
            {
                return text;
            }
            const char closing = CdmClosingDelimiter(text[0]);
            // The length test keeps a lone opening quote, which equals its own closing character,
            // from counting as closed. Without a closing delimiter the name is all that follows
            // the opening one.
            const bool isClosed = (text.size() >= 2) && (closing == text.back());
            const std::size_t innerEnd = isClosed ? text.size() - 1 : text.size();
            kelvo_string name;
            for (std::size_t i = 1; i < innerEnd; ++i)
            {
                name.push_back(text[i]);
                // The token "a""b" gives a"b: the first of the pair is copied and the second
                // skipped. The bound innerEnd keeps the token's own closing delimiter from being
                // taken for the second half of a pair.
                if ((closing == text[i]) && (i + 1 < innerEnd) && (closing == text[i + 1]))
                {
                    ++i;
                }
            }
            return name;
        }

        /// The text with the blanks " \v\n\t\r\f" removed from both ends.
        kelvo_string CdmTrimmed(const kelvo_string& in_text)
        {
            kelvo_string text = in_text;
            Support::TrimLeft(text);
            Support::TrimRight(text);
            return text;
        }

        /// The SET form: "quarventis.catalog", an equals sign and the value.
        bool CdmParseSetCatalog(const kelvo_string& in_rest, kelvo_string& out_name)
        {
            if (in_rest.size() < 2)
            {
                return false;
            }
            std::vector<kelvo_string> pieces;
            Support::SplitString(in_rest, '=', pieces);
            // Exactly one equals sign is expected: " quarventis.catalog = main;" splits into the
            // property and " main;", which becomes main below. A value with a further equals sign
            // is not taken.
            if (2 != pieces.size())
            {
                return false;
            }
            if (!Support::EqualsNoCase(CdmTrimmed(pieces[0]), CDM_CATALOG_PROPERTY))
            {
                return false;
            }
            kelvo_string value = CdmTrimmed(pieces[1]);
            // One statement's final semicolons end it; they are not part of the value.
            while (!value.empty() && (';' == value.back()))
            {
                value.pop_back();
                // Trimmed again after each semicolon, so that "main ; ;" also comes down to main.
                Support::TrimRight(value);
            }
            // Separating semicolons were already refused on the tokens. One found here stood in a
            // quoted token, in a comment or before a trailing comment, and the text is then not
            // taken as this form.
            if (kelvo_string::npos != value.find(';'))
            {
                return false;
            }
            out_name = value;
            return true;
        }
    }

    void SkipWhitespace(const char*& io_cursor, const char* in_last)
    {
        while ((io_cursor < in_last) && CdmIsWhitespace(*io_cursor))
        {
            ++io_cursor;
        }
    }

    // Matches a prefix only: "used" matches "use". Only in_lower is measured, so in_upper must be
    // the same keyword at the same length.
    bool MatchKeywordIgnoreCase(const char* in_lower, const char* in_upper, const char* in_text, std::size_t in_length)
    {
        const std::size_t keywordLength = std::strlen(in_lower);
        if (in_length < keywordLength)
        {
            return false;
        }
        for (std::size_t i = 0; i < keywordLength; ++i)
        {
            if ((in_text[i] != in_lower[i]) && (in_text[i] != in_upper[i]))
            {
                return false;
            }
        }
        return true;
    }

    // The equal length turns the prefix match into a whole-word one. A quoted token still carries
    // its quotes here, so a quoted "use" is five characters long and does not match.
    bool KeywordEqualsIgnoreCase(const StatementToken& in_token, const char* in_lower, const char* in_upper)
    {
        return (static_cast<std::size_t>(in_token.m_length) == std::strlen(in_lower)) &&
               MatchKeywordIgnoreCase(in_lower, in_upper, in_token.m_start, static_cast<std::size_t>(in_token.m_length));
    }

    // Splits the text in one pass; blanks and comments leave no token. USE CATALOG "a b"; becomes
    // two words, a quoted identifier and a semicolon. The tokens point into in_text, so they must
    // not be used once that string is changed or gone.
    void TokenizeStatement(const kelvo_string& in_text, StatementTokens& out_tokens)
    {
        out_tokens.clear();
        const char* cursor = in_text.data();
        const char* const end = in_text.data() + in_text.size();
        while (cursor < end)
        {
            if (CdmIsWhitespace(*cursor))
            {
                ++cursor;
                continue;
            }
            const char* const afterComment = CdmSkipComment(cursor, end);
            if (afterComment != cursor)
            {
                cursor = afterComment;
                continue;
            }
            const char* const start = cursor;
            const char closing = CdmClosingDelimiter(*cursor);
            if ('\0' != closing)
            {
                ++cursor;
                while (cursor < end)
                {
                    if (closing == *cursor)
                    {
                        // A doubled closing delimiter is an escaped one and does not end the
                        // token: 'it''s' is one literal. Without a closing delimiter the token
                        // runs to the end of the text.
                        if ((cursor + 1 < end) && (closing == cursor[1]))
                        {
                            cursor += 2;
                            continue;
                        }
                        ++cursor;
                        break;
                    }
                    ++cursor;
                }
                CdmAppendToken(out_tokens, start, static_cast<std::size_t>(cursor - start),
                               ('\'' == *start) ? StatementToken::STRING_LITERAL : StatementToken::QUOTED_IDENTIFIER);
                continue;
            }
            if ('(' == *cursor || ')' == *cursor || ';' == *cursor)
            {
                const std::int32_t kind = ('(' == *cursor)   ? StatementToken::OPENING_PARENTHESIS
                                          : (')' == *cursor) ? StatementToken::CLOSING_PARENTHESIS
                                                             : StatementToken::SEMICOLON;
                CdmAppendToken(out_tokens, start, 1, kind);
                ++cursor;
                continue;
            }
            // At least one character is taken here, since blanks, quotes, opening brackets,
            // parentheses, semicolons and comment starts were handled above. If the first
            // character could end the word, empty tokens would be added again and again without
            // moving the cursor.
            while ((cursor < end) && !CdmEndsWord(*cursor) && (CdmSkipComment(cursor, end) == cursor))
            {
                ++cursor;
            }
            CdmAppendToken(out_tokens, start, static_cast<std::size_t>(cursor - start), StatementToken::WORD);
        }
    }

    // Takes three forms, with keywords in any case: USE name, USE CATALOG name and SET
    // quarventis.catalog = name. When it returns false, out_name and out_isDatabase may be unset
    // or only partly set and are not to be used; out_isSetCatalog is true only for an accepted SET
    // form.
    bool ParseDatabaseOrCatalogStatement(
        const kelvo_string& in_text,
        kelvo_string& out_name,
        bool& out_isDatabase,
        bool& out_isSetCatalog)
    {
        out_isSetCatalog = false;
        StatementTokens tokens;
        TokenizeStatement(in_text, tokens);
        // A final semicolon ends the one statement; any other one separates statements,
        // which are not ours to split.
        while (!tokens.empty() && (StatementToken::SEMICOLON == tokens.back()->m_kind))
        {
            tokens.pop_back();
        }
        if (tokens.empty())
        {
            return false;
        }
        // USE a; SELECT 1 still has its middle semicolon after the loop above and is refused. A
        // semicolon inside quotes is part of its token and does not count.
        for (const auto& token : tokens)
        {
            if (StatementToken::SEMICOLON == token->m_kind)
            {
                return false;
            }
        }
        const StatementToken& first = *tokens.front();
        if (KeywordEqualsIgnoreCase(first, "use", "USE"))
        {
            // Tested before the CATALOG form, so USE catalog with nothing after it names a
            // database called catalog.
            if (2 == tokens.size())
            {
                out_isDatabase = true;
                out_name = CdmTokenName(*tokens[1]);
                return true;
            }
            if ((tokens.size() < 3) || (StatementToken::WORD != tokens[1]->m_kind) ||
                !KeywordEqualsIgnoreCase(*tokens[1], "catalog", "CATALOG"))
            {
                return false;
            }
            out_isDatabase = false;
            out_name = CdmTokenName(*tokens[2]);
            return true;
        }
        if (!KeywordEqualsIgnoreCase(first, "set", "SET") || (tokens.size() < 2))
        {
            return false;
        }
        out_isDatabase = false;
        // The SET form is read from the raw text, past the three letters of SET. The offset counts
        // from the token, since blanks or comments may precede it: with two leading blanks the
        // rest starts at 5.
        const std::size_t restStart = static_cast<std::size_t>(first.m_start - in_text.data()) + 3;
        if (!CdmParseSetCatalog(in_text.substr(restStart), out_name))
        {
            return false;
        }
        out_isSetCatalog = true;
        return true;
    }

    void CloseServerOperation(const thrift::TOperationHandle& in_operationHandle, thrift::TCLIServiceIf* in_client)
    {
        try
        {
            thrift::TCloseOperationReq request;
            request.__set_operationHandle(in_operationHandle);
            thrift::TCloseOperationResp response;
            SendServerRequest("CloseOperation", [&] { in_client->CloseOperation(response, request); });
        }
        catch (const Support::ErrorException&)
        {
            // Passed on unchanged; without this handler the last one would replace its message
            // with the general one.
            throw;
        }
        catch (const apache::thrift::TException& e)
        {
            ThrowReplyFault(e, "CloseOperation");
        }
        catch (...)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          kelvo_wstring(u"TolvaHS2CloseOperationError"));
        }
    }

    // Starts in the synthetic catalog and the default database. in_connection may be null: catalog
    // changes are then not passed on and nothing is published.
    TolvaCurrentDatabaseManager::TolvaCurrentDatabaseManager(
        Support::ILogger* in_log,
        TolvaSettings* in_settings,
        ITolvaCurrentDatabaseOwner* in_connection)
        : m_log(in_log),
          m_settings(in_settings),
          m_connection(in_connection),
          m_currentCatalog(CDM_SYNTHETIC_CATALOG),
          m_currentDatabase(CDM_DEFAULT_DATABASE)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
    }

    TolvaCurrentDatabaseManager::~TolvaCurrentDatabaseManager() = default;

    kelvo_string TolvaCurrentDatabaseManager::GetCurrentCatalog()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        CriticalSectionLock lock(m_lock);
        // An empty name is an error unless the settings allow one. It is tested on reading too,
        // because SetCurrentCatalog takes a name without this check.
        if (m_settings->m_isAllowEmptyStringCurrentCatalog || !m_currentCatalog.empty())
        {
            return m_currentCatalog;
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 200,
                                      kelvo_wstring(u"TEEmptyStringCurrentCatalogSetError"));
    }

    kelvo_string TolvaCurrentDatabaseManager::GetCurrentDatabase()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        CriticalSectionLock lock(m_lock);
        return m_currentDatabase;
    }

    void TolvaCurrentDatabaseManager::SetCurrentCatalog(const kelvo_string& in_catalog)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        {
            CriticalSectionLock lock(m_lock);
            ApplyCatalogChange(in_catalog);
        }
        PublishNamespace();
    }

    void TolvaCurrentDatabaseManager::SetCurrentDatabase(const kelvo_string& in_database)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        {
            CriticalSectionLock lock(m_lock);
            m_currentDatabase = in_database;
            m_pendingSchema = in_database;
            m_hasPendingSchema = true;
        }
        PublishNamespace();
    }

    // The caller holds m_lock. The catalog is stored and queued only where the server has
    // catalogs; elsewhere m_currentCatalog keeps its value and the connection is told the
    // synthetic catalog, whatever name came in.
    void TolvaCurrentDatabaseManager::ApplyCatalogChange(const kelvo_string& in_catalog)
    {
        const bool isSynthetic = Support::EqualsNoCase(in_catalog, CDM_SYNTHETIC_CATALOG);
        kelvo_string passedOn;
        if (m_settings->m_isServerSupportsCatalogs)
        {
            // The current name again, in upper or lower case, queues nothing and leaves the
            // current database as it is.
            if (Support::EqualsNoCase(in_catalog, m_currentCatalog))
            {
                passedOn = in_catalog;
            }
            else if (!isSynthetic || m_settings->m_isSyntheticCatalogValidServerSideCurrentCatalog)
            {
                m_currentCatalog = in_catalog;
                m_pendingCatalog = in_catalog;
                m_hasPendingCatalog = true;
                // A new catalog starts at its default schema.
                m_currentDatabase = CDM_DEFAULT_DATABASE;
                m_pendingSchema = CDM_DEFAULT_DATABASE;
                m_hasPendingSchema = true;
                passedOn = in_catalog;
            }
            else
            {
                passedOn = CDM_SYNTHETIC_CATALOG;
            }
        }
        else
        {
            passedOn = isSynthetic ? in_catalog : kelvo_string(CDM_SYNTHETIC_CATALOG);
        }
        if (nullptr != m_connection)
        {
            m_connection->SetCurrentCatalog(passedOn);
        }
    }

    void TolvaCurrentDatabaseManager::PublishNamespace()
    {
        // Going on with m_lock held would take the session's lock second, the reverse of the order
        // kept elsewhere, and two threads could then wait for each other.
        if (m_lock.IsHeldByCurrentThread() || (nullptr == m_connection))
        {
            // The outermost holder publishes.
            return;
        }
        {
            CriticalSectionLock lock(m_lock);
            if (!m_hasPendingCatalog && !m_hasPendingSchema)
            {
                return;
            }
            if ((nullptr != m_settings) && (1 == m_settings->m_serverType))
            {
                // First-generation servers have no session to open there: each new
                // connection runs use for the current database itself.
                m_hasPendingCatalog = false;
                m_hasPendingSchema = false;
                m_pendingCatalog.clear();
                m_pendingSchema.clear();
                return;
            }
        }
        TolvaSessionManager* const sessionManager = m_connection->GetSessionManager();
        // m_lock was released above so that the session's lock can be taken first. It stays held
        // to the end of the method, so a name taken from the queue is handed over before another
        // thread can take a newer one, and an older name cannot overwrite it.
        CriticalSectionLock sessionLock(sessionManager->GetLock());
        bool hasCatalog = false;
        bool hasSchema = false;
        kelvo_string catalog;
        kelvo_string schema;
        {
            // Read again, as another thread may have published between the two holds of m_lock;
            // the flags are then false and this call hands over nothing. Swapping with the empty
            // locals also clears the pending names.
            CriticalSectionLock lock(m_lock);
            hasCatalog = m_hasPendingCatalog;
            hasSchema = m_hasPendingSchema;
            catalog.swap(m_pendingCatalog);
            schema.swap(m_pendingSchema);
            m_hasPendingCatalog = false;
            m_hasPendingSchema = false;
        }
        if (hasCatalog)
        {
            sessionManager->SetCatalogInInitialNamespace(catalog);
        }
        if (hasSchema)
        {
            sessionManager->SetSchemaInInitialNamespace(schema);
        }
    }

    // Adds the conditions of the settings to the plain parse. False means that the statement is
    // not handled here, and the out parameters are then untouched.
    bool TolvaCurrentDatabaseManager::ParseStatement(const kelvo_string& in_text, kelvo_string& out_name, bool& out_isDatabase)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        bool isSetCatalog = false;
        kelvo_string name;
        bool isDatabase = false;
        if (!ParseDatabaseOrCatalogStatement(in_text, name, isDatabase, isSetCatalog))
        {
            return false;
        }
        if (!isDatabase)
        {
            if (!m_settings->m_isServerSupportsCatalogs)
            {
                return false;
            }
            if (isSetCatalog && !m_settings->m_isServerSupportsQuarventisCatalogSsp)
            {
                return false;
            }
            // USE CATALOG "" gets here with an empty name. The error comes before anything is
            // sent, so the server's catalog does not change.
            if (name.empty() && !m_settings->m_isAllowEmptyStringCurrentCatalog)
            {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 200,
                                              kelvo_wstring(u"TEEmptyStringAsCurrentCatalogError"));
            }
        }
        out_name = name;
        out_isDatabase = isDatabase;
        return true;
    }

    void TolvaCurrentDatabaseManager::RecordName(const kelvo_string& in_name, bool in_isDatabase)
    {
        if (in_isDatabase)
        {
            m_currentDatabase = in_name;
            return;
        }
        ApplyCatalogChange(in_name);
    }

    bool TolvaCurrentDatabaseManager::ExecuteDatabaseOrCatalogSettingStatementOnServer(
        const kelvo_string& in_text,
        thrift::TCLIServiceIf* in_client,
        const thrift::TSessionHandle& in_sessionHandle)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        kelvo_string name;
        bool isDatabase = false;
        if (!ParseStatement(in_text, name, isDatabase))
        {
            return false;
        }
        thrift::TExecuteStatementReq request;
        request.__set_sessionHandle(in_sessionHandle);
        request.__set_statement(in_text);
        request.__set_confOverlay({});
        thrift::TExecuteStatementResp response;
        {
            // Held over both the call and the recording, so that names are recorded in the order
            // in which the statements sent through here ran. Other threads that ask for the
            // current names wait meanwhile.
            CriticalSectionLock lock(m_lock);
            in_client->ExecuteStatement(response, request);
            if ((nullptr != m_log) && (m_log->GetLogLevel() >= Support::LOG_DEBUG))
            {
                kelvo_string rendering;
                TStatusToString(response.status, rendering);
                m_log->LogDebug(CDM_NAMESPACE, "QOTCLIServiceUtils", "LogTStatus", "%s", rendering.c_str());
            }
            // Throws before the name is recorded, so a statement the server refused leaves the
            // current names as they were.
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "ExecuteUseDatabaseStatement", m_log, m_settings);
            RecordName(name, isDatabase);
        }
        // Published before the operation is closed: CloseServerOperation may throw, and the
        // session manager would then miss a queued change the server has already made.
        PublishNamespace();
        CloseServerOperation(response.operationHandle, in_client);
        return true;
    }

    bool TolvaCurrentDatabaseManager::ExecuteDatabaseOrCatalogSettingStatement(
        const kelvo_string& in_text,
        ITolvaHiveClient* in_client,
        void* in_executionData)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        kelvo_string name;
        bool isDatabase = false;
        if (!ParseStatement(in_text, name, isDatabase))
        {
            return false;
        }
        {
            // One such statement at a time, so that the names are recorded in the order the
            // server ran them. Not under the manager's lock: the statement's call takes the
            // session's lock, which comes before the manager's everywhere (publishing, a
            // session's open that runs its use).
            CriticalSectionLock order(m_statementOrderLock);
            in_client->ExecuteStatement(in_text, in_executionData);
            // Taken only now that the server call is over; if that call throws, nothing is
            // recorded. Both locks end with this block, before publishing.
            CriticalSectionLock lock(m_lock);
            RecordName(name, isDatabase);
        }
        PublishNamespace();
        return true;
    }

    bool TolvaCurrentDatabaseManager::ExecuteDatabaseOrCatalogSettingStatementWithExecutor(
        const kelvo_string& in_text,
        ITolvaHS1Executor* in_executor)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CDM_NAMESPACE, CDM_CLASS);
        kelvo_string name;
        bool isDatabase = false;
        bool isSetCatalog = false;
        // Only USE name is accepted here; either catalog form returns false and nothing is
        // executed.
        if (!ParseDatabaseOrCatalogStatement(in_text, name, isDatabase, isSetCatalog) || !isDatabase)
        {
            return false;
        }
        {
            CriticalSectionLock lock(m_lock);
            in_executor->execute(in_text);
            m_currentDatabase = name;
        }
        // The version test holds from 0.8 on: 0.7 fails both parts, 0.8 passes by its minor
        // number, and 1.0 by its major number although its minor is 0. m_lock is already released,
        // and the name stays recorded even if clean throws.
        if (!m_settings->m_disableHS1QueryCleanup &&
            ((m_settings->m_hiveMajorVersion > 0) || (m_settings->m_hiveMinorVersion >= 8)))
        {
            in_executor->clean();
        }
        return true;
    }

    bool TolvaCurrentDatabaseManager::IsLockHeldByCurrentThread() const
    {
        return m_lock.IsHeldByCurrentThread();
    }
}
