/*
 * Sets up everything a token refresh needs without an outside service: a local server, settings
 * with a new key and an old token, a recording logger and a handler made on first use. Tests
 * change the settings or the server's answer, call the handler, then look at the settings, the
 * recorded requests and the log. Token texts are built here as unsigned JWTs, while request
 * signatures are truly verified with the fixture's key. The handler works on the fixture's
 * settings and logger, so it is torn down first.
 */
#pragma once
// An OCI token refresher against the service test server's refresh endpoint on loopback: the
// connection settings with a fresh RSA key, and a check of a request's signature.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/OCITokenRefreshHandler.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace KelvoTest
{
    // Whole seconds since the epoch, the unit of a JWT's exp claim, so results can be compared
    // with m_tokenExpiry directly.
    inline std::int64_t OCIRefreshNow()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    inline std::string OCIRefreshBase64Url(const std::string& in_text)
    {
        // Four characters for each started group of three bytes, plus one for the terminating null
        // that EVP_EncodeBlock writes. Five bytes give 4 * (7 / 3) + 1 = 9, of which 8 are text.
        std::string encoded(4 * ((in_text.size() + 2) / 3) + 1, '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                           reinterpret_cast<const unsigned char*>(in_text.data()),
                                           static_cast<int>(in_text.size()));
        // The returned length leaves out the null, so this cuts it off. The padding test below
        // relies on that, since it looks at the last character.
        encoded.resize(static_cast<std::size_t>(length));
        while (!encoded.empty() && ('=' == encoded.back()))
        {
            encoded.pop_back();
        }
        for (char& c : encoded)
        {
            // JWT parts use the URL alphabet, which differs from plain base64 in these two
            // characters and has no padding.
            c = ('+' == c) ? '-' : (('/' == c) ? '_' : c);
        }
        return encoded;
    }

    /// An unsigned JWT whose payload holds the expiry and a padding claim of the given length.
    inline std::string OCIRefreshJwt(std::int64_t in_expiry, std::size_t in_padding)
    {
        const std::string payload =
            "{\"exp\":" + std::to_string(in_expiry) + ",\"pad\":\"" + std::string(in_padding, 'p') + "\"}";
        // The third part is fixed text, not computed from the others, so this token suits code
        // that reads the payload without checking the signature.
        return OCIRefreshBase64Url("{\"alg\":\"RS256\",\"typ\":\"JWT\"}") + "." + OCIRefreshBase64Url(payload) + ".c2ln";
    }

    class OCIRefreshFixture
    {
    public:
        OCIRefreshFixture()
        {
            Kelvo::ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
            m_key = EVP_RSA_gen(2048);
            // The key has two owners: one reference goes with the wrapper stored in the settings,
            // the other stays with m_key and is freed in the destructor. Without this call both
            // would release the same reference.
            EVP_PKEY_up_ref(m_key);
            oci.m_privateKey = Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>(
                new Kelvo::ThriftExtension::TEAutoEVPPKey(m_key));
            // The server is declared before the settings and is already constructed here, so its
            // port is known.
            oci.m_tokenRefreshUrl = "http://127.0.0.1:" + std::to_string(m_server.HttpPort()) + "/v1/authentication/refresh";
            oci.SetSecurityToken("old-token");
            oci.m_tokenExpiry = OCIRefreshNow() + 60;
        }

        ~OCIRefreshFixture()
        {
            // Member destruction would come after this body, so the handler is reset by hand to be
            // gone before the server stops.
            m_handler.reset();
            m_server.Stop();
            EVP_PKEY_free(m_key);
        }

        Kelvo::Tolva::OCITokenRefreshHandler& Handler()
        {
            // Built on first use, so a test can still change the settings after the fixture is
            // constructed. Later calls return the same handler with its state.
            if (!m_handler)
            {
                m_handler = std::make_unique<Kelvo::Tolva::OCITokenRefreshHandler>(m_settings, &m_logger);
            }
            return *m_handler;
        }

        /// Whether the request's signature verifies with the key over the signed lines as the
        /// request carried them.
        bool Verifies(const HttpRecordedRequest& in_request) const
        {
            const std::string authorization = in_request.Header("Authorization");
            const std::string marker = "signature=\"";
            const std::size_t start = authorization.find(marker);
            if (std::string::npos == start)
            {
                return false;
            }
            const std::size_t end = authorization.find('"', start + marker.size());
            const std::string signature64 = authorization.substr(start + marker.size(), end - start - marker.size());
            std::string signature(signature64.size(), '\0');
            // The buffer is as long as the base64 text, which is more than the decoded bytes need.
            const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(signature.data()),
                                               reinterpret_cast<const unsigned char*>(signature64.data()),
                                               static_cast<int>(signature64.size()));
            if (length < 0)
            {
                return false;
            }
            // EVP_DecodeBlock counts padding as zero bytes. A 2048-bit signature has 256 bytes, or
            // 344 characters with two '='; decoding reports 258, and taking off 2 gives 256 again.
            signature.resize(static_cast<std::size_t>(length) - std::count(signature64.begin(), signature64.end(), '='));
            // Skips the five characters of "POST " and takes the text up to the next space.
            const std::string path = in_request.m_requestLine.substr(5, in_request.m_requestLine.find(' ', 5) - 5);
            // Names, order and line breaks are part of the signed bytes, so this must match the
            // signer exactly. The length comes from the body received, so a body that was cut
            // short fails too.
            const std::string signedText = "(request-target): post " + path + "\ndate: " + in_request.Header("date") +
                                           "\nhost: " + in_request.Header("host") +
                                           "\nx-content-sha256: " + in_request.Header("x-content-sha256") +
                                           "\ncontent-type: " + in_request.Header("content-type") +
                                           "\ncontent-length: " + std::to_string(in_request.m_body.size());
            EVP_MD_CTX* const context = EVP_MD_CTX_new();
            const bool isValid =
                (1 == EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, m_key)) &&
                (1 == EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                       reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size()));
            EVP_MD_CTX_free(context);
            return isValid;
        }

        ServiceTestServer m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        // Takes the addresses of the locks, so m_locks must stay declared above it to be
        // constructed earlier and destroyed later.
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        RecordingLogger m_logger{Kelvo::Support::LOG_TRACE};
        EVP_PKEY* m_key = nullptr;
        std::unique_ptr<Kelvo::Tolva::OCITokenRefreshHandler> m_handler;
    };
}
