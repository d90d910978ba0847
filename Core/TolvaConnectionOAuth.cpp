// The OAuth 2.0 part of the connect flow: the kind of token the HTTP transport sends, and the
// configuration the token providers read (endpoints, scope, client identity, redirect ports,
// PKCE method), derived from the host and overridden by explicit keys. No token is requested
// here; the only request is the optional OpenID Connect discovery.

#include <algorithm>
#include <limits>

#include <rapidjson/document.h>

#include "Core/TolvaConnectKeyReader.h"
#include "Core/TolvaConnection.h"
#include "HiveClient/RESTAction.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"

namespace Kelvo::Tolva
{
    using ThriftExtension::TEConnectionUtils;

    namespace
    {
        // These two strings name the source in the log lines of this flow. They are plain text and
        // differ from the C++ class name TolvaConnection, so a search of the log needs these words
        // and not the type name.
        constexpr const char* OAUTH_CONNECT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* OAUTH_CONNECT_CLASS = "QOConnection";
        // Used when no redirect port is given and when a single given port can't be parsed.
        // PrepareOAuthConfiguration stores it first and ReadOAuthRedirectPorts may then replace
        // it.
        constexpr std::uint16_t OAUTH_DEFAULT_REDIRECT_PORT = 8020;
        // Thirty seconds, for the one discovery request of a connect.
        constexpr std::int32_t OAUTH_DISCOVERY_TIMEOUT_MS = 30000;

        /// The configuration keys this flow derives; a reconnect starts them afresh, so no
        /// endpoint of an earlier connect is used for another host.
        constexpr const TolvaSettingKey* OAUTH_DERIVED_KEYS[] = {&Keys::OAuth2AuthorizationEndPoint,
                                                                 &Keys::OAuth2TokenEndPoint,
                                                                 &Keys::Auth_Scope,
                                                                 &Keys::OAuth2EnableEmptyRefreshTokenTest,
                                                                 &Keys::OAuth2CodeChallengeMethod,
                                                                 &Keys::azure_workspace_resource_id,
                                                                 &Keys::OAuthAzureManagementEndpoint,
                                                                 &Keys::AuthorizationUrl};

        // Callers take an empty text as "no value": flow 3 fills in its token endpoint only when
        // this gives an empty one.
        kelvo_string OAuthValue(const DriverOAuthSupport::OAuthSettings& in_oauth, const TolvaSettingKey& in_key)
        {
            return in_oauth.GetValue(in_key.Name()).GetAsUTF8();
        }

        // Writes straight into the value map, so a later call for the same key replaces the
        // earlier one. The precedence of derived, discovered and explicit values in
        // PrepareOAuthConfiguration is nothing more than the order of these calls.
        void SetOAuthValue(DriverOAuthSupport::OAuthSettings& io_oauth, const TolvaSettingKey& in_key,
                           const kelvo_string& in_value)
        {
            io_oauth.m_values[in_key.Name()] = kelvo_wstring::CreateFromUTF8(in_value);
        }

        /// The text as a port, or false when it is not a 16-bit unsigned number.
        bool ParseRedirectPort(const kelvo_string& in_text, std::uint16_t& out_port)
        {
            // The converter reports bad text by throwing. The assignment happens after the
            // conversion, so out_port keeps its old value when false is returned, and one bad port
            // in a connection string does not end the connect.
            try
            {
                out_port = Support::NumberConverter::ConvertStringToUInt16(in_text, true);
                return true;
            }
            catch (const Support::ErrorException&)
            {
                return false;
            }
        }

