#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"

#include <gssapi/gssapi.h>

namespace Kelvo::Support
{
    bool SecurityStatus::IsError() const noexcept
    {
        return GSS_ERROR(m_major);
    }

    bool SecurityStatus::IsContinueNeeded() const noexcept
    {
        return !IsError() && (0 != (m_major & GSS_S_CONTINUE_NEEDED));
    }

    bool SecurityStatus::IsComplete() const noexcept
    {
        return !IsError() && !IsContinueNeeded();
    }

    SecurityStatus SecurityStatus::Complete() noexcept
    {
        return SecurityStatus{GSS_S_COMPLETE, 0};
    }

    SecurityStatus SecurityStatus::ContinueNeeded() noexcept
    {
        return SecurityStatus{GSS_S_CONTINUE_NEEDED, 0};
    }

    SecurityStatus SecurityStatus::Failure(std::uint32_t in_minor) noexcept
    {
        return SecurityStatus{GSS_S_FAILURE, in_minor};
    }

    SecurityStatus SecurityStatus::Unavailable() noexcept
    {
        return SecurityStatus{GSS_S_UNAVAILABLE, 0};
    }
}
