#pragma once

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"

namespace Kelvo::Support
{
    class ICredentials;
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    /// Makes the Kerberos token of each Negotiate header towards one service (the server
    /// or an authenticating proxy). Every token starts a new security context, so every
    /// token is the first of a new exchange.
    ///
    /// The factory keeps its own copies of the host and principal settings: the settings
    /// it was built from are replaced when the connection connects again, and a factory
    /// must never read a holder that is gone. Rebuild the factory to change them.
    class TEKerberosTokenFactory : public DriverSupport::IDSKerberosTokenFactory
    {
    public:
        /// The credentials (may be null: then every token fails) and the logger (may be
        /// null) must outlive the factory. With in_requestDelegation every context the
        /// factory builds asks the service to accept delegated credentials.
        TEKerberosTokenFactory(kelvo_string in_host,
                               kelvo_string in_hostFQDN,
                               kelvo_string in_realm,
                               kelvo_string in_serviceName,
                               Support::ICredentials* in_credentials,
                               Support::ILogger* in_logger,
                               bool in_requestDelegation = false);

        ~TEKerberosTokenFactory() override;

        TEKerberosTokenFactory(const TEKerberosTokenFactory&) = delete;
        TEKerberosTokenFactory& operator=(const TEKerberosTokenFactory&) = delete;

        /// Errors of the credentials or the context pass to the caller; without credentials
        /// "IntegratedSecurityAuthFailed".
        Support::TokenBuffer GetToken() override;

        /// The service principal of the last token.
        kelvo_string GetPrincipal();

    private:
        kelvo_string m_principal;
        Support::CriticalSection m_lock;
        const kelvo_string m_host;
        const kelvo_string m_hostFQDN;
        const kelvo_string m_realm;
        const kelvo_string m_serviceName;
        Support::ICredentials* m_credentials;
        Support::ILogger* m_logger;
        const bool m_requestDelegation;
    };
}