        /// The endpoint trimmed of leading blanks in place; it must be an https URL.
        void CheckOAuthEndpoint(
            DriverOAuthSupport::OAuthSettings& io_oauth,
            const TolvaSettingKey& in_key,
            const char16_t* in_errorKey,
            bool in_allowEmpty)
        {
            kelvo_string endpoint = OAuthValue(io_oauth, in_key);
            // For a text that is empty or all blanks, find_first_not_of gives npos; min turns that
            // into the full length, so everything is erased and the text counts as empty below.
            // With two leading blanks the index is 2 and two characters go.
            endpoint.erase(0, std::min(endpoint.size(), endpoint.find_first_not_of(" \t")));
            // Stored before the checks, so the later readers of the key get the trimmed text and
            // not what the user typed.
            SetOAuthValue(io_oauth, in_key, endpoint);
            if (in_allowEmpty && endpoint.empty())
            {
                return;
            }
            // A text shorter than eight characters compares unequal without going out of range, so
            // an empty endpoint that isn't allowed also ends in the error.
            if (0 != endpoint.compare(0, 8, "https://"))
            {
                ThrowConnectError(in_errorKey, {endpoint});
            }
        }

        /// A JSON member as text, or false when it is missing or not a string.
        bool IsHttpsUrl(const kelvo_string& in_url)
        {
            // The size must exceed 8, the length of the scheme part, so the bare scheme with no
            // host after it is refused.
            return (in_url.size() > 8) && Support::EqualsNoCase(in_url.substr(0, 8), "https://");
        }

        /// The issuer names the provider the discovery URL was asked of: the URL without the
        /// well-known document path, a trailing slash ignored on either side.
        bool IsSameIssuer(const kelvo_string& in_issuer, const kelvo_string& in_url)
        {
            static const kelvo_string s_wellKnown = "/.well-known/openid-configuration";
            kelvo_string base = in_url;
            // The size test comes first because the subtraction is unsigned: for a URL shorter
            // than the suffix it would wrap to a huge position.
            if ((base.size() >= s_wellKnown.size()) &&
                (0 == base.compare(base.size() - s_wellKnown.size(), s_wellKnown.size(), s_wellKnown)))
            {
                base.erase(base.size() - s_wellKnown.size());
            }
            // Both sides are copied so they can be shortened. With H for scheme and host, the URL
            // H/t/.well-known/openid-configuration becomes H/t, and an issuer of H/t/ becomes H/t
            // too, so they match. An issuer of H alone does not match, as the path is part of the
            // comparison.
            kelvo_string issuer = in_issuer;
            for (kelvo_string* text : {&base, &issuer})
            {
                while (!text->empty() && ('/' == text->back()))
                {
                    text->pop_back();
                }
            }
            // The test for an empty issuer keeps a document with a blank issuer, or one made of
            // slashes only, from matching a base that was stripped to nothing.
            return !issuer.empty() && (issuer == base);
        }

        // The document must already be known to be a JSON object, because FindMember asserts that;
        // DiscoverOIDCParameters checks it before the first call. out_value is left alone when
        // false is returned.
        bool GetJsonString(const rapidjson::Document& in_document, const char* in_name, kelvo_string& out_value)
        {
            const auto member = in_document.FindMember(in_name);
            // The comparison with MemberEnd has to stay on the left: the end iterator must not be
            // dereferenced to ask for its type.
            if ((in_document.MemberEnd() == member) || !member->value.IsString())
            {
                return false;
            }
            out_value.assign(member->value.GetString(), member->value.GetStringLength());
            return true;
        }
    }

