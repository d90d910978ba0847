/*
 * Implements the connection settings record and its parts: Retry-After defaults, locked access to
 * tokens and signing keys, the session tag header and the debug dump. TESettings holds the other
 * groups as members, and its LogSettings prints its own fields, then passes the logger on to the
 * HTTP, test client and multi-socket groups. Credentials that several threads may replace are read
 * and written under a lock, and values that belong together are handled in one locked step. Copies
 * of TESettings share the access token lock, while each TEOCISettings copy has a lock of its own.
 */
#include "shared-thriftextension/Source/thrift/TESettings.h"

#include <openssl/evp.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SETTINGS_CLASS = "TESettings";
        constexpr const char* HTTP_SETTINGS_CLASS = "TEHTTPSettings";
        constexpr const char* TEST_CLIENT_SETTINGS_CLASS = "TETCLIServiceIfTestClientSettings";
        constexpr const char* MULTI_SOCKET_SETTINGS_CLASS = "TEMultiSocketFetchSettings";

        const char* SettingsBoolText(bool in_value)
        {
            return in_value ? "true" : "false";
        }

        /// The name of an enumeration value, "UNKNOWN" outside the list.
        template <std::size_t N>
        const char* SettingsEnumName(std::int32_t in_value, const char* const (&in_names)[N])
        {
            // N is deduced from the array, so adding a name to a table widens the accepted range
            // by itself. With the three names of HTTP_AUTH_LOG_NAMES, 2 gives "NEGOTIATE", while 3
            // and -1 both give "UNKNOWN" instead of reading outside the array.
            return ((0 <= in_value) && (static_cast<std::size_t>(in_value) < N)) ? in_names[in_value] : "UNKNOWN";
        }

        // Joins the elements with ", " in the order of the container; for a std::set that is
        // sorted order, so the codes 503 and 429 come out as "429, 503". An empty container gives
        // an empty string.
        template <typename Container>
        kelvo_string SettingsJoin(const Container& in_values)
        {
            kelvo_string joined;
            for (const auto& value : in_values)
            {
                // The separator depends on the text built so far, not on the position: an empty
                // string as first element leaves no leading ", " behind it.
                if (!joined.empty())
                {
                    joined += ", ";
                }
                // Decided at compile time per element type, since std::to_string takes numbers
                // only and text must be appended unchanged. Without the conversion a status code
                // would not appear as its decimal digits.
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(value)>>)
                {
                    joined += std::to_string(value);
                }
                else
                {
                    joined += value;
                }
            }
            return joined;
        }

        // The position of a name in these four tables is the value of the matching setting, as
        // listed at the members in TESettings. Reordering a table, or inserting a name in the
        // middle, makes the log report the wrong mode.
        constexpr const char* const SASL_MECH_LOG_NAMES[] = {"KERBEROS", "PLAIN", "MAPR-SECURITY", "UNKNOWN"};
        constexpr const char* const HTTP_AUTH_LOG_NAMES[] = {"NO_AUTHORIZATION", "BASIC", "NEGOTIATE"};
        constexpr const char* const AD_USER_CASE_LOG_NAMES[] = {"LOWER_CASE", "UPPER_CASE", "UNCHANGED"};
        constexpr const char* const TRANSPORT_LOG_NAMES[] = {"Binary", "SASL", "HTTP"};
    }

    const std::map<std::int32_t, std::uint32_t>& RetryAfterDefaultTimeouts()
    {
        // The map lives on the heap and is not deleted, so code that runs during static
        // destruction at process exit can still use the reference. The language makes the first
        // initialisation of a local static thread-safe.
        static const auto* const s_table = new std::map<std::int32_t, std::uint32_t>{{429, 120}, {503, 900}};
        return *s_table;
    }

    const std::map<std::int32_t, kelvo_string>& RetryAfterStatusNames()
    {
        // Held the same way as the timeout table. The two tables are keyed by the same status
        // codes; a status added to one needs an entry in the other, or it will have a time budget
        // without a name, or the reverse.
        static const auto* const s_table =
            new std::map<std::int32_t, kelvo_string>{{429, "RateLimit"}, {503, "TemporarilyUnavailable"}};
        return *s_table;
    }

    kelvo_string GetRetryAfterStatusName(std::int32_t in_status)
    {
        // Uses find rather than operator[], which would not compile on the const map. For example,
        // 503 gives "TemporarilyUnavailable" and 404 reaches end() and gives an empty string.
        // Comparing with end() from a second call is valid because each call returns the same map.
        const auto found = RetryAfterStatusNames().find(in_status);
        return (RetryAfterStatusNames().end() == found) ? kelvo_string() : found->second;
    }

    // TEHTTPSettings -----------------------------------------------------------------------

    TEHTTPSettings::TEHTTPSettings()
    {
        // Gives each status of the default table its own policy entry, so a new object starts with
        // entries for 429 (120 seconds) and 503 (900 seconds). The remaining members keep their
        // initial values: no header value seen (-1), no time used, retry enabled. Copying the
        // settings copies these running values too.
        for (const auto& [status, timeout] : RetryAfterDefaultTimeouts())
        {
            m_retryAfterSettings.emplace(status, TERetryAfterSetting(status, timeout));
        }
    }

    TEHTTPSettings::~TEHTTPSettings() = default;

    // Prints the retry and connection-reset settings. m_cookies holds secret values and is
    // deliberately absent; keep it out when adding lines here.
    void TEHTTPSettings::LogSettings(Support::ILogger* in_logger) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, HTTP_SETTINGS_CLASS);
