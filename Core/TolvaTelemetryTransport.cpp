/*
 * Runs the telemetry requests through RESTAction and reports failures as a false return. Get and
 * Post each derive a fresh retry policy from the settings, let MakeAction build a one-use request
 * with its proxy, TLS and stop hooks, and run it. A stop during a retry wait travels as an
 * exception to the same catch as other failures, so the caller cannot tell the two apart.
 */
#include "Core/TolvaTelemetryTransport.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryPayload.h"
#include "HiveClient/RESTAction.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TELEMETRY_JSON = "application/json";

        /// The connection's telemetry retry rules as the REST call reads them.
        RESTRetryPolicy TelemetryRetryPolicy(const TolvaSettings& in_settings)
        {
            RESTRetryPolicy policy;
            policy.m_retriableCodes.assign(in_settings.m_telemetryRetriableCodes.begin(),
                                           in_settings.m_telemetryRetriableCodes.end());
            policy.m_retryInterval = in_settings.m_telemetryDefaultRetryInterval;
            // Milliseconds on both sides; a budget beyond the REST call's range is its largest.
            const std::int64_t milliseconds = in_settings.m_telemetryRetryTimeout;
            // The clamp works in 64 bits before the cast narrows: 3000000000 becomes 2147483647,
            // where a bare cast would give -1294967296. A negative budget becomes 0.
            policy.m_retryTimeout = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<std::int32_t>::max()));
            return policy;
        }

        /// Raised by the wait between retries when the handler stops.
        struct TelemetryStopped : std::runtime_error
        {
            // The std::runtime_error base is what lets the std::exception handlers in Get and Post
            // catch a stop.
            TelemetryStopped() : std::runtime_error("telemetry stopped")
            {
            }
        };
    }

    // The settings are kept by reference and the log by pointer, so both must outlive the
    // transport. in_waitForStop must hold a callable, since it is called without a test.
    TolvaRESTTelemetryTransport::TolvaRESTTelemetryTransport(const TolvaSettings& in_settings, Support::ILogger* in_log,
                                                             std::function<bool(std::int64_t)> in_waitForStop,
                                                             std::int32_t in_finalTimeoutMs) :
        m_settings(in_settings),
        m_log(in_log),
        m_waitForStop(std::move(in_waitForStop)),
        m_finalTimeoutMs(in_finalTimeoutMs)
    {
    }

    // The hooks capture this, so the action must not outlive the transport. The headers and the
    // policy are handed on by address; both callers keep them alive until the action is gone.
    std::unique_ptr<RESTAction> TolvaRESTTelemetryTransport::MakeAction(const kelvo_string& in_url,
                                                                        const std::vector<std::string>& in_headers,
                                                                        std::int32_t in_timeoutMs,
                                                                        const RESTRetryPolicy* in_policy,
                                                                        bool in_isAbortedByStop) const
    {
        auto action = std::make_unique<RESTAction>(in_url, "", m_log, in_timeoutMs, false,
                                                   m_settings.m_isEnableCurlDebugLogging, in_policy, &in_headers);
        action->ConfigureProxy(m_settings.m_proxySettings.get(), m_settings.m_proxyKerberosTokenFactory);
        action->ConfigureSSL(m_settings.m_sslSettings);
        // The requests carry the connection's bearer: never in the clear.
        action->SetHttpsOnly();
        // A full wait returns normally and lets the retry go ahead; only a stop throws.
        action->SetSleeper([this](std::int64_t in_seconds) {
            if (m_waitForStop(in_seconds))
            {
                throw TelemetryStopped();
            }
        });
        // The final post must pass false here: it is sent when the handler stops, so a check that
        // is already true would end it at once. The argument 0 asks for the stop state without
        // waiting.
        if (in_isAbortedByStop)
        {
            // A request in flight ends when the handler stops: the disconnect waits only for
            // the final post, which has a short time-out of its own.
            action->SetAbortCheck([this] { return m_waitForStop(0); });
        }
        return action;
    }

    bool TolvaRESTTelemetryTransport::Get(const kelvo_string& in_url, const std::vector<std::string>& in_headers,
                                          kelvo_string& out_body)
    {
        try
        {
            const RESTRetryPolicy policy = TelemetryRetryPolicy(m_settings);
            // The temporary action is destroyed at the end of this statement, before policy, whose
            // address it was given.
            MakeAction(in_url, in_headers, m_settings.m_telemetryTimeout, &policy, true)->Get(out_body);
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    // The final post takes the smaller of the two time-outs, and the final one also replaces a
    // setting of zero or less. With m_finalTimeoutMs at 2000, settings of 10000 and 0 both give
    // 2000, while 500 stays 500. Other posts use the setting unchanged.
    bool TolvaRESTTelemetryTransport::Post(const kelvo_string& in_url, const std::vector<std::string>& in_headers,
                                           const kelvo_string& in_body, bool in_isFinal, kelvo_string& out_reply)
    {
        try
        {
            const RESTRetryPolicy policy = TelemetryRetryPolicy(m_settings);
            // The final post makes no retries and waits a short time: the disconnect waits for it.
            const std::int32_t timeoutMs = (in_isFinal && ((m_settings.m_telemetryTimeout <= 0) ||
                                                            (m_settings.m_telemetryTimeout > m_finalTimeoutMs)))
                                               ? m_finalTimeoutMs
                                               : m_settings.m_telemetryTimeout;
            // Declared after policy so that it is destroyed first. For the final post the null
            // policy drops the retries and the last argument drops the abort check.
            const std::unique_ptr<RESTAction> action =
                MakeAction(in_url, in_headers, timeoutMs, in_isFinal ? nullptr : &policy, !in_isFinal);
            action->SetRequestBody(in_body);
            action->Post(TELEMETRY_JSON, TELEMETRY_JSON);
            // Reached only when Post did not throw, so a failed request leaves out_reply as the
            // caller passed it.
            out_reply = action->GetResponse();
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }
}
