#pragma once

#include <memory>

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"
#include "Support/Security/ICredentialFactory.h"

namespace Kelvo::Support
{
    class ILogger;
    class SecurityErrorFormatter;

    /// The process's integrated security: it owns the security platform and the error
    /// formatter, and hands out credential factories. One instance per process, held by
    /// SingletonWrapperT<KelvoSecurity>: installed at start-up and deleted at shutdown,
    /// after every factory, credential and context it handed out is gone.
    class KelvoSecurity
    {
    public:
        /// Over the system's Kerberos service.
        KelvoSecurity();

        /// Over the given platform (tests supply their own).
        explicit KelvoSecurity(std::unique_ptr<ISecurityPlatform> in_platform);

        ~KelvoSecurity();

        KelvoSecurity(const KelvoSecurity&) = delete;
        KelvoSecurity& operator=(const KelvoSecurity&) = delete;

        /// A new credential factory logging to in_logger (may be null; not owned).
        std::unique_ptr<ICredentialFactory> CreateCredentialFactory(ILogger* in_logger);

        SecurityErrorFormatter& GetErrorFormatter() noexcept
        {
            return *m_formatter;
        }

    private:
        std::unique_ptr<ISecurityPlatform> m_platform;
        std::unique_ptr<SecurityErrorFormatter> m_formatter;
    };
}