#define TE_HTTP_LOG(...) KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, HTTP_SETTINGS_CLASS, __VA_ARGS__)
        TE_HTTP_LOG("m_retriableHttpApiNames: %s", SettingsJoin(m_retriableHttpApiNames).c_str());
        TE_HTTP_LOG("m_retriableHttpStatusCodes: %s", SettingsJoin(m_retriableHttpStatusCodes).c_str());
        // The 64-bit types of <cstdint> map to different built-in types on different platforms.
        // The cast makes the argument match %llu everywhere, which a variadic call does not do by
        // itself.
        TE_HTTP_LOG("m_maxNumHttpApiRtries: %llu", static_cast<unsigned long long>(m_maxNumHttpApiRtries));
        // Signed on purpose: the value -1, which means that no interval was set, then prints as -1
        // and not as a huge number.
        TE_HTTP_LOG("m_httpApiRetryInterval: %lld", static_cast<long long>(m_httpApiRetryInterval));
        TE_HTTP_LOG("m_httpEmulatedApiIdleTime: %llu", static_cast<unsigned long long>(m_httpEmulatedApiIdleTime));
        TE_HTTP_LOG("m_httpRequestCount: %llu", static_cast<unsigned long long>(m_httpRequestCount));
        TE_HTTP_LOG("m_numHttpReqsToTriggerHttpCxnReset: %llu",
                    static_cast<unsigned long long>(m_numHttpReqsToTriggerHttpCxnReset));
        TE_HTTP_LOG("m_resetHttpConnectionInterval: %llu", static_cast<unsigned long long>(m_resetHttpConnectionInterval));
        TE_HTTP_LOG("m_processAuthTokenErr: %s", SettingsBoolText(m_processAuthTokenErr));
        TE_HTTP_LOG("m_processRetryAfter: %s", SettingsBoolText(m_processRetryAfter));
        TE_HTTP_LOG("m_processThriftErrorMsg: %s", SettingsBoolText(m_processThriftErrorMsg));
        TE_HTTP_LOG("m_enableSessionTag: %s", SettingsBoolText(m_enableSessionTag));
        TE_HTTP_LOG("m_resetCxnWhenRetryOrException: %s", SettingsBoolText(m_resetCxnWhenRetryOrException));
        TE_HTTP_LOG("m_enableHttpApiRetryEmulationTest: %s", SettingsBoolText(m_enableHttpApiRetryEmulationTest));
        TE_HTTP_LOG("m_enableHttpApiRetry: %s", SettingsBoolText(m_enableHttpApiRetry));
        TE_HTTP_LOG("m_enableHttpApiIdleEmulationTest: %s", SettingsBoolText(m_enableHttpApiIdleEmulationTest));
        TE_HTTP_LOG("m_enableResetHttpConnectionWithApiInterval: %s",
                    SettingsBoolText(m_enableResetHttpConnectionWithApiInterval));
        TE_HTTP_LOG("m_enableHttpConnectionResetWithHttpReqCount: %s",
                    SettingsBoolText(m_enableHttpConnectionResetWithHttpReqCount));
        TE_HTTP_LOG("m_isEnableRecreateThriftClientBeforeRetry: %s",
                    SettingsBoolText(m_isEnableRecreateThriftClientBeforeRetry));
