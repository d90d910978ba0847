#include "HiveClient/TolvaSessionManager.h"

#include <algorithm>
#include <optional>

#include <thrift/transport/TTransportException.h>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaMessageText.h"
#include "HiveClient/TolvaSSPropertyManager.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/SQLState.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* SESSION_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SESSION_LOG_CLASS = "QOSessionManager";
        constexpr const char* SESSION_SSP_CATALOG_KEY = "quarventis.catalog";
        constexpr const char* SESSION_SYNTHETIC_CATALOG = "SPARK";
        constexpr std::int32_t SESSION_OCI_MULTI_CATALOG_SERVER = 5;

        [[noreturn]] void ThrowSessionError(std::int32_t in_component, const char16_t* in_key)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, in_component, kelvo_wstring(in_key));
        }

        kelvo_string SessionQuoteIdentifier(const kelvo_string& in_name)
        {
            kelvo_string quoted;
            TolvaUtils::QuoteIdentifier(in_name, quoted);
            return quoted;
        }

        kelvo_string SessionTrimmed(kelvo_string in_text)
        {
            Support::TrimLeft(in_text);
            Support::TrimRight(in_text);
            return in_text;
        }
    }

    TolvaSessionManager::TolvaSessionManager(
        Support::ILogger* in_logger,
        TolvaSettings& in_settings,
        TolvaHiveCxnPool& in_pool,
        TolvaCurrentDatabaseManager* in_currentDatabaseManager,
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        const std::vector<TolvaSSPropertyManager*>& in_executionListeners)
        : m_logger(in_logger),
          m_settings(in_settings),
          m_pool(in_pool),
          m_currentDatabaseManager(in_currentDatabaseManager),
          m_messageSource(std::move(in_messageSource)),
          m_executionListeners(in_executionListeners)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        const auto sspCatalog = m_settings.m_serverSideProperties.find(SESSION_SSP_CATALOG_KEY);
        if (m_settings.m_serverSideProperties.end() != sspCatalog)
        {
            m_sspCatalog = sspCatalog->second;
            m_hasSspCatalog = true;
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                            "The catalog that will be set by the quarventis.catalog server side property: %s",
                            m_sspCatalog.c_str());
        }

        CriticalSectionLock requestLock(m_requestLock);
        m_request.__set_client_protocol(thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V1);
        m_request.connectionProperties[Keys::UseNativeQuery.Utf8Name()] = m_settings.m_useNativeQueryText;
        m_request.connectionProperties[Keys::UseProxy.Utf8Name()] = (nullptr != m_settings.m_proxySettings) ? "1" : "0";
        m_request.__isset.connectionProperties = true;
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                        "Setting __isset.client_protocol=false to get highest supported version from server.");
        m_request.__isset.client_protocol = false;
        m_request.__set_canUseMultipleCatalogs(m_settings.m_isEnableMultipleCatalogsSupport);
        InitializeInitialNamespace();

        bool hasConfiguration = false;
        if (!m_settings.m_isApplySSPWithQueries)
        {
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                            "Apply SSP via SessionReq configuration field.");
            m_request.configuration = m_settings.m_serverSideProperties;
            hasConfiguration = !m_request.configuration.empty();
        }
        else if (m_settings.m_isForceQuarventisCatalogSspToConfOverlay && m_hasSspCatalog)
        {
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                            "Adding quarventis.catalog to the confOverlay of TOpenSessionReq.");
            m_request.configuration[SESSION_SSP_CATALOG_KEY] = m_sspCatalog;
            hasConfiguration = true;
        }
        if (m_settings.m_isEnableMetricViewMetadata)
        {
            m_request.configuration["spark.sql.thriftserver.metadata.metricview.enabled"] = "true";
            hasConfiguration = true;
        }
        if (!m_settings.m_delegationUID.empty())
        {
            // The delegated user is the connection's identity: it is not written to the log.
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "Applying Delegation UID: %s", "*****");
            m_request.configuration["hive.server2.proxy.user"] = m_settings.m_delegationUID;
            hasConfiguration = true;
        }
        if (hasConfiguration)
        {
            m_request.__isset.configuration = true;
        }
        // Credentials travel in the transport only: the request never carries them.
        m_request.__isset.username = false;
        m_request.__isset.password = false;
    }

    TolvaSessionManager::~TolvaSessionManager()
    {
        KELVO_LOG_TRACE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s", "~QOSessionManager");
        CriticalSectionLock lock(m_sessionLock);
        if (!m_response)
        {
            return;
        }
        try
        {
            std::unique_ptr<TolvaBackendCxn> borrowed = m_pool.GetHS2Cxn();
            CleanUp(borrowed->GetCxn());
        }
        catch (...)
        {
            // The connection could not be borrowed: the server drops the session with it.
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s", "Error occurred while closing session.");
        }
    }

    void TolvaSessionManager::InitializeInitialNamespace()
    {
        m_request.__isset.initialNamespace = true;
        if (m_settings.m_isEnableMultipleCatalogsSupport && m_settings.m_isCatalogSetByUser)
        {
            // Checked like any later change; the request lock is re-entrant.
            SetCatalogInInitialNamespace(m_settings.m_initialCatalog);
        }
        SetSchemaInInitialNamespace(m_settings.m_initialSchema);
    }

    void TolvaSessionManager::SetCatalogInInitialNamespace(const kelvo_string& in_catalog)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                        "Attempting to set %s to TOpenSessionReq.initialNamespace.catalogName.", in_catalog.c_str());
        if (!m_settings.m_isEnableMultipleCatalogsSupport)
        {
            return;
        }
        if (in_catalog.empty() && !m_settings.m_isAllowEmptyStringCurrentCatalog)
        {
            ThrowSessionError(200, u"TEEmptyStringAsCurrentCatalogError");
        }
        if (!m_settings.m_isSyntheticCatalogValidServerSideCurrentCatalog &&
            Support::EqualsNoCase(in_catalog, SESSION_SYNTHETIC_CATALOG))
        {
            return;
        }
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                        "Setting %s to TOpenSessionReq.initialNamespace.catalogName.", in_catalog.c_str());
        CriticalSectionLock requestLock(m_requestLock);
        m_request.initialNamespace.__set_catalogName(in_catalog);
    }

    void TolvaSessionManager::SetSchemaInInitialNamespace(const kelvo_string& in_schema)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                        "Setting %s to TOpenSessionReq.initialNamespace.schemaName.", in_schema.c_str());
        CriticalSectionLock requestLock(m_requestLock);
        m_request.initialNamespace.__set_schemaName(in_schema);
    }

    kelvo_string TolvaSessionManager::GetInitialCatalog() const
    {
        CriticalSectionLock requestLock(m_requestLock);
        return m_request.initialNamespace.catalogName;
    }

    kelvo_string TolvaSessionManager::GetInitialSchema() const
    {
        CriticalSectionLock requestLock(m_requestLock);
        return m_request.initialNamespace.schemaName;
    }

    bool TolvaSessionManager::IsSessionOpen() const
    {
        return m_hasSession.load();
    }

    std::int32_t TolvaSessionManager::GetServerProtocolVersion() const
    {
        return m_protocolVersion.load(std::memory_order_acquire);
    }

    void TolvaSessionManager::PublishProtocolVersion()
    {
        m_hasSession = (nullptr != m_response);
        std::int32_t version = 0;
        if (m_response)
        {
            version = m_response->serverProtocolVersion;
        }
        else
        {
            CriticalSectionLock requestLock(m_requestLock);
            version = m_request.__isset.client_protocol ? m_request.client_protocol : 0;
        }
        m_protocolVersion.store(version, std::memory_order_release);
    }

    void TolvaSessionManager::ReinitializeSession()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        // Only a session open now needs it; a session opened later is initialised anyway
        // (GetSession clears the request for a new session).
        if (m_hasSession.load())
        {
            m_isReinitializeRequired = true;
        }
    }

    void TolvaSessionManager::CloseSession(TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        CriticalSectionLock lock(m_sessionLock);
        CleanUp(in_cxn);
    }

    thrift::TSessionHandle TolvaSessionManager::OpenNewSession(thrift::TSessionHandle& io_handle, TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        CriticalSectionLock lock(m_sessionLock);
        if (m_response && (m_response->sessionHandle == io_handle))
        {
            CleanUp(in_cxn);
        }
        io_handle = GetSession(in_cxn);
        return io_handle;
    }

    std::int32_t TolvaSessionManager::GetHiveVersionPin() const
    {
        const std::uint16_t major = m_settings.m_hiveMajorVersion;
        const std::uint16_t minor = m_settings.m_hiveMinorVersion;
        std::int32_t version = MAX_CLIENT_PROTOCOL;
        if (0 == major)
        {
            version = (minor < 12)    ? thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V1
                      : (12 == minor) ? thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V3
                                      : thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V6;
        }
        else if ((1 == major) && (minor < 2))
        {
            version = thrift::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V6;
        }
        // A server that answered a lower version refuses a higher one: never ask above it.
        if ((0 <= m_serverAnsweredVersion) && (version > m_serverAnsweredVersion))
        {
            version = m_serverAnsweredVersion;
        }
        return version;
    }

    thrift::TSessionHandle TolvaSessionManager::GetSession(TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        CriticalSectionLock lock(m_sessionLock);
        if (!m_isServerInfoRetrieved)
        {
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                            "Setting SERVER_NAME and DBMS_VER in OpenSession getInfos field.");
            CriticalSectionLock requestLock(m_requestLock);
            m_request.__set_getInfos({thrift::TGetInfoType::CLI_SERVER_NAME, thrift::TGetInfoType::CLI_DBMS_VER});
        }

        if (m_settings.m_isHiveVersionKnown && !m_isProtocolVersionPinned)
        {
            const std::int32_t version = GetHiveVersionPin();
            {
                CriticalSectionLock requestLock(m_requestLock);
                m_request.__set_client_protocol(static_cast<thrift::TProtocolVersion::type>(version));
            }
            m_isProtocolVersionPinned = true;
            if (m_response && (version > m_response->serverProtocolVersion))
            {
                KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                                "Closing current session because protocol version detected %u is different from the "
                                "current protocol version %u.",
                                static_cast<std::uint32_t>(version),
                                static_cast<std::uint32_t>(m_response->serverProtocolVersion));
                CleanUp(in_cxn);
            }
            PublishProtocolVersion();
        }

        if (!m_response)
        {
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s", "Getting new session handle.");
            OpenSessionOnServer(in_cxn);
            const std::int32_t answered = m_response->serverProtocolVersion;
            m_serverAnsweredVersion = std::max(m_serverAnsweredVersion, answered);
            if (!m_isProtocolVersionPinned && (answered <= MAX_CLIENT_PROTOCOL))
            {
                m_isProtocolVersionPinned = true;
                {
                    CriticalSectionLock requestLock(m_requestLock);
                    m_request.__set_client_protocol(static_cast<thrift::TProtocolVersion::type>(answered));
                }
                SetProtocolDependentSettings(answered);
            }
            m_pool.SetSessionOpeningCxn(in_cxn);
            if (!m_isProtocolVersionPinned)
            {
                // Above the highest version the driver knows: open again at that version,
                // and let the switches follow the version the driver will speak.
                std::int32_t asked = 0;
                {
                    CriticalSectionLock requestLock(m_requestLock);
                    asked = m_request.__isset.client_protocol ? m_request.client_protocol : 0;
                }
                if (asked < answered)
                {
                    const std::int32_t pinned = std::min(answered, MAX_CLIENT_PROTOCOL);
                    {
                        CriticalSectionLock requestLock(m_requestLock);
                        m_request.__set_client_protocol(static_cast<thrift::TProtocolVersion::type>(pinned));
                    }
                    // The first reply's server information is kept for the second session.
                    thrift::TOpenSessionResp first = *m_response;
                    CleanUp(in_cxn);
                    OpenSessionOnServer(in_cxn);
                    if (!m_response->__isset.getInfos && first.__isset.getInfos)
                    {
                        m_response->__set_getInfos(first.getInfos);
                    }
                    m_pool.SetSessionOpeningCxn(in_cxn);
                    m_isProtocolVersionPinned = true;
                    SetProtocolDependentSettings(pinned);
                }
            }
            PublishProtocolVersion();
            // A new session is initialised from scratch, whatever was asked of the old one.
            m_isReinitializeRequired = false;

            if (m_response->__isset.getInfos && (2 == m_response->getInfos.size()))
            {
                KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                "Retrieving SERVER_NAME and DBMS_VER from OpenSession getInfos field.");
                m_settings.m_serverName = m_response->getInfos[0].stringValue;
                m_settings.m_sparkVersion = m_response->getInfos[1].stringValue;
                {
                    CriticalSectionLock requestLock(m_requestLock);
                    m_request.__isset.getInfos = false;
                }
                m_isServerInfoRetrieved = true;
            }
            InitializeHS2Session(in_cxn);
        }
        else if (m_isReinitializeRequired)
        {
            InitializeHS2Session(in_cxn);
        }
        if (!m_response)
        {
            // Only an empty initial catalog forgets the session without raising; it raised.
            ThrowSessionError(100, u"TolvaServerClientNotAvailable");
        }
        return m_response->sessionHandle;
    }

    void TolvaSessionManager::OpenSessionOnServer(TolvaTCLIServiceIf* in_cxn)
    {
        thrift::TOpenSessionReq request;
        {
            CriticalSectionLock requestLock(m_requestLock);
            request = m_request;
        }
        if (m_settings.m_isPassMaxProtocolVerInOpenSessionReq)
        {
            // The extension field follows the pin, so a pinned session is never offered more.
            request.__set_client_protocol_i64(request.__isset.client_protocol && m_isProtocolVersionPinned
                                                  ? static_cast<std::int64_t>(request.client_protocol)
                                                  : static_cast<std::int64_t>(MAX_CLIENT_PROTOCOL));
        }
        m_response = std::make_unique<thrift::TOpenSessionResp>();
        try
        {
            SendServerRequest("OpenSession", [&] { in_cxn->OpenSession(*m_response, request); });
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(m_response->status, "OpenSession", m_logger, &m_settings);
            CheckMultipleCatalogsSupport();
        }
        catch (...)
        {
            m_response.reset();
            PublishProtocolVersion();
            throw;
        }
    }

    void TolvaSessionManager::CheckMultipleCatalogsSupport()
    {
        if (!m_response)
        {
            return;
        }
        if ((SESSION_OCI_MULTI_CATALOG_SERVER == m_settings.m_serverType) ||
            (m_response->__isset.canUseMultipleCatalogs && m_response->canUseMultipleCatalogs))
        {
            if (!m_settings.m_isEnableMultipleCatalogsSupport)
            {
                ThrowSessionError(200, u"TEServerEnabledMultipleCatalogsButDriverDidNotRequestError");
            }
            m_settings.m_isServerSupportsCatalogs = true;
            return;
        }
        m_settings.m_isServerSupportsCatalogs = false;
    }

    void TolvaSessionManager::SetProtocolDependentSettings(std::int32_t in_version)
    {
        m_settings.m_isDirectResultsEnabledForSession =
            m_settings.m_isEnableDirectResults &&
            (in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1);
        m_settings.m_isServerProtocolV1OrLater = in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V1;
        m_settings.m_isServerProtocolV2OrLater = in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V2;
        m_settings.m_isServerProtocolV2OrLaterForSchemas =
            in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V2;
        if (m_settings.m_isServerSupportsCatalogs && !m_settings.m_isServerSupportsQuarventisCatalogSspSetByUser &&
            (in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V4))
        {
            m_settings.m_isServerSupportsQuarventisCatalogSsp = true;
        }
        if ("2" == m_settings.m_useNativeQueryText)
        {
            m_settings.m_useNativeQuery = in_version >= thrift::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V3;
        }
    }

    void TolvaSessionManager::CleanUp(TolvaTCLIServiceIf* in_cxn)
    {
        if (!m_response)
        {
            return;
        }
        TolvaTCLIServiceIf* const openingCxn = m_pool.GetSessionOpeningCxn();
        try
        {
            thrift::TCloseSessionReq request;
            request.__set_sessionHandle(m_response->sessionHandle);
            thrift::TCloseSessionResp response;
            TolvaTCLIServiceIf* const closingCxn = (nullptr != openingCxn) ? openingCxn : in_cxn;
            // A connect that gives up closes the session it opened within what the connect
            // time-out leaves; with nothing left it is not asked (the session ends with its
            // connection).
            const std::optional<std::uint64_t> leftMs = TolvaHiveClientUtils::GetCallTimeLeftMs(nullptr, m_settings, m_logger);
            if ((nullptr != closingCxn) && (!leftMs || (0 < *leftMs)))
            {
                std::optional<TolvaReplyDeadline> deadline;
                if (leftMs)
                {
                    deadline.emplace(*closingCxn, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), *leftMs);
                }
                SendServerRequest("CloseSession", [&] { closingCxn->CloseSession(response, request); });
            }
            if (nullptr != openingCxn)
            {
                m_pool.ClearCurrentSessionCxn();
            }
        }
        catch (const Support::ErrorException& e)
        {
            // Closing is best effort: the session ends on the server with its connection either way.
            KELVO_LOG_TRACE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "The session could not be closed: %s",
                            e.what());
            if (nullptr != openingCxn)
            {
                m_pool.ClearCurrentSessionCxn();
            }
        }
        catch (...)
        {
            // Closing is best effort: the session ends on the server with its connection either way.
            KELVO_LOG_TRACE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s", "Error occurred while closing session.");
            if (nullptr != openingCxn)
            {
                m_pool.ClearCurrentSessionCxn();
            }
        }
        m_response.reset();
        m_isReinitializeRequired = false;
        PublishProtocolVersion();
    }

    void TolvaSessionManager::InitializeHS2Session(TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS);
        const bool isReinitializing = m_isReinitializeRequired.exchange(false);
        if (!m_response)
        {
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s", "Session not yet opened.");
            return;
        }
        try
        {
            if (m_settings.m_isApplySSPWithQueries)
            {
                ApplyServerSidePropertiesWithQueries(in_cxn);
            }
            if (!isReinitializing)
            {
                for (TolvaSSPropertyManager* listener : m_executionListeners)
                {
                    listener->NotifyOpenSession();
                }
            }
            InitializeCatalog(in_cxn, isReinitializing);
            if (m_response)
            {
                InitializeDatabase(in_cxn, isReinitializing);
            }
        }
        catch (...)
        {
            // A session that could not be brought into the connection's state is not
            // handed out: the next request opens and initialises a new one.
            CleanUp(in_cxn);
            throw;
        }
    }

    void TolvaSessionManager::ApplyServerSidePropertiesWithQueries(TolvaTCLIServiceIf* in_cxn)
    {
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                        "Apply SSP with 'Set <key>=<value>' query.");
        thrift::TExecuteStatementReq request;
        request.__set_sessionHandle(m_response->sessionHandle);
        request.__set_confOverlay({});
        const bool isDirectResults = m_settings.m_isDirectResultsEnabledForSession;
        TolvaTCLIServiceUtils::SetExecStmtDirectResultReq(request, m_settings, m_logger);
        for (const auto& property : m_settings.m_serverSideProperties)
        {
            if (m_settings.m_isForceQuarventisCatalogSspToConfOverlay &&
                Support::EqualsNoCase(property.first, SESSION_SSP_CATALOG_KEY))
            {
                KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                "Skip sending quarventis.catalog as query as it's forced to be sent via the "
                                "confOverlay in TOpenSessionReq.");
                continue;
            }
            request.statement = "set " + property.first + "=" + property.second;
            // Property values may carry secrets (keys, tokens): only the key is logged.
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "Apply SSP with query: set %s=*****",
                            property.first.c_str());
            thrift::TExecuteStatementResp response;
            in_cxn->ExecuteStatement(response, request);
            // A property the server refuses would leave the session in a state the
            // connection did not ask for: the failure is raised.
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "ExecuteStatement", m_logger, &m_settings);
            if (!isDirectResults || (response.__isset.directResults && !response.directResults.__isset.closeOperation))
            {
                CloseOperationNoThrow(response.operationHandle, in_cxn, m_logger);
            }
        }
    }

    void TolvaSessionManager::InitializeCatalog(TolvaTCLIServiceIf* in_cxn, bool in_isReinitializing)
    {
        if (!m_settings.m_isServerSupportsCatalogs)
        {
            m_currentDatabaseManager->SetCurrentCatalog(SESSION_SYNTHETIC_CATALOG);
            return;
        }
        kelvo_string catalog;
        bool isUseWanted = false;
        const bool isOciServer = SESSION_OCI_MULTI_CATALOG_SERVER == m_settings.m_serverType;
        if (in_isReinitializing)
        {
            catalog = m_currentDatabaseManager->GetCurrentCatalog();
            isUseWanted = true;
        }
        else
        {
            const thrift::TNamespace& space = m_response->initialNamespace;
            if (m_response->__isset.initialNamespace)
            {
                if (space.__isset.catalogName)
                {
                    KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                                    "Server returned %s for TOpenSessionResp.initialNamespace.catalogName.",
                                    space.catalogName.c_str());
                }
                else
                {
                    KELVO_LOG_WARNING(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                      "Server did not set TOpenSessionResp.initialNamespace.catalogName.");
                }
                if (space.__isset.schemaName)
                {
                    KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                                    "Server returned %s for TOpenSessionResp.initialNamespace.schemaName.",
                                    space.schemaName.c_str());
                }
                else
                {
                    KELVO_LOG_WARNING(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                      "Server did not set TOpenSessionResp.initialNamespace.schemaName.");
                }
            }
            else
            {
                KELVO_LOG_WARNING(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                  "Server did not set TOpenSessionResp.initialNamespace.");
            }

            if (isOciServer)
            {
                if (m_settings.m_isCatalogSetByUser && !Support::EqualsNoCase(m_settings.m_initialCatalog, "hive"))
                {
                    catalog = m_settings.m_initialCatalog;
                    isUseWanted = true;
                }
                else
                {
                    m_currentDatabaseManager->SetCurrentCatalog("hive");
                }
            }
            else if (m_settings.m_isEnableUseCatalogFallback)
            {
                bool hasCatalog = m_hasSspCatalog;
                catalog = m_sspCatalog;
                if (m_settings.m_isCatalogSetByUser)
                {
                    catalog = m_settings.m_initialCatalog;
                    hasCatalog = true;
                }
                if (hasCatalog)
                {
                    if (!m_settings.m_isSyntheticCatalogValidServerSideCurrentCatalog &&
                        Support::EqualsNoCase(catalog, SESSION_SYNTHETIC_CATALOG))
                    {
                        isUseWanted = false;
                    }
                    else
                    {
                        isUseWanted = m_settings.m_isAllowEmptyStringCurrentCatalog || !catalog.empty();
                    }
                }
            }

            if (m_response->__isset.initialNamespace && space.__isset.catalogName)
            {
                kelvo_string returned = space.catalogName;
                if (m_settings.m_testClientSettings.m_isEnableTestServerReturnsEmptyCatalog)
                {
                    KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "%s",
                                    "Emulating the server returns an empty string in initialNamespace.catalogName");
                    returned.clear();
                    m_settings.m_testClientSettings.m_isEnableTestServerReturnsEmptyCatalog = false;
                }
                if (!returned.empty())
                {
                    m_currentDatabaseManager->SetCurrentCatalog(returned);
                    return;
                }
                bool isRequestCatalogEmpty = false;
                {
                    CriticalSectionLock requestLock(m_requestLock);
                    isRequestCatalogEmpty = m_request.initialNamespace.catalogName.empty();
                }
                if (!isRequestCatalogEmpty)
                {
                    ThrowSessionError(200, u"TEEmptyStringCurrentCatalogSetError");
                }
                {
                    CriticalSectionLock requestLock(m_requestLock);
                    m_request.__isset.initialNamespace = true;
                }
                SetCatalogInInitialNamespace("hive_metastore");
                // The session opened in no catalog is closed on the server before it is
                // forgotten; the next request opens one in "hive_metastore".
                CleanUp(in_cxn);
                ThrowSessionError(200, u"TEServerReturnsEmptyInitCatalogError");
            }
            if (m_response->__isset.initialNamespace)
            {
                if (!isUseWanted)
                {
                    ThrowSessionError(200, u"TEUnsetTNamespaceCatalogNameError");
                }
            }
            else if (!isOciServer && !isUseWanted)
            {
                ThrowSessionError(200, u"TEUnsetTNamespaceError");
            }
        }
        if (!isUseWanted)
        {
            return;
        }
        const kelvo_string statement = "use CATALOG " + SessionQuoteIdentifier(catalog);
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "Setting initial catalog with query: %s",
                        statement.c_str());
        m_currentDatabaseManager->ExecuteDatabaseOrCatalogSettingStatementOnServer(statement, in_cxn,
                                                                                   m_response->sessionHandle);
    }

    void TolvaSessionManager::InitializeDatabase(TolvaTCLIServiceIf* in_cxn, bool in_isReinitializing)
    {
        if (!in_isReinitializing && m_response->__isset.initialNamespace &&
            m_response->initialNamespace.__isset.schemaName)
        {
            m_currentDatabaseManager->SetCurrentDatabase(m_response->initialNamespace.schemaName);
            if (!m_settings.m_isSetDatabaseWithQuery)
            {
                return;
            }
        }
        const kelvo_string current = m_currentDatabaseManager->GetCurrentDatabase();
        const kelvo_string target = SessionTrimmed(in_isReinitializing ? m_settings.m_initialSchema : current);
        if (Support::EqualsNoCase(target, in_isReinitializing ? SessionTrimmed(current) : kelvo_string("default")))
        {
            return;
        }
        const kelvo_string plain = "use " + target;
        const kelvo_string quoted = "use " + SessionQuoteIdentifier(target);
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "Setting initial database with query: %s",
                        plain.c_str());
        kelvo_string firstError;
        try
        {
            if (m_currentDatabaseManager->ExecuteDatabaseOrCatalogSettingStatementOnServer(plain, in_cxn,
                                                                                           m_response->sessionHandle))
            {
                return;
            }
        }
        catch (const Support::ErrorException& e)
        {
            firstError = RenderErrorTextEnUS(e, m_messageSource.Get());
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                            "Error occurred while trying to set the database %s using query: %s \n Error message: %s",
                            target.c_str(), plain.c_str(), firstError.c_str());
        }
        KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS, "Setting initial database with query: %s",
                        quoted.c_str());
        try
        {
            m_currentDatabaseManager->ExecuteDatabaseOrCatalogSettingStatementOnServer(quoted, in_cxn,
                                                                                       m_response->sessionHandle);
        }
        catch (const Support::ErrorException& e)
        {
            const kelvo_string secondError = RenderErrorTextEnUS(e, m_messageSource.Get());
            KELVO_LOG_DEBUG(m_logger, SESSION_LOG_NAMESPACE, SESSION_LOG_CLASS,
                            "Error occurred while trying to set the database %s using query: %s \n Error message: %s",
                            target.c_str(), quoted.c_str(), secondError.c_str());
            // SQLSTATE 42000, as a state of its own or as the server's state.
            if ((Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION == e.GetDiagState()) ||
                (e.HasCustomState() && (Support::SQLState("42000") == e.GetCustomState())))
            {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaIncorrectDatabaseError"),
                                              {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(target))});
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaSetInitialDatabaseError"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(target)),
                                           Support::LocalizableString(kelvo_wstring::CreateFromUTF8(firstError)),
                                           Support::LocalizableString(kelvo_wstring::CreateFromUTF8(secondError))});
        }
    }
}