    // Clears what an earlier connect left, loads the OAuth settings, and sets the transport's flow
    // numbers. It has to run before PrepareOAuthConfiguration, which fills the same keys and
    // credentials: in the other order the derived endpoints, scope and client id would be erased
    // again.
    void TolvaConnection::PrepareOAuthTransport(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;
        DriverOAuthSupport::OAuthSettings& oauth = s.m_oauthSettings;

        // Erased before Load and not after it, since a later erase would also drop whatever Load
        // stores under these keys.
        for (const TolvaSettingKey* key : OAUTH_DERIVED_KEYS)
        {
            oauth.m_values.erase(key->Name());
        }
        // PrepareOAuthConfiguration writes the client id and the secret only under certain
        // conditions, so without this reset those of an earlier connect could remain in use.
        oauth.m_browserCredential = DriverSupport::DSUidPwdSettings();
        oauth.m_clientCredential = DriverSupport::DSUidPwdSettings();
        oauth.Load(in_read.m_settings, log, *TolvaUtils::GetOAuthClientKeySet(), nullptr, in_read.m_properties,
                   m_tokenRefreshSqlState, TolvaUtils::GetProxyKeySet(),
                   DriverOAuthSupport::OAuthSettings::GetSslKeys(false));

        s.m_httpAuthType = 3;
        s.m_oauthMech = 0;
        // m_oauthFlow is m_authFlow plus one, so 0 gives 1 and 3 gives 4. Any other value leaves
        // m_oauthFlow as it was. m_oauthMech is cleared above and becomes 2 only in flow 1 with a
        // JWT assertion.
        switch (s.m_authFlow)
        {
            case 0: s.m_oauthFlow = 1; break;
            case 1:
                s.m_oauthFlow = 2;
                s.m_oauthMech = s.m_useJWTAssertion ? 2 : 0;
                break;
            case 2: s.m_oauthFlow = 3; break;
            case 3: s.m_oauthFlow = 4; break;
            default: break;
        }
        // What follows concerns flow 2, the one that uses the browser credential. The other flows
        // are ready at this point.
        if (2 != s.m_authFlow)
        {
            return;
        }

        if (!s.m_sslSettings.m_enableSSL)
        {
            ThrowConnectError(u"TolvaOAuth2WithoutSSL");
        }
        kelvo_string tokenCache = "1";
        in_read.Text(Keys::EnableTokenCache, tokenCache);
        // Only the exact texts 1 and 0 are accepted. A value such as "true" is logged and replaced
        // by 1, so the text stored below is one of the two.
        if (("1" != tokenCache) && ("0" != tokenCache))
        {
            KELVO_LOG_WARNING(log, OAUTH_CONNECT_NAMESPACE, "HandleConnect",
                              "The value of EnableTokenCache %s is not valid, the valid value shoud be 0 or 1, the "
                              "driver will use the 1 as default.",
                              tokenCache.c_str());
            tokenCache = "1";
        }
        SetOAuthValue(oauth, Keys::EnableTokenCache, tokenCache);

        EnableHttpApiRetry(in_read, 403);
    }

    // Turns on retries of HTTP API calls and narrows them to one status, here chosen by the
    // caller; flow 2 passes 403.
    void TolvaConnection::EnableHttpApiRetry(const TolvaConnectKeyReader& in_read, std::uint16_t in_retriedStatus)
    {
        TolvaSettings& s = m_settings;
        s.m_httpSettings.m_enableHttpApiRetry = true;
        TEConnectionUtils::ReadHttpApiRetrySettings(in_read.m_settings, s, in_read.m_properties, in_read.m_logger,
                                                    TolvaUtils::GetValidApiCallNames(),
                                                    TolvaUtils::GetValidApiCallNames());
        // Assigned after ReadHttpApiRetrySettings, so the list holds exactly this status whatever
        // the settings reader put there. Moving it up would let the reader have the last word.
        s.m_httpSettings.m_retriableHttpStatusCodes = {in_retriedStatus};
        // Emulated HTTP answers are a test hook like the others.
        if (AreTestHooksAllowed(in_read))
        {
            TEConnectionUtils::ReadHttpApiRetryEmulationTestSettings(
                in_read.m_settings, m_settings, in_read.m_properties, TolvaUtils::GetValidApiCallNames(),
                TolvaUtils::GetValidApiCallNames(), in_read.m_logger);
        }
    }