#undef TE_HTTP_LOG
    }

    // TEAutoEVPPKey and TEOCISettings ----------------------------------------------------------

    TEAutoEVPPKey::~TEAutoEVPPKey()
    {
        // Gives up the one OpenSSL reference that this object took over in its constructor, so
        // whoever passed the key in must not free that reference again. EVP_PKEY_free accepts
        // null, which makes an object without a key valid here.
        EVP_PKEY_free(m_key);
    }

    TEOCISettings::TEOCISettings() = default;

    // Written by hand so that the new object gets its own m_tokenLock and reads the key and token
    // of the source through its locked getters. The members first take their default values, then
    // CopyFrom overwrites them.
    TEOCISettings::TEOCISettings(const TEOCISettings& in_other)
    {
        CopyFrom(in_other);
    }

    TEOCISettings& TEOCISettings::operator=(const TEOCISettings& in_other)
    {
        if (this != &in_other)
        {
            CopyFrom(in_other);
        }
        return *this;
    }

    TEOCISettings::~TEOCISettings() = default;

    // Shared by the copy constructor and the assignment, and it names the members one by one. A
    // field added to the class must be added here as well, otherwise copies silently keep the
    // default or their former value. m_tokenLock is left out because a lock belongs to its object.
    void TEOCISettings::CopyFrom(const TEOCISettings& in_other)
    {
        // Copies the shared pointer, not the key: both objects then refer to the same
        // TEAutoEVPPKey, which is freed when the last holder lets go.
        m_privateKey = in_other.GetPrivateKey();
        m_keyFile = in_other.m_keyFile;
        m_keyFileCredentials = in_other.m_keyFileCredentials;
        m_securityTokenFile = in_other.m_securityTokenFile;
        m_authUrl = in_other.m_authUrl;
        m_authUrlQuery = in_other.m_authUrlQuery;
        m_configFile = in_other.m_configFile;
        m_profile = in_other.m_profile;
        m_fingerprint = in_other.m_fingerprint;
        m_region = in_other.m_region;
        m_publicKeyJwk = in_other.m_publicKeyJwk;
        m_tenancyId = in_other.m_tenancyId;
        m_tokenRefreshUrl = in_other.m_tokenRefreshUrl;
        m_userId = in_other.m_userId;
        m_tokenExpiry = in_other.m_tokenExpiry;
        m_tokenRefreshBuffer = in_other.m_tokenRefreshBuffer;
        m_maxTokenSize = in_other.m_maxTokenSize;
        m_webServerTimeout = in_other.m_webServerTimeout;
        m_tokenRefreshMaxFailures = in_other.m_tokenRefreshMaxFailures;
        m_tokenRefreshRetryInterval = in_other.m_tokenRefreshRetryInterval;
        m_tokenRefreshFailureCount = in_other.m_tokenRefreshFailureCount;
        m_webServerPort = in_other.m_webServerPort;
        m_useBrowserFlow = in_other.m_useBrowserFlow;
        m_isBrowserTokenObtained = in_other.m_isBrowserTokenObtained;
        m_ignoreDriverNoPrompt = in_other.m_ignoreDriverNoPrompt;
        m_webServerTimeoutTakesPrecedence = in_other.m_webServerTimeoutTakesPrecedence;
        // The getter has released the lock of the source before the setter takes the lock of this
        // object. The two locks are never held together, so two threads assigning a to b and b to
        // a cannot deadlock on them.
        SetSecurityToken(in_other.GetSecurityToken());
    }

    // Returns a copy made under the lock, so the caller can go on using the text after another
    // thread has replaced the token. A reference would not give that.
    kelvo_string TEOCISettings::GetSecurityToken() const
    {
        Support::CriticalSectionLock lock(m_tokenLock);
        return m_securityToken;
    }

    void TEOCISettings::SetSecurityToken(kelvo_string in_token)
    {
        Support::CriticalSectionLock lock(m_tokenLock);
        // The parameter is taken by value and moved, so a caller's string is copied before the
        // lock is taken and the lock is held only briefly.
        m_securityToken = std::move(in_token);
    }

    // The returned pointer is a holder of its own, taken under the lock. A thread that is signing
    // with it keeps the key alive even if SetPrivateKey replaces the member in the meantime.
    Support::SharedPtr<TEAutoEVPPKey> TEOCISettings::GetPrivateKey() const
    {
        Support::CriticalSectionLock lock(m_tokenLock);
        return m_privateKey;
    }

    void TEOCISettings::SetPrivateKey(Support::SharedPtr<TEAutoEVPPKey> in_key)
    {
        // Must be declared before the lock. Locals are destroyed in reverse order, so the lock is
        // released first and only then does this pointer drop the old key, which may run
        // EVP_PKEY_free. With the two lines swapped, that work would happen while other threads
        // wait for the lock.
        Support::SharedPtr<TEAutoEVPPKey> previous;
        Support::CriticalSectionLock lock(m_tokenLock);
        // The old key is released after the lock, by whoever holds it last.
        previous = m_privateKey;
        m_privateKey = std::move(in_key);
    }

    // Use this for signing instead of the two single getters. If a sign-in replaces key K1 and
    // token T1 by K2 and T2 between two separate calls, the caller ends up with K1 and T2; one
    // lock around both reads rules that out. Both outputs are overwritten, also when nothing is
    // stored.
    void TEOCISettings::GetSigningCredentials(Support::SharedPtr<TEAutoEVPPKey>& out_key, kelvo_string& out_token) const
    {
        Support::CriticalSectionLock lock(m_tokenLock);
        out_key = m_privateKey;
        out_token = m_securityToken;
    }

    void TEOCISettings::SetSigningCredentials(Support::SharedPtr<TEAutoEVPPKey> in_key, kelvo_string in_token)
    {
        // Declared ahead of the lock for the same reason as in SetPrivateKey: the old key is let
        // go after the unlock.
        Support::SharedPtr<TEAutoEVPPKey> previous;
        Support::CriticalSectionLock lock(m_tokenLock);
        previous = m_privateKey;
        // Both members change under one lock, so GetSigningCredentials sees either the old pair or
        // the new pair. Calling SetPrivateKey and then SetSecurityToken would leave a moment with
        // a mixed pair.
        m_privateKey = std::move(in_key);
        m_securityToken = std::move(in_token);
    }

    // TETCLIServiceIfTestClientSettings and TEMultiSocketFetchSettings --------------------------

    TETCLIServiceIfTestClientSettings::~TETCLIServiceIfTestClientSettings() = default;

    // Prints the emulation switches and the configured number of calls to skip; the running count
    // m_numThriftApiCallsSkipped is not part of the output.
    void TETCLIServiceIfTestClientSettings::LogSettings(Support::ILogger* in_logger) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TEST_CLIENT_SETTINGS_CLASS);
