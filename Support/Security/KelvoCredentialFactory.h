#pragma once

#include <memory>

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"
#include "Support/Security/ICredentialFactory.h"

namespace Kelvo::Support
{
    class ILogger;
    class KelvoLocalCredentials;
    class SecurityErrorFormatter;

    /// The runtime's credential factory over the system's Kerberos service: local
    /// credentials for clients, and the service side of handshakes, one at a time.
    ///
    /// The inbound credentials are acquired at the first service step and kept. A
    /// handshake that completes hands its context to the returned credentials; one that
    /// fails is dropped. Either way the next step begins a new handshake, so one factory
    /// serves any number of them in turn. Not synchronised.
    class KelvoCredentialFactory : public ICredentialFactory
    {
    public:
        /// Neither pointer is owned; both must outlive the factory and what it hands out.
        KelvoCredentialFactory(ILogger* in_logger, SecurityErrorFormatter* in_formatter, ISecurityPlatform* in_platform);

        ~KelvoCredentialFactory() override;

        KelvoCredentialFactory(const KelvoCredentialFactory&) = delete;
        KelvoCredentialFactory& operator=(const KelvoCredentialFactory&) = delete;

        std::unique_ptr<ICredentials> GetLocalCredentials() override;

        /// Throws SupportException ("IntegratedSecurityAuthFailed") when the client's token
        /// is refused, ("FailedToAcquireCredentials") when the service has no credentials.
        std::unique_ptr<ICredentials> GetAuthenticatedCredentials(TokenBuffer in_inputToken,
                                                                  TokenBuffer& out_outputToken) override;

    private:
        ILogger* m_logger;
        SecurityErrorFormatter* m_formatter;
        ISecurityPlatform* m_platform;

        /// Acquired at the first service step; kept for the factory's life.
        std::unique_ptr<KelvoLocalCredentials> m_inboundCredentials;

        /// Owned context of the handshake under way; null when none.
        SecurityContextHandle m_context = nullptr;
    };
}
