#pragma once

// Helpers of the browser sign-in client tests: a browser stand-in (this test program started
// as "$BROWSER" with "--kelvo-sign-in-browser <launch file> <CA file>") that follows the
// sign-in the way a browser does (redirects, the SAML page's form post, the Oracle Cloud
// page's fragment forwarding) and counts its launches; and a fixture with the identity
// provider, the service test server behind a sign-in gate, and the connection settings.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include <curl/curl.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TSocket.h>

#include "ServiceTestServer/ServiceTestAuth.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace KelvoTest
{
    inline constexpr const char* SIGN_IN_BROWSER_FLAG = "--kelvo-sign-in-browser";

    struct SignInBrowserPage
    {
        long m_status = 0;
        std::string m_location;
        std::string m_body;
    };

    inline std::size_t SignInBrowserWrite(char* in_data, std::size_t in_size, std::size_t in_count, void* io_text)
    {
        static_cast<std::string*>(io_text)->append(in_data, in_size * in_count);
        return in_size * in_count;
    }

    inline std::size_t SignInBrowserHeader(char* in_data, std::size_t in_size, std::size_t in_count, void* io_page)
    {
        const std::string line(in_data, in_size * in_count);
        if (0 == strncasecmp(line.c_str(), "Location:", 9))
        {
            std::string value = line.substr(9);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r\n") + 1);
            static_cast<SignInBrowserPage*>(io_page)->m_location = value;
        }
        return in_size * in_count;
    }

    /// One request of the browser; a POST when a body is given.
    inline SignInBrowserPage SignInBrowserFetch(const std::string& in_url, const std::string& in_caFile,
                                                const std::string* in_postBody = nullptr)
    {
        SignInBrowserPage page;
        CURL* const curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, in_url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, in_caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SignInBrowserWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page.m_body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &SignInBrowserHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &page);
        if (nullptr != in_postBody)
        {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, in_postBody->c_str());
        }
        if (CURLE_OK == curl_easy_perform(curl))
        {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &page.m_status);
        }
        curl_easy_cleanup(curl);
        return page;
    }

    /// The text between in_open and the next double quote after it, from in_from on.
    inline std::string SignInBrowserQuoted(const std::string& in_text, const std::string& in_open, std::size_t& io_from)
    {
        const std::size_t start = in_text.find(in_open, io_from);
        if (std::string::npos == start)
        {
            io_from = std::string::npos;
            return std::string();
        }
        const std::size_t end = in_text.find('"', start + in_open.size());
        io_from = end;
        return in_text.substr(start + in_open.size(), end - start - in_open.size());
    }

    /// The browser: counts the launch, then follows the sign-in from the address.
    inline void RunSignInBrowser(const std::string& in_launchFile, const std::string& in_caFile, std::string in_url)
    {
        const int launches = ::open(in_launchFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (launches >= 0)
        {
            (void)!::write(launches, "launch\n", 7);
            ::close(launches);
        }
        for (int hop = 0; hop < 10; ++hop)
        {
            const SignInBrowserPage page = SignInBrowserFetch(in_url, in_caFile);
            if ((page.m_status >= 300) && (page.m_status < 400) && !page.m_location.empty())
            {
                const std::size_t hash = page.m_location.find('#');
                if (std::string::npos == hash)
                {
                    in_url = page.m_location;
                    continue;
                }
                // What the listener's page script does with the address fragment.
                std::string base = page.m_location.substr(0, hash);
                SignInBrowserFetch(base, in_caFile);
                if (!base.empty() && ('/' == base.back()))
                {
                    base.pop_back();
                }
                SignInBrowserFetch(base + "/token?" + page.m_location.substr(hash + 1), in_caFile);
                return;
            }
            std::size_t at = 0;
            const std::string action = SignInBrowserQuoted(page.m_body, "<form method=\"post\" action=\"", at);
            if (action.empty())
            {
                return;
            }
            // The page's form posts itself, as a SAML post binding does.
            std::string body;
            CURL* const curl = curl_easy_init();
            while (std::string::npos != at)
            {
                const std::string name = SignInBrowserQuoted(page.m_body, "name=\"", at);
                if (std::string::npos == at)
                {
                    break;
                }
                const std::string value = SignInBrowserQuoted(page.m_body, "value=\"", at);
                char* const escaped = curl_easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
                body += (body.empty() ? "" : "&") + name + "=" + escaped;
                curl_free(escaped);
            }
            curl_easy_cleanup(curl);
            SignInBrowserFetch(action, in_caFile, &body);
            return;
        }
    }

    /// For a process of the test program started as the browser: runs it and exits.
    inline void RunSignInBrowserIfAsked(int in_argc, char** in_argv)
    {
        if ((in_argc < 5) || (0 != std::strcmp(in_argv[1], SIGN_IN_BROWSER_FLAG)))
        {
            return;
        }
        RunSignInBrowser(in_argv[2], in_argv[3], in_argv[in_argc - 1]);
        ::_exit(0);
    }

    inline std::string SignInSelfPath()
    {
        char path[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        return (length > 0) ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    }

    /// The identity provider, the service behind a gate, the browser stand-in and the
    /// settings of one connection. The caches live in the fixture's folder.
    class WebSignInFixture
    {
    public:
        WebSignInFixture() :
            m_cacheHome("XDG_CACHE_HOME", m_folder / "cache"),
            m_configHome("XDG_CONFIG_HOME", m_folder / "config"),
            m_browser("BROWSER", SignInSelfPath() + " " + SIGN_IN_BROWSER_FLAG + " " + (m_folder / "launches") + " " +
                                     m_idp.CaFile()),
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

        void StartService(ServiceHttpGate in_gate)
        {
            ServiceTestServer::Options options;
            options.m_transport = ServiceTransportKind::Http;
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
            const std::string text = ReadFile(m_folder / "launches");
            return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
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
        std::unique_ptr<ServiceTestServer> m_server;
        RecordingLogger m_log;
        Kelvo::ThriftExtension::TESettings m_settings;
    };
}