#define TE_TEST_CLIENT_LOG(...) KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, TEST_CLIENT_SETTINGS_CLASS, __VA_ARGS__)
        TE_TEST_CLIENT_LOG("m_thriftApiForSslErrorEmulation: %s", m_thriftApiForSslErrorEmulation.c_str());
        TE_TEST_CLIENT_LOG("m_numThriftApiCallsToSkipBeforeSslErrorEmulation: %d",
                           static_cast<int>(m_numThriftApiCallsToSkipBeforeSslErrorEmulation));
        TE_TEST_CLIENT_LOG("m_isEnableSslErrorEmulation: %s", SettingsBoolText(m_isEnableSslErrorEmulation));
        TE_TEST_CLIENT_LOG("m_isDisableSslErrorEmulationAtDestruction: %s",
                           SettingsBoolText(m_isDisableSslErrorEmulationAtDestruction));
        TE_TEST_CLIENT_LOG("m_isEmulateSslError: %s", SettingsBoolText(m_isEmulateSslError));
#undef TE_TEST_CLIENT_LOG
    }

    // Not virtual and without side effects on the settings. TESettings calls it last, so these
    // lines close the dump of a connection.
    void TEMultiSocketFetchSettings::LogSettings(Support::ILogger* in_logger) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, MULTI_SOCKET_SETTINGS_CLASS);