    // Builds the token configuration in layers, where a later write replaces an earlier one:
    // values from the host, the Azure scope, discovered endpoints, explicit keys, and finally the
    // special values of flow 3. The endpoint checks come after all layers, so they judge what will
    // really be used. Keep this order when adding a source.
    void TolvaConnection::PrepareOAuthConfiguration(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;
        DriverOAuthSupport::OAuthSettings& oauth = s.m_oauthSettings;
        const std::int32_t flow = s.m_authFlow;
        // Flow numbers outside 0 to 3 have no configuration here; the settings stay as they are.
        if ((flow < 0) || (3 < flow))
        {
            return;
        }
        const kelvo_string& host = s.m_host;
        const kelvo_string publicClientId = TolvaUtils::GetOAuthPublicClientId();
        const kelvo_string azureApplicationId = TolvaUtils::GetOAuthAzureApplicationId();

        if (TolvaUtils::IsServiceHost(host))
        {
            SetOAuthValue(oauth, Keys::OAuth2AuthorizationEndPoint, "https://" + host + "/oidc/oauth2/v2.0/authorize");
            // Flow 3 gets no token endpoint from the host. It stays unset here so that the flow 3
            // part below can tell whether discovery or an explicit key supplied one.
            if (3 != flow)
            {
                SetOAuthValue(oauth, Keys::OAuth2TokenEndPoint, "https://" + host + "/oidc/oauth2/v2.0/token");
            }
            if (2 == flow)
            {
                // The product's public client id is a default; an explicit Auth_Client_ID replaces
                // it further down. The offline_access scope is the OpenID Connect way to ask for a
                // refresh token.
                oauth.m_browserCredential.m_uid = publicClientId;
                SetOAuthValue(oauth, Keys::Auth_Scope, "sql offline_access");
            }
            else if (1 == flow)
            {
                SetOAuthValue(oauth, Keys::Auth_Scope, "sql");
                oauth.m_useBasicAuth = false;
            }
            else if (0 == flow)
            {
                oauth.m_clientCredential.m_uid = publicClientId;
            }
        }

        kelvo_string clientId;
        // Must come before the Azure part, which compares the browser client id with the public
        // one to decide on the scope. Flow 2 keeps its id in the browser credential, the other
        // flows in the client credential. An empty key counts as not given.
        if (in_read.Text(Keys::Auth_Client_ID, clientId) && !clientId.empty())
        {
            (2 == flow ? oauth.m_browserCredential.m_uid : oauth.m_clientCredential.m_uid) = clientId;
        }

        // Runs after the general service host part because it replaces the "sql" scopes set there.
        if (TolvaUtils::IsAzureServiceHost(host) && ((1 == flow) || (2 == flow)))
        {
            if (azureApplicationId.empty())
            {
                // Without the product's application id no scope can be made for the cloud's
                // identity provider; an explicit "Auth_Scope" still applies below.
                KELVO_LOG_WARNING(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "%s",
                                  "The product setting oauth-azure-application-id is empty; the scope for the Azure "
                                  "identity provider is taken from Auth_Scope only.");
            }
            else if (1 == flow)
            {
                // The slash is written percent-encoded: an application id of A gives the scope
                // A%2F.default.
                SetOAuthValue(oauth, Keys::Auth_Scope, azureApplicationId + "%2F.default");
            }
            else if (publicClientId == oauth.m_browserCredential.m_uid)
            {
                // An id of A gives "A/user_impersonation offline_access", but only while the
                // product's own client id is in use. With a client id of the user's own, the scope
                // set earlier stays unless Auth_Scope gives another.
                SetOAuthValue(oauth, Keys::Auth_Scope, azureApplicationId + "/user_impersonation offline_access");
            }
        }

        if (1 == flow)
        {
            kelvo_string secret;
            // The secret is read for flow 1 alone. A missing or empty key leaves the password as
            // it was.
            if (in_read.Text(Keys::Auth_Client_Secret, secret) && !secret.empty())
            {
                oauth.m_clientCredential.m_pwd = secret;
            }
        }

        // Both port fields are reset on each pass, so ports of an earlier connect are not kept
        // when the new one gives none.
        s.m_oauth2RedirectUrlPort = OAUTH_DEFAULT_REDIRECT_PORT;
        s.m_oauth2RedirectUrlPorts.clear();
        kelvo_string ports;
        if ((2 == flow) && in_read.Text(Keys::OAuth2RedirectUrlPort, ports) && !ports.empty())
        {
            ReadOAuthRedirectPorts(ports, log);
        }

        s.m_isEnableOIDCDiscovery = false;
        in_read.Bool(Keys::EnableOIDCDiscovery, s.m_isEnableOIDCDiscovery);
        if (s.m_isEnableOIDCDiscovery)
        {
            // Without an explicit discovery endpoint the host itself is asked. The same text is
            // later compared with the issuer in the answer.
            s.m_oidcDiscoveryEndpoint = "https://" + host;
            in_read.Text(Keys::OIDCDiscoveryEndpoint, s.m_oidcDiscoveryEndpoint);
            kelvo_string authorization;
            kelvo_string token;
            // A failed discovery does not end the connect: the endpoints derived from the host
            // stay. The results go into locals first and both are stored together, so a
            // half-finished discovery can't mix its authorization endpoint with a token endpoint
            // from elsewhere.
            if (DiscoverOIDCParameters(s.m_oidcDiscoveryEndpoint, authorization, token))
            {
                SetOAuthValue(oauth, Keys::OAuth2AuthorizationEndPoint, authorization);
                SetOAuthValue(oauth, Keys::OAuth2TokenEndPoint, token);
            }
        }

        if (2 == flow)
        {
            kelvo_string emptyRefresh = "0";
            in_read.Text(Keys::OAuth2EnableEmptyRefreshTokenTest, emptyRefresh);
            SetOAuthValue(oauth, Keys::OAuth2EnableEmptyRefreshTokenTest, emptyRefresh);
        }

        // Explicit keys win over what was derived or discovered.
        SetOAuthValue(oauth, Keys::OAuth2CodeChallengeMethod, "S256");
        // S256, the SHA-256 method of PKCE, is stored just before the loop so that an explicit key
        // can replace it. There is no test for an empty value here, unlike for the scope below: an
        // empty endpoint that Text reports replaces the derived one, and flows 1 and 2 then fail
        // their endpoint check.
        for (const TolvaSettingKey* key :
             {&Keys::OAuth2CodeChallengeMethod, &Keys::OAuth2AuthorizationEndPoint, &Keys::OAuth2TokenEndPoint})
        {
            kelvo_string value;
            if (in_read.Text(*key, value))
            {
                SetOAuthValue(oauth, *key, value);
            }
        }
        kelvo_string scope;
        if (in_read.Text(Keys::Auth_Scope, scope))
        {
            // A scope of blanks only is trimmed to nothing and counts as not given, so the derived
            // scope stays.
            Support::TrimLeft(scope);
            Support::TrimRight(scope);
            if (!scope.empty())
            {
                SetOAuthValue(oauth, Keys::Auth_Scope, scope);
            }
        }

        if (3 == flow)
        {
            // A token endpoint that was discovered or given explicitly is kept; the instance
            // metadata endpoint is the last resort.
            if (OAuthValue(oauth, Keys::OAuth2TokenEndPoint).empty())
            {
                SetOAuthValue(oauth, Keys::OAuth2TokenEndPoint, TolvaUtils::GetOAuthInstanceMetadataTokenEndpoint());
            }
            if (!azureApplicationId.empty())
            {
                // This comes after the explicit keys, so in flow 3 a known application id takes
                // the place of any scope stored so far, Auth_Scope included.
                SetOAuthValue(oauth, Keys::Auth_Scope, azureApplicationId);
            }
            kelvo_string workspace;
            if (in_read.Text(Keys::azure_workspace_resource_id, workspace))
            {
                SetOAuthValue(oauth, Keys::azure_workspace_resource_id, workspace);
            }
            // The management endpoint is set only together with a workspace resource id. Both keys
            // were erased at the start of the connect, so neither survives from an earlier one.
            if (!OAuthValue(oauth, Keys::azure_workspace_resource_id).empty())
            {
                SetOAuthValue(oauth, Keys::OAuthAzureManagementEndpoint, TolvaUtils::GetOAuthManagementResource());
            }
        }
        else
        {
            // Flow 0 may leave an endpoint empty; flows 1 and 2 need both. An endpoint that is
            // present must pass the https test in all three.
            CheckOAuthEndpoint(oauth, Keys::OAuth2AuthorizationEndPoint, u"TolvaInvalidAuthorizationEndpoint",
                               0 == flow);
            CheckOAuthEndpoint(oauth, Keys::OAuth2TokenEndPoint, u"TolvaInvalidTokenEndpoint", 0 == flow);
        }
        // Copied after the checks, because they may have trimmed the token endpoint.
        SetOAuthValue(oauth, Keys::AuthorizationUrl, OAuthValue(oauth, Keys::OAuth2TokenEndPoint));

        bool valueTest = false;
        // With this hook on, the connect ends in an error whose parameters are the resolved
        // values, which is how a test reads them. It has to stay last, or it would show values
        // that later steps still change.
        if (ReadTestHook(in_read, Keys::EnableOAuthConfigValueTest, valueTest))
        {
            const kelvo_string authorization = OAuthValue(oauth, Keys::OAuth2AuthorizationEndPoint);
            const kelvo_string token = OAuthValue(oauth, Keys::OAuth2TokenEndPoint);
            const kelvo_string resolvedScope = OAuthValue(oauth, Keys::Auth_Scope);
            if (1 == flow)
            {
                // The secret never leaves as itself, not even in a test's error.
                ThrowConnectError(u"TolvaOAuthConfigValueTestWithSecret",
                                  {authorization, token, resolvedScope, oauth.m_clientCredential.m_uid, "*****"});
            }
            ThrowConnectError(u"TolvaOAuthConfigValueTest",
                              {authorization, token, resolvedScope, oauth.m_browserCredential.m_uid});
        }
    }

