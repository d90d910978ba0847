#pragma once
// The service client of Oracle Cloud connections that sign requests with a session token:
// when the configuration file gives no credentials, or signing with them has failed, it makes
// a fresh key pair, opens the console's sign-in page with the public key and receives the
// security token issued for that key on the local listener. Key and token are published
// together, so no request is ever signed with the new key under the old token.
#include <chrono>
#include <cstdint>
#include <string>

#include "Support/SharedPtr.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

namespace Kelvo::ThriftExtension
{
    class TEAutoEVPPKey;

    class TETCLIServiceOCIWebBasedAuthClient : public TETCLIServiceWebBasedAuthClient
    {
    public:
        /// As the base; without HTTP settings the settings' own are used.
        TETCLIServiceOCIWebBasedAuthClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                           TESettings* in_settings,
                                           Support::ILogger* in_log,
                                           TEHTTPSettings* in_httpSettings = nullptr);

        ~TETCLIServiceOCIWebBasedAuthClient() override;

        /// Signs in through the browser when the connection is switched to it and has no
        /// browser token yet; true when it did.
        bool BrowserAuthenticationIfNeeded() override;

        /// Switches the connection to the browser sign-in after a failed OpenSession (once,
        /// and never with a configured profile) and returns, so the call is made again;
        /// otherwise rethrows.
        void HandleErrorException(Support::ErrorException& in_error) override;

        /// The nonce of the last login address (empty before one).
        const std::string& GetNonce() const
        {
            return m_nonce;
        }

    protected:
        /// A new key pair and the login query for the listener's port.
        void BuildLoginUrl(std::uint16_t in_port);

        /// Makes the key pair (kept until the token for it arrives) and its JWK text.
        void CreateKeyPairJwk();

        std::chrono::steady_clock::time_point m_firstSignInAttemptTime;
        bool m_isFirstSignInAttemptTimeSet;
        /// The key of the sign-in under way; published with its token.
        Support::SharedPtr<TEAutoEVPPKey> m_pendingKey;
        std::string m_nonce;
    };
}