#define TE_MULTI_SOCKET_LOG(...) KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, MULTI_SOCKET_SETTINGS_CLASS, __VA_ARGS__)
        TE_MULTI_SOCKET_LOG("m_EnableMultiSocketFetch: %s", SettingsBoolText(m_EnableMultiSocketFetch));
        TE_MULTI_SOCKET_LOG("m_maxNumMultiSocketFetchHandlers: %u", m_maxNumMultiSocketFetchHandlers);
        TE_MULTI_SOCKET_LOG("m_maxNumMultiSocketFetchRowsetPerOperation: %u", m_maxNumMultiSocketFetchRowsetPerOperation);
        TE_MULTI_SOCKET_LOG("m_multiSocketFetchRowsetSempaphoreTimeout: %u", m_multiSocketFetchRowsetSempaphoreTimeout);
        TE_MULTI_SOCKET_LOG("m_multiSocketFetchHandlerIdleTimeout: %u", m_multiSocketFetchHandlerIdleTimeout);
        TE_MULTI_SOCKET_LOG("m_cleanupSleepInterval: %u", m_cleanupSleepInterval);
        TE_MULTI_SOCKET_LOG("m_cleanupTimeout: %u", m_cleanupTimeout);
#undef TE_MULTI_SOCKET_LOG
    }

    // TESettings ---------------------------------------------------------------------------

    kelvo_string TESettings::GetAccessToken() const
    {
        // The lock is reached through a shared pointer that each copy of the record holds too, so
        // it must not be reset to null. Only the lock is shared: every copy has its own
        // m_accessToken, and a token set in one record does not appear in another.
        Support::CriticalSectionLock lock(*m_accessTokenLock);
        return m_accessToken;
    }

    void TESettings::SetAccessToken(const kelvo_string& in_token)
    {
        // Passing 0 marks the expiry as unknown. Keeping the old value would attach the expiry of
        // the previous token to the new one.
        SetAccessToken(in_token, 0);
    }

    kelvo_string TESettings::GetAccessToken(std::int64_t& out_expiry) const
    {
        Support::CriticalSectionLock lock(*m_accessTokenLock);
        // Token and expiry are read under the same lock that the setter holds while it writes
        // both. Two separate reads could return the new token with the old expiry.
        out_expiry = m_accessTokenExpiry;
        return m_accessToken;
    }

    void TESettings::SetAccessToken(const kelvo_string& in_token, std::int64_t in_expiry)
    {
        Support::CriticalSectionLock lock(*m_accessTokenLock);
        m_accessToken = in_token;
        m_accessTokenExpiry = in_expiry;
    }

    // The tag replaces any earlier one, because the header map holds one value per name. The map
    // has no lock here, so the caller must make sure that no other thread uses the headers of this
    // record meanwhile.
    void TESettings::AddSessionTagHeader(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, SETTINGS_CLASS);
        if (!m_httpSettings.m_enableSessionTag)
        {
            return;
        }
        // The generator draws from the operating system's random source; a failure to open
        // it raises before the header map is touched.
        boost::uuids::random_generator generator;
        // The text form of a UUID is 36 characters: 32 hexadecimal digits and 4 hyphens. It is
        // finished before the map is changed, so a failure up to this point leaves an earlier tag
        // in place.
        const kelvo_string tag = boost::uuids::to_string(generator());
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "Setting thrift session tag as: %s", tag.c_str());
        m_customHttpHeaders[SESSION_TAG_HEADER] = tag;
    }

    void TESettings::RemoveSessionTagHeader(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, SETTINGS_CLASS);
        // The same switch guards adding and removing. If it is turned off between the two calls, a
        // tag stored earlier stays in the map; with the switch off, a header of that name from
        // another source is left alone.
        if (!m_httpSettings.m_enableSessionTag)
        {
            return;
        }
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "Removing thrift session tag");
        // Erasing by key does nothing when the header is absent, so calling this twice, or without
        // a preceding AddSessionTagHeader, is harmless.
        m_customHttpHeaders.erase(SESSION_TAG_HEADER);
    }

    // Writes one DEBUG line per setting, then the nested groups, then the header and property
    // names at INFO. m_pwd, m_basicCredential and m_accessToken are not printed, nor are the OCI,
    // SAML and OAuth groups; a new field that holds a secret must stay out as well.
    void TESettings::LogSettings(Support::ILogger* in_logger) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, SETTINGS_CLASS);
