#pragma once

#include "Support/Security/ICredentials.h"

namespace Kelvo::Support
{
    /// The identity of a client whose token a credential factory accepted. It can tell the
    /// client's name; it holds no credentials of its own, so the context and credential
    /// operations throw InvalidOperationException.
    class KelvoAuthenticatedCredentials : public ICredentials
    {
    public:
        /// Takes ownership of the accepted context. in_platform must outlive the object.
        KelvoAuthenticatedCredentials(ILogger* in_logger,
                                      SecurityErrorFormatter* in_formatter,
                                      ISecurityPlatform* in_platform,
                                      SecurityContextHandle in_context);

        ~KelvoAuthenticatedCredentials() override;

        KelvoAuthenticatedCredentials(const KelvoAuthenticatedCredentials&) = delete;
        KelvoAuthenticatedCredentials& operator=(const KelvoAuthenticatedCredentials&) = delete;

        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_userPrincipalName,
                                                             const kelvo_wstring& in_targetName) override;
        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_targetName) override;

        /// The client's principal name; SupportException ("FailedToGetUsername") when the
        /// platform cannot tell.
        kelvo_wstring GetName() override;

        /// Runs the task on the calling thread under the client's identity. Where the
        /// platform cannot take on a client's identity this throws SupportException
        /// ("ThreadImpersonationFailed") and the task does not run.
        std::int32_t ExecuteAs(IExecuteAsTask& in_task) override;

        SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring& in_userPrincipalName) override;
        SecurityCredentialHandle GetCredentialHandle() override;

    private:
        /// The entrance line; a failure to write it is logged and otherwise ignored.
        void LogEntrance(const char* in_functionName, int in_line) noexcept;

        [[noreturn]] static void ThrowUnsupported(const char* in_operation, int in_line);

        ISecurityPlatform* m_platform;

        /// Owned.
        SecurityContextHandle m_context;
    };
}
