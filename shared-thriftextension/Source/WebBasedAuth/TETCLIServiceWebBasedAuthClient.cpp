/*
 * Wraps the service calls of a Hive connection with browser sign-in by SAML or OAuth. Before a
 * call it reopens an idle or overused HTTP transport, puts back the accepted SAML cookie and signs
 * in where needed; a success keeps the cookie, and a refusal drops the token or cookie that was
 * sent. Tokens, cookies and flags live in settings that several statements of one connection
 * share, so sign-ins run one at a time under its sign-in lock. That lock is a plain std::mutex:
 * code that holds it must not enter a wrapped call, which would lock it again.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <thrift/transport/TTransportException.h>

#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "shared-hadoop-driveroauthsupport/Source/PkceAuth/PkceAuth.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/TEOAuth2TokenCache.h"
#include "shared-thriftextension/Source/WebBasedAuth/TESamlSsoCookieCache.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBrowser.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerOAuth2.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerSAMLSSO.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::ThriftExtension
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* WEB_AUTH_CLIENT_CLASS = "TETCLIServiceWebBasedAuthClient";
        // Used when the driver-wide registry value is absent or is not a number.
        constexpr std::uint32_t WEB_AUTH_DEFAULT_COOKIE_BUFFER_SECONDS = 20;
        // Lies within the 43 to 128 characters that PKCE allows for a verifier. The state text of
        // the OAuth request is made with the same minimum.
        constexpr std::size_t WEB_AUTH_MIN_VERIFIER_LENGTH = 50;
        constexpr std::size_t WEB_AUTH_RANDOM_DRAW_BYTES = 200;
        /// In the provider's expiry unit (100 ns since 1601) a time long past: the provider
        /// renews at once.
        constexpr const char* WEB_AUTH_EXPIRED_FILE_TIME = "300000000";
        constexpr std::uint64_t WEB_AUTH_FILE_TIME_UNITS_PER_SECOND = 10000000ULL;
        // The seconds from 1601 to 1970: 134774 days of 86400 seconds.
        constexpr std::uint64_t WEB_AUTH_UNIX_EPOCH_FILE_TIME_SECONDS = 11644473600ULL;
        // Written over a refused token in the access token cache. BrowserAuthenticationOAuth
        // compares against it, so the two places must keep using the same text.
        constexpr const char* WEB_AUTH_DROPPED_TOKEN = "dropped";

        // Wall-clock time, because it is compared with expiry times of cookies and tokens. Idle
        // times between calls are measured with the steady clock instead, which does not jump when
        // the system time is changed.
        std::int64_t WebAuthUnixNow()
        {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        }

        /// The provider's expiry text (100 ns units since 1601) in seconds since 1970; 0
        /// when it is no such number.
        std::int64_t WebAuthFileTimeToUnixSeconds(const std::string& in_fileTime)
        {
            try
            {
                const std::uint64_t units = Support::NumberConverter::ConvertStringToUInt64(in_fileTime, true);
                const std::uint64_t seconds = units / WEB_AUTH_FILE_TIME_UNITS_PER_SECOND;
                // The comparison comes before the subtraction because the numbers are unsigned and
                // would wrap. 116444736010000000 units are 11644473601 seconds and give 1;
                // WEB_AUTH_EXPIRED_FILE_TIME is 30 seconds and gives 0.
                return (seconds > WEB_AUTH_UNIX_EPOCH_FILE_TIME_SECONDS)
                           ? static_cast<std::int64_t>(seconds - WEB_AUTH_UNIX_EPOCH_FILE_TIME_SECONDS)
                           : 0;
            }
            catch (...)
            {
                // Not a time: 0, the Unix epoch, as for any time before it.
                return 0;
            }
        }

        /// Appends random letters and digits until the text has the minimum length; longer
        /// than the maximum it is cut.
        void WebAuthAppendRandomAlphanumerics(std::string& io_text, std::size_t in_minimum, std::size_t in_maximum)
        {
            // One draw is often not enough, since just 62 of the 256 byte values are kept. Other
            // values are discarded and not mapped onto the alphabet, which keeps the characters
            // equally likely.
            while (io_text.size() < in_minimum)
            {
                unsigned char bytes[WEB_AUTH_RANDOM_DRAW_BYTES];
                if (1 != RAND_bytes(bytes, sizeof(bytes)))
                {
                    ThrowTEError(u"TERandomBytesFailed", {TEUtils::GetOpenSSLErrorString()});
                }
                for (const unsigned char byte : bytes)
                {
                    // A zero byte ends the use of this draw; the characters taken so far stay, and
                    // the outer loop draws again if the text is still too short.
                    if (0 == byte)
                    {
                        break;
                    }
                    // Bytes from 128 up fall outside the three ranges whether char is signed or
                    // not, so the result is plain ASCII and needs no escaping in a URL.
                    const char character = static_cast<char>(byte);
                    if (((character >= 'A') && (character <= 'Z')) || ((character >= 'a') && (character <= 'z')) ||
                        ((character >= '0') && (character <= '9')))
                    {
                        io_text.push_back(character);
                    }
                }
            }
            // A draw is used to its end even when the minimum is already reached, so the text can
            // overshoot and is cut here.
            if (io_text.size() > in_maximum)
            {
                io_text.resize(in_maximum);
            }
        }

        // Replaces a value already stored under the key. The text has to be UTF-8, as it is
        // converted to the wide string the settings hold.
        void WebAuthSetValue(DriverOAuthSupport::OAuthSettings& io_oauth, const char16_t* in_key, const std::string& in_value)
        {
            io_oauth.m_values[Support::kelvo_wstring(in_key)] = Support::kelvo_wstring::CreateFromUTF8(in_value);
        }

        /// The percent-encoded text; the handle belongs to the caller.
        std::string WebAuthEscape(CURL* in_curl, const std::string& in_text, const char* in_what)
        {
            char* const escaped = curl_easy_escape(in_curl, in_text.c_str(), static_cast<int>(in_text.size()));
            if (nullptr == escaped)
            {
                ThrowTEError(u"TEURLErrorEncodeURL", {in_what});
            }
            // Copied before the release, because the buffer belongs to libcurl and has to go back
            // through curl_free.
            std::string result(escaped);
            curl_free(escaped);
            return result;
        }
    }

    // The settings must not be null, even when HTTP settings are given, because the flow checks
    // below read them. They must also outlive the client: without HTTP settings of its own it
    // keeps a pointer into them.
    TETCLIServiceWebBasedAuthClient::TETCLIServiceWebBasedAuthClient(
        std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
        TESettings* in_settings,
        Support::ILogger* in_log,
        TEHTTPSettings* in_httpSettings) :
        thrift_cli::TCLIServiceClient(std::move(in_protocol)),
        m_log(in_log),
        m_settings(in_settings),
        m_httpSettings((nullptr != in_httpSettings) ? in_httpSettings : &in_settings->m_httpSettings),
        m_cookieCacheExpiryBuffer(WEB_AUTH_DEFAULT_COOKIE_BUFFER_SECONDS),
        m_skipCachedCookieOnce(false),
        m_isSignInRenewalPending(false),
        m_sleeper([](std::chrono::milliseconds in_wait) { std::this_thread::sleep_for(in_wait); }),
        m_clock([] { return std::chrono::steady_clock::now(); })
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        m_lastApiCallTime = Now();
        // The caches exist only for the flow that uses them. Elsewhere the pointers stay null,
        // which is why they are tested before use.
        if (IsOAuthBrowserFlow() && m_settings->m_oauthSettings.IsSettingTrue(Keys::EnableTokenCache.Name()))
        {
            m_refreshTokenCache = std::make_unique<TEOAuth2TokenCache>(m_log, *m_settings, kelvo_string());
            m_accessTokenCache = std::make_unique<TEOAuth2TokenCache>(m_log, *m_settings, m_settings->m_host + ".acceskey");
        }
        else if (m_settings->m_samlSettings.m_enableSamlCookieCaching)
        {
            m_samlCookieCache = std::make_unique<TESamlSsoCookieCache>(m_log, *m_settings);
            // A bad registry value must not keep the connection from being made: the conversion
            // error is logged and the default buffer stays, as the member is assigned after a
            // successful conversion.
            try
            {
                const Support::kelvo_wstring value =
                    DriverSupport::DSProductSettings::GetDriverWideRegistryValue(u"SamlSsoCookieCacheExpiryBuffer", false);
                if (value.GetLength() > 0)
                {
                    m_cookieCacheExpiryBuffer = Support::NumberConverter::ConvertStringToUInt32(value.GetAsUTF8(), true);
                }
            }
            catch (const Support::ErrorException& e)
            {
                KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                                "An error occurred while converting the value for the SamlSsoCookieCacheExpiryBuffer "
                                "configuration. Error Detail: %s",
                                DriverSupport::GetErrorExceptionLogText(e).c_str());
            }
            catch (...)
            {
                // Not a number: the default lifetime, logged.
                KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                                "An unknown error occurred while converting the value for the "
                                "SamlSsoCookieCacheExpiryBuffer configuration.");
            }
        }
    }

    TETCLIServiceWebBasedAuthClient::~TETCLIServiceWebBasedAuthClient()
    {
        m_oauthProvider.reset();
        m_accessTokenCache.reset();
        m_refreshTokenCache.reset();
        m_samlCookieCache.reset();
    }

    void TETCLIServiceWebBasedAuthClient::SetClock(Clock in_clock)
    {
        m_clock = std::move(in_clock);
        // Restarted with the new clock, since the idle time is a difference of two readings and
        // readings of different clocks cannot be subtracted.
        m_lastApiCallTime = Now();
    }

    bool TETCLIServiceWebBasedAuthClient::IsSAMLBrowserFlow() const
    {
        // Excludes the OAuth flow below, because the two demand different values of m_oauthMech.
        return (3 == m_settings->m_httpAuthType) && (1 == m_settings->m_oauthMech) && (0 == m_settings->m_oauthFlow);
    }

    bool TETCLIServiceWebBasedAuthClient::IsOAuthBrowserFlow() const
    {
        return (3 == m_settings->m_httpAuthType) && (0 == m_settings->m_oauthMech) && (3 == m_settings->m_oauthFlow);
    }

    bool TETCLIServiceWebBasedAuthClient::IsBrowserSignInPending() const
    {
        // True from a refusal noted by OnApiCallFailed until the next call is prepared, so a
        // caller can learn after a failed call that repeating it may lead to a new sign-in.
        return m_isSignInRenewalPending;
    }

    // The wrapped calls ----------------------------------------------------------------------

    template <typename TCall>
    void TETCLIServiceWebBasedAuthClient::WrapApiCall(bool in_cachesCookie, TCall&& in_call)
    {
        // Runs one call between its preparation and its follow-up. An exception from the
        // preparation leaves directly, without OnApiCallFailed, as no request has been sent for
        // which a token could have been refused.
        const bool signedIn = PrepareApiCalls();
        try
        {
            in_call();
        }
        catch (...)
        {
            OnApiCallFailed();
            // Rethrows the call's own exception. This works because OnApiCallFailed lets none of
            // its own escape.
            throw;
        }
        // Reached after a successful call only, so a cookie the server has just refused is not
        // kept as an accepted one.
        KeepSamlCookieOfConnection();
        if (in_cachesCookie)
        {
            PerformActionsAfterApiCall(signedIn);
        }
    }

// Defines one wrapped call from its name. It uses the generated send_ and recv_ pair, so the
// request and response types must follow the T<name>Req and T<name>Resp pattern. CACHES tells
// whether a cookie from a fresh sign-in is written to the cache afterwards.
#define KELVO_TE_WEB_AUTH_RPC_DEFINITION(NAME, CACHES)                                                     \
    void TETCLIServiceWebBasedAuthClient::NAME(thrift_cli::T##NAME##Resp& _return,                         \
                                               const thrift_cli::T##NAME##Req& in_request)                 \
    {                                                                                                      \
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);                           \
        WrapApiCall(CACHES, [&] {                                                                          \
            send_##NAME(in_request);                                                                       \
            recv_##NAME(_return);                                                                          \
        });                                                                                                \
    }
#define KELVO_TE_WEB_AUTH_CLOSE_RPC_DEFINITION(NAME) KELVO_TE_WEB_AUTH_RPC_DEFINITION(NAME, false)
#define KELVO_TE_WEB_AUTH_CACHING_RPC_DEFINITION(NAME) KELVO_TE_WEB_AUTH_RPC_DEFINITION(NAME, true)
    // The two lists of names come from macros defined elsewhere. A call added to either list gets
    // its definition here, and the list it is in decides about the caching.
    KELVO_TE_WEB_AUTH_CLOSE_RPCS(KELVO_TE_WEB_AUTH_CLOSE_RPC_DEFINITION)
    KELVO_TE_WEB_AUTH_CACHING_RPCS(KELVO_TE_WEB_AUTH_CACHING_RPC_DEFINITION)
#undef KELVO_TE_WEB_AUTH_CACHING_RPC_DEFINITION
#undef KELVO_TE_WEB_AUTH_CLOSE_RPC_DEFINITION
#undef KELVO_TE_WEB_AUTH_RPC_DEFINITION

    void TETCLIServiceWebBasedAuthClient::OpenSession(thrift_cli::TOpenSessionResp& _return,
                                                      const thrift_cli::TOpenSessionReq& in_request)
    {
        // Written out and not made by the macro because it alone can be repeated after an error.
        // The repetition runs the whole preparation again, which is where a sign-in requested by
        // HandleErrorException takes place.
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        const bool signedIn = PrepareApiCalls();
        try
        {
            send_OpenSession(in_request);
            recv_OpenSession(_return);
        }
        catch (Support::ErrorException& e)
        {
            OnApiCallFailed();
            // Returns only when the error was mended; the whole wrapped call (of the most
            // derived class) is then made again.
            HandleErrorException(e);
            // A virtual call from within the handler. It ends because an override of
            // HandleErrorException has to rethrow at some point; the base version does so at once.
            // After it returns, control goes on below with the result of the first preparation in
            // signedIn.
            OpenSession(_return, in_request);
        }
        catch (...)
        {
            OnApiCallFailed();
            throw;
        }
        KeepSamlCookieOfConnection();
        PerformActionsAfterApiCall(signedIn);
    }

    // Before and after a call --------------------------------------------------------------

    bool TETCLIServiceWebBasedAuthClient::PrepareApiCalls()
    {
        // The order matters. The transport is renewed first, so that sign-in and call both use the
        // new connection; the kept cookie goes back before the sign-in, whose own cookie may then
        // replace it.
        CheckAndResetBackendConnection();
        m_isSignInRenewalPending = false;
        RestoreSamlCookieOfConnection();
        const bool signedIn = BrowserAuthenticationIfNeeded();
        // Read after the sign-in, so it is the token this call is sent with. OnApiCallFailed
        // compares it with the current one to see whether another statement has renewed it in
        // between.
        m_tokenOfCall = m_settings->GetAccessToken();
        return signedIn;
    }

    void TETCLIServiceWebBasedAuthClient::CheckAndResetBackendConnection()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        // The connection limits below apply to this transport mode alone; in other modes nothing
        // is reset and no time is noted.
        if (2 != m_settings->m_transportMode)
        {
            return;
        }
        TEHTTPSettings& http = *m_httpSettings;
        const std::chrono::steady_clock::time_point now = Now();
        bool isResetNeeded = false;
        if (http.m_enableResetHttpConnectionWithApiInterval)
        {
            const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - m_lastApiCallTime).count();
            // The sign is tested before the cast, because a negative idle time would become a huge
            // unsigned number and force a reset. With an interval of 60, 59 idle seconds keep the
            // connection and 60 renew it.
            if ((idle >= 0) && (static_cast<std::uint64_t>(idle) >= http.m_resetHttpConnectionInterval))
            {
                isResetNeeded = true;
            }
        }
        // A limit of zero switches this check off. The count has to exceed the limit: with a limit
        // of 100, the connection is renewed before the next call once 101 requests were counted.
        if (http.m_enableHttpConnectionResetWithHttpReqCount && (0 != http.m_numHttpReqsToTriggerHttpCxnReset) &&
            (http.m_httpRequestCount > http.m_numHttpReqsToTriggerHttpCxnReset))
        {
            isResetNeeded = true;
        }
        if (http.m_resetCxnWhenRetryOrException)
        {
            // A one-time request: cleared before the reset, so it does not renew the connection
            // again before the following call.
            http.m_resetCxnWhenRetryOrException = false;
            isResetNeeded = true;
        }
        if (isResetNeeded)
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Resetting HTTP transport");
            ResetTransport();
            // Cleared after the transport has reopened. If opening throws, the count stays and the
            // next call tries the reset again.
            http.m_httpRequestCount = 0;
        }
        if (http.m_enableResetHttpConnectionWithApiInterval)
        {
            // Holds the start of this call, so the next idle time includes how long this call
            // runs.
            m_lastApiCallTime = now;
        }
    }

    void TETCLIServiceWebBasedAuthClient::OnApiCallFailed()
    {
        // The callers run this inside their catch blocks and rethrow afterwards, so an exception
        // leaving here would take the place of the call's error.
        try
        {
            const kelvo_string status = m_httpSettings->m_lastHttpStatusCode.GetAsUTF8();
            if (IsOAuthBrowserFlow() && (("401" == status) || ("403" == status)))
            {
                // The server refused the token: neither this connection nor the cache may
                // offer it again, or every call would resend it until it expires.
                std::lock_guard<std::mutex> signIn(*m_settings->m_signInLock);
                // A token that another statement has renewed meanwhile stays.
                const kelvo_string current = m_settings->GetAccessToken();
                // If call one was sent with token A and another statement has since stored token
                // B, the refusal concerns A and B stays. An empty current token still goes on, so
                // that the cache entry is dropped too.
                if (current.empty() || (current == m_tokenOfCall))
                {
                    m_settings->SetAccessToken(kelvo_string());
                    // The store keeps the entry of the longer expiry and has no removal: the
                    // token is overwritten by a placeholder that outlives it by a second.
                    kelvo_string cached;
                    std::uint64_t cachedExpiry = 0;
                    // The entry is overwritten only if it holds the refused token; one that
                    // another connection has renewed is left alone.
                    if (m_accessTokenCache && m_accessTokenCache->GetValue(cached, cachedExpiry) && (cached == m_tokenOfCall))
                    {
                        m_accessTokenCache->SetValue(WEB_AUTH_DROPPED_TOKEN, cachedExpiry + 1);
                    }
                }
                m_isSignInRenewalPending = true;
            }
            else if (IsSAMLBrowserFlow() && ("401" == status))
            {
                // Dropped so that RestoreSamlCookieOfConnection does not put the refused cookie
                // back before the next call.
                m_samlCookieOfConnection.reset();
                m_isSignInRenewalPending = true;
            }
        }
        catch (...)
        {
            // Only bookkeeping: the call's own error is what the caller sees.
        }
    }

    void TETCLIServiceWebBasedAuthClient::PerformActionsAfterApiCall(bool in_signedIn)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        // Without a fresh sign-in there is nothing new to store: a cookie taken from the cache is
        // reported as no sign-in by BrowserAuthenticationSAML.
        if (!in_signedIn || !m_settings->m_samlSettings.m_enableSamlCookieCaching)
        {
            return;
        }
        if (!m_samlCookieCache)
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "The SAML SSO cookie cache is not available. Unable to cache auth cookie.");
            return;
        }
        const TESAMLSettings& saml = m_settings->m_samlSettings;
        const auto found = m_httpSettings->m_cookies.find(saml.m_samlAuthCookieName);
        if ((m_httpSettings->m_cookies.end() == found) || found->second.m_value.empty())
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "The auth cookie, %s, is not available. Nothing to put into SAML SSO cookie cache.",
                            saml.m_samlAuthCookieName.c_str());
            return;
        }
        const TEHttpCookie& cookie = found->second;
        // A cookie that ends with the browser session, or within the buffer, is not worth
        // keeping: restored later it would be refused, or outlive the session it belongs to.
        const std::int64_t now = WebAuthUnixNow();
        // INT64_MAX marks a cookie without an end date. With a buffer of 20 and the time at 1000,
        // a cookie ending at 1020 is not stored, while one ending at 1021 is stored with the
        // expiry 1001.
        if ((INT64_MAX == cookie.m_expiry) || (cookie.m_expiry - now <= static_cast<std::int64_t>(m_cookieCacheExpiryBuffer)))
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "The auth cookie has no lifetime beyond the cache expiry buffer. It is not cached.");
            return;
        }
        // The entry is the auth cookie, followed by a bar and the second cookie if there is one.
        // UseCachedSamlCookie splits at the bar, so both places have to agree on this form.
        kelvo_string text = cookie.m_value;
        if (!saml.m_ssoCookieName.empty())
        {
            const auto second = m_httpSettings->m_cookies.find(saml.m_ssoCookieName);
            if ((m_httpSettings->m_cookies.end() != second) && !second->second.m_value.empty())
            {
                text += "|" + second->second.m_value;
            }
        }
        const std::uint64_t expiry = static_cast<std::uint64_t>(cookie.m_expiry - m_cookieCacheExpiryBuffer);
        if (m_samlCookieCache->SetValue(text, expiry))
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Successfully cached the auth cookie.");
        }
        else
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Unable to cache the auth cookie.");
        }
    }

    // Retries -------------------------------------------------------------------------------

    std::uint16_t TETCLIServiceWebBasedAuthClient::ConvertStatusCode(const Support::kelvo_wstring& in_status)
    {
        const kelvo_string text = in_status.GetAsUTF8();
        try
        {
            return Support::NumberConverter::ConvertStringToUInt16(text, true);
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Unable to convert the HTTP status code string %s into a uint16 value. Error detail: %s",
                            text.c_str(), DriverSupport::GetErrorExceptionLogText(e).c_str());
        }
        catch (...)
        {
            // Not a status code: the reply is treated as a failed one, logged.
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Unable to convert the HTTP status code string %s into a uint16 value due to an unknown "
                            "error.",
                            text.c_str());
        }
        // Zero is no HTTP status, so it can stand for a status that could not be read; ShouldRetry
        // then refuses the retry.
        return 0;
    }

    bool TETCLIServiceWebBasedAuthClient::ShouldRetry(const char* in_apiName, std::uint64_t& io_remainingAttempts)
    {
        // More than a question: before it returns true it has waited, used up one attempt and
        // reopened the transport. The caller just has to repeat the call, and should not ask twice
        // for the same failure.
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        const TEHTTPSettings& http = *m_httpSettings;
        if ((2 != m_settings->m_transportMode) || !http.m_enableHttpApiRetry ||
            (0 == http.m_retriableHttpApiNames.count(in_apiName)))
        {
            return false;
        }
        if (0 == io_remainingAttempts)
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "The number of attempts to retry the API call %s have exceeded the max retry limit %s.",
                            in_apiName, std::to_string(http.m_maxNumHttpApiRtries).c_str());
            return false;
        }
        const std::uint16_t status = ConvertStatusCode(http.m_lastHttpStatusCode);
        if (0 == status)
        {
            return false;
        }
        if ((3 == m_settings->m_httpAuthType) && (1 == m_settings->m_oauthMech) &&
            m_settings->m_samlSettings.m_enableSamlCookieCaching && m_samlCookieCache)
        {
            kelvo_string cookie;
            std::uint64_t expiry = 0;
            // Without this flag the repeated call would take the same cookie from the cache and be
            // refused again. It is set before the status list is consulted, so it also holds for a
            // later call when this one is not retried.
            if (m_samlCookieCache->GetValue(cookie, expiry) && (401 == status))
            {
                // The server has just refused that cookie.
                m_skipCachedCookieOnce = true;
            }
        }
        if (0 != http.m_retriableHttpStatusCodes.count(status))
        {
            WaitAndResetTransportForHttpRetry(io_remainingAttempts);
            return true;
        }
        KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                        "The HTTP status code (%s) received is not one of the status codes that allows the failed API "
                        "call %s to be retried.",
                        std::to_string(status).c_str(), in_apiName);
        return false;
    }

    void TETCLIServiceWebBasedAuthClient::WaitAndResetTransportForHttpRetry(std::uint64_t& io_remainingAttempts)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        const TEHTTPSettings& http = *m_httpSettings;
        std::int64_t seconds = http.m_httpApiRetryInterval;
        // A negative setting selects a wait that grows with the attempts. With 5 retries allowed,
        // 5 remaining gives 5 - 5 + 1 = 1 second and 4 remaining gives 2. Zero or more is a fixed
        // number of seconds, and both are capped below.
        if (seconds < 0)
        {
            // The number of this attempt: 1, 2, 3 seconds with the defaults.
            const std::uint64_t attempt = http.m_maxNumHttpApiRtries - io_remainingAttempts + 1;
            seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(attempt, MAX_RETRY_WAIT_SECONDS));
        }
        seconds = std::min<std::int64_t>(seconds, MAX_RETRY_WAIT_SECONDS);
        // Goes through a function member, initialised to a real sleep, so that the wait can be
        // replaced.
        m_sleeper(std::chrono::milliseconds(seconds * 1000));
        // The count is unsigned and would wrap at zero; ShouldRetry has returned before that. It
        // is lowered before the transport is reopened, so a failing open still costs the attempt.
        --io_remainingAttempts;
        ResetTransport();
    }

    void TETCLIServiceWebBasedAuthClient::HandleErrorException(Support::ErrorException&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        // Needs an exception being handled, as it has in OpenSession; called outside a catch block
        // it would end the program. An override that returns normally asks for the call to be made
        // again.
        throw;
    }

    void TETCLIServiceWebBasedAuthClient::ResetTransport()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        // The protocol is kept and only its transport is closed and opened, so the client stays
        // usable. An error from open goes to the caller.
        const std::shared_ptr<apache::thrift::transport::TTransport> transport = getInputProtocol()->getTransport();
        transport->close();
        transport->open();
    }

    // Sign-in --------------------------------------------------------------------------------

    bool TETCLIServiceWebBasedAuthClient::BrowserAuthenticationIfNeeded()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        if (3 != m_settings->m_httpAuthType)
        {
            return false;
        }
        if (IsSAMLBrowserFlow())
        {
            // The flag is the connection's: read and cleared under its sign-in lock, so a
            // sign-in that another statement has just finished is not made again.
            std::lock_guard<std::mutex> signIn(*m_settings->m_signInLock);
            if (!m_settings->m_samlSettings.m_isBrowserAuthNeeded)
            {
                return false;
            }
            return BrowserAuthenticationSAML();
        }
        if (IsOAuthBrowserFlow())
        {
            // Called without the lock, unlike the SAML case: that method checks the token first
            // and takes the lock itself. Locking here as well would block the thread on its own
            // lock.
            return BrowserAuthenticationOAuth();
        }
        return false;
    }

    void TETCLIServiceWebBasedAuthClient::RestoreSamlCookieOfConnection()
    {
        if (!m_samlCookieOfConnection || !IsSAMLBrowserFlow())
        {
            return;
        }
        // Creates an empty entry when the cookie is missing, which the test below then fills. A
        // cookie that already has a value is newer than the kept copy and is left as it is.
        TEHttpCookie& current = m_httpSettings->m_cookies[m_settings->m_samlSettings.m_samlAuthCookieName];
        if (current.m_value.empty())
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Restoring the auth cookie the server accepted on this connection.");
            current = *m_samlCookieOfConnection;
        }
    }

    void TETCLIServiceWebBasedAuthClient::KeepSamlCookieOfConnection()
    {
        if (!IsSAMLBrowserFlow())
        {
            return;
        }
        const auto found = m_httpSettings->m_cookies.find(m_settings->m_samlSettings.m_samlAuthCookieName);
        if ((m_httpSettings->m_cookies.end() != found) && !found->second.m_value.empty())
        {
            // A copy, so it survives when the shared cookie map is emptied or changed by another
            // sign-in.
            m_samlCookieOfConnection = std::make_unique<TEHttpCookie>(found->second);
        }
    }

    bool TETCLIServiceWebBasedAuthClient::UseCachedSamlCookie()
    {
        // Set by ShouldRetry after a 401. It is cleared at once, so one sign-in bypasses the cache
        // and later ones may use it again.
        if (m_skipCachedCookieOnce)
        {
            m_skipCachedCookieOnce = false;
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Skipping the cached auth cookie for this API call. Continuing with browser auth.");
            return false;
        }
        kelvo_string value;
        std::uint64_t expiry = 0;
        if (!m_samlCookieCache || !m_samlCookieCache->GetValue(value, expiry))
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Unable to retrieve the cached auth cookie from the cache. Continuing with browser auth.");
            return false;
        }
        const TESAMLSettings& saml = m_settings->m_samlSettings;
        const std::size_t bar = value.find('|');
        // Without a bar the position is npos and the whole text is the first cookie, so entries
        // with a single cookie are read as well.
        const kelvo_string first = value.substr(0, bar);
        TEHttpCookie restored;
        if (first.empty() || !TETHttpClient::ParseCookieValue(first, restored, m_log, *m_settings))
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                            "Unable to parse the cached auth cookie. Continuing with browser auth.");
            return false;
        }
        // The cache counts in unsigned numbers, the cookie in signed ones; a larger value is cut
        // to INT64_MAX so that it does not turn negative. The value already has the buffer taken
        // off, so the cookie ends that much earlier here than the server said.
        restored.m_expiry = static_cast<std::int64_t>(std::min<std::uint64_t>(expiry, INT64_MAX));
        // Sent only to the host that set it.
        restored.m_domain = m_settings->m_host;
        m_httpSettings->m_cookies[saml.m_samlAuthCookieName] = restored;
        if (saml.m_extraSamlFlag && (kelvo_string::npos != bar) && !saml.m_ssoCookieName.empty())
        {
            // Takes the text up to a further bar or to the end. For "A|B" there is no further bar,
            // the length is a huge number and substr stops at the end, giving "B"; for "A|B|C" the
            // length is 3 - 1 - 1 = 1, again "B".
            const kelvo_string second = value.substr(bar + 1, value.find('|', bar + 1) - bar - 1);
            TEHttpCookie restoredSecond;
            // A second cookie that cannot be parsed is left out, and the first one still counts as
            // restored.
            if (TETHttpClient::ParseCookieValue(second, restoredSecond, m_log, *m_settings))
            {
                restoredSecond.m_expiry = restored.m_expiry;
                restoredSecond.m_domain = m_settings->m_host;
                m_httpSettings->m_cookies[saml.m_ssoCookieName] = restoredSecond;
            }
        }
        return true;
    }

    bool TETCLIServiceWebBasedAuthClient::BrowserAuthenticationSAML()
    {
        // The caller holds the sign-in lock. The result is true after a browser sign-in and false
        // when the cached cookie was enough, which decides whether the cookie is written to the
        // cache after the call.
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        TESAMLSettings& saml = m_settings->m_samlSettings;
        if (saml.m_enableSamlCookieCaching && UseCachedSamlCookie())
        {
            return false;
        }
        // Checked after the cache, so a connection that may not prompt can still work with a
        // cached cookie.
        if (!m_settings->m_isPromptAllowed && !saml.m_ssoIgnoreDriverNoPrompt)
        {
            ThrowTEError(u"TEDriverNoPromptForBrowserFlow");
        }
        WebServerSAMLSSO listener(*m_settings, m_log, static_cast<std::uint32_t>(std::max(saml.m_ssoWebServerTimeout, 0)),
                                  saml.m_ssoWebServerPort);
        // Both fields are prepared before the probe. The old location is cleared so that the one
        // read afterwards can come from this probe only, and not from an earlier sign-in.
        saml.m_ssoTokenResponsePort = std::to_string(listener.GetPort());
        saml.m_ssoRedirectLocation.clear();
        listener.Start();

        // Unauthenticated, the server answers with a redirect to its identity provider; the
        // transport records where to.
        thrift_cli::TOpenSessionResp probe;
        try
        {
            // Names the base class to bypass the override in this class. The wrapped OpenSession
            // would enter the sign-in again and try to take the lock that is already held.
            thrift_cli::TCLIServiceClient::OpenSession(probe, thrift_cli::TOpenSessionReq());
            if (probe.__isset.sessionHandle)
            {
                // The server accepted the probe (a cookie was still good): its session is not
                // wanted.
                try
                {
                    thrift_cli::TCloseSessionReq close;
                    close.__set_sessionHandle(probe.sessionHandle);
                    thrift_cli::TCloseSessionResp closed;
                    thrift_cli::TCLIServiceClient::CloseSession(closed, close);
                }
                catch (const std::exception& e)
                {
                    // Logged only: the session was opened just to provoke the redirect, and
                    // failing to close it should not stop the sign-in.
                    KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                                    "Unable to close the session of the sign-in probe: %s", e.what());
                }
            }
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            // A redirect carries no Thrift reply, so an end of file is accepted here and the
            // redirect location below decides whether the probe worked. Other transport errors
            // mean the server was not reached properly and are passed on.
            if (apache::thrift::transport::TTransportException::END_OF_FILE != e.getType())
            {
                throw;
            }
        }
        if (saml.m_ssoRedirectLocation.empty())
        {
            ThrowTEError(u"TEWebBrowserFailedToGetURL", {listener.GetErrorMessage()});
        }
        WebBrowser::OpenBrowser(saml.m_ssoRedirectLocation, m_log);
        listener.Join();
        // Looked at before the status, so a stored exception is passed on with its own details and
        // not as the general token error.
        if (const Support::ErrorException* const error = listener.GetErrorException())
        {
            throw Support::ErrorException(*error);
        }
        saml.m_ssoTokenResponsePort.clear();
        if ("true" != listener.GetStatus())
        {
            ThrowTEError(u"TESSOFailedGetToken", {listener.GetErrorMessage()});
        }
        const kelvo_string token = listener.GetToken();
        m_settings->SetAccessToken(token);
        // With an empty token the flag stays set, and the next call goes through the sign-in
        // again.
        if (!token.empty())
        {
            saml.m_isBrowserAuthNeeded = false;
        }
        if (saml.m_ssoResetHttpTransportAfterBrowserAuth)
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Resetting HTTP transport");
            const std::shared_ptr<apache::thrift::transport::TTransport> transport = getInputProtocol()->getTransport();
            transport->close();
            transport->open();
        }
        // Runs after the listener was built with the old value, so a login timeout explicitly set
        // to zero reaches the listener of a later sign-in, unless the web server's own timeout has
        // precedence.
        if (m_settings->m_isLoginTimeoutSet && IsSAMLBrowserFlow() && !saml.m_ssoWebServerTimeoutTakesPrecedence &&
            (0 == m_settings->m_loginTimeout))
        {
            saml.m_ssoWebServerTimeout = 0;
        }
        return true;
    }

    bool TETCLIServiceWebBasedAuthClient::IsTokenUsable(const std::string& in_token, std::int64_t in_expiry)
    {
        if (in_token.empty())
        {
            return false;
        }
        // Zero means that the expiry is unknown, and the token's own claim is asked below. With a
        // known expiry the margin counts: at time 1000 and a margin of m, 1000 + m is still usable
        // and one second less is not.
        if (0 != in_expiry)
        {
            // Compared with the present plus the margin: an expiry near the smallest value
            // minus the present would wrap round to a far future.
            return in_expiry >= WebAuthUnixNow() + TOKEN_EXPIRY_MARGIN_SECONDS;
        }
        try
        {
            return !TEUtils::IsJWTExpired(in_token);
        }
        catch (...)
        {
            // Neither a known expiry nor a readable claim: renewed rather than trusted.
            return false;
        }
    }

    bool TETCLIServiceWebBasedAuthClient::BrowserAuthenticationOAuth()
    {
        // Tries the cheap ways first: the connection's token, the access token cache, the refresh
        // token, and at last the browser. It returns true when the provider was asked for a token
        // and false when an existing one serves.
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        std::int64_t expiry = 0;
        if (IsTokenUsable(m_settings->GetAccessToken(expiry), expiry))
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Bear token is still valid.");
            return false;
        }
        // Held until the method ends, so statements that need a token at the same time open one
        // browser window between them. The check is repeated under the lock because a waiting
        // statement may find the token already there.
        std::lock_guard<std::mutex> signIn(*m_settings->m_signInLock);
        // Another backend connection of this connection may have signed in meanwhile.
        if (IsTokenUsable(m_settings->GetAccessToken(expiry), expiry))
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Bear token is still valid.");
            return false;
        }
        DriverOAuthSupport::OAuthSettings& oauth = m_settings->m_oauthSettings;
        if (m_accessTokenCache)
        {
            kelvo_string cached;
            std::uint64_t cachedExpiry = 0;
            // The placeholder is tested by name because it carries a valid expiry and would
            // otherwise pass as a usable token.
            if (m_accessTokenCache->GetValue(cached, cachedExpiry) && (WEB_AUTH_DROPPED_TOKEN != cached) &&
                IsTokenUsable(cached, static_cast<std::int64_t>(std::min<std::uint64_t>(cachedExpiry, INT64_MAX))))
            {
                m_settings->SetAccessToken(cached, static_cast<std::int64_t>(std::min<std::uint64_t>(cachedExpiry, INT64_MAX)));
                return false;
            }
        }
        if (m_refreshTokenCache)
        {
            kelvo_string refreshToken;
            std::uint64_t refreshExpiry = 0;
            if (m_refreshTokenCache->GetValue(refreshToken, refreshExpiry) && !refreshToken.empty())
            {
                WebAuthSetValue(oauth, Keys::Auth_RefreshToken.m_name, refreshToken);
                WebAuthSetValue(oauth, Keys::Auth_Expires.m_name, WEB_AUTH_EXPIRED_FILE_TIME);
                // A refresh token can be revoked or expired without the cache knowing. The error
                // is therefore logged and the browser sign-in follows; exceptions of other types
                // are not caught here.
                try
                {
                    OAuthAuthenticate();
                    return true;
                }
                catch (const Support::ErrorException& e)
                {
                    KELVO_LOG_WARNING(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                                      "Failed to get the access token from the refresh token: %s",
                                      DriverSupport::GetErrorExceptionLogText(e).c_str());
                }
            }
        }
        // Placed after the silent ways, so that a connection that may not prompt can still use
        // cached tokens.
        if (!m_settings->m_isPromptAllowed && !oauth.IsSettingTrue(Keys::OAuthIgnoreDriverNoPrompt.Name()))
        {
            ThrowTEError(u"TEDriverNoPromptForOauthBrowserFlow");
        }
        // Empty on purpose: CreateCodeChallenge then makes a new verifier and hands it back. Just
        // the challenge goes into the address; the verifier is kept for the token request.
        std::string verifier;
        const std::string challenge = CreateCodeChallenge(verifier);
        std::string state;
        WebAuthAppendRandomAlphanumerics(state, WEB_AUTH_MIN_VERIFIER_LENGTH, MAX_VERIFIER_LENGTH);

        const std::uint32_t timeout = oauth.GetWebServerTimeout();
        std::unique_ptr<WebServerOAuth2> listener;
        if (m_settings->m_oauth2RedirectUrlPorts.empty())
        {
            m_settings->m_isEnableWebServerSocketBindRetry = true;
            listener = std::make_unique<WebServerOAuth2>(*m_settings, m_log, timeout, m_settings->m_oauth2RedirectUrlPort, true);
        }
        else
        {
            listener = std::make_unique<WebServerOAuth2>(*m_settings, m_log, timeout, m_settings->m_oauth2RedirectUrlPorts);
        }
        // The same text goes into the address below. It is set before the start, so an answer
        // cannot arrive before the listener knows which state to expect.
        listener->SetExpectedState(state);
        listener->Start();
        const std::string port = std::to_string(listener->GetPort());

        std::string scope;
        std::string clientId;
        {
            // The handle is released at the end of this block, also when WebAuthEscape throws.
            std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
            if (!curl)
            {
                ThrowTEError(u"TEURLErrorInitCurl");
            }
            scope = WebAuthEscape(curl.get(), oauth.GetValue(Keys::Auth_Scope.m_name).GetAsUTF8(), "Auth Scope");
            clientId = WebAuthEscape(curl.get(), oauth.m_browserCredential.m_uid, "UserName");
        }
        // The challenge is always S256; a setting that names another method would make the
        // provider check the verifier the wrong way.
        const std::string configuredMethod = oauth.GetValue(Keys::OAuth2CodeChallengeMethod.m_name).GetAsUTF8();
        if (!configuredMethod.empty() && ("S256" != configuredMethod))
        {
            KELVO_LOG_WARNING(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                              "OAuth2CodeChallengeMethod is %s, but the driver only makes S256 challenges: S256 is sent.",
                              configuredMethod.c_str());
        }
        // Registered clients list this exact redirect address.
        const std::string redirectUri = "http://localhost:" + port;
        // The port in the redirect address is the listener's, so the address can be built only
        // after the listener exists. The method is fixed to S256 to match CreateCodeChallenge,
        // whatever the setting says.
        std::string url = oauth.GetValue(Keys::OAuth2AuthorizationEndPoint.m_name).GetAsUTF8() + "?response_type=code&" +
                          "client_id=" + clientId + "&code_challenge=" + challenge + "&redirect_uri=" + redirectUri +
                          "&scope=" + scope + "&code_challenge_method=S256&state=" + state;
        const std::string audience = oauth.GetValue(Keys::Auth_Audience.m_name).GetAsUTF8();
        if (!audience.empty())
        {
            url += "&audience=" + audience;
        }
        // The address contains the state of this sign-in, so it is written to the log only when
        // the setting asks for it.
        if (oauth.IsSettingTrue(Keys::OAuthTrace4InternalDebugging.Name()))
        {
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Auth code request: %s", url.c_str());
        }
        WebBrowser::OpenBrowser(url, m_log);
        listener->Join();
        if (const Support::ErrorException* const error = listener->GetErrorException())
        {
            throw Support::ErrorException(*error);
        }
        // Distinct from the exception above: here the listener did get an answer, but one that
        // reports an error.
        if (listener->HasError())
        {
            ThrowTEError(u"TEOAuth2AuthorizationFailed", {listener->GetErrorMessage()});
        }
        // The listener's token is the authorization code in this flow. It travels to the provider
        // in the password field, and the verifier in the token secret.
        oauth.m_browserCredential.m_pwd = listener->GetToken();
        WebAuthSetValue(oauth, Keys::Auth_Token_Secret.m_name, verifier);
        // OAuth requires the token request to repeat the redirect address of the authorization
        // request, so the same string is used for both.
        WebAuthSetValue(oauth, Keys::Auth_CompletedRedirectUri.m_name, redirectUri);
        // The code is traded now, not a refresh token of an earlier sign-in.
        oauth.m_values.erase(Keys::Auth_RefreshToken.Name());
        WebAuthSetValue(oauth, Keys::Auth_Expires.m_name, WEB_AUTH_EXPIRED_FILE_TIME);
        OAuthAuthenticate();
        // The browser sign-in reopens the transport before the call is sent; the ways through the
        // caches and the refresh token keep the connection.
        ResetTransport();
        return true;
    }

    void TETCLIServiceWebBasedAuthClient::OAuthAuthenticate()
    {
        // Expects the caller to hold the sign-in lock and to have stored either a refresh token or
        // a code with its verifier, together with an expiry long past. It publishes the result in
        // the settings and in those caches that exist.
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS);
        DriverOAuthSupport::OAuthSettings& oauth = m_settings->m_oauthSettings;
        // A provider is made for each sign-in from the values just set: one kept from an
        // earlier sign-in would still hold, and hand back, the token this one replaces.
        oauth.m_values.erase(Keys::Auth_AccessToken.Name());
        m_oauthProvider.reset();
        m_oauthProvider = DriverOAuthSupport::OAuthProvider::CreateProvider(6, oauth, m_log);
        if (m_settings->m_enableMandatoryTokenExchange)
        {
            m_oauthProvider->EnableMandatoryTokenExchange(true);
        }
        DriverOAuthSupport::OAuthTokenMap tokens;
        m_oauthProvider->DoAuth(tokens);
        const std::string accessToken = tokens[DriverOAuthSupport::PkceAuth::TOKEN_ACCESS_TOKEN];
        const std::string refreshToken = tokens[DriverOAuthSupport::PkceAuth::TOKEN_REFRESH_TOKEN];
        const std::string expires = tokens[DriverOAuthSupport::PkceAuth::TOKEN_EXPIRES];
        // The provider's expiry serves opaque tokens as well as JWTs.
        const std::int64_t expiry = WebAuthFileTimeToUnixSeconds(expires);
        // Written back so that the OAuth settings agree with the token the connection now uses.
        // The refresh token is overwritten even by an empty one, so an old one does not linger
        // there.
        WebAuthSetValue(oauth, Keys::Auth_AccessToken.m_name, accessToken);
        WebAuthSetValue(oauth, Keys::Auth_RefreshToken.m_name, refreshToken);
        WebAuthSetValue(oauth, Keys::Auth_Expires.m_name, expires);
        // If the provider's expiry could not be read it is 0 here, and IsTokenUsable then goes by
        // the token's own claim.
        m_settings->SetAccessToken(accessToken, expiry);
        // The refresh token is stored with twice the present time as its expiry, 3400000000 at
        // 1700000000. That lies far ahead and grows with time, so a later token has the longer
        // expiry and replaces the earlier one in the store.
        if (!refreshToken.empty())
        {
            if (!m_refreshTokenCache)
            {
                KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                                "The Oauth2 cache is not available. Unable to cache the refresh token.");
            }
            else if (m_refreshTokenCache->SetValue(refreshToken, 2 * static_cast<std::uint64_t>(WebAuthUnixNow())))
            {
                KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Successfully cached the refresh token.");
            }
            else
            {
                KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Unable to cache the refresh token.");
            }
        }
        // A token without a known expiry is not cached, because an entry needs one to be judged by
        // when it is read back.
        if (m_accessTokenCache && !accessToken.empty() && (expiry > 0))
        {
            if (m_accessTokenCache->SetValue(accessToken, static_cast<std::uint64_t>(expiry)))
            {
                KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Successfully cached the access token.");
            }
            else
            {
                KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS, "Unable to cache the access token.");
            }
        }
    }

    std::string TETCLIServiceWebBasedAuthClient::CreateCodeChallenge(std::string& io_verifier)
    {
        // A verifier given by the caller is taken as it is.
        if (io_verifier.empty())
        {
            WebAuthAppendRandomAlphanumerics(io_verifier, WEB_AUTH_MIN_VERIFIER_LENGTH, MAX_VERIFIER_LENGTH);
        }
        // The digest is taken over the verifier's characters, as S256 prescribes, so the verifier
        // must later be sent exactly as it is here.
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(io_verifier.data()), io_verifier.size(), digest);
        kelvo_string challenge;
        TEUtils::Base64Encode(digest, sizeof(digest), challenge);
        // Turns the standard Base64 into the URL form that PKCE requires, which also spares the
        // challenge any escaping in the address.
        std::replace(challenge.begin(), challenge.end(), '+', '-');
        std::replace(challenge.begin(), challenge.end(), '/', '_');
        // Removing one character is enough: 32 digest bytes make 44 Base64 characters with a
        // single "=" at the end, which leaves 43.
        if (!challenge.empty() && ('=' == challenge.back()))
        {
            challenge.pop_back();
        }
        return challenge;
    }
}
