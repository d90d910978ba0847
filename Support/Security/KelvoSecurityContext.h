#pragma once

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class SecurityErrorFormatter;

    /// The client side of one Kerberos handshake with a service.
    ///
    /// The context counts as established only when the platform reports the handshake
    /// complete and, when mutual authentication was requested, confirms it. A step that
    /// needs another round but yields no token fails. The request flags are frozen from
    /// the first token request on, also when that request failed. Not synchronised.
    class KelvoSecurityContext : public ISecurityContext
    {
    public:
        /// Uses in_credentials (not owned: the credentials object that made them must
        /// outlive this context) for the service principal in_targetName.
        KelvoSecurityContext(ILogger* in_logger,
                             SecurityErrorFormatter* in_formatter,
                             ISecurityPlatform* in_platform,
                             SecurityCredentialHandle in_credentials,
                             const kelvo_wstring& in_targetName);

        ~KelvoSecurityContext() override;

        KelvoSecurityContext(const KelvoSecurityContext&) = delete;
        KelvoSecurityContext& operator=(const KelvoSecurityContext&) = delete;

        /// UpdateToken with an empty token. On a context that already began, the handshake
        /// starts over with a fresh context.
        TokenBuffer GetToken() override;

        /// One client step; throws SupportException ("IntegratedSecurityAuthFailed") when the
        /// step fails or the completed context lacks a requested mutual authentication.
        TokenBuffer UpdateToken(TokenBuffer in_inputToken) override;

        /// Throw SupportException ("SecurityContextInProgress") once a token was requested.
        void SetRequestMutualAuthentication(bool in_request) override;
        bool GetRequestMutualAuthentication() override;
        void SetRequestDelegation(bool in_request) override;
        bool GetRequestDelegation() override;

        /// True once a step completed the handshake.
        bool IsEstablished() const noexcept
        {
            return m_established;
        }

    private:
        void ThrowIfStarted() const;

        ILogger* m_logger;
        SecurityErrorFormatter* m_formatter;
        ISecurityPlatform* m_platform;
        SecurityCredentialHandle m_credentials;
        kelvo_wstring m_targetName;

        /// Owned; null until the first step.
        SecurityContextHandle m_context = nullptr;

        /// A token has been requested: the flags are frozen.
        bool m_started = false;
        bool m_established = false;
        bool m_requestMutualAuthentication = false;
        bool m_requestDelegation = false;
    };
}
