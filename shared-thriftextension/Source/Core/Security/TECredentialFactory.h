#pragma once

#include <memory>

#include <gssapi/gssapi.h>

#include "Support/Security/ICredentialFactory.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    class TEGSSAPIWrapper;
    class TELocalCredentials;

    /// Kerberos credentials over the MIT GSSAPI library: the local user's for initiating
    /// contexts, and peers authenticated by accepting their tokens with the service's key
    /// table. The factory shares the process's wrapper, so it stays usable whatever the
    /// order in which it and the driver object go. One thread at a time.
    class TECredentialFactory : public Support::ICredentialFactory
    {
    public:
        /// The logger (may be null) must outlive the factory.
        TECredentialFactory(Support::ILogger* in_logger, std::shared_ptr<TEGSSAPIWrapper> in_wrapper);

        ~TECredentialFactory() override;

        TECredentialFactory(const TECredentialFactory&) = delete;
        TECredentialFactory& operator=(const TECredentialFactory&) = delete;

        std::unique_ptr<Support::ICredentials> GetLocalCredentials() override;

        /// One acceptor step; the established peer once the context completes, else null
        /// (send the output token and call again). Failures throw
        /// "IntegratedSecurityAuthFailed"; the pending context stays for another try.
        std::unique_ptr<Support::ICredentials> GetAuthenticatedCredentials(Support::TokenBuffer in_inputToken,
                                                                           Support::TokenBuffer& out_outputToken) override;

        const std::shared_ptr<TEGSSAPIWrapper>& GetWrapper() const noexcept
        {
            return m_wrapper;
        }

    private:
        Support::ILogger* m_logger;
        std::shared_ptr<TEGSSAPIWrapper> m_wrapper;
        std::unique_ptr<TELocalCredentials> m_acceptorCredentials;
        gss_ctx_id_t m_acceptorContext = GSS_C_NO_CONTEXT;
    };
}
