// The key negotiation of a connection: which keys the ODBC layer must still ask for before
// a connect, and the authentication facts it decides on the way.

#include <cstdint>
#include <vector>

#include "Core/TolvaConnection.h"
#include "Core/TolvaSettingsReader.h"
#include "Support/KelvoLogging.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSConnectionSettingProperties;
    using DriverSupport::DSConnectionUtils;

    namespace
    {
        constexpr const char* NEGOTIATION_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* NEGOTIATION_CLASS = "QOConnection";

        /// The keys every connection may give, announced as optional in this order.
        constexpr const char16_t* NEGOTIATION_OPTIONAL_KEYS[] = {
            u"Schema", u"FastSQLPrepare", u"UseNativeQuery", u"AllowBasicAuthentication", u"FetchResultIdleTimeout",
            u"TestHeartbeatTransportError", u"BinaryColumnLength", u"DefaultStringColumnLength",
            u"RowsFetchedPerBlock", u"MaxBytesPerFetchRequest", u"SparkServerType", u"AuthMech",
            u"DecimalColumnScale", u"ConnectionTestTimeout", u"SysTblRowLimit", u"UseUnicodeSqlCharacterTypes",
            u"ShowSystemTable", u"SocketTimeout", u"AutoReconnect", u"DelegationUserIDCase", u"DelegationUID",
            u"EnableStragglerDownloadMitigation", u"StragglerDownloadMultiplier", u"StragglerDownloadQuantile",
            u"StragglerDownloadPadding", u"MaximumStragglersPerQuery", u"EnableSynchronousDownloadFallback",
            u"EnableAsyncQueryCancellation", u"ThrowOnUnsupportedPkFkRestriction"};

        constexpr const char16_t* NEGOTIATION_LATE_OPTIONAL_KEYS[] = {
            u"AsyncExecPollInterval", u"ForceSynchronousExec", u"DelegationUID", u"GetTablesWithQuery",
            u"InvalidSessionAutoRecover"};

        constexpr const char16_t* NEGOTIATION_KERBEROS_KEYS[] = {
            u"KrbHostFQDN", u"KrbServiceName", u"KrbRealm", u"DelegateKrbCreds", u"ServicePrincipalCanonicalization",
            u"MaxOutputTokenBuffSize", u"InitOutputTokenBuffSize", u"OutputTokenBuffSizeInc"};

        void AnnounceOptional(const char16_t* in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                              DSI::DSIConnSettingResponseMap& io_response)
        {
            DSI::DSIConnection::VerifyOptionalSetting(kelvo_wstring(in_key), in_settings, io_response, true);
        }

        void AnnounceRequired(const char16_t* in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                              DSI::DSIConnSettingResponseMap& io_response, Support::ILogger* in_logger,
                              const DSConnectionSettingProperties& in_properties)
        {
            DSConnectionUtils::VerifyRequiredSetting(kelvo_wstring(in_key), in_settings, io_response, in_logger,
                                                     in_properties);
        }

        bool ReadBoolean(const char16_t* in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                         Support::ILogger* in_logger, const DSConnectionSettingProperties& in_properties)
        {
            bool value = false;
            DSConnectionUtils::ReadBooleanSetting(kelvo_wstring(in_key), in_settings, value, false, in_logger,
                                                  in_properties);
            return value;
        }
    }

    void TolvaConnection::UpdateConnectionSettings(
        const DSI::DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& out_response)
    {
        Support::ILogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, NEGOTIATION_NAMESPACE, NEGOTIATION_CLASS);
        const std::unique_ptr<DSConnectionSettingProperties> properties = GetConnectionSettingProperties(in_settings);

        AnnounceOptional(u"DriverConfigTakePrecedence", in_settings, out_response);
        AnnounceRequired(u"Host", in_settings, out_response, log, *properties);
        for (const char16_t* key : NEGOTIATION_OPTIONAL_KEYS)
        {
            AnnounceOptional(key, in_settings, out_response);
        }

        std::int32_t serverType = TolvaUtils::IsOCIDriver() ? 4 : 3;
        TolvaSettingsReader::ReadSparkServerType(in_settings, serverType, *properties, log);
        if (1 == serverType)
        {
            AnnounceRequired(u"Port", in_settings, out_response, log, *properties);
        }
        else
        {
            AnnounceOptional(u"ServiceDiscoveryMode", in_settings, out_response);
            std::int32_t discoveryMode = 0;
            TolvaSettingsReader::ReadServiceDiscoveryMode(in_settings, discoveryMode, *properties, log);
            TolvaUtils::ApplyServiceDiscoverySuppression(discoveryMode);
            if (0 == discoveryMode)
            {
                if ((4 != serverType) && (5 != serverType))
                {
                    AnnounceRequired(u"Port", in_settings, out_response, log, *properties);
                }
            }
            else if (1 == discoveryMode)
            {
                AnnounceRequired(u"ZKNamespace", in_settings, out_response, log, *properties);
            }
            else if (2 == discoveryMode)
            {
                AnnounceOptional(u"AOSS_AuthMech", in_settings, out_response);
                std::int32_t aossMechanism = 0;
                TolvaSettingsReader::ReadAuthMech(in_settings, aossMechanism, *properties, log, kelvo_wstring(u"AOSS_"));
                if (3 == aossMechanism)
                {
                    DSConnectionUtils::UpdateUidPwdConnectionSettings(
                        in_settings, out_response, *TolvaUtils::GetAOSSUidPwdKeySet(), log, *properties);
                }
                DSConnectionUtils::UpdateSslConnectionSettings(in_settings, out_response, log,
                                                               *TolvaUtils::GetAOSSSSLKeySet(), *properties);
            }

            AnnounceOptional(u"ThriftTransport", in_settings, out_response);
            std::int32_t transport = 1;
            TolvaSettingsReader::ReadThriftTransport(in_settings, transport, *properties, log);
            AnnounceOptional(u"SSL", in_settings, out_response);
            bool enableSsl = ReadBoolean(u"SSL", in_settings, log, *properties);
            std::int32_t mechanism = static_cast<std::int32_t>(TolvaUtils::GetDefaultAuthMech());
            TolvaSettingsReader::ReadAuthMech(in_settings, mechanism, *properties, log, kelvo_wstring());
            const bool isSamlCookieCaching = ReadBoolean(u"EnableSamlCookieCaching", in_settings, log, *properties);
            TolvaUtils::MapLegacyAuthMech(serverType, mechanism, transport, enableSsl);
            m_settings.m_authMech = mechanism;
            UpdateAuthMechSettings(in_settings, out_response, *properties, serverType, isSamlCookieCaching);

            if (1 == transport)
            {
                AnnounceOptional(u"UseOnlySSPI", in_settings, out_response);
            }
            else if (2 == transport)
            {
                AnnounceOptional(u"HTTPPath", in_settings, out_response);
                ThriftExtension::TEHTTPSettings& http = m_settings.m_httpSettings;
                http.m_retriableHttpApiNames.insert("GetOperationStatus");
                http.m_retriableHttpStatusCodes.insert(503);
                const std::vector<std::int32_t> codes(http.m_retriableHttpStatusCodes.begin(),
                                                      http.m_retriableHttpStatusCodes.end());
                ThriftExtension::TEConnectionUtils::ReadHTTPRetrySettings(
                    in_settings, out_response, http, log, *properties, codes.data(),
                    static_cast<std::int16_t>(codes.size()));
            }
            if (enableSsl)
            {
                DSConnectionUtils::UpdateSslConnectionSettings(in_settings, out_response, log,
                                                               *TolvaUtils::GetSSLKeySet(), *properties);
            }
            for (const char16_t* key : NEGOTIATION_LATE_OPTIONAL_KEYS)
            {
                AnnounceOptional(key, in_settings, out_response);
            }
        }

        DSConnectionUtils::UpdateHttpProxyConnectionSettings(in_settings, out_response, log, *TolvaUtils::GetProxyKeySet(),
                                                             *properties);
        ThriftExtension::TEConnectionUtils::UpdateConnectionSettings(in_settings, out_response, log, *properties);

        std::vector<kelvo_string> sensitiveKeys{"Auth_AccessToken", "Auth_RefreshToken"};
        LogConnectionSettingMaps(in_settings, out_response, log, sensitiveKeys);
    }

    void TolvaConnection::UpdateAuthMechSettings(
        const DSI::DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        const DSConnectionSettingProperties& in_properties,
        std::int32_t in_serverType,
        bool in_isSamlCookieCaching)
    {
        Support::ILogger* const log = GetConnectionLog();
        const std::int32_t mechanism = m_settings.m_authMech;
        const std::int32_t serverType = in_serverType;
        if (1 == mechanism)
        {
            for (const char16_t* key : NEGOTIATION_KERBEROS_KEYS)
            {
                AnnounceOptional(key, in_settings, io_response);
            }
        }
        else if (2 == mechanism)
        {
            AnnounceOptional(u"UID", in_settings, io_response);
        }
        else if ((4 != serverType) && (5 != serverType))
        {
            const bool isUserPassword = (3 == mechanism) || (5 == mechanism) || (6 == mechanism);
            const bool isCachedSaml = (12 == mechanism) && in_isSamlCookieCaching;
            if (isUserPassword)
            {
                AnnounceRequired(u"UID", in_settings, io_response, log, in_properties);
                kelvo_string encrypted;
                if (DSConnectionUtils::ReadUTF8StringSetting(kelvo_wstring(u"EncryptedPWD"), in_settings, encrypted,
                                                             false, log, in_properties))
                {
                    AnnounceOptional(u"PWD", in_settings, io_response);
                }
                else
                {
                    AnnounceRequired(u"PWD", in_settings, io_response, log, in_properties);
                }
            }
            else if (isCachedSaml)
            {
                AnnounceOptional(u"UID", in_settings, io_response);
                AnnounceOptional(u"PWD", in_settings, io_response);
            }
        }

        if (11 != mechanism)
        {
            return;
        }
        std::uint32_t flow = 0;
        DSConnectionUtils::ReadUInt32Setting(kelvo_wstring(u"Auth_Flow"), in_settings, flow, false, log, in_properties);
        if (flow <= 3)
        {
            m_settings.m_authFlow = static_cast<std::int32_t>(flow);
            m_settings.m_useJWTAssertion = ReadBoolean(u"UseJWTAssertion", in_settings, log, in_properties);
        }
        static constexpr std::int32_t FLOW_KINDS[] = {8, 5, 6, 7};
        m_settings.m_oauthSettings.UpdateConnectionSettings(FLOW_KINDS[m_settings.m_authFlow & 3], in_settings,
                                                            io_response, log, *TolvaUtils::GetOAuthClientKeySet(),
                                                            nullptr, in_properties);
        if (m_settings.m_useJWTAssertion)
        {
            DSConnectionUtils::UpdateUidPwdConnectionSettings(in_settings, io_response,
                                                              *TolvaUtils::GetOAuthClientKeySet(), log, in_properties);
        }
        bool mandatoryExchange = true;
        DSConnectionUtils::ReadBooleanSetting(kelvo_wstring(u"EnableMandatoryTokenExchange"), in_settings,
                                              mandatoryExchange, false, log, in_properties);
        m_settings.m_enableMandatoryTokenExchange = mandatoryExchange;
    }
}