    // A single item sets the one port, several items fill the list. "8021" gives port 8021 and an
    // empty list; "8021,x,8030" gives the list 8021 and 8030, a warning for x, and leaves the
    // single port at 8020. The caller has already stored the default and cleared the list.
    void TolvaConnection::ReadOAuthRedirectPorts(const kelvo_string& in_ports, Support::ILogger* in_logger)
    {
        TolvaSettings& s = m_settings;
        std::vector<kelvo_string> items;
        Support::SplitString(in_ports, ',', items);
        if (1 == items.size())
        {
            std::uint16_t port = 0;
            if (ParseRedirectPort(items.front(), port))
            {
                s.m_oauth2RedirectUrlPort = port;
            }
            else
            {
                KELVO_LOG_WARNING(in_logger, OAUTH_CONNECT_NAMESPACE, "HandleConnect",
                                  "%s is not a valid port, will use the default port %d", items.front().c_str(),
                                  static_cast<int>(OAUTH_DEFAULT_REDIRECT_PORT));
            }
            return;
        }
        for (const kelvo_string& item : SplitConnectList(in_ports))
        {
            std::uint16_t port = 0;
            if (ParseRedirectPort(item, port))
            {
                // Order and duplicates are kept as given. If no item can be parsed the list stays
                // empty and the default port is what remains.
                s.m_oauth2RedirectUrlPorts.push_back(port);
            }
            else
            {
                KELVO_LOG_WARNING(in_logger, OAUTH_CONNECT_NAMESPACE, "HandleConnect",
                                  "%s is not a valid port, will ignore it.", item.c_str());
            }
        }
    }

