#pragma once

// Helpers of the browser sign-in client tests: a fixture with the identity provider, the
// service test server behind a sign-in gate, the browser stand-in of SignInBrowserTestSupport.h
// (this test program started as "$BROWSER") and the connection settings.

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TSocket.h>

#include "ServiceTestServer/ServiceTestAuth.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/SignInBrowserTestSupport.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace KelvoTest
{
    /// The identity provider, the service behind a gate, the browser stand-in and the
    /// settings of one connection. The caches live in the fixture's folder.
    class WebSignInFixture
    {
    public:
        WebSignInFixture() :
            m_cacheHome("XDG_CACHE_HOME", m_folder / "cache"),
            m_configHome("XDG_CONFIG_HOME", m_folder / "config"),
            m_browser("BROWSER", SignInBrowserCommand(m_folder / "launches", m_idp.CaFile())),
            m_auth(std::make_shared<ServiceAuthState>())
        {
            m_settings.m_transportMode = 2;
            m_settings.m_httpPath = "/cliservice";
            m_settings.m_host = "127.0.0.1";
            m_settings.m_oauth2RedirectUrlPort = 0;
            m_settings.m_httpSettings.m_enableResetHttpConnectionWithApiInterval = false;
        }

        /// The OAuth 2.0 browser flow against the identity provider.
        void UseOAuth(const std::string& in_clientId = "browser-app")
        {
            m_settings.m_httpAuthType = 3;
            m_settings.m_oauthMech = 0;
            m_settings.m_oauthFlow = 3;
            Kelvo::DriverOAuthSupport::OAuthSettings& oauth = m_settings.m_oauthSettings;
            TrustIdentityProvider(oauth, m_idp);
            SetOAuthValues(oauth, {{"OAuth2AuthorizationEndPoint", m_idp.Url("/authorize")},
                                   {"AuthorizationUrl", m_idp.Url("/token")},
                                   {"Auth_Scope", "sql offline_access"},
                                   {"EnableTokenCache", "1"},
                                   {"OAuthWebserverTimeout", "120"}});
            // The client id of the browser flow, and the connection key that names it.
            oauth.m_browserCredential.m_uid = in_clientId;
            SetOAuthValues(oauth, {{"Auth_Client_ID", in_clientId}});
            StartService(MakeServiceBearerGate(
                m_auth, [this] { return m_idp.Jwks(); }, [this](const std::string& in_token) { return m_idp.IsLive(in_token); },
                [this](const std::string& in_token) { return m_idp.IsRevoked(in_token); }));
        }

        /// The SAML browser flow with the cookie cache.
        void UseSaml(bool in_cacheCookies = true)
        {
            m_settings.m_httpAuthType = 3;
            m_settings.m_oauthMech = 1;
            m_settings.m_oauthFlow = 0;
            Kelvo::ThriftExtension::TESAMLSettings& saml = m_settings.m_samlSettings;
            saml.m_samlAuthCookieName = "hive.server2.auth";
            saml.m_enableSamlCookieCaching = in_cacheCookies;
            saml.m_ssoWebServerPort = 0;
            m_settings.m_httpSettings.m_cookies["hive.server2.auth"] = Kelvo::ThriftExtension::TEHttpCookie();
            StartService(MakeServiceSamlGate(m_auth, m_idp.SamlUrl(),
                                             [this](const std::string& in_token) { return m_idp.IsSamlToken(in_token); }));
        }

        /// Oracle Cloud request signing with the console's tokens.
        void UseOci()
        {
            m_settings.m_httpAuthType = 4;
            Kelvo::ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
            oci.m_authUrl = m_idp.OciConsoleUrl();
            oci.m_webServerPort = 0;
            StartService(MakeServiceOciSignatureGate(m_auth, [this](const std::string& in_token) {
                return m_idp.OciKeyForToken(in_token);
            }));
        }

        /// The service speaks HTTPS with a certificate of the identity provider's CA, and the
        /// settings trust that CA only. Called before the Use* call that starts the service.
        void UseTls()
        {
            m_overTls = true;
            Kelvo::DriverSupport::DSSSLSettings& ssl = m_settings.m_sslSettings;
            ssl.m_enableSSL = true;
            ssl.m_trustedCaCertsPemFile = m_idp.CaFile();
            ssl.m_useSystemTrustStore = false;
            ssl.m_checkCertRevocation = false;
        }

        void StartService(ServiceHttpGate in_gate)
        {
            ServiceTestServer::Options options;
            options.m_transport = m_overTls ? ServiceTransportKind::Https : ServiceTransportKind::Http;
            if (m_overTls)
            {
                ServiceTestServer::MakeTlsFiles(m_idp.Authority(), options);
            }
            options.m_httpGate = std::move(in_gate);
            m_server = std::make_unique<ServiceTestServer>(options);
        }

        /// A protocol over a new HTTP transport to the service, opened, with the given HTTP
        /// settings (the settings' own when null).
        std::shared_ptr<apache::thrift::protocol::TProtocol> Connect(Kelvo::ThriftExtension::TESettings& io_settings,
                                                                     Kelvo::ThriftExtension::TEHTTPSettings* in_http = nullptr)
        {
            auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", m_server->Port());
            auto transport = std::make_shared<Kelvo::ThriftExtension::TETHttpClient>(
                socket, "127.0.0.1", std::to_string(m_server->Port()), &io_settings, &m_log, in_http);
            transport->open();
            return std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport);
        }

        std::shared_ptr<apache::thrift::protocol::TProtocol> Connect()
        {
            return Connect(m_settings);
        }

        /// The settings of another connection made like this one: the values of the given
        /// settings with locks of its own.
        static Kelvo::ThriftExtension::TESettings OtherConnection(const Kelvo::ThriftExtension::TESettings& in_settings)
        {
            Kelvo::ThriftExtension::TESettings other = in_settings;
            other.m_accessTokenLock = std::make_shared<Kelvo::Support::CriticalSection>();
            other.m_signInLock = std::make_shared<std::mutex>();
            return other;
        }

        /// How often the browser was started.
        int Launches() const
        {
            return SignInBrowserLaunches(m_folder / "launches");
        }

        /// Every log message so far.
        std::string LogText() const
        {
            return AllLogText(m_log);
        }

        TempFolder m_folder;
        ScopedEnv m_cacheHome;
        ScopedEnv m_configHome;
        LoopbackIdentityProvider m_idp;
        ScopedEnv m_browser;
        std::shared_ptr<ServiceAuthState> m_auth;
        bool m_overTls = false;
        std::unique_ptr<ServiceTestServer> m_server;
        RecordingLogger m_log;
        Kelvo::ThriftExtension::TESettings m_settings;
    };
}
