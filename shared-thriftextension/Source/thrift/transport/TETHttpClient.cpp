#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <algorithm>
#include <sstream>

#include <thrift/transport/TTransportException.h>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TETSSLException;
    using apache::thrift::transport::TTransport;

    namespace
    {
        constexpr const char* HTTP_CLIENT_CLASS = "TETHttpClient";
        constexpr const char* HTTP_CLIENT_CRLF = "\r\n";

        /// True when the text holds a byte that would end or split a header line.
        bool HttpClientHasLineBreak(const kelvo_string& in_text)
        {
            return kelvo_string::npos != in_text.find_first_of(std::string_view("\r\n\0", 3));
        }

        /// Refuses a header whose name or value could inject another header or a body. The
        /// error names the header (control bytes shown as '?'), never its value.
        void HttpClientCheckHeader(const kelvo_string& in_name, const kelvo_string& in_value)
        {
            if (HttpClientHasLineBreak(in_name) || HttpClientHasLineBreak(in_value))
            {
                kelvo_string shown = in_name;
                std::replace_if(shown.begin(), shown.end(), [](char c) { return ('\r' == c) || ('\n' == c) || ('\0' == c); }, '?');
                ThrowTEError(u"TEInvalidHTTPHeader", {shown});
            }
        }

        /// Appends "name: value" (or "name:value" with in_separator ":") and CR LF.
        void HttpClientAppendHeader(kelvo_string& io_block, const kelvo_string& in_name, const kelvo_string& in_value,
                                    const char* in_separator = ": ")
        {
            HttpClientCheckHeader(in_name, in_value);
            io_block.append(in_name).append(in_separator).append(in_value).append(HTTP_CLIENT_CRLF);
        }
    }

    TETHttpClient::TETHttpClient(
        std::shared_ptr<TTransport> in_transport,
        const kelvo_string& in_host,
        const kelvo_string& in_port,
        TESettings* in_settings,
        Support::ILogger* in_log,
        TEHTTPSettings* in_httpSettings) :
        TETHttpTransport(std::move(in_transport)),
        m_host(in_host),
        m_path(in_settings->m_httpPath),
        m_settings(in_settings),
        m_httpSettings((nullptr == in_httpSettings) ? &in_settings->m_httpSettings : in_httpSettings),
        m_log(in_log),
        m_userAgent(in_settings->m_httpUserAgent)
    {
        if (!in_port.empty())
        {
            m_portSuffix = ":" + in_port;
        }
        Initialize();
    }

    TETHttpClient::TETHttpClient(
        TTransport* in_transport,
        const kelvo_string& in_host,
        const kelvo_string& in_port,
        TESettings* in_settings,
        Support::ILogger* in_log,
        TEHTTPSettings* in_httpSettings) :
        TETHttpTransport(in_transport),
        m_host(in_host),
        m_path(in_settings->m_httpPath),
        m_settings(in_settings),
        m_httpSettings((nullptr == in_httpSettings) ? &in_settings->m_httpSettings : in_httpSettings),
        m_log(in_log),
        m_userAgent(in_settings->m_httpUserAgent)
    {
        if (!in_port.empty())
        {
            m_portSuffix = ":" + in_port;
        }
        Initialize();
    }

    TETHttpClient::~TETHttpClient() = default;

    void TETHttpClient::Initialize()
    {
        const std::shared_ptr<DriverSupport::Proxy>& proxy = m_settings->m_proxySettings;
        if (proxy && (1 == proxy->GetAuthType()))
        {
            m_proxyBasicCredentials = proxy->GetUser() + ":" + proxy->GetPassword();
            TEUtils::Base64EncodeString(m_proxyBasicCredentials);
        }
        SeedAuthCookies(*m_settings, m_httpSettings);
    }

    bool TETHttpClient::IsSAML() const
    {
        return (3 == m_settings->m_httpAuthType) && (1 == m_settings->m_oauthMech);
    }

    bool TETHttpClient::IsOAuthFlow1Or3() const
    {
        return (3 == m_settings->m_httpAuthType) && (0 == m_settings->m_oauthMech) &&
               ((1 == m_settings->m_oauthFlow) || (3 == m_settings->m_oauthFlow));
    }

    void TETHttpClient::open()
    {
        // A steady clock: a wall-clock step while connecting must not eat or extend the
        // sign-in's time.
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        TETHttpTransport::open();
        AccountSingleSignOnTime(start);
    }

    void TETHttpClient::AccountSingleSignOnTime(std::chrono::steady_clock::time_point in_openStart)
    {
        TESettings& settings = *m_settings;
        const bool saml = IsSAML() && (0 == settings.m_oauthFlow) && settings.m_samlSettings.m_extraSamlFlag &&
                          !settings.m_samlSettings.m_ssoWebServerTimeoutTakesPrecedence;
        const bool browserOAuth = (3 == settings.m_httpAuthType) && (0 == settings.m_oauthMech) &&
                                  (3 == settings.m_oauthFlow) &&
                                  !settings.m_oauthSettings.IsSettingTrue(Keys::OAuthWebServerTimeoutTakesPrecedence.Name());
        if (!saml && !browserOAuth)
        {
            return;
        }
        std::int64_t remaining = 0;
        const std::int64_t loginTimeout = settings.m_ssoLoginTimeout;
        if (0 != loginTimeout)
        {
            const std::int64_t elapsed =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - in_openStart).count();
            remaining = loginTimeout - elapsed;
            if (remaining <= 0)
            {
                ThrowTEError(u"TESSOLoginTimeout", {std::to_string(loginTimeout)});
            }
        }
        if (saml)
        {
            settings.m_samlSettings.m_ssoWebServerTimeout = static_cast<std::int32_t>(remaining);
        }
        else
        {
            settings.m_oauthSettings.m_values[Keys::OAuthWebserverTimeout.Name()] =
                kelvo_wstring::CreateFromUTF8(std::to_string(remaining));
        }
    }

    kelvo_string TETHttpClient::BuildRequestHeaders()
    {
        TESettings& settings = *m_settings;
        const std::size_t bodyLength = m_writeBuffer.size();
        const bool plainProxy =
            settings.m_proxySettings && !settings.m_isHostInProxyIgnoreList && !settings.m_sslSettings.m_enableSSL;
        HttpClientCheckHeader(m_host + m_portSuffix, m_path);

        kelvo_string block = "POST ";
        if (plainProxy)
        {
            block.append("http://").append(m_host).append(m_portSuffix);
        }
        block.append(m_path).append(" HTTP/1.1").append(HTTP_CLIENT_CRLF);
        HttpClientAppendHeader(block, "Host", m_host + m_portSuffix);
        if (plainProxy && (1 == settings.m_proxySettings->GetAuthType()))
        {
            HttpClientAppendHeader(block, "Proxy-Authorization", "Basic " + m_proxyBasicCredentials);
        }
        TESAMLSettings& saml = settings.m_samlSettings;
        if (!saml.m_ssoClientIdentifier.empty())
        {
            // The captured value keeps its leading blank: name, ":" and the value as received.
            HttpClientAppendHeader(block, saml.m_ssoClientIdentifierHeader, saml.m_ssoClientIdentifier, ":");
        }
        bool authCookieSent = false;
        block.append(BuildCookieHeader(*m_httpSettings, m_host, authCookieSent));
        block.append("Content-Type: application/x-thrift").append(HTTP_CLIENT_CRLF);
        block.append("Content-Length: ").append(std::to_string(bodyLength)).append(HTTP_CLIENT_CRLF);
        block.append("Accept: application/x-thrift").append(HTTP_CLIENT_CRLF);
        HttpClientAppendHeader(block, "User-Agent", m_userAgent);
        block.append("Cache-Control: no-cache").append(HTTP_CLIENT_CRLF);

        if (authCookieSent && settings.m_removeAuthHeader)
        {
            if (IsSAML())
            {
                settings.SetAccessToken(kelvo_string());
                saml.m_ssoClientIdentifier.clear();
            }
        }
        else
        {
            switch (settings.m_httpAuthType)
            {
                case 1:
                    HttpClientAppendHeader(block, "Authorization", "Basic " + settings.m_basicCredential);
                    break;
                case 2:
                {
                    if (nullptr == settings.m_kerberosTokenFactory)
                    {
                        ThrowTEError(u"TEKrbTokenFactoryNotInitialized");
                    }
                    kelvo_string token;
                    DriverSupport::DSCryptoUtils::GetBase64KerberosToken(*settings.m_kerberosTokenFactory, token);
                    HttpClientAppendHeader(block, "Authorization", "Negotiate " + token);
                    break;
                }
                case 3:
                {
                    const std::int32_t mech = settings.m_oauthMech;
                    const std::int32_t flow = settings.m_oauthFlow;
                    if ((0 == mech) || ((1 == mech) && (1 == flow)) || (2 == mech))
                    {
                        CheckOAuthAccessToken();
                        HttpClientAppendHeader(block, "Authorization", "Bearer " + settings.GetAccessToken());
                        if ((0 == mech) && (4 == flow))
                        {
                            const DriverOAuthSupport::OAuthSettings& oauth = settings.m_oauthSettings;
                            const kelvo_wstring management = oauth.GetValue(Keys::AzureSPManagementToken.m_name);
                            const kelvo_wstring workspace = oauth.GetValue(Keys::azure_workspace_resource_id.m_name);
                            if ((management.GetLength() > 0) && (workspace.GetLength() > 0))
                            {
                                HttpClientAppendHeader(block, "X-Quarventis-Azure-SP-Management-Token",
                                                       management.GetAsAnsiString());
                                HttpClientAppendHeader(block, "X-Quarventis-Azure-Workspace-Resource-Id",
                                                       workspace.GetAsAnsiString());
                            }
                        }
                    }
                    else if ((1 == mech) && (0 == flow))
                    {
                        if (!saml.m_ssoTokenResponsePort.empty())
                        {
                            HttpClientAppendHeader(block, saml.m_ssoTokenResponsePortHeader, saml.m_ssoTokenResponsePort);
                        }
                        const kelvo_string token = settings.GetAccessToken();
                        if (!token.empty())
                        {
                            HttpClientAppendHeader(block, "Authorization", "Bearer " + token);
                        }
                    }
                    break;
                }
                case 4:
                {
                    const kelvo_string body(reinterpret_cast<const char*>(m_writeBuffer.data()), bodyLength);
                    const kelvo_string digest = TEUtils::GetSHA256Base64Digest(body);
                    kelvo_string dateLine;
                    kelvo_string authorizationLine;
                    CreateSignature(digest, bodyLength, dateLine, authorizationLine);
                    block.append(authorizationLine).append(HTTP_CLIENT_CRLF);
                    block.append(dateLine).append(HTTP_CLIENT_CRLF);
                    block.append("x-content-sha256: ").append(digest).append(HTTP_CLIENT_CRLF);
                    break;
                }
                default:
                    break;
            }
        }
        for (const auto& header : settings.m_customHttpHeaders)
        {
            HttpClientAppendHeader(block, header.first, header.second);
        }
        block.append(HTTP_CLIENT_CRLF);
        return block;
    }

    void TETHttpClient::SendRequest()
    {
        for (int attempt = 0;; ++attempt)
        {
            // Built afresh for each attempt: a Negotiate token must not be replayed.
            const kelvo_string headers = BuildRequestHeaders();
            try
            {
                m_transport->write(reinterpret_cast<const std::uint8_t*>(headers.data()),
                                   static_cast<std::uint32_t>(headers.size()));
                std::size_t sent = 0;
                while (sent < m_writeBuffer.size())
                {
                    const std::size_t part = std::min<std::size_t>(m_writeBuffer.size() - sent, UINT32_MAX);
                    m_transport->write(m_writeBuffer.data() + sent, static_cast<std::uint32_t>(part));
                    sent += part;
                }
            }
            catch (const TETSSLException& e)
            {
                // A server that dropped an idle TLS connection fails the first write. Once the
                // request is flushed it may have run, so only a failed write is repeated.
                if (0 != attempt)
                {
                    throw;
                }
                KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_CLIENT_CLASS,
                               "TLS error while sending the request (%s); reopening the connection and sending again.",
                               e.what());
                m_transport->close();
                m_transport->open();
                continue;
            }
            m_transport->flush();
            return;
        }
    }

    void TETHttpClient::flush()
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_CLIENT_CLASS, "flush");
        SendRequest();
        m_writeBuffer.clear();
        m_readHeaders = true;
        ++m_httpSettings->m_httpRequestCount;
    }

    void TETHttpClient::CheckOAuthAccessToken()
    {
    }

    void TETHttpClient::CreateSignature(
        const kelvo_string& in_bodyDigest,
        std::size_t in_bodyLength,
        kelvo_string& out_dateHeader,
        kelvo_string& out_authorizationHeader)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_CLIENT_CLASS, "CreateSignature");
        const TEOCISettings& oci = m_settings->m_ociSettings;
        out_dateHeader = "date: " + TEUtils::GetCurrentHttpDate();
        Support::SharedPtr<TEAutoEVPPKey> key;
        kelvo_string token;
        oci.GetSigningCredentials(key, token);
        const kelvo_string keyId =
            token.empty() ? (oci.m_tenancyId + "/" + oci.m_userId + "/" + oci.m_fingerprint) : ("ST$" + token);
        const kelvo_string signingString = "(request-target): post " + m_path + "\n" + out_dateHeader + "\n" + "host: " +
                                           m_host + m_portSuffix + "\n" + "x-content-sha256: " + in_bodyDigest + "\n" +
                                           "content-type: application/x-thrift\n" +
                                           "content-length: " + std::to_string(in_bodyLength);
        kelvo_string signature;
        if (key.IsNull())
        {
            ThrowTEError(u"TERSASignatureError", {"no private key"});
        }
        TEUtils::SignRSASHA256(*key, signingString, signature);
        const kelvo_string authorization =
            "Signature headers=\"(request-target) date host x-content-sha256 content-type content-length\",keyId=\"" +
            keyId + "\",algorithm=\"rsa-sha256\",signature=\"" + signature + "\",version=\"1\"";
        HttpClientCheckHeader("Authorization", authorization);
        out_authorizationHeader = "Authorization: " + authorization;
    }
}