    // Fetches the discovery document and returns true only when the issuer matches and both
    // endpoints are https URLs. On false the authorization endpoint may already be written, as
    // when the token endpoint is the one missing, so a caller must use the outputs only on true.
    // Failures are logged and not thrown.
    bool TolvaConnection::DiscoverOIDCParameters(
        const kelvo_string& in_url,
        kelvo_string& out_authorizationEndpoint,
        kelvo_string& out_tokenEndpoint)
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS);
        KELVO_LOG_DEBUG(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "Discoverying from the endpoint: %s",
                        in_url.c_str());
        // The document decides where credentials go: it is taken only from a provider that
        // proves who it is, whatever the connection allows for its own server.
        if (!IsHttpsUrl(in_url))
        {
            KELVO_LOG_ERROR(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS,
                            "The OIDC discovery endpoint must be an https URL: %s", in_url.c_str());
            return false;
        }
        std::string body;
        try
        {
            // A copy, so the stricter flags hold for this request alone and the connection's own
            // TLS settings stay as the user chose them.
            DriverSupport::DSSSLSettings tls = m_settings.m_sslSettings;
            tls.m_enableSSL = true;
            tls.m_allowSelfSigned = false;
            tls.m_allowInvalidCaCert = false;
            tls.m_systemTrustStoreAlwaysAllowSelfSigned = false;
            tls.m_allowHostNameCnMismatch = false;
            RESTAction action(in_url, "", log, OAUTH_DISCOVERY_TIMEOUT_MS, false, false, nullptr, nullptr);
            action.ConfigureSSL(tls);
            // Discovery goes out the way the connection's own requests do.
            action.ConfigureProxy(m_settings.m_proxySettings.get(), m_settings.m_proxyKerberosTokenFactory);
            action.Get(body);
        }
        catch (const std::exception&)
        {
            // Any standard exception from the setup or the request becomes a logged false, and the
            // connect goes on with the endpoints it already has.
            KELVO_LOG_ERROR(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS,
                            "Failed to get response from OIDC discovery endpoint: %s", in_url.c_str());
            return false;
        }
        KELVO_LOG_DEBUG(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "OIDC discovery endpoint response: %s",
                        body.c_str());

        rapidjson::Document document;
        const int parseError = DriverSupport::DSJSONUtils::Parse(body.data(), body.size(), document);
        // The object test is needed besides the parse error: a body such as [1] is valid JSON, yet
        // looking up a member in it would break an assertion.
        if ((0 != parseError) || !document.IsObject())
        {
            // Valid JSON that is no object has parse error 0, so a real error code is put in to
            // get a message for the log.
            const int code = (0 != parseError) ? parseError : static_cast<int>(rapidjson::kParseErrorValueInvalid);
            KELVO_LOG_ERROR(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS,
                            "Failed to parse response from OIDC discovery endpoint: %s",
                            DriverSupport::DSJSONUtils::GetParseErrorMessageKey(code).GetAsUTF8().c_str());
            return false;
        }
        kelvo_string issuer;
        // Checked before any endpoint is read, so a document that speaks for another provider
        // contributes nothing. When the member is missing, issuer is still empty in the log line.
        if (!GetJsonString(document, "issuer", issuer) || !IsSameIssuer(issuer, in_url))
        {
            KELVO_LOG_ERROR(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS,
                            "The issuer of the OIDC discovery document (%s) does not match the endpoint %s",
                            issuer.c_str(), in_url.c_str());
            return false;
        }
        // Both members are required, and they are taken in this order. Each is read into a local
        // and must be an https URL before it reaches the output.
        for (const auto& [name, target] : {std::pair<const char*, kelvo_string*>{"authorization_endpoint",
                                                                                  &out_authorizationEndpoint},
                                           std::pair<const char*, kelvo_string*>{"token_endpoint", &out_tokenEndpoint}})
        {
            kelvo_string endpoint;
            if (!GetJsonString(document, name, endpoint))
            {
                KELVO_LOG_WARNING(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "%s does in included in the response",
                                  name);
                return false;
            }
            if (!IsHttpsUrl(endpoint))
            {
                KELVO_LOG_ERROR(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS,
                                "The discovered %s is not an https URL: %s", name, endpoint.c_str());
                return false;
            }
            *target = endpoint;
        }
        // From here on the answer is true whatever is found: the supported response types only
        // decide whether a warning is logged.
        const auto types = document.FindMember("response_types_supported");
        if ((document.MemberEnd() == types) || !types->value.IsArray())
        {
            KELVO_LOG_WARNING(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "%s does in included in the response",
                              "response_types_supported");
            return true;
        }
        const auto& list = types->value.GetArray();
        const bool hasCode = std::any_of(list.begin(), list.end(), [](const rapidjson::Value& in_type) {
            // The type test comes first because GetString asserts a string. The whole entry must
            // be "code"; a combined entry such as "code id_token" does not count.
            return in_type.IsString() && (std::string("code") == in_type.GetString());
        });
        if (!hasCode)
        {
            KELVO_LOG_WARNING(log, OAUTH_CONNECT_NAMESPACE, OAUTH_CONNECT_CLASS, "%s",
                              "code is not a supported response type, the authentication may fail. The driver will "
                              "still try it");
        }
        return true;
    }
}
