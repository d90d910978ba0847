#pragma once

#include <cstdint>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// The outcome of one call of the security platform, in GSSAPI's terms: a major status
    /// (the kind of outcome) and a minor status (the Kerberos mechanism's own code, for
    /// messages).
    struct SecurityStatus
    {
        std::uint32_t m_major = 0;
        std::uint32_t m_minor = 0;

        /// Success; a handshake step with this status has established the context.
        static SecurityStatus Complete() noexcept;

        /// A handshake step that needs the peer's next token.
        static SecurityStatus ContinueNeeded() noexcept;

        /// A failure without more detail than the mechanism's code.
        static SecurityStatus Failure(std::uint32_t in_minor = 0) noexcept;

        /// An operation the platform does not offer.
        static SecurityStatus Unavailable() noexcept;

        /// The call failed.
        bool IsError() const noexcept;

        /// The handshake step succeeded and the peer's next token is needed.
        bool IsContinueNeeded() const noexcept;

        /// The call succeeded and, for a handshake step, the context is established.
        bool IsComplete() const noexcept;
    };

    /// Opaque handles of the platform: credentials and security contexts. Null means none.
    struct SecurityCredentialObject;
    struct SecurityContextObject;
    using SecurityCredentialHandle = SecurityCredentialObject*;
    using SecurityContextHandle = SecurityContextObject*;

    /// Context flags: requested by the initiator of a handshake, confirmed by the platform.
    inline constexpr std::uint32_t SECURITY_FLAG_DELEGATE = 0x1; ///< the peer may act on the client's behalf
    inline constexpr std::uint32_t SECURITY_FLAG_MUTUAL = 0x2;   ///< the service proves its identity too

    /// Whether credentials serve to produce tokens (client side) or to accept them
    /// (service side).
    enum SecurityCredentialUsage : std::int32_t
    {
        SECURITY_CREDENTIALS_INBOUND = 1,
        SECURITY_CREDENTIALS_OUTBOUND = 2
    };

    /// The system's Kerberos security service (GSSAPI with the Kerberos mechanism, standing
    /// in for the security interface the classes were first written against), as the
    /// security classes use it: credentials
    /// of the user the process runs as, handshakes on both sides, the names behind
    /// credentials and contexts, and status texts. Names are UTF-8 principal names
    /// ("user@REALM").
    ///
    /// Handles returned here belong to the caller, who gives them back with
    /// ReleaseCredentials and DeleteContext.
    class ISecurityPlatform
    {
    public:
        virtual ~ISecurityPlatform() = default;

        /// The Kerberos credentials of the user (or service account) the process runs as.
        virtual SecurityStatus AcquireCredentials(SecurityCredentialUsage in_usage,
                                                  SecurityCredentialHandle& out_credentials) = 0;

        virtual void ReleaseCredentials(SecurityCredentialHandle in_credentials) noexcept = 0;

        /// The principal name behind credentials; empty for credentials that accept tokens
        /// for any of the service's names.
        virtual SecurityStatus GetCredentialName(SecurityCredentialHandle in_credentials,
                                                 kelvo_string& out_name) = 0;

        /// One client step of a handshake with the service in_targetName. io_context is null
        /// on the first step and receives the context; in_token is the service's last token
        /// (empty on the first step). out_token receives the token to send (possibly
        /// empty), out_confirmedFlags the flags the context has so far.
        virtual SecurityStatus InitializeContext(SecurityCredentialHandle in_credentials,
                                                 SecurityContextHandle& io_context,
                                                 const kelvo_string& in_targetName,
                                                 std::uint32_t in_requestedFlags,
                                                 const std::vector<std::uint8_t>& in_token,
                                                 std::vector<std::uint8_t>& out_token,
                                                 std::uint32_t& out_confirmedFlags) = 0;

        /// One service step of a handshake: accepts the client's token. io_context is null
        /// on the first step and receives the context.
        virtual SecurityStatus AcceptContext(SecurityCredentialHandle in_credentials,
                                             SecurityContextHandle& io_context,
                                             const std::vector<std::uint8_t>& in_token,
                                             std::vector<std::uint8_t>& out_token,
                                             std::uint32_t& out_confirmedFlags) = 0;

        virtual void DeleteContext(SecurityContextHandle in_context) noexcept = 0;

        /// The principal name of the client of an accepted context.
        virtual SecurityStatus GetClientName(SecurityContextHandle in_context, kelvo_string& out_name) = 0;

        /// Runs the calling thread as the client of an accepted context, until RevertToSelf.
        virtual SecurityStatus Impersonate(SecurityContextHandle in_context) = 0;
        virtual SecurityStatus RevertToSelf(SecurityContextHandle in_context) = 0;

        /// The system's text for a status; empty when it has none.
        virtual kelvo_string GetStatusText(const SecurityStatus& in_status) = 0;
    };
}
