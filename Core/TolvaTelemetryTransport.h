#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    class TolvaSettings;
    class RESTAction;
    struct RESTRetryPolicy;

    /// The two requests of the telemetry thread. Each returns false when the request failed
    /// (after the retries it makes); nothing is thrown.
    class ITelemetryTransport
    {
    public:
        virtual ~ITelemetryTransport() = default;

        /// The feature-flag request.
        virtual bool Get(const kelvo_string& in_url, const std::vector<std::string>& in_headers, kelvo_string& out_body) = 0;

        /// A telemetry post of a JSON document. The final post at disconnect makes no retries.
        virtual bool Post(const kelvo_string& in_url, const std::vector<std::string>& in_headers, const kelvo_string& in_body,
                          bool in_isFinal, kelvo_string& out_reply) = 0;
    };

    /// The requests over libcurl with the connection's proxy and TLS settings, its telemetry
    /// time-out and retry rules. A wait between retries and a transfer in flight end (the
    /// request fails) as soon as the handler stops (in_waitForStop(0) is true); the final
    /// post has no retries and at most in_finalTimeoutMs.
    class TolvaRESTTelemetryTransport : public ITelemetryTransport
    {
    public:
        TolvaRESTTelemetryTransport(const TolvaSettings& in_settings, Support::ILogger* in_log,
                                    std::function<bool(std::int64_t)> in_waitForStop, std::int32_t in_finalTimeoutMs);

        bool Get(const kelvo_string& in_url, const std::vector<std::string>& in_headers, kelvo_string& out_body) override;

        bool Post(const kelvo_string& in_url, const std::vector<std::string>& in_headers, const kelvo_string& in_body,
                  bool in_isFinal, kelvo_string& out_reply) override;

    private:
        /// A request with the connection's proxy and TLS settings whose waits between
        /// retries end when the handler stops; with in_isAbortedByStop the transfer itself
        /// ends then too.
        std::unique_ptr<RESTAction> MakeAction(const kelvo_string& in_url, const std::vector<std::string>& in_headers,
                                               std::int32_t in_timeoutMs, const RESTRetryPolicy* in_policy,
                                               bool in_isAbortedByStop) const;

        const TolvaSettings& m_settings;
        Support::ILogger* m_log;
        /// Waits the seconds unless the handler stops first; true when it stops.
        std::function<bool(std::int64_t)> m_waitForStop;
        std::int32_t m_finalTimeoutMs;
    };
}
