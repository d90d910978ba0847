#pragma once

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"

namespace Kelvo::Support
{
    /// The security platform over MIT Kerberos' GSSAPI, Kerberos mechanism only.
    ///
    /// Credentials are those of the default credential cache (client side) or the default
    /// key table (service side), as the Kerberos configuration and its environment
    /// (KRB5CCNAME, KRB5_KTNAME) select them.
    ///
    /// Target names: "service/host" and "service/host@REALM" are Kerberos principal names;
    /// "service@host" is a host-based service name; anything else is a principal name.
    ///
    /// GSSAPI has no impersonation: Impersonate answers Unavailable.
    class GssApiSecurityPlatform : public ISecurityPlatform
    {
    public:
        SecurityStatus AcquireCredentials(SecurityCredentialUsage in_usage,
                                          SecurityCredentialHandle& out_credentials) override;

        void ReleaseCredentials(SecurityCredentialHandle in_credentials) noexcept override;

        SecurityStatus GetCredentialName(SecurityCredentialHandle in_credentials, kelvo_string& out_name) override;

        SecurityStatus InitializeContext(SecurityCredentialHandle in_credentials,
                                         SecurityContextHandle& io_context,
                                         const kelvo_string& in_targetName,
                                         std::uint32_t in_requestedFlags,
                                         const std::vector<std::uint8_t>& in_token,
                                         std::vector<std::uint8_t>& out_token,
                                         std::uint32_t& out_confirmedFlags) override;

        SecurityStatus AcceptContext(SecurityCredentialHandle in_credentials,
                                     SecurityContextHandle& io_context,
                                     const std::vector<std::uint8_t>& in_token,
                                     std::vector<std::uint8_t>& out_token,
                                     std::uint32_t& out_confirmedFlags) override;

        void DeleteContext(SecurityContextHandle in_context) noexcept override;

        SecurityStatus GetClientName(SecurityContextHandle in_context, kelvo_string& out_name) override;

        SecurityStatus Impersonate(SecurityContextHandle in_context) override;
        SecurityStatus RevertToSelf(SecurityContextHandle in_context) override;

        /// The texts of the major status and, when it has one, of the Kerberos minor status.
        kelvo_string GetStatusText(const SecurityStatus& in_status) override;
    };
}
