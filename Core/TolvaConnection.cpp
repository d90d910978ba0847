#include "Core/TolvaConnection.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

#include "Core/TolvaConnEstablishThread.h"
#include "Core/TolvaConnectKeyReader.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaStatement.h"
#include "Core/TolvaTelemetryHandler.h"
#include "DSI/DSIConnProperties.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/IEnvironment.h"
#include "DataEngine/HDFSFileManager.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaQuotedIDManager.h"
#include "HiveClient/TolvaSSPropertyManager.h"
#include "HiveClient/TolvaUniqueColumnNameManager.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Setup/TolvaConfiguration.h"
#include "Utils/TolvaUtils.h"
#include "Setup/TolvaConfigurationDialog.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"
#include "shared-driversupport/Source/Product/DSProductHelper.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSConnectionSettingProperties;
    using DriverSupport::DSConnectionUtils;
    using DriverSupport::DSSettingAliasMap;
    using Support::AttributeData;
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* CONNECTION_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CONNECTION_CLASS = "QOConnection";

        /// The aliases of the table added to the map, after those already there for a key.
        void AddAliases(std::span<const TolvaSettingAlias> in_aliases, DSSettingAliasMap& io_map)
        {
            for (const TolvaSettingAlias& alias : in_aliases)
            {
                io_map[kelvo_wstring(alias.m_key)].emplace_back(alias.m_alias);
            }
        }

        /// The alias keys of the connection settings (process-wide, never destroyed).
        const DSSettingAliasMap& GetConnectionAliases()
        {
            static const DSSettingAliasMap* const s_aliases = [] {
                auto* aliases = new DSSettingAliasMap();
                AddAliases(TolvaUtils::GetConnectionSettingAliases(), *aliases);
                DSConnectionUtils::ApplyDelegationSettingAliases(*aliases);
                return aliases;
            }();
            return *s_aliases;
        }

        /// The aliases of the OAuth 2.0 client-credentials flow: the client id and secret
        /// may be given as UID and PWD.
        const DSSettingAliasMap& GetClientCredentialsAliases()
        {
            static const DSSettingAliasMap* const s_aliases = [] {
                auto* aliases = new DSSettingAliasMap(GetConnectionAliases());
                AddAliases(TolvaUtils::GetClientCredentialsSettingAliases(), *aliases);
                return aliases;
            }();
            return *s_aliases;
        }
    }

    TolvaConnection::TolvaConnection(DSI::IEnvironment* in_environment, Support::ICredentials* in_credentials)
        : OAuthConnection(in_environment),
          m_settings(&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock),
          m_savedSettings(&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock),
          m_credentials(in_credentials)
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, CONNECTION_NAMESPACE, CONNECTION_CLASS);
        DriverSupport::DSProductHelper::LogProductInfo(log);
        TolvaResultFileDownloadHandler::LogCurlInfo(log);

        const Support::SharedAttributeData odbcVersion = in_environment->GetProperty(DSI::DSI_ENV_ODBC_VERSION);
        if (nullptr != odbcVersion)
        {
            m_settings.m_odbcVersion = odbcVersion->GetInt32Value();
        }
        m_customProperties[DRIVER_VERSION_ATTRIBUTE] =
            AttributeData::MakeNewWStringAttributeData(kelvo_wstring(DRIVER_VERSION_TEXT));
        SetConnectionPropertyValues();

        m_quotedIDManager = std::make_unique<TolvaQuotedIDManager>(log, &m_settings, GetMessageSource());
        m_ssPropertyManagers.push_back(m_quotedIDManager.get());
        m_uniqueColumnNameManager = std::make_unique<TolvaUniqueColumnNameManager>(log, &m_settings, GetMessageSource());
        m_ssPropertyManagers.push_back(m_uniqueColumnNameManager.get());
    }

    std::shared_ptr<DriverSupport::DSBulkFetchWorkerPool> TolvaConnection::GetBulkFetchWorkerPool(std::uint32_t in_threadCount)
    {
        const std::uint32_t threads =
            std::max<std::uint32_t>(1, std::min<std::uint32_t>(in_threadCount, DriverSupport::GetProcessorCount()));
        Support::CriticalSectionLock lock(m_bulkFetchPoolLock);
        if (!m_bulkFetchWorkerPool || (m_bulkFetchWorkerPool->GetThreadCount() < threads))
        {
            m_bulkFetchWorkerPool = std::make_shared<DriverSupport::DSBulkFetchWorkerPool>(threads);
        }
        return m_bulkFetchWorkerPool;
    }

    TolvaConnection::~TolvaConnection()
    {
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
            Disconnect();
        }
        catch (const Support::ErrorException& e)
        {
            // A destructor lets nothing out: the failure is logged and the object goes.
            Support::LogErrorException(m_loggerView.load(), CONNECTION_NAMESPACE, CONNECTION_CLASS, "~QOConnection", e);
        }
        catch (const std::exception& e)
        {
            KELVO_LOG_ERROR(m_loggerView.load(), CONNECTION_NAMESPACE, CONNECTION_CLASS, "Disconnect failed: %s", e.what());
        }
        catch (...)
        {
            // A destructor lets nothing out: the failure is logged and the connection goes.
            KELVO_LOG_ERROR(m_loggerView.load(), CONNECTION_NAMESPACE, CONNECTION_CLASS, "%s", "Disconnect failed.");
        }
        // Whatever the disconnect did, the telemetry thread has ended before the connection
        // lets its handler go: the thread never holds the last owner.
        try
        {
            StopTelemetry();
        }
        catch (...)
        {
            // Only a stand-in fails to stop; the disconnect above logged how it failed.
        }
        if (nullptr != m_logger)
        {
            m_logger->SetTelemetryHandler(nullptr);
        }
        m_telemetryHandler.reset();
    }

    void TolvaConnection::BeginTransaction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        if (IsTransactionEnabled())
        {
            return;
        }
        DSCommonConnection::BeginTransaction();
    }

    void TolvaConnection::Commit()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        if (!IsTransactionEnabled())
        {
            DSCommonConnection::Commit();
            return;
        }
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        client->SendCommit();
    }

    std::unique_ptr<DSI::IStatement> TolvaConnection::CreateStatement()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        TolvaCurrentDatabaseManager* const manager = GetCurrentDatabaseManager();
        TolvaHiveClientFactory* const factory = GetClientFactory();
        return std::make_unique<TolvaStatement>(this, &m_settings, factory, manager);
    }

    void TolvaConnection::Disconnect()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        // An abandoned timed attempt still uses the settings and the client factory.
        CleanUpConnEstablishThread();
        StopTelemetry();
        std::unique_ptr<TolvaTemporaryTableManager> temporaryTables;
        std::unique_ptr<HDFSFileManager> files;
        {
            CriticalSectionLock lock(m_temporaryTableLock);
            temporaryTables = std::move(m_temporaryTableManager);
            files = std::move(m_hdfsFileManager);
        }
        // The temporary tables go first: dropping them needs the files and the factory.
        temporaryTables.reset();
        files.reset();
        // The next session may see other tables (another server, other temporary views).
        m_tableColumnsStore.Clear();
        std::unique_ptr<TolvaHiveClientFactory> factory;
        std::unique_ptr<TolvaCurrentDatabaseManager> manager;
        {
            CriticalSectionLock lock(m_onDemandLock);
            factory = std::move(m_clientFactory);
            manager = std::move(m_currentDatabaseManager);
        }
        // The factory before the manager: its session manager may still reach the manager.
        factory.reset();
        manager.reset();
        // The server-side property handlers stay registered: the next connect's client
        // factory gets them again.
        // The login timeout is the application's attribute of the handle, not a fact of the
        // session: the next connect keeps it.
        const std::uint32_t loginTimeout = m_settings.m_loginTimeout;
        const bool isLoginTimeoutSet = m_settings.m_isLoginTimeoutSet;
        m_settings = TolvaSettings(&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock);
        m_settings.m_loginTimeout = loginTimeout;
        m_settings.m_isLoginTimeoutSet = isLoginTimeoutSet;
        m_settings.m_isConnected = false;
    }

    const AttributeData* TolvaConnection::GetCustomProperty(std::int32_t in_key)
    {
        const auto found = m_customProperties.find(in_key);
        if (m_customProperties.end() != found)
        {
            return found->second.get();
        }
        return DSIConnection::GetCustomProperty(in_key);
    }

    Support::AttributeType TolvaConnection::GetCustomPropertyType(std::int32_t in_key)
    {
        if (DRIVER_VERSION_ATTRIBUTE == in_key)
        {
            return Support::ATTR_WSTRING;
        }
        return OAuthConnection::GetCustomPropertyType(in_key);
    }

    bool TolvaConnection::IsCustomProperty(std::int32_t in_key)
    {
        return (DRIVER_VERSION_ATTRIBUTE == in_key) || OAuthConnection::IsCustomProperty(in_key);
    }

    Support::ILogger* TolvaConnection::GetLog()
    {
        return GetConnectionLog();
    }

    TolvaLogger* TolvaConnection::GetConnectionLog()
    {
        // Every statement asks many times: a made logger is read in line.
        TolvaLogger* const logger = TolvaLogger::FindMadeConnectionLogger(m_loggerView);
        return (nullptr != logger) ? logger : TolvaLogger::GetOrCreateConnectionLogger(m_logger, m_loggerView);
    }

    DriverSupport::DSLogger* TolvaConnection::GetLogger()
    {
        return m_loggerView.load(std::memory_order_acquire);
    }

    bool TolvaConnection::CanPromptDialog(const DSI::ConnectionSettingsRequest& /* in_request */)
    {
        return Support::DialogFrontEnd::IsAvailable();
    }

    bool TolvaConnection::PromptDialog(
        DSI::DSIConnSettingResponseMap& /* io_connResponseMap */,
        DSI::DSIConnSettingRequestMap& io_connectionSettings,
        DSI::WindowHandle in_parentWindow,
        DSI::DSIPromptType in_promptType)
    {
        TolvaLogger* const logger = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(logger, CONNECTION_NAMESPACE, CONNECTION_CLASS);
        TolvaConfiguration configuration(DriverSupport::DSProductSettings::GetDriverName(),
                                         DriverSupport::DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, logger, true);
        configuration.Load(io_connectionSettings, true);
        TolvaConfigurationDialog dialog(&configuration, kelvo_wstring(u"Connection Dialog"), logger);
        dialog.SetFieldsEditable(DSI::PROMPT_COMPLETE == in_promptType);
        dialog.SetDsnNameRequired(false);
        dialog.SetDsnNameEditable(false);
        const std::intptr_t result = dialog.DoModal(in_parentWindow);
        if (Support::DIALOG_NOT_SHOWN == result)
        {
            // Nobody saw the settings: nothing was confirmed.
            KELVO_LOG_WARNING(logger, CONNECTION_NAMESPACE, CONNECTION_CLASS, "%s",
                              "No connection dialog could be shown; the prompt counts as cancelled.");
            return false;
        }
        if (!Support::IsDialogAccepted(result))
        {
            return false;
        }
        configuration.SaveToConnectionSettings(io_connectionSettings);
        return true;
    }

    std::unique_ptr<DSConnectionSettingProperties> TolvaConnection::GetConnectionSettingProperties(
        const DSI::DSIConnSettingRequestMap& in_settings)
    {
        auto properties = std::make_unique<DSConnectionSettingProperties>();
        properties->m_aliases = ((11 == m_settings.m_authMech) && (1 == m_settings.m_authFlow))
                                    ? GetClientCredentialsAliases()
                                    : GetConnectionAliases();
        bool driverWideFirst = false;
        // Read by the support library from the settings given, else here from the
        // driver-wide configuration.
        TolvaConnectKeyRecorder::Note(Keys::DriverConfigTakePrecedence);
        if (!in_settings.empty())
        {
            driverWideFirst = DSConnectionUtils::IsDriverConfigTakePrecedence(in_settings, GetConnectionLog(), {});
        }
        else
        {
            DSConnectionSettingProperties readOptions;
            readOptions.m_aliases = GetConnectionAliases();
            kelvo_wstring value;
            driverWideFirst =
                DSConnectionUtils::ReadDriverWideSetting(Keys::DriverConfigTakePrecedence.Name(), value, readOptions,
                                                         GetConnectionLog()) &&
                (value == kelvo_wstring(u"1"));
        }
        properties->m_useDriverWideConfig = true;
        properties->m_driverWideTakesPrecedence = driverWideFirst;
        properties->m_throwOnConversionError = false;
        properties->m_useProductSettings = true;
        return properties;
    }

    TolvaHiveClientFactory* TolvaConnection::GetClientFactory()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        TolvaCurrentDatabaseManager* const manager = GetCurrentDatabaseManager();
        CriticalSectionLock lock(m_onDemandLock);
        if (!m_clientFactory)
        {
            m_clientFactory = std::make_unique<TolvaHiveClientFactory>(&m_settings, GetConnectionLog(),
                                                                       GetWarningListener(), m_credentials, manager,
                                                                       GetMessageSource(), m_ssPropertyManagers);
        }
        return m_clientFactory.get();
    }

    TolvaCurrentDatabaseManager* TolvaConnection::GetCurrentDatabaseManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        CriticalSectionLock lock(m_onDemandLock);
        if (!m_currentDatabaseManager)
        {
            m_currentDatabaseManager = std::make_unique<TolvaCurrentDatabaseManager>(GetConnectionLog(), &m_settings, this);
        }
        return m_currentDatabaseManager.get();
    }

    TolvaSessionManager* TolvaConnection::GetSessionManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        return GetClientFactory()->GetSessionManager();
    }

    TolvaTemporaryTableManager* TolvaConnection::GetTemporaryTableManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        CriticalSectionLock lock(m_temporaryTableLock);
        if (!m_temporaryTableManager)
        {
            m_temporaryTableManager = std::make_unique<TolvaTemporaryTableManager>(
                &m_settings, GetClientFactory(), GetHDFSFileManager(), GetConnectionLog(),
                GetCurrentDatabaseManager()->GetCurrentCatalog());
        }
        return m_temporaryTableManager.get();
    }

    HDFSFileManager* TolvaConnection::GetHDFSFileManager()
    {
        CriticalSectionLock lock(m_temporaryTableLock);
        if (!m_hdfsFileManager)
        {
            m_hdfsFileManager = std::make_unique<HDFSFileManager>(
                m_settings.m_webHDFSHost + ":" + std::to_string(m_settings.m_webHDFSPort), &m_settings, GetConnectionLog());
        }
        return m_hdfsFileManager.get();
    }

    TolvaUniqueColumnNameManager* TolvaConnection::GetUniqueColumnNameManager()
    {
        return m_uniqueColumnNameManager.get();
    }

    void TolvaConnection::SetCurrentCatalog(const kelvo_string& in_catalog)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECTION_NAMESPACE, CONNECTION_CLASS);
        // The catalog is one the server or the driver has already taken: it is recorded, not
        // checked again as an application's choice would be.
        const CatalogRecordingScope recording;
        DSIConnection::SetProperty(DSI::DSI_CONN_CURRENT_CATALOG,
                                   AttributeData::MakeNewWStringAttributeData(kelvo_wstring::CreateFromUTF8(in_catalog)));
    }

    void TolvaConnection::GetServerNameAndVersion(bool& out_isSparkSql, kelvo_string& out_serverVersion)
    {
        if (m_settings.m_serverName.empty())
        {
            const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
            m_settings.m_serverName = client->GetServerName();
        }
        if ("Livy JDBC" == m_settings.m_serverName)
        {
            m_settings.m_serverName = "Spark SQL";
            m_settings.m_isLivyServer = true;
        }
        out_isSparkSql = ("Spark SQL" == m_settings.m_serverName);
        if ("UNKNOWN" == m_settings.m_sparkVersion)
        {
            const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
            out_serverVersion = client->GetServerVersion();
            return;
        }
        out_serverVersion = m_settings.m_sparkVersion;
    }

    void TolvaConnection::SetTelemetryHandler(std::unique_ptr<TolvaTelemetryHandler> in_handler)
    {
        InstallTelemetryHandler(std::move(in_handler));
        GetConnectionLog()->SetTelemetryHandler(m_telemetryHandler);
    }

    void TolvaConnection::InstallTelemetryHandler(std::unique_ptr<TolvaTelemetryHandler> in_handler)
    {
        // A running handler is stopped before it goes, never deleted while it works; the
        // logger lets it go too.
        StopTelemetry();
        GetConnectionLog()->SetTelemetryHandler(nullptr);
        m_telemetryHandler = std::move(in_handler);
        m_settings.m_telemetryHandler = m_telemetryHandler.get();
    }

}
