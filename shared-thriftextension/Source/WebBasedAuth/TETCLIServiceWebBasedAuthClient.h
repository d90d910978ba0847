#pragma once
// The service client of every HTTP connection. Around each remote call it resets the HTTP
// connection when the reset policy says so, signs in through the browser (SAML, or OAuth 2.0
// authorization code with PKCE) when the connection needs a token or cookie it does not
// hold, and after the call keeps the SAML cookie in the driver-wide cache. It also decides,
// for the retry decorator above it, whether a failed HTTP call is made again.
//
// One client serves one backend connection, one call at a time; the backend connections of
// one connection share its settings, so a sign-in runs under the connection's sign-in lock
// and publishes its token under the token lock: two statements without a token open one
// browser, not two.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverOAuthSupport
{
    class OAuthProvider;
}

namespace Kelvo::ThriftExtension
{
    class TEHTTPSettings;
    struct TEHttpCookie;
    class TEOAuth2TokenCache;
    class TESamlSsoCookieCache;
    class TESettings;

// The remote calls that sign in before the call but cache no cookie after it.
#define KELVO_TE_WEB_AUTH_CLOSE_RPCS(X) \
    X(CancelDelegationToken) \
    X(CancelOperation) \
    X(CloseImpalaOperation) \
    X(CloseOperation) \
    X(CloseSession)

// The remote calls that also cache the SAML cookie after a sign-in (OpenSession apart).
#define KELVO_TE_WEB_AUTH_CACHING_RPCS(X) \
    X(ExecuteStatement) \
    X(FetchResults) \
    X(GetCatalogs) \
    X(GetColumns) \
    X(GetCrossReference) \
    X(GetDelegationToken) \
    X(GetFunctions) \
    X(GetInfo) \
    X(GetLog) \
    X(GetOperationStatus) \
    X(GetPrimaryKeys) \
    X(GetResultSetMetadata) \
    X(GetSchemas) \
    X(GetTables) \
    X(GetTableTypes) \
    X(GetTypeInfo) \
    X(RenewDelegationToken)

// All 23 wrapped calls.
#define KELVO_TE_WEB_AUTH_RPCS(X) \
    KELVO_TE_WEB_AUTH_CLOSE_RPCS(X) \
    KELVO_TE_WEB_AUTH_CACHING_RPCS(X) \
    X(OpenSession)

    class TETCLIServiceWebBasedAuthClient : public apache::hive::service::cli::thrift::TCLIServiceClient
    {
    public:
        /// Waits the given time; tests replace it.
        using Sleeper = std::function<void(std::chrono::milliseconds)>;
        /// The monotonic clock of the reset policy and of the sign-in budgets; tests replace it.
        using Clock = std::function<std::chrono::steady_clock::time_point()>;

        /// The longest wait before a retry, whatever "HttpApiRetryInterval" says: one hour.
        static constexpr std::int64_t MAX_RETRY_WAIT_SECONDS = 3600;
        /// RFC 7636 bounds the verifier to 43..128 characters.
        static constexpr std::size_t MAX_VERIFIER_LENGTH = 128;
        /// A token with less than this much life left is renewed before a call.
        static constexpr std::int64_t TOKEN_EXPIRY_MARGIN_SECONDS = 30;

        /// The settings (and the HTTP settings when given; else the settings' own) outlive
        /// the client; the logger may be null.
        TETCLIServiceWebBasedAuthClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                        TESettings* in_settings,
                                        Support::ILogger* in_log,
                                        TEHTTPSettings* in_httpSettings = nullptr);

        ~TETCLIServiceWebBasedAuthClient() override;

        TETCLIServiceWebBasedAuthClient(const TETCLIServiceWebBasedAuthClient&) = delete;
        TETCLIServiceWebBasedAuthClient& operator=(const TETCLIServiceWebBasedAuthClient&) = delete;

        /// Runs a browser sign-in (or a refresh-token exchange) when the connection needs one;
        /// true when one was made.
        virtual bool BrowserAuthenticationIfNeeded();

        /// After a failed HTTP call: true when the call is to be made again (then the wait is
        /// over, one attempt is spent and the transport reopened).
        virtual bool ShouldRetry(const char* in_apiName, std::uint64_t& io_remainingAttempts);

