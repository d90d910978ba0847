#pragma once

#include <memory>

#include <gssapi/gssapi.h>

#include "Support/Security/ISecurityContext.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_wstring;
    using Support::TokenBuffer;

    class TEGSSAPIWrapper;

    /// The client side of one Kerberos exchange with a service, over the GSSAPI library:
    /// the first token for the target principal, then one token per reply of the service.
    ///
    /// The context counts as established only when the library says so (not merely when it
    /// has nothing to send), and, with mutual authentication asked for, only when the
    /// service proved its identity. One thread at a time.
    class TESecurityContext : public Support::ISecurityContext
    {
    public:
        /// Imports the target principal (UTF-8; the library's default name syntax). The
        /// logger (may be null) and the credentials must outlive the context. Failures
        /// throw SupportException "IntegratedSecurityAuthFailed".
        TESecurityContext(Support::ILogger* in_logger,
                          std::shared_ptr<TEGSSAPIWrapper> in_wrapper,
                          gss_cred_id_t in_credentials,
                          const kelvo_wstring& in_targetPrincipal);

        ~TESecurityContext() override;

        TESecurityContext(const TESecurityContext&) = delete;
        TESecurityContext& operator=(const TESecurityContext&) = delete;

        TokenBuffer GetToken() override;

        /// One step. Throws "IntegratedSecurityAuthFailed" when the library fails, when it
        /// needs another step but has no token to send, and when mutual authentication was
        /// asked for but the finished context lacks it.
        TokenBuffer UpdateToken(TokenBuffer in_inputToken) override;

        /// Only before the first token; afterwards "SecurityContextInProgress".
        void SetRequestMutualAuthentication(bool in_request) override;
        bool GetRequestMutualAuthentication() override;
        void SetRequestDelegation(bool in_request) override;
        bool GetRequestDelegation() override;

        /// Whether the library reported the context complete.
        bool IsEstablished() const noexcept
        {
            return m_isEstablished;
        }

        /// The flags the library confirmed on the last step.
        OM_uint32 GetConfirmedFlags() const noexcept
        {
            return m_confirmedFlags;
        }

    private:
        void ThrowIfStarted() const;

        Support::ILogger* m_logger;
        std::shared_ptr<TEGSSAPIWrapper> m_wrapperOwner;
        TEGSSAPIWrapper& m_wrapper;
        gss_cred_id_t m_credentials;
        gss_name_t m_targetName = GSS_C_NO_NAME;
        gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
        bool m_requestMutualAuthentication = false;
        bool m_requestDelegation = false;
        bool m_isEstablished = false;
        OM_uint32 m_confirmedFlags = 0;
    };
}
