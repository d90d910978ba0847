// The keyword lists, setting-key sets and fixed patterns of TolvaUtils. Every table is a
// function-local object made on first use and never destroyed, so neither load order nor
// unload order matters, and it is read without locks.

#include <algorithm>
#include <vector>

#include "DriverCommon/TolvaSettingKeys.h"
#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        template <std::size_t N>
        const std::set<kelvo_string>* MakeKeywordSet(const char* const (&in_words)[N])
        {
            std::set<kelvo_string>* const words = new std::set<kelvo_string>();
            for (const char* const word : in_words)
            {
                words->insert(word);
            }
            return words;
        }

        constexpr const char* HiveKeywords[] = {
            "ALL", "ALTER", "AND", "ARRAY", "AS", "AUTHORIZATION", "BETWEEN", "BIGINT", "BINARY", "BOOLEAN", "BOTH",
            "BY", "CACHE", "CASE", "CAST", "CHAR", "COLUMN", "COMMIT", "CONF", "CONSTRAINT", "CREATE", "CROSS", "CUBE",
            "CURRENT", "CURRENT_DATE", "CURRENT_TIMESTAMP", "CURSOR", "DATABASE", "DATE", "DAYOFWEEK", "DECIMAL",
            "DELETE", "DESCRIBE", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "EXCHANGE", "EXISTS", "EXTENDED",
            "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FLOAT", "FLOOR", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL",
            "FUNCTION", "GRANT", "GROUP", "GROUPING", "HAVING", "IF", "IMPORT", "IN", "INNER", "INSERT", "INT",
            "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "JOIN", "LATERAL", "LEFT", "LESS", "LIKE", "LOCAL",
            "MACRO", "MAP", "MORE", "NONE", "NOT", "NULL", "NUMERIC", "OF", "ON", "ONLY", "OR", "ORDER", "OUT",
            "OUTER", "OVER", "PARTIALSCAN", "PARTITION", "PERCENT", "PRECEDING", "PRECISION", "PRESERVE", "PRIMARY",
            "PROCEDURE", "RANGE", "READS", "REDUCE", "REFERENCES", "REGEXP", "REVOKE", "RIGHT", "RLIKE", "ROLLBACK",
            "ROLLUP", "ROW", "ROWS", "SELECT", "SET", "SMALLINT", "START", "SYNC", "TABLE", "TABLESAMPLE", "THEN",
            "TIME", "TIMESTAMP", "TO", "TRANSFORM", "TRIGGER", "TRUE", "TRUNCATE", "UNBOUNDED", "UNION", "UNIQUEJOIN",
            "UPDATE", "USER", "USING", "UTC_TMESTAMP", "VALUES", "VARCHAR", "WHEN", "WHERE", "WINDOW", "WITH"};

        constexpr const char* HiveTypeNames[] = {"ARRAY", "BIGINT", "BINARY", "BOOLEAN", "CHAR", "DECIMAL", "DOUBLE", "FLOAT", "INT", "MAP",
                            "STRING", "STRUCT", "TIMESTAMP", "TINYINT", "VARCHAR"};

        constexpr const char* Hive20Keywords[] = {"COMMIT", "ONLY", "REGEXP", "RLIKE", "ROLLBACK", "START"};

        constexpr const char* Hive21Keywords[] = {"CACHE", "CONSTRAINT", "FOREIGN", "PRIMARY", "REFERENCES"};

        constexpr const char* Hive22Keywords[] = {"DAYOFWEEK", "EXTRACT", "FLOOR", "INTEGER", "PRECISION", "VIEWS"};

        constexpr const char* Hive30Keywords[] = {"TIME", "NUMERIC", "SYNC"};

        constexpr const char* SQL92ReservedWords[] = {
            "ABSOLUTE", "ACTION", "ADA", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
            "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH", "BY", "CASCADE",
            "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK",
            "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
            "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT",
            "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE",
            "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE",
            "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE", "END",
            "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FETCH",
            "FIRST", "FLOAT", "FOR", "FOREIGN", "FORTRAN", "FOUND", "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO",
            "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE", "IN", "INCLUDE", "INDEX", "INDICATOR",
            "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO",
            "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL",
            "LOWER", "MATCH", "MAX", "MIN", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR",
            "NEXT", "NO", "NONE", "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN",
            "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "PASCAL", "POSITION",
            "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ",
            "REAL", "REFERENCES", "RELATIVE", "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL",
            "SECOND", "SECTION", "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE",
            "SQL", "SQLCA", "SQLCODE", "SQLERROR", "SQLSTATE", "SQLWARNING", "SUBSTRING", "SUM", "SYSTEM_USER",
            "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING",
            "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPPER",
            "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE",
            "WITH", "WORK", "WRITE", "YEAR", "ZONE", "FALSE", "TRUE"};

        constexpr const char* ValidApiCallNames[] = {
            "OpenSession", "GetInfo", "ExecuteStatement", "GetCatalogs", "GetSchemas", "GetTables", "GetColumns",
            "GetOperationStatus", "CancelOperation", "CloseOperation", "GetResultSetMetadata", "FetchResults",
            "RenewDelegationToken", "GetTypeInfo", "GetTableTypes", "GetPrimaryKeys", "GetFunctions",
            "GetDelegationToken", "GetCrossReference", "CloseSession", "CancelDelegationToken"};

        CredentialKeySet MakeCredentialKeySet(
            const char16_t* in_uidKey,
            const char16_t* in_pwdKey,
            const char16_t* in_encryptedPwdKey,
            const char16_t* in_prefix,
            const CredentialKeySet* in_linked,
            bool in_uidRequired,
            bool in_pwdRequired)
        {
            CredentialKeySet keys;
            keys.m_encryptionSettings = *TolvaUtils::GetDefaultEncryptionParameters();
            keys.m_uidKey = kelvo_wstring(in_uidKey);
            keys.m_pwdKey = kelvo_wstring(in_pwdKey);
            keys.m_encryptedPwdKey = kelvo_wstring(in_encryptedPwdKey);
            keys.m_keyPrefix = (nullptr == in_prefix) ? kelvo_wstring() : kelvo_wstring(in_prefix);
            keys.m_alternateKeys = in_linked;
            keys.m_uidRequired = in_uidRequired;
            keys.m_pwdRequired = in_pwdRequired;
            return keys;
        }
    }

    const std::set<kelvo_string>& TolvaUtils::GetHiveKeywords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(HiveKeywords);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetHiveTypeNames()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(HiveTypeNames);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetHive20Keywords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(Hive20Keywords);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetHive21Keywords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(Hive21Keywords);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetHive22Keywords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(Hive22Keywords);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetHive30Keywords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(Hive30Keywords);
        return *s_words;
    }

    const std::set<kelvo_string>& TolvaUtils::GetSQL92ReservedWords()
    {
        static const std::set<kelvo_string>* const s_words = MakeKeywordSet(SQL92ReservedWords);
        return *s_words;
    }

    void TolvaUtils::GetSQLKeywords(const TolvaSettings& in_settings, kelvo_string& out_keywords)
    {
        const std::uint16_t major = in_settings.m_hiveMajorVersion;
        const std::uint16_t minor = in_settings.m_hiveMinorVersion;
        std::set<kelvo_string> words = GetHiveKeywords();
        if (major < 3)
        {
            RemoveKeywords(words, GetHive30Keywords());
        }
        if ((major < 2) || ((2 == major) && (minor < 2)))
        {
            RemoveKeywords(words, GetHive22Keywords());
        }
        if ((major < 2) || ((2 == major) && (0 == minor)))
        {
            RemoveKeywords(words, GetHive21Keywords());
        }
        if (major < 2)
        {
            RemoveKeywords(words, GetHive20Keywords());
        }
        RemoveKeywords(words, GetHiveTypeNames());
        RemoveKeywords(words, GetSQL92ReservedWords());
        kelvo_string joined = JoinKeywords(words);
        out_keywords.swap(joined);
    }

    void TolvaUtils::RemoveSQL92ReservedWords(kelvo_string& io_keywords)
    {
        std::set<kelvo_string> words;
        SplitKeywordList(io_keywords, words);
        RemoveKeywords(words, GetSQL92ReservedWords());
        io_keywords = JoinKeywords(words);
    }

    void TolvaUtils::SplitKeywordList(const kelvo_string& in_text, std::set<kelvo_string>& io_set)
    {
        const kelvo_wstring text = kelvo_wstring::CreateFromUTF8(in_text);
        const kelvo_wstring comma(u",");
        std::int32_t position = 0;
        while (position >= 0)
        {
            kelvo_wstring piece = text.GetNextToken(position, comma);
            if (piece.IsNull())
            {
                break;
            }
            piece.Trim();
            if (0 == piece.GetLength())
            {
                // An empty piece ends the list.
                break;
            }
            io_set.insert(piece.GetAsUTF8());
        }
    }

    void TolvaUtils::RemoveKeywords(std::set<kelvo_string>& io_set, const std::set<kelvo_string>& in_remove)
    {
        for (const kelvo_string& word : in_remove)
        {
            io_set.erase(word);
        }
    }

    kelvo_string TolvaUtils::JoinKeywords(const std::set<kelvo_string>& in_set)
    {
        // A std::set is already in byte order.
        kelvo_string joined;
        for (const kelvo_string& word : in_set)
        {
            if (!joined.empty())
            {
                joined += ',';
            }
            joined += word;
        }
        return joined;
    }

    namespace
    {
        /// The (key, alias) pairs of one alias column of the key table, in the table's order.
        std::vector<TolvaSettingAlias>* MakeSettingAliases(std::span<const char16_t* const> TolvaSettingKey::*in_column)
        {
            auto* aliases = new std::vector<TolvaSettingAlias>();
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                for (const char16_t* const alias : key->*in_column)
                {
                    aliases->push_back({key->m_name, alias});
                }
            }
            return aliases;
        }
    }

    std::span<const TolvaSettingAlias> TolvaUtils::GetConnectionSettingAliases()
    {
        static const std::vector<TolvaSettingAlias>* const s_aliases = MakeSettingAliases(&TolvaSettingKey::m_aliases);
        return *s_aliases;
    }

    std::span<const TolvaSettingAlias> TolvaUtils::GetClientCredentialsSettingAliases()
    {
        static const std::vector<TolvaSettingAlias>* const s_aliases =
            MakeSettingAliases(&TolvaSettingKey::m_clientCredentialsAliases);
        return *s_aliases;
    }

    const DriverSupport::DSEncryptionSettings* TolvaUtils::GetDefaultEncryptionParameters()
    {
        static const DriverSupport::DSEncryptionSettings* const s_parameters =
            new DriverSupport::DSEncryptionSettings(DriverSupport::DSEncryptionSettings::ForStoredPasswords());
        return s_parameters;
    }

    const CredentialKeySet* TolvaUtils::GetUidPwdKeySet()
    {
        static const CredentialKeySet* const s_keys =
            new CredentialKeySet(MakeCredentialKeySet(Keys::UID.m_name, Keys::PWD.m_name, Keys::PWD.m_encryptedKey,
                                                      nullptr, nullptr, true, true));
        return s_keys;
    }

    const CredentialKeySet* TolvaUtils::GetAOSSUidPwdKeySet()
    {
        static const CredentialKeySet* const s_keys = new CredentialKeySet(
            MakeCredentialKeySet(Keys::UID.m_name, Keys::PWD.m_name, Keys::PWD.m_encryptedKey, KELVO_AOSS_KEY_PREFIX,
                                 GetUidPwdKeySet(), true, true));
        return s_keys;
    }

    const CredentialKeySet* TolvaUtils::GetJWTKeyFileKeySet()
    {
        static const CredentialKeySet* const s_keys = new CredentialKeySet(
            MakeCredentialKeySet(Keys::Auth_JWT_Key_File.m_name, Keys::Auth_JWT_Key_Passphrase.m_name,
                                 Keys::Auth_JWT_Key_Passphrase.m_encryptedKey,
                                 nullptr, GetUidPwdKeySet(), false, false));
        return s_keys;
    }

    const CredentialKeySet* TolvaUtils::GetOAuthClientKeySet()
    {
        static const CredentialKeySet* const s_keys = new CredentialKeySet(MakeCredentialKeySet(
            Keys::Auth_Client_ID.m_name, Keys::Auth_Client_Secret.m_name, Keys::Auth_Client_Secret.m_encryptedKey,
            nullptr, nullptr, false, false));
        return s_keys;
    }

    const CredentialKeySet* TolvaUtils::GetClientPrivateKeyKeySet()
    {
        static const CredentialKeySet* const s_keys = new CredentialKeySet(MakeCredentialKeySet(
            Keys::ClientPrivateKey.m_name, Keys::ClientPrivateKeyPWD.m_name, Keys::ClientPrivateKeyPWD.m_encryptedKey,
            nullptr, nullptr, true, false));
        return s_keys;
    }

    const ProxyKeySet* TolvaUtils::GetProxyKeySet()
    {
        static const ProxyKeySet* const s_keys = [] {
            ProxyKeySet* const keys = new ProxyKeySet();
            keys->m_credentialKeys =
                MakeCredentialKeySet(Keys::ProxyUID.m_name, Keys::ProxyPWD.m_name, Keys::ProxyPWD.m_encryptedKey,
                                     nullptr, nullptr, false, false);
            keys->m_useProxyKey = Keys::UseProxy.Name();
            keys->m_proxyHostKey = Keys::ProxyHost.Name();
            keys->m_proxyPortKey = Keys::ProxyPort.Name();
            keys->m_nonProxyHostsKey = Keys::ProxyIgnoreList.Name();
            keys->m_proxyAuthTypeKey = Keys::ProxyAuthType.Name();
            keys->m_krbRealmKey = Keys::ProxyKrbRealm.Name();
            keys->m_krbServiceNameKey = Keys::ProxyKrbServiceName.Name();
            keys->m_krbHostFqdnKey = Keys::ProxyKrbHostFQDN.Name();
            keys->m_useProxyDefault = false;
            return keys;
        }();
        return s_keys;
    }

    const SSLKeySet* TolvaUtils::GetSSLKeySet()
    {
        static const SSLKeySet* const s_keys =
            new SSLKeySet(kelvo_wstring(), nullptr, true, GetClientPrivateKeyKeySet(), false, false, false, true);
        return s_keys;
    }

    const SSLKeySet* TolvaUtils::GetAOSSSSLKeySet()
    {
        // No revocation key prefix (it would stay NULL); the last flag of the AOSS keys: the
        // status endpoints default to TLS.
        static const SSLKeySet* const s_keys =
            new SSLKeySet(kelvo_wstring(KELVO_AOSS_KEY_PREFIX), nullptr, false, nullptr, false, false, true, true);
        return s_keys;
    }

    const boost::regex& TolvaUtils::GetHttpPathPattern()
    {
        static const boost::regex* const HttpPathPattern =
            new boost::regex("sql/protocolv1/o/([^/]+)/([^/]+)", boost::regex::ECMAScript);
        return *HttpPathPattern;
    }

    bool TolvaUtils::ParseWorkspaceId(const kelvo_string& in_httpPath, std::int64_t& out_workspaceId)
    {
        // A search: the path usually begins with "/" and may go on after the two segments.
        boost::smatch match;
        if (!boost::regex_search(in_httpPath, match, GetHttpPathPattern()))
        {
            return false;
        }
        try
        {
            out_workspaceId = Support::NumberConverter::ConvertStringToInt64(match[1].str(), true);
            return true;
        }
        catch (const Support::ErrorException&)
        {
            return false;
        }
    }

    const std::set<kelvo_string>& TolvaUtils::GetValidApiCallNames()
    {
        static const std::set<kelvo_string>* const s_names = MakeKeywordSet(ValidApiCallNames);
        return *s_names;
    }

    const char* TolvaUtils::GetAuthMechName(std::int32_t in_authMech)
    {
        static constexpr const char* NAMES[] = {"No Authentication",
                                                "Kerberos",
                                                "User Name",
                                                "User Name and Password",
                                                "User Name and Password (SSL)",
                                                "Windows Azure HDInsight Emulator",
                                                "Windows Azure HDInsight Service",
                                                "HTTP",
                                                "HTTPS",
                                                "Kerberos over HTTP",
                                                "Kerberos over HTTPS",
                                                "OAuth 2.0",
                                                "SAML_2.0",
                                                "MapR SASL"};
        return ((in_authMech >= 0) && (in_authMech < 14)) ? NAMES[in_authMech] : "Unknown";
    }
}