        /// An error of OpenSession: this class rethrows it; a subclass that can recover
        /// returns, and OpenSession is made again.
        virtual void HandleErrorException(Support::ErrorException& in_error);

        /// Closes and reopens the transport of the protocol.
        virtual void ResetTransport();

        /// True when the server refused the credentials of a call and a new sign-in waits for
        /// the next call: the retry decorator then makes the call once more.
        bool IsBrowserSignInPending() const;

#define KELVO_TE_WEB_AUTH_RPC_DECLARATION(NAME)                                                     \
        void NAME(apache::hive::service::cli::thrift::T##NAME##Resp& _return,                       \
                  const apache::hive::service::cli::thrift::T##NAME##Req& in_request) override;
        KELVO_TE_WEB_AUTH_RPCS(KELVO_TE_WEB_AUTH_RPC_DECLARATION)
#undef KELVO_TE_WEB_AUTH_RPC_DECLARATION

        /// Fills an empty verifier with at least 50 (at most 128) characters of A-Z, a-z and
        /// 0-9 (a given one is kept) and returns its S256 challenge (43 base64url characters).
        static std::string CreateCodeChallenge(std::string& io_verifier);

        void SetSleeper(Sleeper in_sleeper)
        {
            m_sleeper = std::move(in_sleeper);
        }

        void SetClock(Clock in_clock);

    protected:
        /// The reset policy, then the sign-in; true when a sign-in was made.
        bool PrepareApiCalls();

        /// After a call that followed a sign-in: keeps the SAML cookie.
        void PerformActionsAfterApiCall(bool in_signedIn);

        void CheckAndResetBackendConnection();

        /// The status as a number; 0 when the text is none.
        std::uint16_t ConvertStatusCode(const Support::kelvo_wstring& in_status);

        void WaitAndResetTransportForHttpRetry(std::uint64_t& io_remainingAttempts);

        bool BrowserAuthenticationSAML();
        bool BrowserAuthenticationOAuth();
        void OAuthAuthenticate();

        /// A failed call: when the server refused the OAuth token, the token and its cache
        /// entry go, so the next call signs in again.
        void OnApiCallFailed();

        std::chrono::steady_clock::time_point Now() const
        {
            return m_clock();
        }

        /// Runs one wrapped call: prepare, the generated call, the after-call step.
        template <typename TCall>
        void WrapApiCall(bool in_cachesCookie, TCall&& in_call);

        bool IsSAMLBrowserFlow() const;
        bool IsOAuthBrowserFlow() const;

        std::unique_ptr<TESamlSsoCookieCache> m_samlCookieCache;
        std::unique_ptr<TEOAuth2TokenCache> m_refreshTokenCache;
        std::unique_ptr<TEOAuth2TokenCache> m_accessTokenCache;
        std::unique_ptr<DriverOAuthSupport::OAuthProvider> m_oauthProvider;
        Support::ILogger* m_log;
        TESettings* m_settings;
        TEHTTPSettings* m_httpSettings;
        std::chrono::steady_clock::time_point m_lastApiCallTime;
        std::uint32_t m_cookieCacheExpiryBuffer;
        bool m_skipCachedCookieOnce;
        /// Set when the server refused the credentials of the last call.
        bool m_isSignInRenewalPending;
        /// The token in use when the last call went out (a secret).
        std::string m_tokenOfCall;
        /// SAML: the auth cookie the server last accepted on this connection (a secret);
        /// null before the first and after a refusal.
        std::unique_ptr<TEHttpCookie> m_samlCookieOfConnection;
        Sleeper m_sleeper;
        Clock m_clock;

    private:
        bool UseCachedSamlCookie();
        /// SAML: a new session's OpenSession empties the cookies of the HTTP settings, and the
        /// server takes the SAML token only once: the cookie it accepted on this connection is
        /// put back before a call that would go without it, or each new session would need
        /// another browser sign-in.
        void RestoreSamlCookieOfConnection();
        /// SAML: remembers the auth cookie after an accepted call.
        void KeepSamlCookieOfConnection();
        /// Whether the token is usable for at least the margin: by its known expiry, else by
        /// its own expiry claim.
        static bool IsTokenUsable(const std::string& in_token, std::int64_t in_expiry);
    };
}
