#pragma once

#include <cstddef>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    class TolvaSettings;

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
