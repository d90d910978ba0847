#pragma once

#include "shared-thriftextension/Source/Core/Security/TECredentials.h"

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_wstring;

    /// A peer authenticated by an accepted security context: it has a name and nothing
    /// else (no contexts, handles or impersonation).
    class TEAuthenticatedCredentials : public TECredentials
    {
    public:
        /// Takes the established context over.
        TEAuthenticatedCredentials(Support::ILogger* in_logger,
                                   std::shared_ptr<TEGSSAPIWrapper> in_wrapper,
                                   gss_ctx_id_t in_context);

        ~TEAuthenticatedCredentials() override;

        TEAuthenticatedCredentials(const TEAuthenticatedCredentials&) = delete;
        TEAuthenticatedCredentials& operator=(const TEAuthenticatedCredentials&) = delete;

        /// Refused: InvalidOperationException.
        std::unique_ptr<Support::ISecurityContext> GetSecurityContext(const kelvo_wstring& in_userPrincipalName,
                                                                      const kelvo_wstring& in_targetName) override;
        std::unique_ptr<Support::ISecurityContext> GetSecurityContext(const kelvo_wstring& in_targetName) override;
        std::int32_t ExecuteAs(Support::IExecuteAsTask& in_task) override;
        Support::SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring& in_userPrincipalName) override;
        Support::SecurityCredentialHandle GetCredentialHandle() override;

        /// The display name (UTF-8) of the context's initiator; failures throw
        /// "FailedToAcquireCredentials".
        kelvo_wstring GetName() override;

    private:
        gss_ctx_id_t m_context;
    };
}
