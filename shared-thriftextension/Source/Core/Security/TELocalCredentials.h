#pragma once

#include <map>

#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/Core/Security/TECredentials.h"

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The Kerberos credentials of the user running the driver (or, as acceptor, of the
    /// service's key table), acquired on first use and kept for the object's life.
    ///
    /// Credentials by principal are kept in a map keyed by the exact principal name:
    /// Kerberos principals differ by letter case, so names differing only in case are
    /// different credentials. One thread at a time.
    class TELocalCredentials : public TECredentials
    {
    public:
        /// in_isAcceptor: credentials to accept tokens rather than to initiate contexts.
        TELocalCredentials(Support::ILogger* in_logger, std::shared_ptr<TEGSSAPIWrapper> in_wrapper, bool in_isAcceptor);

        ~TELocalCredentials() override;

        TELocalCredentials(const TELocalCredentials&) = delete;
        TELocalCredentials& operator=(const TELocalCredentials&) = delete;

        /// A new context with the named principal's credentials towards the target.
        std::unique_ptr<Support::ISecurityContext> GetSecurityContext(const kelvo_wstring& in_userPrincipalName,
                                                                      const kelvo_wstring& in_targetName) override;

        /// A new context with the default credentials towards the target.
        std::unique_ptr<Support::ISecurityContext> GetSecurityContext(const kelvo_wstring& in_targetName) override;

        /// The display name (UTF-8) of the default credentials.
        kelvo_wstring GetName() override;

        /// Runs the task on the calling thread (the credentials are the process's own).
        std::int32_t ExecuteAs(Support::IExecuteAsTask& in_task) override;

        Support::SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring& in_userPrincipalName) override;
        Support::SecurityCredentialHandle GetCredentialHandle() override;

        /// The display name of the given credentials; empty for acceptor credentials that
        /// serve every name of the key table. Failures throw "FailedToGetUsername".
        kelvo_wstring GetName(gss_cred_id_t in_credentials);

        /// Acquires and records credentials for the principal (null: the default ones) and
        /// returns their handle. Failures throw "FailedToAcquireCredentials".
        gss_cred_id_t DelayAcquireCredentials(const kelvo_wstring* in_principal);

    private:
        bool m_isAcceptor;
        gss_cred_id_t m_defaultCredentials = GSS_C_NO_CREDENTIAL;
        std::map<kelvo_string, gss_cred_id_t> m_credentialsByPrincipal;
    };
}