#define TE_SETTINGS_LOG(...) KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, SETTINGS_CLASS, __VA_ARGS__)
// #member turns the argument into the label, so the name in the log always equals the name in the
// code. Nested members such as those of m_sslSettings are written out with the plain macro.
#define TE_SETTINGS_LOG_BOOL(member) TE_SETTINGS_LOG(#member ": %s", SettingsBoolText(member))
        TE_SETTINGS_LOG("m_appCharEncoding: %d", m_appCharEncoding);
        TE_SETTINGS_LOG("m_wCharEncoding: %d", m_wCharEncoding);
        TE_SETTINGS_LOG("m_charEncConversionStrategy: %d", m_charEncConversionStrategy);
        TE_SETTINGS_LOG_BOOL(m_isCheckHttpConnectionHeader);
        TE_SETTINGS_LOG("m_krbServiceName: %s", m_krbServiceName.c_str());
        TE_SETTINGS_LOG("m_krbHostFQDN: %s", m_krbHostFQDN.c_str());
        TE_SETTINGS_LOG("m_httpPath: %s", m_httpPath.c_str());
        TE_SETTINGS_LOG("m_httpUserAgent: %s", m_httpUserAgent.c_str());
        TE_SETTINGS_LOG("m_sslSettings.m_enableSSL: %s", SettingsBoolText(m_sslSettings.m_enableSSL));
        TE_SETTINGS_LOG("m_sslSettings.m_trustedCaCertsPemFile: %s", m_sslSettings.m_trustedCaCertsPemFile.c_str());
        TE_SETTINGS_LOG("m_sslSettings.m_useSystemTrustStore: %s", SettingsBoolText(m_sslSettings.m_useSystemTrustStore));
        TE_SETTINGS_LOG("m_sslSettingg.m_checkCertRevocatio: %s", SettingsBoolText(m_sslSettings.m_checkCertRevocation));
        // The default value 3 finds the table's own "UNKNOWN" entry; 4 or more, or a negative
        // value, gets the same text from the range check.
        TE_SETTINGS_LOG("m_saslAuthMech: %s", SettingsEnumName(m_saslAuthMech, SASL_MECH_LOG_NAMES));
        // The table ends at 2, so the bearer token (3) and request signature (4) modes both appear
        // as "UNKNOWN" in this line.
        TE_SETTINGS_LOG("m_httpAuthType: %s", SettingsEnumName(m_httpAuthType, HTTP_AUTH_LOG_NAMES));
        TE_SETTINGS_LOG("m_krbADUserNameCase: %s", SettingsEnumName(m_krbADUserNameCase, AD_USER_CASE_LOG_NAMES));
        TE_SETTINGS_LOG("m_transportMode: %s", SettingsEnumName(m_transportMode, TRANSPORT_LOG_NAMES));
        TE_SETTINGS_LOG("m_sslSettings.m_allowSelfSigned: %s", SettingsBoolText(m_sslSettings.m_allowSelfSigned));
        TE_SETTINGS_LOG("m_sslSettings.m_allowInvalidCaCert: %s", SettingsBoolText(m_sslSettings.m_allowInvalidCaCert));
        TE_SETTINGS_LOG("m_sslSettings.m_allowHostNameCnMismatch: %s",
                        SettingsBoolText(m_sslSettings.m_allowHostNameCnMismatch));
        TE_SETTINGS_LOG_BOOL(m_isEnableDebugLogging);
        TE_SETTINGS_LOG_BOOL(m_isUseOnlySSPI);
        TE_SETTINGS_LOG_BOOL(m_isDelegateKrbCreds);
        TE_SETTINGS_LOG_BOOL(m_canonicalizePrincipalFqdn);
        TE_SETTINGS_LOG_BOOL(m_krbSpnRdns);
        TE_SETTINGS_LOG("m_sspiMaxOutputTokenBufferSize: %s", m_sspiMaxOutputTokenBufferSize.c_str());
        TE_SETTINGS_LOG("m_sspiInitOutputTokenBufferSize: %s", m_sspiInitOutputTokenBufferSize.c_str());
        TE_SETTINGS_LOG("m_sspiOutputTokenBufferSizeIncrement: %s", m_sspiOutputTokenBufferSizeIncrement.c_str());
        TE_SETTINGS_LOG("m_initialCatalog: %s", m_initialCatalog.c_str());
        TE_SETTINGS_LOG_BOOL(m_isEnableTlsSni);
        TE_SETTINGS_LOG_BOOL(m_isEnableTcpKeepAlive);
        TE_SETTINGS_LOG("m_tcpKeepaliveTime: %llu", static_cast<unsigned long long>(m_tcpKeepaliveTime));
        TE_SETTINGS_LOG("m_tcpKeepaliveInterval: %llu", static_cast<unsigned long long>(m_tcpKeepaliveInterval));
        TE_SETTINGS_LOG_BOOL(m_removeAuthHeader);
        TE_SETTINGS_LOG_BOOL(m_isApplySSPWithQueries);
        TE_SETTINGS_LOG_BOOL(m_isConvertSspKeyToLCase);
        TE_SETTINGS_LOG_BOOL(m_isConvertSspKeyToUCase);
        TE_SETTINGS_LOG_BOOL(m_useLegacyBinaryDataRetrievalBehaivor);
        TE_SETTINGS_LOG_BOOL(m_useLegacyCharacterDataRetrievalBehaivor);
        TE_SETTINGS_LOG_BOOL(m_enableTStatusLogging);
        TE_SETTINGS_LOG_BOOL(m_isPassMaxProtocolVerInOpenSessionReq);
        TE_SETTINGS_LOG_BOOL(m_enableFetchHeartbeat);
        // This member is a CopyableAtomic that a session re-open may rewrite. It is read once for
        // the call, so the line shows the value at that moment, and the dump as a whole is not a
        // snapshot.
        TE_SETTINGS_LOG_BOOL(m_isServerSupportsCatalogs);
        TE_SETTINGS_LOG_BOOL(m_isEnableWebServerSocketBindRetry);
        TE_SETTINGS_LOG_BOOL(m_isEnableTranslationForCTAS);
        TE_SETTINGS_LOG_BOOL(m_isSyntheticCatalogAllowedInApiCalls);
        TE_SETTINGS_LOG("m_fetchHeartbeatInterval: %u", m_fetchHeartbeatInterval);
        TE_SETTINGS_LOG_BOOL(m_isSyntheticCatalogAllowedInQuery);
        TE_SETTINGS_LOG_BOOL(m_isEnableSyntheticCatalogCheckOnMetadataQuery);
        TE_SETTINGS_LOG_BOOL(m_isEnableCurrentCatalogCheckOnMetadataQuery);
        TE_SETTINGS_LOG_BOOL(m_isExcludeEmptyStringCatalogInQuery);
        TE_SETTINGS_LOG_BOOL(m_isTempTableAndViewsNotInCatalog);
        TE_SETTINGS_LOG_BOOL(m_isEnableTempTableAndViewsEmptyStringCatalogCheck);
        TE_SETTINGS_LOG_BOOL(m_isAllowEmptyStringCurrentCatalog);
        TE_SETTINGS_LOG_BOOL(m_isConvertSyntheticCatalogFilterToNullFilter);
        TE_SETTINGS_LOG_BOOL(m_isConvertSyntheticCatalogToCurrentCatalogForQuery);
        TE_SETTINGS_LOG_BOOL(m_isSyntheticCatalogValidDriverSideCurrentCatalog);
        TE_SETTINGS_LOG_BOOL(m_isSyntheticCatalogValidServerSideCurrentCatalog);
        TE_SETTINGS_LOG_BOOL(m_isServerSupportsQuarventisCatalogSsp);
        TE_SETTINGS_LOG_BOOL(m_isServerSupportsQuarventisCatalogSspSetByUser);
        TE_SETTINGS_LOG_BOOL(m_isCatalogSetByUser);
        TE_SETTINGS_LOG_BOOL(m_isForceQuarventisCatalogSspToConfOverlay);
        TE_SETTINGS_LOG_BOOL(m_isValidateCatalogAgainstServer);
        TE_SETTINGS_LOG_BOOL(m_isEnableUseCatalogFallback);
        TE_SETTINGS_LOG_BOOL(m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue);
        TE_SETTINGS_LOG_BOOL(m_isGetMetadataWithQueryFromCurrentCatalogOnly);
        TE_SETTINGS_LOG_BOOL(m_isEnableMultipleCatalogsSupport);
        TE_SETTINGS_LOG_BOOL(m_isShowLocalTempSchemasInSQLTablesSchemasOnly);
        TE_SETTINGS_LOG_BOOL(m_isShowGlobalTempSchemasInSQLTablesSchemasOnly);
        TE_SETTINGS_LOG_BOOL(m_useSqlStateFromServer);
        TE_SETTINGS_LOG_BOOL(m_useLegacyCatalogAndTempSchemaRemovalLogic);
        TE_SETTINGS_LOG("m_webServerSocketBindRetryInterval: %u", m_webServerSocketBindRetryInterval);
        TE_SETTINGS_LOG("m_queryTimeoutOverride: %u", m_queryTimeoutOverride);
        TE_SETTINGS_LOG_BOOL(m_isQueryTimeoutOverrideSet);
        TE_SETTINGS_LOG_BOOL(m_isHostInProxyIgnoreList);
        TE_SETTINGS_LOG_BOOL(m_isEnableRowSetMaterializationInFetchThread);
        TE_SETTINGS_LOG_BOOL(m_enableMandatoryTokenExchange);
        TE_SETTINGS_LOG_BOOL(m_useUnquotedUseCatalogQuery);
        TE_SETTINGS_LOG_BOOL(m_isIgnoreTablesMetadataFromAllSchemas);
#undef TE_SETTINGS_LOG_BOOL
#undef TE_SETTINGS_LOG

        // The nested groups log under their own class names, so their lines can be told apart from
        // those of TESettings.
        m_httpSettings.LogSettings(in_logger);
        m_testClientSettings.LogSettings(in_logger);

        // Header values carry credentials and property values carry storage keys: only the
        // names reach the log.
        KELVO_LOG_INFO(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "Custom HTTP headers:");
        for (const auto& header : m_customHttpHeaders)
        {
            // The mask is a constant, so the line does not reveal the length of the value or
            // whether it is empty. The session tag header, when present, is listed here like the
            // others.
            KELVO_LOG_INFO(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "   %s=%s", header.first.c_str(),
                           Support::SettingSecrets::MASK);
        }
        KELVO_LOG_INFO(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "Server side properties:");
        for (const auto& property : m_serverSideProperties)
        {
            // Property names are printed as stored, in the sorted order of the map, with the same
            // constant in place of each value.
            KELVO_LOG_INFO(in_logger, TE_NAMESPACE, SETTINGS_CLASS, "   %s=%s", property.first.c_str(),
                           Support::SettingSecrets::MASK);
        }
        m_multiSocketFetchSettings.LogSettings(in_logger);
    }
}
