#include "Support/Security/KelvoSecurity.h"

#include "Support/PlatformAbstraction/Security/GssApiSecurityPlatform.h"
#include "Support/Security/KelvoCredentialFactory.h"
#include "Support/Security/SecurityErrorFormatter.h"

namespace Kelvo::Support
{
    KelvoSecurity::KelvoSecurity() :
        KelvoSecurity(std::make_unique<GssApiSecurityPlatform>())
    {
    }

    KelvoSecurity::KelvoSecurity(std::unique_ptr<ISecurityPlatform> in_platform) :
        m_platform(std::move(in_platform)),
        m_formatter(std::make_unique<SecurityErrorFormatter>(*m_platform))
    {
    }

    KelvoSecurity::~KelvoSecurity() = default;

    std::unique_ptr<ICredentialFactory> KelvoSecurity::CreateCredentialFactory(ILogger* in_logger)
    {
        return std::make_unique<KelvoCredentialFactory>(in_logger, m_formatter.get(), m_platform.get());
    }
}
