#pragma once

#include <map>

#include "Support/Security/ICredentials.h"
#include "Support/WStringCaseInsensitiveLess.h"

namespace Kelvo::Support
{
    /// The Kerberos credentials of the user (or service account) the process runs as,
    /// acquired on first use and kept for the object's life: outbound ones produce tokens
    /// for services, inbound ones accept clients' tokens.
    ///
    /// A user principal name given by a caller does not choose other credentials: it must
    /// name the identity the credentials belong to (letter case aside), or the acquisition
    /// fails. One identity is held once, whether asked for by name or as the default.
    /// Not synchronised.
    class KelvoLocalCredentials : public ICredentials
    {
    public:
        /// Nothing is acquired yet. in_platform must outlive the object.
        KelvoLocalCredentials(ILogger* in_logger,
                              SecurityErrorFormatter* in_formatter,
                              ISecurityPlatform* in_platform,
                              bool in_inbound);

        /// Releases every credential held.
        ~KelvoLocalCredentials() override;

        KelvoLocalCredentials(const KelvoLocalCredentials&) = delete;
        KelvoLocalCredentials& operator=(const KelvoLocalCredentials&) = delete;

        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_userPrincipalName,
                                                             const kelvo_wstring& in_targetName) override;
        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_targetName) override;

        /// The name behind the default credentials.
        kelvo_wstring GetName() override;

        /// The principal name behind credentials; SupportException ("FailedToGetUsername")
        /// when the platform cannot tell.
        virtual kelvo_wstring GetName(SecurityCredentialHandle in_credentials);

        /// Runs the task as it is: these credentials are already the process's own.
        std::int32_t ExecuteAs(IExecuteAsTask& in_task) override;

        /// The credentials for in_userPrincipalName, acquired on first use.
        SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring& in_userPrincipalName) override;

        /// The default credentials, acquired on first use.
        SecurityCredentialHandle GetCredentialHandle() override;

        /// Acquires the credentials, checks in_userPrincipalName against their identity (a
        /// NULL name asks for the default credentials) and keeps them. Throws
        /// SupportException ("FailedToAcquireCredentials") when the platform has none or
        /// the name differs; nothing is kept then.
        SecurityCredentialHandle DelayAcquireCredentials(const kelvo_wstring& in_userPrincipalName);

        /// How many credentials are held.
        std::size_t GetCredentialCount() const noexcept
        {
            return m_credentialHandles.size();
        }

    private:
        ISecurityPlatform* m_platform;
        bool m_inbound;

        /// One of the values of m_credentialHandles; null until the default is acquired.
        SecurityCredentialHandle m_defaultCredentialHandle = nullptr;

        /// Owned credentials by principal name, letter case ignored.
        std::map<kelvo_wstring, SecurityCredentialHandle, WStringCaseInsensitiveLess> m_credentialHandles;
    };
}
