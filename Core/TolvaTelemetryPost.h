#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    class TolvaSettings;

    /// "https://" + the host (an IPv6 address in brackets) + ":" + the port (left out for
    /// 443): the origin of the connection's telemetry and feature-flag requests. False, with
    /// no text, for a host that could carry a path, user information, a fragment, a query,
    /// a blank or a control character into the URL.
    bool GetTelemetryOrigin(const kelvo_string& in_host, std::uint16_t in_port, kelvo_string& out_origin);

    /// Where a connection's telemetry goes: "https://" + its own host (an IPv6 address in
    /// brackets) + ":" + its port (left out for 443) + "/telemetry-ext". False, with no URL,
    /// unless the connection speaks HTTP with TLS to a host that is a plain name or address:
    /// the records and their bearer token go only where the connection's own calls go.
    bool GetTelemetryUrl(const TolvaSettings& in_settings, kelvo_string& out_url);

    /// The Authorization header of the telemetry requests: the OAuth access token (AuthMech
    /// 11) or the password, a personal access token (AuthMech 3), as a bearer. False for any
    /// other mechanism.
    bool GetTelemetryAuthorizationHeader(const TolvaSettings& in_settings, kelvo_string& out_header);

    /// Logs what the service said about a posted batch of in_count records: each of its
    /// "errors" (message and type) and a "numProtoSuccess" that differs from the count. The
    /// batch is done with either way.
    void ReadTelemetryPostReply(const kelvo_string& in_body, std::size_t in_count, Support::ILogger* in_log);
}
