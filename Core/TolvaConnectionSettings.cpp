// The key negotiation of a connection: which keys the ODBC layer must still ask for before
// a connect, and the authentication facts it decides on the way.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Core/TolvaConnectKeyReader.h"
#include "Core/TolvaConnection.h"
#include "Core/TolvaSettingsReader.h"
#include "DriverCommon/TolvaSettingKeys.h"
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

        /// Announces as optional every key the table offers where the given offer stands.
        void AnnounceOptionalOf(std::initializer_list<TolvaSettingOffer> in_offers,
                                const DSI::DSIConnSettingRequestMap& in_settings,
                                DSI::DSIConnSettingResponseMap& io_response)
        {
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                if (in_offers.end() != std::find(in_offers.begin(), in_offers.end(), key->m_offer))
                {
                    DSI::DSIConnection::VerifyOptionalSetting(key->Name(), in_settings, io_response, true);
                }
            }
        }

        void AnnounceOptional(const TolvaSettingKey& in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                              DSI::DSIConnSettingResponseMap& io_response)
        {
            DSI::DSIConnection::VerifyOptionalSetting(in_key.Name(), in_settings, io_response, true);
        }

        void AnnounceRequired(const TolvaSettingKey& in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                              DSI::DSIConnSettingResponseMap& io_response, Support::ILogger* in_logger,
                              const DSConnectionSettingProperties& in_properties)
        {
            DSConnectionUtils::VerifyRequiredSetting(in_key.Name(), in_settings, io_response, in_logger,
                                                     in_properties);
        }

        bool ReadBoolean(const TolvaSettingKey& in_key, const DSI::DSIConnSettingRequestMap& in_settings,
                         Support::ILogger* in_logger, const DSConnectionSettingProperties& in_properties)
        {
            bool value = false;
            const kelvo_wstring key = TolvaConnectKeyReader::Asked(in_key, TolvaSettingType::FLAG);
            DSConnectionUtils::ReadBooleanSetting(key, in_settings, value, false, in_logger, in_properties);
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

        AnnounceOptional(Keys::DriverConfigTakePrecedence, in_settings, out_response);
        AnnounceRequired(Keys::Host, in_settings, out_response, log, *properties);
        AnnounceOptionalOf({TolvaSettingOffer::FIRST, TolvaSettingOffer::FIRST_AND_LATE}, in_settings, out_response);

        std::int32_t serverType = TolvaUtils::IsOCIDriver() ? 4 : 3;
        TolvaSettingsReader::ReadSparkServerType(in_settings, serverType, *properties, log);
        if (1 == serverType)
        {
            AnnounceRequired(Keys::Port, in_settings, out_response, log, *properties);
        }
        else
        {
            AnnounceOptional(Keys::ServiceDiscoveryMode, in_settings, out_response);
            std::int32_t discoveryMode = 0;
            TolvaSettingsReader::ReadServiceDiscoveryMode(in_settings, discoveryMode, *properties, log);
            TolvaUtils::ApplyServiceDiscoverySuppression(discoveryMode);
            if (0 == discoveryMode)
            {
                if ((4 != serverType) && (5 != serverType))
                {
                    AnnounceRequired(Keys::Port, in_settings, out_response, log, *properties);
                }
            }
            else if (1 == discoveryMode)
            {
                AnnounceRequired(Keys::ZKNamespace, in_settings, out_response, log, *properties);
            }
            else if (2 == discoveryMode)
            {
                AnnounceOptional(Keys::AOSS_AuthMech, in_settings, out_response);
                std::int32_t aossMechanism = 0;
                TolvaSettingsReader::ReadAuthMech(in_settings, aossMechanism, *properties, log, kelvo_wstring(KELVO_AOSS_KEY_PREFIX));
                if (3 == aossMechanism)
                {
                    DSConnectionUtils::UpdateUidPwdConnectionSettings(
                        in_settings, out_response, *TolvaUtils::GetAOSSUidPwdKeySet(), log, *properties);
                }
                DSConnectionUtils::UpdateSslConnectionSettings(in_settings, out_response, log,
                                                               *TolvaUtils::GetAOSSSSLKeySet(), *properties);
            }

            AnnounceOptional(Keys::ThriftTransport, in_settings, out_response);
            std::int32_t transport = 1;
            TolvaSettingsReader::ReadThriftTransport(in_settings, transport, *properties, log);
            AnnounceOptional(Keys::SSL, in_settings, out_response);
            bool enableSsl = ReadBoolean(Keys::SSL, in_settings, log, *properties);
            std::int32_t mechanism = static_cast<std::int32_t>(TolvaUtils::GetDefaultAuthMech());
            TolvaSettingsReader::ReadAuthMech(in_settings, mechanism, *properties, log, kelvo_wstring());
            const bool isSamlCookieCaching = ReadBoolean(Keys::EnableSamlCookieCaching, in_settings, log, *properties);
            TolvaUtils::MapLegacyAuthMech(serverType, mechanism, transport, enableSsl);
            m_settings.m_authMech = mechanism;
            UpdateAuthMechSettings(in_settings, out_response, *properties, serverType, isSamlCookieCaching);

            if (1 == transport)
            {
                AnnounceOptional(Keys::UseOnlySSPI, in_settings, out_response);
            }
            else if (2 == transport)
            {
                AnnounceOptional(Keys::HTTPPath, in_settings, out_response);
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
            AnnounceOptionalOf({TolvaSettingOffer::LATE, TolvaSettingOffer::FIRST_AND_LATE}, in_settings, out_response);
        }

        DSConnectionUtils::UpdateHttpProxyConnectionSettings(in_settings, out_response, log, *TolvaUtils::GetProxyKeySet(),
                                                             *properties);
        ThriftExtension::TEConnectionUtils::UpdateConnectionSettings(in_settings, out_response, log, *properties);

        LogConnectionSettingMaps(in_settings, out_response, log, GetMaskedSettingKeys());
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
            AnnounceOptionalOf({TolvaSettingOffer::KERBEROS}, in_settings, io_response);
        }
        else if (2 == mechanism)
        {
            AnnounceOptional(Keys::UID, in_settings, io_response);
        }
        else if ((4 != serverType) && (5 != serverType))
        {
            const bool isUserPassword = (3 == mechanism) || (5 == mechanism) || (6 == mechanism);
            const bool isCachedSaml = (12 == mechanism) && in_isSamlCookieCaching;
            if (isUserPassword)
            {
                AnnounceRequired(Keys::UID, in_settings, io_response, log, in_properties);
                kelvo_string encrypted;
                const kelvo_wstring encryptedKey =
                    TolvaConnectKeyReader::Asked(Keys::EncryptedPWD, TolvaSettingType::TEXT);
                if (DSConnectionUtils::ReadUTF8StringSetting(encryptedKey, in_settings, encrypted, false, log,
                                                             in_properties))
                {
                    AnnounceOptional(Keys::PWD, in_settings, io_response);
                }
                else
                {
                    AnnounceRequired(Keys::PWD, in_settings, io_response, log, in_properties);
                }
            }
            else if (isCachedSaml)
            {
                AnnounceOptional(Keys::UID, in_settings, io_response);
                AnnounceOptional(Keys::PWD, in_settings, io_response);
            }
        }

        if (11 != mechanism)
        {
            return;
        }
        std::uint32_t flow = 0;
        const kelvo_wstring flowKey = TolvaConnectKeyReader::Asked(Keys::Auth_Flow, TolvaSettingType::UNSIGNED_32);
        DSConnectionUtils::ReadUInt32Setting(flowKey, in_settings, flow, false, log, in_properties);
        if (flow <= 3)
        {
            m_settings.m_authFlow = static_cast<std::int32_t>(flow);
            m_settings.m_useJWTAssertion = ReadBoolean(Keys::UseJWTAssertion, in_settings, log, in_properties);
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
        const kelvo_wstring exchangeKey =
            TolvaConnectKeyReader::Asked(Keys::EnableMandatoryTokenExchange, TolvaSettingType::FLAG);
        DSConnectionUtils::ReadBooleanSetting(exchangeKey, in_settings, mandatoryExchange, false, log, in_properties);
        m_settings.m_enableMandatoryTokenExchange = mandatoryExchange;
    }
}
