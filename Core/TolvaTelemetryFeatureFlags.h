#pragma once

#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class DSStringMemoryCache;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    /// The flag of the service's feature-flag answer that lets a connection send telemetry.
    constexpr const char* TELEMETRY_FEATURE_FLAG_NAME =
        "quarventis.partnerplatform.clientConfigsFeatureFlags.enableTelemetryForKelvoOdbc";

    /// How long an answer holds when it names no time to live, and after a failed request.
    constexpr std::int64_t TELEMETRY_FEATURE_FLAG_DEFAULT_TTL_SECONDS = 36000;

    /// What one answer of the feature-flag endpoint says about telemetry.
    struct TelemetryFeatureFlag
    {
        /// The flag's value was "true" (in any letter case).
        bool m_isEnabled = false;
        /// When to ask again, in seconds since 1970.
        std::int64_t m_expiry = 0;
        /// The answer carried the flag with a text value: only such an answer is shared with
        /// the other connections to the host (failures and malformed answers are not).
        bool m_hasValue = false;
        /// The value in lower case.
        kelvo_string m_value;
    };

    /// Reads an answer of the feature-flag endpoint received at in_nowSeconds: its time to
    /// live ("ttl_seconds", else the default, with a warning) and the telemetry flag among
    /// "flags" (the first element of that name with a text value). An answer that is not JSON,
    /// or whose "flags" or elements have other types, leaves telemetry off until the expiry.
    TelemetryFeatureFlag ReadTelemetryFeatureFlag(const kelvo_string& in_body, std::int64_t in_nowSeconds,
                                                  Support::ILogger* in_log);

    /// The answer when the endpoint could not be asked: off, asked again after the default
    /// time to live.
    TelemetryFeatureFlag UnansweredTelemetryFeatureFlag(std::int64_t in_nowSeconds);

    /// The process-wide cache of answers by host (value: the flag's value in lower case),
    /// made on first use and never freed; its per-key locks make the connections to one host
    /// ask one at a time. Logs its entries at DEBUG.
    DriverSupport::DSStringMemoryCache& GetDriverWideFeatureFlagsCache(Support::ILogger* in_log);

    /// The host's cached answer when it has not expired at in_nowSeconds.
    bool GetCachedTelemetryFeatureFlag(DriverSupport::DSStringMemoryCache& io_cache, const kelvo_string& in_host,
                                       std::int64_t in_nowSeconds, TelemetryFeatureFlag& out_flag,
                                       Support::ILogger* in_log);

    /// Shares an answer that carried the flag with the host's other connections until its
    /// expiry; an answer that expires at once (a time to live of 0 or less) is not kept.
    void CacheTelemetryFeatureFlag(DriverSupport::DSStringMemoryCache& io_cache, const kelvo_string& in_host,
                                   const TelemetryFeatureFlag& in_flag, std::int64_t in_nowSeconds);
}
