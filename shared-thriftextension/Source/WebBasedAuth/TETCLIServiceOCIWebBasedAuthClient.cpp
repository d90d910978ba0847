/*
 * Signs an Oracle Cloud connection in through the browser and falls back to that when OpenSession
 * fails with the configured credentials. The base class calls BrowserAuthenticationIfNeeded before
 * a request and HandleErrorException after a failed OpenSession; the second only sets flags and
 * the listener's timeout, and the repeated OpenSession then finds them in the first. A sign-in
 * makes the key, the nonce and the address, waits on the local listener, and publishes key and
 * token together. The flags live in the connection's settings, so both methods hold its sign-in
 * lock while they read or change them.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceOCIWebBasedAuthClient.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "Support/KelvoLogging.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBrowser.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerOCI.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* OCI_WEB_AUTH_CLIENT_CLASS = "TETCLIServiceOCIWebBasedAuthClient";
        constexpr unsigned int OCI_WEB_AUTH_KEY_BITS = 2048;

        /// Standard Base64 of one big-endian parameter of the RSA key.
        std::string OciWebAuthKeyParameter(const EVP_PKEY* in_key, const char* in_name)
        {
            // Must start as null: EVP_PKEY_get_bn_param then allocates the number itself, and the
            // caller has to free it.
            BIGNUM* number = nullptr;
            if (1 != EVP_PKEY_get_bn_param(in_key, in_name, &number))
            {
                ThrowTEError(u"TEFailedGenerateRSAKey", {TEUtils::GetOpenSSLErrorString()});
            }
            const std::unique_ptr<BIGNUM, void (*)(BIGNUM*)> owner(number, &BN_free);
            // BN_num_bytes counts no leading zero bytes, so the text has the shortest form. The
            // usual exponent 65537 takes three bytes, 01 00 01, and becomes "AQAB"; a 2048-bit
            // modulus takes 256 bytes, or 344 characters.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(number)));
            BN_bn2bin(number, bytes.data());
            kelvo_string text;
            TEUtils::Base64Encode(bytes.data(), bytes.size(), text);
            return text;
        }
    }

    TETCLIServiceOCIWebBasedAuthClient::TETCLIServiceOCIWebBasedAuthClient(
        std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
        TESettings* in_settings,
        Support::ILogger* in_log,
        TEHTTPSettings* in_httpSettings) :
        TETCLIServiceWebBasedAuthClient(std::move(in_protocol), in_settings, in_log, in_httpSettings),
        m_isFirstSignInAttemptTimeSet(false)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS);
    }

    TETCLIServiceOCIWebBasedAuthClient::~TETCLIServiceOCIWebBasedAuthClient() = default;

    bool TETCLIServiceOCIWebBasedAuthClient::BrowserAuthenticationIfNeeded()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS);
        if (!m_isFirstSignInAttemptTimeSet)
        {
            // Taken once, at the first attempt, and before the checks below can return.
            // HandleErrorException subtracts the time since then from the login timeout, so
            // setting it again on the repeated call would lose the seconds already spent.
            m_firstSignInAttemptTime = Now();
            m_isFirstSignInAttemptTimeSet = true;
        }
        if (4 != m_settings->m_httpAuthType)
        {
            return false;
        }
        TEOCISettings& oci = m_settings->m_ociSettings;
        // The flags are the connection's: one backend connection signs in, the others wait
        // and find the token.
        std::lock_guard<std::mutex> signIn(*m_settings->m_signInLock);
        if (!oci.m_useBrowserFlow || oci.m_isBrowserTokenObtained)
        {
            return false;
        }
        if (!m_settings->m_isPromptAllowed && !oci.m_ignoreDriverNoPrompt)
        {
            ThrowTEError(u"TEDriverNoPromptForOCIBrowserFlow");
        }
        // A negative timeout is raised to zero first, because the unsigned cast would turn -1 into
        // 4294967295 seconds. The listener has to exist before the address is built, as its port
        // goes into the redirect address.
        WebServerOCI listener(*m_settings, m_log, static_cast<std::uint32_t>(std::max(oci.m_webServerTimeout, 0)),
                              oci.m_webServerPort);
        BuildLoginUrl(static_cast<std::uint16_t>(listener.GetPort()));
        // Set before the listener starts, so that no answer can arrive while the expected nonce is
        // still unknown.
        listener.SetExpectedNonce(m_nonce);
        listener.Start();
        WebBrowser::OpenBrowser(oci.m_authUrl + oci.m_authUrlQuery, m_log);
        listener.Join();
        if (const Support::ErrorException* const error = listener.GetErrorException())
        {
            // Throws a copy, since the listener is destroyed while the stack unwinds.
            throw Support::ErrorException(*error);
        }
        const kelvo_string token = listener.GetToken();
        if (token.empty())
        {
            ThrowTEError(u"TESSOFailedGetToken", {kelvo_string()});
        }
        oci.SetSigningCredentials(m_pendingKey, token);
        m_pendingKey = Support::SharedPtr<TEAutoEVPPKey>();
        std::atomic_ref<std::int64_t>(oci.m_tokenExpiry).store(listener.GetTokenExpiry());
        // Set last, after key, token and expiry are in place. An exception further up leaves it
        // false, and the next call tries the sign-in again.
        oci.m_isBrowserTokenObtained = true;
        return true;
    }

    void TETCLIServiceOCIWebBasedAuthClient::HandleErrorException(Support::ErrorException&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS);
        TEOCISettings& oci = m_settings->m_ociSettings;
        std::lock_guard<std::mutex> signIn(*m_settings->m_signInLock);
        if (!oci.m_profile.empty() || oci.m_useBrowserFlow)
        {
            // Rethrows the exception being handled, so this method may only be called from inside
            // a catch block. Since the flag is set below, a second failure ends here and the base
            // class's repetition of OpenSession stops after one round.
            throw;
        }
        oci.SetSecurityToken(kelvo_string());
        oci.m_useBrowserFlow = true;
        oci.m_isBrowserTokenObtained = false;
        if (!m_settings->m_isLoginTimeoutSet || oci.m_webServerTimeoutTakesPrecedence)
        {
            return;
        }
        if (0 == m_settings->m_loginTimeout)
        {
            oci.m_webServerTimeout = 0;
            return;
        }
        // The browser gets what is left of the login timeout. With a timeout of 60 and 25 seconds
        // used, the listener waits 35; with 60 used nothing remains and the timeout error is
        // thrown. A login timeout of zero has already been passed on as zero above.
        const long long elapsed =
            m_isFirstSignInAttemptTimeSet
                ? static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::seconds>(Now() - m_firstSignInAttemptTime).count())
                : 0;
        KELVO_LOG_INFO(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS,
                       "Time used before falling back to token-based authentication: %lld", elapsed);
        const long long remaining = static_cast<long long>(m_settings->m_loginTimeout) - elapsed;
        if (remaining < 1)
        {
            ThrowTEError(u"TEOCILoginTimeout", {std::to_string(m_settings->m_loginTimeout)});
        }
        oci.m_webServerTimeout = static_cast<std::int32_t>(std::min<long long>(remaining, INT32_MAX));
    }

    void TETCLIServiceOCIWebBasedAuthClient::BuildLoginUrl(std::uint16_t in_port)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS);
        // Comes first because the query below ends with the public key text that this call stores
        // in the settings.
        CreateKeyPairJwk();
        {
            // A generator of its own for each sign-in, over the system's random source.
            boost::uuids::random_generator generator;
            m_nonce = boost::uuids::to_string(generator());
        }
        TEOCISettings& oci = m_settings->m_ociSettings;
        oci.m_authUrlQuery = "?action=login";
        oci.m_authUrlQuery += "&client_id=iaas_console";
        oci.m_authUrlQuery += "&response_type=token+id_token";
        oci.m_authUrlQuery += "&nonce=" + m_nonce;
        oci.m_authUrlQuery += "&scope=openid";
        oci.m_authUrlQuery += "&redirect_uri=http%3A%2F%2Flocalhost:" + std::to_string(in_port);
        oci.m_authUrlQuery += "&public_key=" + oci.m_publicKeyJwk;
    }

    void TETCLIServiceOCIWebBasedAuthClient::CreateKeyPairJwk()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, OCI_WEB_AUTH_CLIENT_CLASS);
        EVP_PKEY* const key = EVP_RSA_gen(OCI_WEB_AUTH_KEY_BITS);
        if (nullptr == key)
        {
            ThrowTEError(u"TEFailedGenerateRSAKey", {TEUtils::GetOpenSSLErrorString()});
        }
        // Handed to its owner before the parameters are read, since reading them can throw.
        Support::SharedPtr<TEAutoEVPPKey> owner(new TEAutoEVPPKey(key));
        const std::string modulus = OciWebAuthKeyParameter(key, OSSL_PKEY_PARAM_RSA_N);
        const std::string exponent = OciWebAuthKeyParameter(key, OSSL_PKEY_PARAM_RSA_E);
        const std::string jwk =
            "{\"kty\":\"RSA\",\"n\":\"" + modulus + "\", \"e\":\"" + exponent + "\", \"kid\":\"Ignored\"}";
        kelvo_string encoded;
        // The whole JWK text is encoded once more for the query, so modulus and exponent end up
        // encoded twice.
        TEUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(jwk.data()), jwk.size(), encoded);
        m_settings->m_ociSettings.m_publicKeyJwk = encoded;
        // Kept aside and not yet used for signing: the settings receive it in
        // BrowserAuthenticationIfNeeded, once the token for it has arrived.
        m_pendingKey = owner;
    }
}
