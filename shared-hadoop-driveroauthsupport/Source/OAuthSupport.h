#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Support/DiagState.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The namespace text of the OAuth support's log lines.
    inline constexpr const char* OAUTH_NAMESPACE = "Kelvo::DriverOAuthSupport";

    /// The component of the OAuth messages (message file "DSOAuthMessages").
    inline constexpr std::int32_t OAUTH_ERROR = 870;

    /// The OAuth flow types of the providers and of the OAuth settings.
    enum OAuthFlowType : std::int32_t
    {
        OAUTH_FLOW_JWT_ASSERTION = 0,
        OAUTH_FLOW_ACCESS_TOKEN = 2,
        OAUTH_FLOW_CLIENT_CREDENTIALS = 5,
        OAUTH_FLOW_BROWSER = 6,
        OAUTH_FLOW_MANAGED_IDENTITY = 7,
        OAUTH_FLOW_TOKEN_EXCHANGE = 8
    };

    /// Name and value pairs of a form body, in order.
    using OAuthFormFields = std::vector<std::pair<std::string, std::string>>;

    /// Throws an error of the OAuth component with the key and its parameters (UTF-8),
    /// traced as a throw site.
    [[noreturn]] void ThrowOAuthError(
        Support::DiagState in_state,
        const char16_t* in_messageKey,
        const std::vector<std::string>& in_parameters = {});

    /// Throws the driver-support error (HY000, component 110) of a JSON parse error code.
    [[noreturn]] void ThrowOAuthJsonParseError(int in_parseErrorCode);

    /// The value with every byte outside the unreserved set (letters, digits, "-", ".", "_",
    /// "~") written as "%XX": a form value then arrives as it was sent, whatever it holds.
    std::string OAuthPercentEncode(const std::string& in_value);

    /// The fields as an "application/x-www-form-urlencoded" body: name "=" value, joined by
    /// "&", values percent-encoded (names are the protocol's own and need none).
    std::string OAuthFormBody(const OAuthFormFields& in_fields);

    /// Standard Base64 with "+" as "-", "/" as "_" and no padding (RFC 7515).
    std::string OAuthBase64UrlEncode(const std::uint8_t* in_bytes, std::size_t in_length);
}
