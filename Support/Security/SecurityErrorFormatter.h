#pragma once

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The texts of security statuses for messages and exceptions.
    class SecurityErrorFormatter
    {
    public:
        /// in_platform must outlive the formatter.
        explicit SecurityErrorFormatter(ISecurityPlatform& in_platform) noexcept :
            m_platform(in_platform)
        {
        }

        /// The system's text for the status, or "Status Code: " and the major status as an
        /// unsigned decimal number when the system has none.
        kelvo_wstring GetErrorMessage(const SecurityStatus& in_status) const;

    private:
        ISecurityPlatform& m_platform;
    };
}
