#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include <chrono>
#include <cstring>
#include <limits>

#include <boost/regex.hpp>
#include <jwt.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-hadoop-driveroauthsupport/Source/ClientCredentialAuth/ClientCredentialAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/ManagedIdentityAuth/ManagedIdentityAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/PkceAuth/PkceAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/StandardizedServiceAuthJWT.h"
#include "shared-hadoop-driveroauthsupport/Source/TokenExchange/TokenExchange.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* OAUTH_PROVIDER_CLASS = "OAuthProvider";
        constexpr const char* OAUTH_FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";
        constexpr const char* OAUTH_JWT_BEARER_GRANT = "urn:ietf:params:oauth:grant-type:jwt-bearer";
        constexpr const char* OAUTH_EXCHANGE_PATH = "/oidc/v1/token";

        /// The file time moved by the seconds, held within 1 and the largest file time.
        std::uint64_t AddSecondsSaturated(std::uint64_t in_fileTime, std::int64_t in_seconds)
        {
            constexpr std::uint64_t MAX_VALUE = std::numeric_limits<std::uint64_t>::max();
            constexpr std::uint64_t MAX_SECONDS = MAX_VALUE / OAuthProvider::FILE_TIME_UNITS_PER_SECOND;
            if (in_seconds >= 0)
            {
                const std::uint64_t delta =
                    std::min<std::uint64_t>(static_cast<std::uint64_t>(in_seconds), MAX_SECONDS) *
                    OAuthProvider::FILE_TIME_UNITS_PER_SECOND;
                return (in_fileTime > MAX_VALUE - delta) ? MAX_VALUE : in_fileTime + delta;
            }
            // The magnitude without negating the smallest value.
            const std::uint64_t magnitude = static_cast<std::uint64_t>(-(in_seconds + 1)) + 1;
            const std::uint64_t delta = std::min(magnitude, MAX_SECONDS) * OAuthProvider::FILE_TIME_UNITS_PER_SECOND;
            return (in_fileTime > delta) ? in_fileTime - delta : 1;
        }

        /// Owns a decoded token.
        struct OAuthDecodedJwt
        {
            ~OAuthDecodedJwt()
            {
                jwt_free(m_jwt);
            }

            jwt_t* m_jwt = nullptr;
        };
    }

    std::unique_ptr<OAuthProvider> OAuthProvider::CreateProvider(
        std::int32_t in_flowType,
        OAuthSettings& in_settings,
        Support::ILogger* in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        switch (in_flowType)
        {
            case OAUTH_FLOW_JWT_ASSERTION:
                return std::make_unique<StandardizedServiceAuthJWT>(in_settings, in_log);
            case OAUTH_FLOW_CLIENT_CREDENTIALS:
                return std::make_unique<ClientCredentialAuth>(in_settings, in_log);
            case OAUTH_FLOW_BROWSER:
                return std::make_unique<PkceAuth>(in_settings, in_log);
            case OAUTH_FLOW_MANAGED_IDENTITY:
                return std::make_unique<ManagedIdentityAuth>(in_settings, in_log);
            case OAUTH_FLOW_TOKEN_EXCHANGE:
                return std::make_unique<TokenExchange>(in_settings, in_log);
            default:
                ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthUnknownMech",
                                {Support::NumberConverter::ConvertInt32ToString(in_flowType)});
        }
    }

    OAuthProvider::OAuthProvider(OAuthSettings& in_settings, bool in_refreshWhenExpired, Support::ILogger* in_log) :
        m_settings(&in_settings),
        m_restAction(in_settings.GetValue(Keys::AuthorizationUrl.Name()).GetAsUTF8(), in_settings.m_proxySettings,
                     in_settings.m_proxyKerberosTokenFactory, in_settings.m_sslSettings, in_log),
        m_log(in_log),
        m_expireTime(0),
        m_expireBuffer(30),
        m_refreshWhenExpired(in_refreshWhenExpired),
        m_mandatoryTokenExchange(false)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        OAuthSettings::ValueMap& values = in_settings.m_values;
        const kelvo_wstring renewLimitKey(Keys::TokenRenewLimit.m_name);
        if (in_settings.HasValue(renewLimitKey))
        {
            m_expireBuffer =
                static_cast<std::int64_t>(Support::NumberConverter::ConvertWStringToUInt32(values[renewLimitKey], true)) * 60;
        }
        const kelvo_wstring codesKey(Keys::RetriableResponseCodes.m_name);
        if (in_settings.HasValue(codesKey))
        {
            std::vector<std::string> fields;
            Support::SplitString(values[codesKey].GetAsUTF8(), ',', fields);
            for (std::string& field : fields)
            {
                Support::TrimLeft(field);
                Support::TrimRight(field);
            }
            m_restAction.SetRetriableCodes(std::move(fields));
            const kelvo_wstring timeoutKey(Keys::OAuthRequestRetryTimeout.m_name);
            const kelvo_wstring delayKey(Keys::OAuthRequestRetryDelay.m_name);
            if (!in_settings.HasValue(timeoutKey))
            {
                values[timeoutKey] = kelvo_wstring(u"120");
            }
            if (!in_settings.HasValue(delayKey))
            {
                values[delayKey] = kelvo_wstring(u"3");
            }
            m_restAction.SetRetryTimeout(Support::NumberConverter::ConvertStringToInt32(values[timeoutKey].GetAsUTF8(), true));
            m_restAction.SetRetryDelay(Support::NumberConverter::ConvertStringToInt32(values[delayKey].GetAsUTF8(), true));
        }
    }

    OAuthProvider::~OAuthProvider()
    {
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "~OAuthProvider");
    }

    std::string OAuthProvider::GetSettingValue(const char16_t* in_key) const
    {
        return m_settings->GetValue(kelvo_wstring(in_key)).GetAsUTF8();
    }

    const std::string& OAuthProvider::GetAccessToken()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        RefreshAccessToken(false);
        return m_accessToken;
    }

    void OAuthProvider::SetAccessToken(std::string)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthErrorSetAccessTokenNotSupported");
    }

    void OAuthProvider::RefreshAccessToken(bool in_force)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        const bool due = in_force || m_accessToken.empty() || (m_refreshWhenExpired && IsExpired());
        if (!due)
        {
            return;
        }
        if (m_refreshToken.empty())
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthNoRefreshToken");
        }
        ObtainAccessTokenFromRefreshToken();
    }

    void OAuthProvider::ParseJson(const std::string& in_body, rapidjson::Document& out_document)
    {
        const int error = DriverSupport::DSJSONUtils::Parse(in_body.data(), in_body.size(), out_document);
        if (0 != error)
        {
            ThrowOAuthJsonParseError(error);
        }
    }

    bool OAuthProvider::TakeAccessToken(const rapidjson::Document& in_document)
    {
        m_accessToken.clear();
        m_accessToken = GetJsonString(in_document, "access_token");
        if (m_accessToken.empty() || (200 != m_restAction.GetHttpResponseCode()))
        {
            return false;
        }
        SetExpireTime(GetExpiresIn(in_document));
        return true;
    }

    void OAuthProvider::TakeRefreshToken(const rapidjson::Document& in_document)
    {
        const std::string refreshToken = GetJsonString(in_document, "refresh_token");
        if (!refreshToken.empty())
        {
            m_refreshToken = refreshToken;
        }
    }

    std::string OAuthProvider::PostForm(const std::string& in_url, const std::string& in_body)
    {
        m_restAction.SetBaseUrl(in_url);
        m_restAction.SetEndpoint("");
        m_restAction.SetBody(in_body);
        std::string response;
        m_restAction.Post(OAUTH_FORM_CONTENT_TYPE, response);
        return response;
    }

    void OAuthProvider::ObtainAccessTokenFromRefreshToken()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        if (m_refreshToken.empty())
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthNoRefreshToken");
        }
        const std::string body = OAuthFormBody({{"client_id", m_clientId},
                                                {"client_secret", m_clientSecret},
                                                {"refresh_token", m_refreshToken},
                                                {"grant_type", "refresh_token"}}) +
                                 "&prettyPrint=false";
        const std::string response = PostForm(m_tokenEndpoint, body);
        rapidjson::Document document;
        ParseJson(response, document);
        if (TakeAccessToken(document))
        {
            TakeRefreshToken(document);
            return;
        }
        ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail", {GetJsonString(document, "error")});
    }

    std::string OAuthProvider::GetMandatoryTokenExchangeData()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        OAuthFormFields fields{{"grant_type", OAUTH_JWT_BEARER_GRANT}, {"assertion", m_accessToken}, {"scope", "sql"}};
        const std::string clientId = GetSettingValue(Keys::Identity_Federation_Client_Id.m_name);
        const std::string returnOriginal = GetSettingValue(Keys::Return_Original_Token.m_name);
        const bool keep = returnOriginal.empty() || !(("0" == returnOriginal) || Support::EqualsNoCase(returnOriginal, "false"));
        if (!clientId.empty())
        {
            fields.emplace_back("identity_federation_client_id", clientId);
        }
        else if (keep)
        {
            fields.emplace_back("return_original_token_if_authenticated", "true");
        }
        const std::string body = OAuthFormBody(fields);
        if (Support::Impl::ShouldLogOrTr4ce(m_log, Support::LOG_DEBUG))
        {
            std::string masked = body;
            DriverSupport::DSStringUtils::RegexReplace("assertion=[^&]*", "assertion=***", masked, m_log);
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "TokenExchangeData: %s", masked.c_str());
        }
        return body;
    }

    void OAuthProvider::AddRequestHeaders()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
    }

    std::uint64_t OAuthProvider::GetCurrentFileTime()
    {
        const std::int64_t units = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
        return static_cast<std::uint64_t>(units) + (UNIX_EPOCH_FILE_TIME_SECONDS * FILE_TIME_UNITS_PER_SECOND);
    }

    void OAuthProvider::SetExpireTime(std::int64_t in_secondsFromNow)
    {
        m_expireTime = AddSecondsSaturated(GetCurrentFileTime(), in_secondsFromNow);
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Access token expiry time (100ns intervals in Windows): %llu",
                        static_cast<unsigned long long>(m_expireTime));
    }

    void OAuthProvider::SetExpireTimestamp(std::uint64_t in_unixSeconds)
    {
        constexpr std::uint64_t MAX_UNIX_SECONDS =
            std::numeric_limits<std::uint64_t>::max() / FILE_TIME_UNITS_PER_SECOND - UNIX_EPOCH_FILE_TIME_SECONDS;
        m_expireTime = (in_unixSeconds > MAX_UNIX_SECONDS)
                           ? std::numeric_limits<std::uint64_t>::max()
                           : (in_unixSeconds + UNIX_EPOCH_FILE_TIME_SECONDS) * FILE_TIME_UNITS_PER_SECOND;
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Access token expiry time (100ns intervals in Windows): %llu",
                        static_cast<unsigned long long>(m_expireTime));
    }

    std::uint64_t OAuthProvider::GetExpireTime() const
    {
        const std::uint64_t now = GetCurrentFileTime();
        return (m_expireTime > now) ? (m_expireTime - now) : 0;
    }

    bool OAuthProvider::IsExpired() const
    {
        if (0 == m_expireTime)
        {
            return true;
        }
        const std::uint64_t threshold = AddSecondsSaturated(m_expireTime, -m_expireBuffer);
        const std::uint64_t now = GetCurrentFileTime();
        const std::uint64_t buffer = (m_expireTime > threshold) ? (m_expireTime - threshold) : 0;
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                        "Current time is (100ns intervals in Windows): %llu. Access token expiry time with expire buffer (100ns "
                        "intervals in Windows): %llu. The expiry buffer is (100ns intervals in Windows): %llu",
                        static_cast<unsigned long long>(now), static_cast<unsigned long long>(threshold),
                        static_cast<unsigned long long>(buffer));
        return now > threshold;
    }

    bool OAuthProvider::ExchangeTokenIfNeeded(const std::string& in_host)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        if (!m_mandatoryTokenExchange)
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Mandatory token exchange is not enabled");
            return false;
        }
        if (!in_host.empty() && IsJWTIssuerSameAsHost(m_accessToken, in_host, m_log))
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                            "Issuer and the host is same, do no need to exchange the token.");
            return false;
        }
        m_restAction.SetBaseUrl("https://" + in_host + OAUTH_EXCHANGE_PATH);
        m_restAction.SetEndpoint("");
        m_restAction.SetBody(GetMandatoryTokenExchangeData());
        AddRequestHeaders();
        std::string response;
        try
        {
            m_restAction.Post(OAUTH_FORM_CONTENT_TYPE, response);
        }
        catch (...)
        {
            m_restAction.SetHeader({});
            throw;
        }
        m_restAction.SetHeader({});
        try
        {
            std::string failure;
            const long status = m_restAction.GetHttpResponseCode();
            rapidjson::Document document;
            int parseError = 0;
            if (200 != status)
            {
                failure = "response code: " + std::to_string(status) + ". The server response is:" + response;
            }
            else if (0 != (parseError = DriverSupport::DSJSONUtils::Parse(response.data(), response.size(), document)))
            {
                failure = "Could not parse the server response for token exhchange: " +
                          DriverSupport::DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8();
            }
            else
            {
                const std::string accessToken = GetJsonString(document, "access_token");
                const std::string tokenType = GetJsonString(document, "token_type");
                if (accessToken.empty() || tokenType.empty())
                {
                    failure = "Could not get access token or/and token type.";
                }
                else
                {
                    KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Successfully exchanged for the new token.");
                    if (accessToken == m_accessToken)
                    {
                        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                                        "The exchanged token is the same as the original token.");
                    }
                    m_accessToken = accessToken;
                    m_tokenType = tokenType;
                    SetExpireTime(GetExpiresIn(document));
                    TakeRefreshToken(document);
                    return true;
                }
            }
            KELVO_LOG_ERROR(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Failed to exchange the token: %s", failure.c_str());
            KELVO_TRACE(1, "Kelvo::DriverOAuthSupport::OAuthProvider::ExchangeTokenIfNeeded: Failed to exchange the token: %s",
                        failure.c_str());
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail", {failure});
        }
        catch (...)
        {
            // With the fallback allowed the original token serves (logged); otherwise the error goes on.
            const std::string fallback = GetSettingValue(Keys::Fallback_To_Original_Token.m_name);
            if (fallback.empty() || ("1" == fallback) || Support::EqualsNoCase(fallback, "true"))
            {
                KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                                  "Failed to exchange the token, will use the original token.");
                return false;
            }
            throw;
        }
    }

    bool OAuthProvider::IsJWTIssuerSameAsHost(const std::string& in_token, const std::string& in_host, Support::ILogger* in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS);
        const std::size_t firstDot = in_token.find('.');
        if ((std::string::npos == firstDot) || (std::string::npos == in_token.find('.', firstDot + 1)))
        {
            KELVO_LOG_WARNING(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                              "The token is not a valid JWT token, the issuer cannot be checked.");
            return false;
        }
        // Read, not verified: the issuer only decides whether an exchange is worth asking for,
        // and the service checks the token it receives either way.
        OAuthDecodedJwt decoded;
        if ((0 != jwt_decode(&decoded.m_jwt, in_token.c_str(), nullptr, 0)) || (nullptr == decoded.m_jwt))
        {
            KELVO_LOG_WARNING(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                              "Failed to decode the token, the issuer cannot be checked.");
            return false;
        }
        // The claims as JSON keep their types, which the library's typed getters do not.
        char* const grants = jwt_get_grants_json(decoded.m_jwt, nullptr);
        rapidjson::Document document;
        const bool parsed = (nullptr != grants) && (0 == DriverSupport::DSJSONUtils::Parse(grants, std::strlen(grants), document)) &&
                            document.IsObject();
        free(grants);
        if (!parsed)
        {
            KELVO_LOG_WARNING(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS,
                              "Failed to decode the token, the issuer cannot be checked.");
            return false;
        }
        const rapidjson::Value::ConstMemberIterator issuer = document.FindMember("iss");
        if (document.MemberEnd() == issuer)
        {
            KELVO_LOG_WARNING(in_log, OAUTH_NAMESPACE, OAUTH_PROVIDER_CLASS, "Could not find issuer of the token");
            return false;
        }
        if (!issuer->value.IsString() || (0 == issuer->value.GetStringLength()))
        {
            return false;
        }
        const std::string text(issuer->value.GetString(), issuer->value.GetStringLength());
        boost::smatch match;
        if (!boost::regex_search(text, match, boost::regex("(http|https)://([^/]+)")))
        {
            return false;
        }
        return match[2].str() == in_host;
    }

    std::string OAuthProvider::GetJsonString(const rapidjson::Document& in_document, const char* in_name)
    {
        if (!in_document.IsObject())
        {
            return std::string();
        }
        const rapidjson::Value::ConstMemberIterator member = in_document.FindMember(in_name);
        if ((in_document.MemberEnd() == member) || !member->value.IsString())
        {
            return std::string();
        }
        return std::string(member->value.GetString(), member->value.GetStringLength());
    }

    std::int32_t OAuthProvider::GetExpiresIn(const rapidjson::Document& in_document)
    {
        if (!in_document.IsObject())
        {
            return DEFAULT_EXPIRES_IN_SECONDS;
        }
        const rapidjson::Value::ConstMemberIterator member = in_document.FindMember("expires_in");
        if (in_document.MemberEnd() == member)
        {
            return DEFAULT_EXPIRES_IN_SECONDS;
        }
        if (member->value.IsInt())
        {
            return member->value.GetInt();
        }
        if (member->value.IsString())
        {
            try
            {
                return Support::NumberConverter::ConvertStringToInt32(
                    std::string(member->value.GetString(), member->value.GetStringLength()), true);
            }
            catch (const Support::ErrorException&)
            {
                return DEFAULT_EXPIRES_IN_SECONDS;
            }
        }
        return DEFAULT_EXPIRES_IN_SECONDS;
    }

    std::string OAuthProvider::GetJsonErrorText(const rapidjson::Document& in_document)
    {
        std::string text = GetJsonString(in_document, "error");
        const std::string description = GetJsonString(in_document, "error_description");
        if (!description.empty())
        {
            text += ":" + description;
        }
        return text;
    }
}
