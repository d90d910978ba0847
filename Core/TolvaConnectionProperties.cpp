// The connection's DSI properties: the answers that do not depend on the server, the ones
// its version and protocol decide after connect, the property setter that intercepts the
// current catalog, the login timeout, autocommit and the OAuth refresh, and the
// transaction notices.

#include <algorithm>
#include <cctype>
#include <vector>

#include <sqlext.h>

#include "Core/TolvaConnection.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaStatement.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/ITransactionStateListener.h"
#include "DataEngine/TolvaDataEngine.h"
#include "DataEngine/TolvaEngineFunctionMasks.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaQueryExecutor.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaSessionManager.h"
#include "Support/AttributeData.h"
#include "Support/ConnectionSettingParser.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace Kelvo::Tolva
{
    using Support::AttributeData;

    namespace
    {
        constexpr const char* PROPERTIES_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PROPERTIES_CLASS = "QOConnection";
        /// The first protocol version of the service (SPARK_CLI_SERVICE_PROTOCOL_V1).
        constexpr std::int32_t PROPERTIES_SERVICE_PROTOCOL_V1 = 0xA501;
        // The driver's own catalog name, compared without regard to case. Settings decide whether
        // the server knows it too, see SetCurrentCatalogOnServer and IsValidCatalog.
        constexpr const char* PROPERTIES_SYNTHETIC_CATALOG = "SPARK";

        /// The driver's own secret connection keys.
        constexpr const char16_t* PROPERTIES_SECRET_KEYS[] = {
            Keys::Auth_JWT_Key_Passphrase.m_name, Keys::Auth_AccessToken.m_name, Keys::Auth_RefreshToken.m_name};

        // One row of a text table. m_value points to a literal, so the table can be constexpr; the
        // string object is made when the property is set.
        struct PropertiesText
        {
            std::int32_t m_id;
            const char16_t* m_value;
        };

        // One row of a number table, used for 16-bit and 32-bit properties alike. The row does not
        // say which width it means: the loop that walks the table picks the attribute type. A row
        // in the 16-bit table must therefore fit in 65535, since it is narrowed by a cast there.
        struct PropertiesNumber
        {
            std::int32_t m_id;
            std::uint32_t m_value;
        };

        /// The server-independent text answers.
        constexpr PropertiesText PROPERTIES_INITIAL_TEXTS[] = {
            {DSI::DSI_CONN_ACCESSIBLE_PROCEDURES, u"N"},
            {DSI::DSI_CONN_ACCESSIBLE_TABLES, u"Y"},
            {DSI::DSI_CONN_CATALOG_NAME, u"Y"},
            {DSI::DSI_CONN_CATALOG_NAME_SEPARATOR, u"."},
            {DSI::DSI_CONN_COLLATION_SEQ, u""},
            {DSI::DSI_CONN_COLUMN_ALIAS, u"Y"},
            {DSI::DSI_CONN_DBMS_NAME, u"Spark SQL"},
            {DSI::DSI_CONN_DBMS_VER, u"0.8.1"},
            {DSI::DSI_CONN_DESCRIBE_PARAMETER, u"Y"},
            {DSI::DSI_CONN_EXPRESSIONS_IN_ORDERBY, u"Y"},
            {DSI::DSI_CONN_IDENTIFIER_QUOTE_CHAR, u"`"},
            {DSI::DSI_CONN_INTEGRITY, u"N"},
            {DSI::DSI_CONN_LIKE_ESCAPE_CLAUSE, u"Y"},
            {DSI::DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG, u"Y"},
            {DSI::DSI_CONN_MULTIPLE_ACTIVE_TXN, u"N"},
            {DSI::DSI_CONN_ORDER_BY_COLUMNS_IN_SELECT, u"N"},
            {DSI::DSI_CONN_OUTER_JOINS, u"Y"},
            {DSI::DSI_CONN_ROW_UPDATES, u"N"},
            {DSI::DSI_CONN_SCHEMA_TERM, u"schema"},
            {DSI::DSI_CONN_SEARCH_PATTERN_ESCAPE, u"\\"},
            {DSI::DSI_CONN_SERVER_NAME, u"Spark SQL"},
            {DSI::DSI_CONN_SPECIAL_CHARACTERS, u""},
            {DSI::DSI_CONN_TABLE_TERM, u"table"},
            {DSI::DSI_CONN_USER_NAME, u""},
        };

        /// The server-independent 16-bit answers.
        constexpr PropertiesNumber PROPERTIES_INITIAL_UINT16[] = {
            {DSI::DSI_CONN_CATALOG_LOCATION, SQL_CL_START},
            {DSI::DSI_CONN_CURSOR_COMMIT_BEHAVIOR, SQL_CB_CLOSE},
            {DSI::DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_CLOSE},
            {DSI::DSI_CONN_NULL_COLLATION, SQL_NC_LOW},
            {DSI::DSI_CONN_CORRELATION_NAME, SQL_CN_ANY},
            {DSI::DSI_CONN_IDENTIFIER_CASE, SQL_IC_LOWER},
            {DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE, SQL_IC_LOWER},
            {DSI::DSI_CONN_GROUP_BY, SQL_GB_NO_RELATION},
            {DSI::DSI_CONN_MAX_IDENTIFIER_LEN, 128},
            {DSI::DSI_CONN_MAX_TABLE_NAME_LEN, 256},
            {DSI::DSI_CONN_MAX_COLUMN_NAME_LEN, 767},
            {DSI::DSI_CONN_MAX_CATALOG_NAME_LEN, 1024},
            {DSI::DSI_CONN_MAX_SCHEMA_NAME_LEN, 1024},
            {DSI::DSI_CONN_ADVANCED_CURSOR_TYPES, 0},
            {DSI::DSI_CONN_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL},
            {DSI::DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, 0},
            {DSI::DSI_CONN_MAX_COLUMNS_IN_INDEX, 0},
            {DSI::DSI_CONN_MAX_COLUMNS_IN_ORDER_BY, 0},
            {DSI::DSI_CONN_MAX_COLUMNS_IN_SELECT, 0},
            {DSI::DSI_CONN_MAX_COLUMNS_IN_TABLE, 0},
            {DSI::DSI_CONN_MAX_CONCURRENT_ACTIVITIES, 0},
            {DSI::DSI_CONN_MAX_PROCEDURE_NAME_LEN, 0},
            {DSI::DSI_CONN_MAX_TABLES_IN_SELECT, 0},
            {DSI::DSI_CONN_MAX_USER_NAME_LEN, 0},
            {DSI::DSI_CONN_NON_NULLABLE_COLUMNS, SQL_NNC_NULL},
            {DSI::DSI_CONN_TXN_CAPABLE, SQL_TC_NONE},
        };

        /// The server-independent 32-bit answers.
        constexpr PropertiesNumber PROPERTIES_INITIAL_UINT32[] = {
            {DSI::DSI_CONN_CATALOG_USAGE, SQL_CU_DML_STATEMENTS},
            {DSI::DSI_CONN_AUTO_IPD, SQL_TRUE},
            {DSI::DSI_CONN_CREATE_VIEW, SQL_CV_CREATE_VIEW},
            {DSI::DSI_CONN_DROP_TABLE, SQL_DT_DROP_TABLE},
            {DSI::DSI_CONN_DROP_VIEW, SQL_DV_DROP_VIEW},
            {DSI::DSI_CONN_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY},
            {DSI::DSI_CONN_AUTOCOMMIT, SQL_AUTOCOMMIT_ON},
            {DSI::DSI_CONN_PARAM_ARRAY_SELECTS, SQL_PAS_BATCH},
            {DSI::DSI_CONN_CONVERT_FUNCTIONS, SQL_FN_CVT_CAST},
            {DSI::DSI_CONN_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH},
            {DSI::DSI_CONN_DDL_INDEX, SQL_DI_CREATE_INDEX | SQL_DI_DROP_INDEX},
            {DSI::DSI_CONN_STOP_ON_ERROR, 3},
            {DSI::DSI_CONN_BATCH_ROW_COUNT, SQL_BRC_EXPLICIT},
            {DSI::DSI_CONN_INSERT_STATEMENT, SQL_IS_INSERT_LITERALS | SQL_IS_SELECT_INTO},
            {DSI::DSI_CONN_SCHEMA_USAGE, SQL_SU_DML_STATEMENTS | SQL_SU_TABLE_DEFINITION},
            {DSI::DSI_CONN_OJ_CAPABILITIES, SQL_OJ_LEFT | SQL_OJ_RIGHT | SQL_OJ_FULL},
            {DSI::DSI_CONN_PACKET_SIZE, 1024},
            {DSI::DSI_CONN_ALTER_DOMAIN, 0},
            {DSI::DSI_CONN_BOOKMARK_PERSISTENCE, 0},
            {DSI::DSI_CONN_CONNECTION_DEAD, 0},
            {DSI::DSI_CONN_CONNECTION_TIMEOUT, 0},
            {DSI::DSI_CONN_CREATE_ASSERTION, 0},
            {DSI::DSI_CONN_CREATE_CHARACTER_SET, 0},
            {DSI::DSI_CONN_CREATE_COLLATION, 0},
            {DSI::DSI_CONN_CREATE_DOMAIN, 0},
            {DSI::DSI_CONN_CREATE_SCHEMA, 0},
            {DSI::DSI_CONN_CREATE_TRANSLATION, 0},
            {DSI::DSI_CONN_DROP_ASSERTION, 0},
            {DSI::DSI_CONN_DROP_CHARACTER_SET, 0},
            {DSI::DSI_CONN_DROP_COLLATION, 0},
            {DSI::DSI_CONN_DROP_DOMAIN, 0},
            {DSI::DSI_CONN_DROP_SCHEMA, 0},
            {DSI::DSI_CONN_DROP_TRANSLATION, 0},
            {DSI::DSI_CONN_INDEX_KEYWORDS, 0},
            {DSI::DSI_CONN_MAX_ASYNC_CONCURRENT_STATEMENTS, 0},
            {DSI::DSI_CONN_MAX_BINARY_LITERAL_LEN, 0},
            {DSI::DSI_CONN_MAX_CHAR_LITERAL_LEN, 0},
            {DSI::DSI_CONN_MAX_INDEX_SIZE, 0},
            {DSI::DSI_CONN_MAX_ROW_SIZE, 0},
            {DSI::DSI_CONN_MAX_STATEMENT_LEN, 0},
            {DSI::DSI_CONN_SYSTEM_FUNCTIONS, 0},
            {DSI::DSI_CONN_TIMEDATE_ADD_INTERVALS, 0},
            {DSI::DSI_CONN_TIMEDATE_DIFF_INTERVALS, 0},
            {DSI::DSI_CONN_TXN_ISOLATION_OPTION, 0},
            {DSI::DSI_CONN_DEFAULT_TXN_ISOLATION, 0},
            {DSI::DSI_CONN_TRANSACTION_ISOLATION, 0},
            {DSI::DSI_CONN_BATCH_SUPPORT, 0},
            {DSI::DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES1, 0},
            {DSI::DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES2, 0},
            {DSI::DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES1, 0},
            {DSI::DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES2, 0},
            {DSI::DSI_CONN_INFO_SCHEMA_VIEWS, 0},
            {DSI::DSI_CONN_KEYSET_CURSOR_ATTRIBUTES1, 0},
            {DSI::DSI_CONN_KEYSET_CURSOR_ATTRIBUTES2, 0},
            {DSI::DSI_CONN_STATIC_CURSOR_ATTRIBUTES1, 0},
            {DSI::DSI_CONN_STATIC_CURSOR_ATTRIBUTES2, 0},
            {DSI::DSI_CONN_SQL92_FOREIGN_KEY_DELETE_RULE, 0},
            {DSI::DSI_CONN_SQL92_FOREIGN_KEY_UPDATE_RULE, 0},
            {DSI::DSI_CONN_SQL92_GRANT, 0},
            {DSI::DSI_CONN_SQL92_REVOKE, 0},
        };

        // True for names made of ASCII letters, digits and underscores. A leading digit is
        // accepted, an empty name is not, and bytes of a multi-byte UTF-8 character fall outside
        // the ranges, so such a name gets quoted.
        bool IsPlainCatalogIdentifier(const kelvo_string& in_name)
        {
            return !in_name.empty() && std::all_of(in_name.begin(), in_name.end(), [](char in_char) {
                const auto c = static_cast<unsigned char>(in_char);
                return (('a' <= c) && (c <= 'z')) || (('A' <= c) && (c <= 'Z')) || (('0' <= c) && (c <= '9')) ||
                       ('_' == c);
            });
        }
    }

    // With unquoted names allowed, sales gives "use CATALOG sales", while my-cat is put in
    // backticks because of the hyphen. Without that permission even sales is quoted. An empty name
    // gives a pair of backticks with nothing between.
    kelvo_string BuildUseCatalogStatement(const kelvo_string& in_catalog, bool in_isUnquotedAllowed)
    {
        kelvo_string statement = "use CATALOG ";
        if (in_isUnquotedAllowed && IsPlainCatalogIdentifier(in_catalog))
        {
            return statement + in_catalog;
        }
        // The name is an identifier, never SQL: its own backticks are doubled inside the quotes.
        statement += '`';
        // A name of a, backtick, b is written as a, two backticks, b, so the server reads one
        // identifier and the name can't end the quoting early.
        for (const char c : in_catalog)
        {
            statement += c;
            if ('`' == c)
            {
                statement += '`';
            }
        }
        statement += '`';
        return statement;
    }

    // Needs at least major and minor: "2.3.1" gives 2, 3 and patch 1, "2.3" succeeds without a
    // patch, and "2" or an empty text gives false. Pieces after the third are ignored. On false no
    // output is written, so a caller's earlier values or defaults stay.
    bool ParseVersionString(
        const kelvo_string& in_version,
        Support::ILogger* in_logger,
        std::uint16_t& out_major,
        std::uint16_t& out_minor,
        std::uint16_t* out_patch)
    {
        if (in_version.empty())
        {
            return false;
        }
        std::vector<kelvo_string> pieces;
        Support::SplitString(in_version, '.', pieces);
        if (pieces.size() < 2)
        {
            return false;
        }
        // Parsed into locals first: with a good major and a bad minor, out_major must not change
        // on its own.
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        try
        {
            major = Support::NumberConverter::ConvertStringToUInt16(pieces[0], true);
            minor = Support::NumberConverter::ConvertStringToUInt16(pieces[1], true);
        }
        catch (const Support::ErrorException&)
        {
            return false;
        }
        out_major = major;
        out_minor = minor;
        if (nullptr != out_patch)
        {
            try
            {
                // A missing patch is thrown so that it takes the same way as a malformed one: a
                // debug line, out_patch left alone, and still true. The caller has to give
                // out_patch a starting value if it reads it.
                if (pieces.size() < 3)
                {
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"NoPatch"));
                }
                *out_patch = Support::NumberConverter::ConvertStringToUInt16(pieces[2], true);
            }
            catch (const Support::ErrorException&)
            {
                KELVO_LOG_DEBUG(in_logger, PROPERTIES_NAMESPACE, PROPERTIES_CLASS,
                                "Failed to extract the hot-fix version from version string %s.", in_version.c_str());
            }
        }
        return true;
    }

    // Splits the stored version text into the major and minor fields that
    // SetConnectionPropertiesAfterConnect reads, so it must have run by then. If the text can't be
    // parsed, both fields keep their values.
    void TolvaConnection::ParseHiveVersion()
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        TolvaSettings& s = m_settings;
        const bool parsed = ParseVersionString(s.m_hiveVersion, log, s.m_hiveMajorVersion, s.m_hiveMinorVersion);
        KELVO_LOG_DEBUG(log, PROPERTIES_NAMESPACE, PROPERTIES_CLASS, "Driver determines the back-end Hive version to be %s.",
                        parsed ? s.m_hiveVersion.c_str() : "0.7.0");
        // Set on failure as well: it says that the version has been settled, not that the text was
        // a valid version.
        s.m_isHiveVersionKnown = true;
    }

    // Only the question whether the connection is dead gets an answer of its own, and only once
    // the factory reports the server lost. That answer is not stored; all other cases read the
    // property from the base class.
    Support::SharedAttributeData TolvaConnection::GetProperty(std::int32_t in_key) const
    {
        if (DSI::DSI_CONN_CONNECTION_DEAD == in_key)
        {
            // Never destroyed: a caller may hold the answer while the process ends.
            static const AttributeData* const s_dead = AttributeData::MakeNewUInt32AttributeData(SQL_CD_TRUE).release();
            // Guards m_clientFactory, which is made on demand. The lock ends with this block, so
            // the base class is called without it.
            Support::CriticalSectionLock lock(m_onDemandLock);
            // Asking must not make a factory: without one nothing was ever lost.
            if (m_clientFactory && m_clientFactory->IsServerLost())
            {
                return Support::ShareUnreplaced(s_dead);
            }
        }
        return OAuthConnection::GetProperty(in_key);
    }

    // Gives 0 when there is no protocol version. Callers rely on that: 0 is below the first
    // service protocol, so IsConnectedToQuarventis is false, and with native queries it counts as
    // an old protocol in SetConnectionPropertiesAfterConnect.
    std::int32_t TolvaConnection::GetServerProtocolVersion()
    {
        bool hasFactory = false;
        {
            // The lock covers just the look at the pointer and is released before the session
            // manager is asked.
            Support::CriticalSectionLock lock(m_onDemandLock);
            hasFactory = (nullptr != m_clientFactory);
        }
        // Without a factory no session was ever negotiated; asking must not make one. A
        // first-generation server has no session and no protocol version at all.
        return (hasFactory && (1 != m_settings.m_serverType)) ? GetSessionManager()->GetServerProtocolVersion() : 0;
    }

    // Stores the answers that hold before any server is known. SetConnectionPropertiesAfterConnect
    // later replaces several of them, such as the identifier case and the scalar function bitmaps,
    // so on a reset this must run first; run second, it would put the defaults back over the
    // server's answers.
    void TolvaConnection::SetConnectionPropertyValues()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        DSI::DSIPropertyUtilities::SetReadOnly(this, false);
        DSI::DSIPropertyUtilities::SetStoredProcedureSupport(this, true);
        for (const PropertiesText& text : PROPERTIES_INITIAL_TEXTS)
        {
            SetProperty(text.m_id, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(text.m_value)));
        }
        for (const PropertiesNumber& number : PROPERTIES_INITIAL_UINT16)
        {
            SetProperty(number.m_id, AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(number.m_value)));
        }
        for (const PropertiesNumber& number : PROPERTIES_INITIAL_UINT32)
        {
            // These go through this class's own SetProperty, and the autocommit row reaches the
            // branch that may talk to the server. Before a connect there is no client factory, so
            // transactions count as disabled and nothing is sent; during a reset SetProperty
            // stores without looking at the key.
            SetProperty(number.m_id, AttributeData::MakeNewUInt32AttributeData(number.m_value));
        }
        SetProperty(DSI::DSI_CONN_ODBC_SQL_CONFORMANCE, AttributeData::MakeNewInt16AttributeData(1));
        SetProperty(DSI::DSI_CONN_ANSI_APP, AttributeData::MakeNewInt32AttributeData(0));
        SetProperty(DSI::DSI_CONN_QUIET_MODE, AttributeData::MakeNewUIntNativeAttributeData(0));
        SetProperty(DSI::DSI_CONN_CURSOR_SENSITIVITY, AttributeData::MakeNewUIntNativeAttributeData(0));
        // The DSI connection's own setter: the settings' login timeout is the application's.
        DSIConnection::SetProperty(DSI::DSI_CONN_LOGIN_TIMEOUT, AttributeData::MakeNewUInt32AttributeData(0));
    }

    void TolvaConnection::SetStringConnectionProperty(std::int32_t in_key, const kelvo_string& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        SetProperty(in_key, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::CreateFromUTF8(in_value)));
    }

    // Reacts to a few keys before the value is stored. A case that ends in break goes on to the
    // base class, which stores the value; the current catalog on a server with catalogs returns
    // instead, because it is recorded another way. in_value is moved away in the last line, so it
    // has to be read before that.
    void TolvaConnection::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        TolvaSettings& s = m_settings;
        if (IsBeingReset())
        {
            // A pooled connection's reset stores the defaults: nothing goes to the server and
            // the settings are the saved ones.
            OAuthConnection::SetProperty(in_key, std::move(in_value));
            return;
        }
        switch (in_key)
        {
            case DSI::DSI_CONN_REFRESH_MODEL:
                // The type is tested before the value is read as 16-bit. A value of -1 asks for
                // the refresh; any other is merely stored.
                if ((Support::ATTR_INT16 == in_value->GetAttributeType()) && (-1 == in_value->GetInt16Value()))
                {
                    // The new parameters come from the stored connection string, not from
                    // in_value, so the string has to be set before the -1 arrives. With no string,
                    // or one of another type, nothing is refreshed.
                    const Support::SharedAttributeData connectionString = GetProperty(DSI::DSI_CONN_CONNECTION_STRING);
                    if ((nullptr != connectionString) && (Support::ATTR_WSTRING == connectionString->GetAttributeType()))
                    {
                        RefreshOAuthParams(connectionString->GetWStringValue());
                    }
                }
                break;
            case DSI::DSI_CONN_LOGIN_TIMEOUT:
                // The flag goes with the value so that an explicit 0 can be told from a timeout
                // that was not set.
                s.m_loginTimeout = in_value->GetUInt32Value();
                s.m_isLoginTimeoutSet = true;
                break;
            case DSI::DSI_CONN_CURRENT_CATALOG:
                if (s.m_isServerSupportsCatalogs)
                {
                    // The value must not be stored here as well: if the server refuses the
                    // catalog, the error leaves the property with its old name.
                    SetCurrentCatalogOnServer(in_value->GetWStringValue().GetAsUTF8());
                    return;
                }
                break;
            case DSI::DSI_CONN_AUTOCOMMIT:
                if (IsTransactionEnabled())
                {
                    const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
                    // The server is told first. If this throws, the store at the end is not
                    // reached and the property still shows the mode that was in force.
                    client->SetAutocommit(0 != in_value->GetUInt32Value());
                }
                // Where transactions are ignored, autocommit off is accepted as the ODBC
                // layer accepts it: the server commits each statement as before.
                break;
            default:
                break;
        }
        OAuthConnection::SetProperty(in_key, std::move(in_value));
    }

    // Makes the catalog current with a statement on the server, or only in the driver when there
    // is nothing to send. Once the manager has run the statement, no name is stored here.
    void TolvaConnection::SetCurrentCatalogOnServer(const kelvo_string& in_catalog)
    {
        const TolvaSettings& s = m_settings;
        // The server would not know the driver's own catalog name, so unless the setting says it
        // does, the name is recorded in the driver and no statement is sent.
        if (!s.m_isSyntheticCatalogValidServerSideCurrentCatalog &&
            Support::EqualsNoCase(in_catalog, PROPERTIES_SYNTHETIC_CATALOG))
        {
            SetCurrentCatalog(in_catalog);
            return;
        }
        const kelvo_string statement = BuildUseCatalogStatement(in_catalog, s.m_useUnquotedUseCatalogQuery);
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        if (!GetCurrentDatabaseManager()->ExecuteDatabaseOrCatalogSettingStatement(statement, client.get(), nullptr))
        {
            // A statement the manager does not run (nothing was sent): the name is the
            // driver's own current catalog.
            SetCurrentCatalog(in_catalog);
        }
    }

    // Takes the value and drops it: the unique_ptr frees it on return, and the caller gets no
    // error.
    void TolvaConnection::SetCustomProperty(std::int32_t /* in_key */, std::unique_ptr<AttributeData> /* in_value */)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
    }

    // True for the keys listed in PROPERTIES_SECRET_KEYS; the base class decides for the rest. A
    // new secret key of the driver has to be added to that list, unless the base class already
    // knows it.
    bool TolvaConnection::IsSensitiveAttribute(const kelvo_wstring& in_key)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        // Keys are matched without regard to case everywhere else: a secret given in lower
        // case is still a secret.
        const kelvo_string key = in_key.GetAsUTF8();
        for (const char16_t* secret : PROPERTIES_SECRET_KEYS)
        {
            if (Support::EqualsNoCase(key, kelvo_wstring(secret).GetAsUTF8()))
            {
                return true;
            }
        }
        return OAuthConnection::IsSensitiveAttribute(in_key);
    }

    // Goes from the cheap answers to the expensive one: settings decide first, and the server's
    // list of catalogs is read only if none of them did. The tests depend on their order, as the
    // later ones assume a server with catalogs.
    bool TolvaConnection::IsValidCatalog(const kelvo_wstring& in_catalog)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        // While a catalog name is being recorded it is accepted as it is, so recording does not
        // lead to a check against the server.
        if (CatalogRecordingScope::IsRecordingCatalog())
        {
            return true;
        }
        const TolvaSettings& s = m_settings;
        const kelvo_string name = in_catalog.GetAsUTF8();
        const bool isSynthetic = Support::EqualsNoCase(name, PROPERTIES_SYNTHETIC_CATALOG);
        // Without catalogs on the server the synthetic name is the one valid answer, in any case
        // of letters.
        if (!s.m_isServerSupportsCatalogs)
        {
            return isSynthetic;
        }
        if (isSynthetic)
        {
            // Three outcomes for the synthetic name: not allowed in the driver gives false;
            // allowed there but unknown to the server gives true without asking; allowed on both
            // sides it is treated like a real catalog and goes on to the tests below.
            if (!s.m_isSyntheticCatalogValidDriverSideCurrentCatalog)
            {
                return false;
            }
            if (!s.m_isSyntheticCatalogValidServerSideCurrentCatalog)
            {
                return true;
            }
        }
        else if (name.empty() && !s.m_isAllowEmptyStringCurrentCatalog)
        {
            return false;
        }
        // With validation off any name that got this far is accepted, and a wrong one shows up
        // when the catalog is used.
        if (!s.m_isValidateCatalogAgainstServer)
        {
            return true;
        }
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        // The cache is local, so names loaded by an earlier call are not reused. It holds a bare
        // pointer to the client, which is declared first and so outlives it.
        TolvaMetadataCache cache(client.get(), &m_settings, GetConnectionLog(),
                                 GetCurrentDatabaseManager()->GetCurrentCatalog(), nullptr);
        return cache.GetCatalogs().count(name) > 0;
    }

    bool TolvaConnection::IsConnectedToQuarventis()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        // A protocol version of 0, meaning no session, falls below the limit and gives false.
        return GetServerProtocolVersion() >= PROPERTIES_SERVICE_PROTOCOL_V1;
    }

    // The one test that decides whether autocommit, rollback and transaction errors concern the
    // server. All three conditions must hold: the service's protocol, transactions not ignored by
    // the user, and support advertised for this connection.
    bool TolvaConnection::IsTransactionEnabled()
    {
        return IsConnectedToQuarventis() && !GetIgnoreTransactions() && m_isTransactionSupportAdvertised;
    }

    // Sent to the server when it runs the transactions; otherwise the base class handles it. The
    // two ways exclude each other.
    void TolvaConnection::Rollback()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        if (!IsTransactionEnabled())
        {
            OAuthConnection::Rollback();
            return;
        }
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        client->SendRollback();
    }

    void TolvaConnection::NotifyBegin()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        // Without a transaction manager there is nobody to tell, and the notice is dropped
        // silently.
        if (DSI::ITransactionStateListener* const listener = GetTransactionManager())
        {
            listener->NotifyBegin();
        }
    }

    void TolvaConnection::NotifyCommit()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        NotifyEndOfTransaction(true);
    }

    void TolvaConnection::NotifyRollback()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        NotifyEndOfTransaction(false);
    }

    // Common end of NotifyCommit and NotifyRollback, so that both treat a missing listener and an
    // error from it alike.
    void TolvaConnection::NotifyEndOfTransaction(bool in_isCommit)
    {
        DSI::ITransactionStateListener* const listener = GetTransactionManager();
        if (nullptr == listener)
        {
            return;
        }
        try
        {
            if (in_isCommit)
            {
                listener->NotifyCommit(false);
            }
            else
            {
                listener->NotifyRollback(false);
            }
        }
        catch (const Support::ErrorException&)
        {
            // The server ended its own transaction: where transactions run on the server
            // the listener's complaint changes nothing and is dropped.
            if (!IsTransactionEnabled())
            {
                // Rethrows the same exception, for connections whose transactions do not run on
                // the server. Exceptions of other types are not caught here and reach the caller
                // in either case.
                throw;
            }
        }
    }

    // Brings a pooled connection back to its state after connect, in a fixed order: default
    // properties, saved settings, the answers derived from those settings, then a new session
    // state. Each step reads or overwrites what the one before it left.
    void TolvaConnection::HandleDoReset()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        SetConnectionPropertyValues();
        // The version the constructor stored stays: a reader of the custom value holds it
        // without a share, so it is never replaced while the connection lives.
        if (m_customProperties.end() == m_customProperties.find(DRIVER_VERSION_ATTRIBUTE))
        {
            m_customProperties.emplace(DRIVER_VERSION_ATTRIBUTE,
                                       AttributeData::MakeNewWStringAttributeData(kelvo_wstring(DRIVER_VERSION_TEXT)));
        }
        // Undoes what the last user changed, such as the login timeout or refreshed OAuth values.
        // It must come before SetConnectionPropertiesAfterConnect, which computes its answers from
        // m_settings.
        m_settings = m_savedSettings;
        SetConnectionPropertiesAfterConnect();
        bool hasFactory = false;
        {
            Support::CriticalSectionLock lock(m_onDemandLock);
            hasFactory = (nullptr != m_clientFactory);
        }
        // With no factory there is no session to start over, and server type 1 has no sessions;
        // asking for the session manager would be pointless in both cases.
        if (hasFactory && (1 != m_settings.m_serverType))
        {
            GetSessionManager()->ReinitializeSession();
        }
    }

    // Runs the normal preparation on a temporary statement and hands back the text it produced. An
    // error in preparing the text is not caught here, so the caller sees it.
    void TolvaConnection::ToNativeSQL(const kelvo_wstring& in_string, kelvo_wstring& out_nativeString)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        // The answer is the text execution would send: the data engine prepares it exactly
        // as for execution, and nothing runs. The executor goes before the engine it reads,
        // the engine before its statement.
        TolvaCurrentDatabaseManager* const manager = GetCurrentDatabaseManager();
        const auto statement = std::make_unique<TolvaStatement>(this, &m_settings, GetClientFactory(), manager);
        // What preparation warns of belongs to this call: the connection's diagnostics.
        statement->RegisterWarningListener(GetWarningListener());
        TolvaDataEngine engine(statement.get(), &m_settings, manager);
        // Must be set before Prepare, which reads the text under this mode.
        engine.SetTranslationOnly(true);
        const std::unique_ptr<DSI::IQueryExecutor> executor = engine.Prepare(in_string, false);
        // The cast gives null for an executor that is not the server's kind, and the original text
        // is returned then. The pointer is borrowed from executor and is used only while that is
        // alive.
        const auto* const server = dynamic_cast<const TolvaQueryExecutor*>(executor.get());
        // A statement the engine runs itself (a table it makes or drops, the system table)
        // has no server text: it is answered as the application wrote it.
        out_nativeString = (nullptr != server) ? kelvo_wstring::CreateFromUTF8(server->GetStatementString()) : in_string;
    }

    // Takes new OAuth values from a connection string while the connection is open. If the string
    // has a new access token and no scope, the token entry is replaced and the scope stays. Only
    // entries of m_values are taken over; the credentials and other fields of the loaded copy are
    // dropped with it.
    void TolvaConnection::RefreshOAuthParams(const kelvo_wstring& in_connectionString)
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        DSI::DSIConnSettingRequestMap settings;
        DSI::DSIConnSettingRequestMap raw;
        Support::ConnectionSettingParser::ParseConnectionString(in_connectionString, settings, raw);
        const std::unique_ptr<DriverSupport::DSConnectionSettingProperties> properties =
            GetConnectionSettingProperties(settings);
        // Read into a copy, then take only the keys the string gives: values the connect
        // derived (discovered endpoints, the default scope) stay.
        DriverOAuthSupport::OAuthSettings fresh = m_settings.m_oauthSettings;
        fresh.Load(settings, log, *TolvaUtils::GetOAuthClientKeySet(), nullptr, *properties, m_tokenRefreshSqlState,
                   TolvaUtils::GetProxyKeySet(), DriverOAuthSupport::OAuthSettings::GetSslKeys(false));
        for (const auto& [key, value] : fresh.m_values)
        {
            // The copy started out with the old values and Load may have added more, so the parsed
            // string, not the copy, decides which keys count as given.
            if (settings.end() != settings.find(key))
            {
                m_settings.m_oauthSettings.m_values[key] = value;
            }
        }
    }

    // Computes the answers that depend on the server's version, its protocol and the connection's
    // settings. All of these must be final before the call, and the default properties must
    // already be stored, because many rows here replace a default.
    void TolvaConnection::SetConnectionPropertiesAfterConnect()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        TolvaSettings& s = m_settings;
        const std::int32_t authMech = s.m_authMech;
        const bool isUserMech = (2 == authMech) || (3 == authMech) || (5 == authMech) || (6 == authMech) ||
                                ((12 == authMech) && s.m_samlSettings.m_enableSamlCookieCaching);
        // For other mechanisms, and for server types 4 and 5, no name is published and the empty
        // default stays. Mechanism 12 counts only with the SAML cookie cache enabled.
        if ((4 != s.m_serverType) && (5 != s.m_serverType) && isUserMech)
        {
            SetStringConnectionProperty(DSI::DSI_CONN_USER_NAME, s.m_uid);
        }
        // A Hive version of 0.13 turns updatable columns off; 0.14 or 1.2 leaves the setting
        // alone. This step only clears the flag and does not turn it on.
        if ((0 == s.m_hiveMajorVersion) && (s.m_hiveMinorVersion < 14))
        {
            s.m_updatableColumns = false;
        }

        const std::uint16_t major = s.m_serverMajorVersion;
        const std::uint16_t minor = s.m_serverMinorVersion;
        // The minor number matters only when the majors are equal: 2.0 is at least 1.5 although 0
        // is less than 5, while 1.4 is not.
        const auto atLeast = [major, minor](std::uint16_t in_major, std::uint16_t in_minor) {
            return (major > in_major) || ((major == in_major) && (minor >= in_minor));
        };
        // Matters only with native queries. A protocol version of 0 counts as old too.
        const bool isOldNativeProtocol = s.m_useNativeQuery && (GetServerProtocolVersion() < 0xA503);

        std::uint32_t numeric = 0;
        // The tests run from the newest version down, since a 1.5 server would also pass the later
        // ones. Below 1.3 the value stays 0. An old native protocol on 1.5 gets the 1.4 bitmap,
        // which lacks the bit 0x800.
        if (atLeast(1, 5))
        {
            numeric = isOldNativeProtocol ? 0x7FF77F : 0x7FFF7F;
        }
        else if (atLeast(1, 4))
        {
            numeric = 0x7FF77F;
        }
        else if (atLeast(1, 3))
        {
            numeric = 0x14001;
        }
        std::uint32_t predicates = 0;
        // Newest first again. Each step adds to the one below: 1.4 has 0x800 more than 1.3, and
        // 2.0 has 0x401 more than 1.4.
        if (atLeast(2, 0))
        {
            predicates = 0x1E07;
        }
        else if (atLeast(1, 4))
        {
            predicates = 0x1A06;
        }
        else if (atLeast(1, 3))
        {
            predicates = 0x1206;
        }
        // Through the engine every escape is translated: the bitmaps list what that
        // translation gives on the server. Native statements reach the server as written.
        const bool isEngineRoad = !s.m_useNativeQuery;
        // Nothing is claimed below 1.5. From 1.5 on, an old native protocol gets three bits fewer,
        // 0x4204 in all. This is the native answer; the engine's masks replace it below.
        std::uint32_t stringFunctions = atLeast(1, 5) ? (isOldNativeProtocol ? 0x23CF9U : 0x27EFDU) : 0U;
        std::uint32_t timeDateFunctions = atLeast(1, 5) ? 0xA7DF4U : 0U;
        std::uint32_t systemFunctions = 0;
        std::uint32_t convertFunctions = SQL_FN_CVT_CAST;
        // Replaces all five bitmaps at once, so the values above stay in force for native queries
        // and for servers before 1.5. An engine connection to a 1.4 server, for example, keeps the
        // numeric bitmap 0x7FF77F and reports no string functions.
        if (isEngineRoad && atLeast(1, 5))
        {
            // What the engine translates: its function table and the server's own functions.
            const TolvaEngineFunctionMasks& engine = GetTolvaEngineFunctionMasks();
            stringFunctions = engine.m_string;
            numeric = engine.m_numeric;
            timeDateFunctions = engine.m_timeDate;
            systemFunctions = engine.m_system;
            convertFunctions = engine.m_convert;
        }

        // Every row is stored as a 32-bit value, so a property of another width does not belong in
        // this table. For a 1.4 server the rows give 127 for aggregates, 0 for ALTER TABLE, 2 for
        // UNION and 6 for the SQL-92 string functions: the test for 1.5 fails there and the one
        // for 1.3 holds.
        const PropertiesNumber properties[] = {
            {DSI::DSI_CONN_AGGREGATE_FUNCTIONS, atLeast(1, 3) ? 127U : 0U},
            {DSI::DSI_CONN_ALTER_TABLE, atLeast(2, 2) ? 32U : 0U},
            {DSI::DSI_CONN_CREATE_TABLE, 5},
            {DSI::DSI_CONN_DATETIME_LITERALS, atLeast(1, 3) ? 5U : 0U},
            {DSI::DSI_CONN_NUMERIC_FUNCTIONS, numeric},
            {DSI::DSI_CONN_STRING_FUNCTIONS, stringFunctions},
            {DSI::DSI_CONN_SUBQUERIES, (major >= 2) ? 23U : 0U},
            {DSI::DSI_CONN_TIMEDATE_FUNCTIONS, timeDateFunctions},
            {DSI::DSI_CONN_SYSTEM_FUNCTIONS, systemFunctions},
            {DSI::DSI_CONN_CONVERT_FUNCTIONS, convertFunctions},
            // The intervals the driver's translation of the two functions writes.
            {DSI::DSI_CONN_TIMEDATE_ADD_INTERVALS, GetTimestampAddIntervals(s)},
            {DSI::DSI_CONN_TIMEDATE_DIFF_INTERVALS, GetTimestampDiffIntervals(s)},
            {DSI::DSI_CONN_UNION, atLeast(1, 2) ? 2U : 0U},
            {DSI::DSI_CONN_SQL92_DATETIME_FUNCTIONS, atLeast(1, 5) ? 5U : 0U},
            {DSI::DSI_CONN_SQL92_NUMERIC_VALUE_FUNCTIONS, 0},
            {DSI::DSI_CONN_SQL92_PREDICATES, predicates},
            {DSI::DSI_CONN_SQL92_RELATIONAL_JOIN_OPERATORS, atLeast(0, 9) ? 346U : 344U},
            {DSI::DSI_CONN_SQL92_ROW_VALUE_CONSTRUCTOR, atLeast(1, 3) ? 3U : 0U},
            {DSI::DSI_CONN_SQL92_STRING_FUNCTIONS, atLeast(1, 5) ? 14U : (atLeast(1, 3) ? 6U : 0U)},
            {DSI::DSI_CONN_SQL92_VALUE_EXPRESSIONS, atLeast(1, 3) ? 2U : 0U},
        };
        for (const PropertiesNumber& property : properties)
        {
            SetProperty(property.m_id, AttributeData::MakeNewUInt32AttributeData(property.m_value));
        }

        // Has to follow the defaults, as it replaces them: the long-data answer goes from Y to N,
        // and the batch and parameter array answers become 0.
        if (s.m_useNativeQuery)
        {
            SetStringConnectionProperty(DSI::DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG, "N");
            for (const std::int32_t id :
                 {DSI::DSI_CONN_BATCH_ROW_COUNT, DSI::DSI_CONN_PARAM_ARRAY_ROW_COUNTS, DSI::DSI_CONN_PARAM_ARRAY_SELECTS})
            {
                SetProperty(id, AttributeData::MakeNewUInt32AttributeData(0));
            }
            SetProperty(DSI::DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT, AttributeData::MakeNewUInt32AttributeData(2));
        }
        // Quoted and unquoted identifiers get the same answer, replacing the lower-case default in
        // both.
        const std::uint16_t identifierCase = s.m_isMixedCaseIdentifier ? SQL_IC_MIXED : SQL_IC_LOWER;
        SetProperty(DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(identifierCase));
        SetProperty(DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(identifierCase));
    }

    // Builds one bitmap of target types and reports it for each source type the server's level
    // supports. A source type that is not supported gets 0, meaning no conversion at all. The
    // level is read from m_hiveVersionLevel, so that must be set before the call.
    void TolvaConnection::UpdateSQLtoSQLConversionsConnectionProperties()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), PROPERTIES_NAMESPACE, PROPERTIES_CLASS);
        const std::int32_t level = m_settings.m_hiveVersionLevel;
        const bool isUnicode = m_settings.m_useUnicodeSqlCharacterTypes;
        // The targets present at every level. Exactly one of the two variable-length character
        // types is in the mask, according to the Unicode setting.
        std::uint32_t conversions = SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_INTEGER | SQL_CVT_SMALLINT | SQL_CVT_REAL |
                                    SQL_CVT_DOUBLE | SQL_CVT_BIT | SQL_CVT_TINYINT | SQL_CVT_BIGINT |
                                    (isUnicode ? SQL_CVT_WVARCHAR : SQL_CVT_VARCHAR);
        // The levels add up: level 3 with Unicode has the base types with WVARCHAR, then
        // timestamp, varbinary and date, but not yet WCHAR, which comes with level 4.
        if (level >= 1)
        {
            conversions |= SQL_CVT_TIMESTAMP | SQL_CVT_VARBINARY;
        }
        if (level >= 3)
        {
            conversions |= SQL_CVT_DATE;
        }
        if (level >= 4)
        {
            conversions |= isUnicode ? SQL_CVT_WCHAR : SQL_CVT_CHAR;
        }
        // As a source, too, just one character family is offered: with Unicode on, VARCHAR and
        // CHAR report 0, otherwise WVARCHAR and WCHAR do.
        const std::uint32_t varchar = isUnicode ? 0U : conversions;
        const std::uint32_t wvarchar = isUnicode ? conversions : 0U;
        // The fixed-length character types are sources from level 4 on, the same level that adds
        // them as targets.
        const std::uint32_t fromLevel4 = (level >= 4) ? conversions : 0U;
        // Below its level a source type reports 0 even though other types have bits set: timestamp
        // and varbinary start at level 1, decimal at 2, date at 3. At level 2 the date row is
        // therefore 0 while the decimal row holds the full mask.
        const PropertiesNumber properties[] = {
            {DSI::DSI_CONN_SUPPORTED_SQL_BIGINT_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_BIT_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_DOUBLE_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_INTEGER_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_REAL_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_SMALLINT_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_TINYINT_CONVERSIONS, conversions},
            {DSI::DSI_CONN_SUPPORTED_SQL_VARCHAR_CONVERSIONS, varchar},
            {DSI::DSI_CONN_SUPPORTED_SQL_WVARCHAR_CONVERSIONS, wvarchar},
            {DSI::DSI_CONN_SUPPORTED_SQL_CHAR_CONVERSIONS, isUnicode ? 0U : fromLevel4},
            {DSI::DSI_CONN_SUPPORTED_SQL_WCHAR_CONVERSIONS, isUnicode ? fromLevel4 : 0U},
            {DSI::DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS, (level >= 3) ? conversions : 0U},
            {DSI::DSI_CONN_SUPPORTED_SQL_DECIMAL_CONVERSIONS, (level >= 2) ? conversions : 0U},
            {DSI::DSI_CONN_SUPPORTED_SQL_TIMESTAMP_CONVERSIONS, (level >= 1) ? conversions : 0U},
            {DSI::DSI_CONN_SUPPORTED_SQL_VARBINARY_CONVERSIONS, (level >= 1) ? conversions : 0U},
            {DSI::DSI_CONN_SUPPORTED_SQL_BINARY_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_GUID_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_INTERVAL_YEAR_MONTH_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_INTERVAL_DAY_TIME_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_LONGVARBINARY_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_NUMERIC_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_FLOAT_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_TIME_CONVERSIONS, 0},
            {DSI::DSI_CONN_SUPPORTED_SQL_LONGVARCHAR_CONVERSIONS, 0},
        };
        for (const PropertiesNumber& property : properties)
        {
            // None of these keys has a case of its own in SetProperty, so the values go straight
            // to the base class and nothing is sent to the server.
            SetProperty(property.m_id, AttributeData::MakeNewUInt32AttributeData(property.m_value));
        }
    }
}
