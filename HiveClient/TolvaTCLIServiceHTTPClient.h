#pragma once
// The decorator of HTTP backend connections: owns the HTTP connection object (made on first
// use, dropped after a failure that is not retried) and retries a call on token expiry, on
// Retry-After responses and on failures the connection object declares retriable.
//
// Each decorator works on its own copy of the connection's HTTP settings, so that the
// per-call flags and the Retry-After bookkeeping of one backend connection are never seen or
// reset by another's call.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "HiveClient/TolvaTCLIServiceIf.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::DriverOAuthSupport
{
    class OAuthProvider;
}
namespace Kelvo::ThriftExtension
{
    class TEOAuthTokenExpiredException;
    class TETCLIServiceWebBasedAuthClient;
}

namespace Kelvo::Tolva
{
    class TolvaHiveCxnFactory;
    class TolvaSettings;

    /// A FetchResults call succeeded after at least one Retry-After retry; the response is
    /// filled. The fetching client marks the row set as obtained after a retry.
    class TolvaRetryOccuredException
    {
    };

    class TolvaTCLIServiceHTTPClient : public TolvaTCLIServiceIf
    {
    public:
        /// Waits the given whole seconds; false when the wait was cancelled. Tests replace it.
        using Sleeper = std::function<bool(std::uint64_t)>;

        /// Longest total Retry-After wait of one call for a status whose own budget is 0
        /// (no limit): one hour.
        static constexpr std::uint64_t UNBOUNDED_RETRY_AFTER_CAP_SECONDS = 3600;

        /// The settings, factory and logger (may be null) are the connection's and outlive
        /// the decorator. Copies the connection's HTTP settings.
        TolvaTCLIServiceHTTPClient(TolvaSettings& in_settings, TolvaHiveCxnFactory& in_factory, Support::ILogger* in_logger);

        ~TolvaTCLIServiceHTTPClient() override;

        TolvaTCLIServiceHTTPClient(const TolvaTCLIServiceHTTPClient&) = delete;
        TolvaTCLIServiceHTTPClient& operator=(const TolvaTCLIServiceHTTPClient&) = delete;

#define KELVO_TOLVA_HTTP_RPC(in_name) \
        void in_name(apache::hive::service::cli::thrift::T##in_name##Resp& out_response, \
                     const apache::hive::service::cli::thrift::T##in_name##Req& in_request) override;
        KELVO_TOLVA_HTTP_RPC(OpenSession)
        KELVO_TOLVA_FORWARDED_RPCS(KELVO_TOLVA_HTTP_RPC)
#undef KELVO_TOLVA_HTTP_RPC

        /// Deletes the connection object; the next call makes a new one.
        virtual void ReleaseConnection();

        ThriftExtension::TEHTTPSettings* GetHttpSettings() override
        {
            return &m_httpSettings;
        }

        /// From any thread: ends a Retry-After wait of the running call at once (the call then
        /// fails with "TolvaRetryAfterWaitCancelled"); a call that is not waiting is not
        /// affected.
        void CancelRetryWait();

        /// From any thread: ends the running call's Retry-After wait or its wait on the
        /// socket, and refuses to send anything more (OperationCanceledException) until
        /// ResetInterrupt.
        void Interrupt() override;
        void ResetInterrupt() override;

        /// A Retry-After wait that would outlast the limit waits until it and ends the call
        /// with the time-out's error ("TolvaRetryAfterWaitTimedOut"): the retry could only be
        /// sent after the statement's time ran out.
        void SetWaitLimit(std::optional<std::uint64_t> in_leftMs) override;

        /// The call's deadline (SetWaitLimit) or the socket's time-out ended the last call:
        /// a socket wait that timed out, a limit already over, or a Retry-After wait that
        /// reached it.
        bool IsLastCallTimedOut() const override
        {
            return m_isLastCallTimedOut.load();
        }

        /// Makes the HTTP connection object (its socket connects) unless there is one.
        void Connect() override;

        void SetSleeper(Sleeper in_sleeper)
        {
            m_sleeper = std::move(in_sleeper);
        }

    private:
        template <typename TResponse, typename TRequest>
        void Run(const char* in_name,
                 void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                 TResponse& out_response,
                 const TRequest& in_request,
                 bool* out_retriedAfterWait = nullptr);

        ThriftExtension::TETCLIServiceWebBasedAuthClient& GetConnection();
        /// Drops the connection object when the transport asked for a new connection.
        void DropConnectionIfAsked();
        void ResetHTTPSettings();
        /// After a failed attempt: whether to make the call again.
        bool RetryFailedCall(const char* in_name, std::uint64_t& io_budget, bool& io_signInRetried);
        void SetCallFlags(const char* in_name);
        void ClearCallFlags();
        void CheckTokenExpiration(const ThriftExtension::TEOAuthTokenExpiredException& in_exception);
        std::int32_t HandleRetryAfterResponse(const char* in_message);
        void HandleRetryAfterValues(ThriftExtension::TERetryAfterSetting& io_state, const char* in_message);
        void ResetRetryAfterCounters(std::int32_t in_status);
        bool IsInterrupted();
        /// The statement's time-out set by SetWaitLimit is over.
        bool IsWaitLimitReached() const;
        /// What the limit leaves of the call (milliseconds, rounded up; 0 without a limit);
        /// a limit already reached raises TTransportException TIMED_OUT.
        std::uint64_t WaitLimitLeftMs() const;
        /// Waits on the steady clock; false when cancelled.
        bool WaitSeconds(std::uint64_t in_seconds);
        bool WaitUntil(std::chrono::steady_clock::time_point in_deadline);

        TolvaSettings& m_settings;
        TolvaHiveCxnFactory& m_factory;
        Support::ILogger* m_logger;
        ThriftExtension::TEHTTPSettings m_httpSettings;
        /// The token provider of this backend connection's transports; declared before the
        /// connection object, so it outlives the transport that uses it.
        std::unique_ptr<DriverOAuthSupport::OAuthProvider> m_oauthProvider;
        std::unique_ptr<ThriftExtension::TETCLIServiceWebBasedAuthClient> m_connection;
        Sleeper m_sleeper;
        std::mutex m_waitMutex;
        std::condition_variable m_waitChanged;
        bool m_waitCancelled = false;
        /// Set by Interrupt; m_socket changes under m_waitMutex too, so Interrupt reaches
        /// the socket of the connection object in use.
        bool m_isInterrupted = false;
        /// Set by each call.
        std::atomic<bool> m_isLastCallTimedOut{false};
        /// Set by SetWaitLimit, on the calling thread only.
        std::optional<std::chrono::steady_clock::time_point> m_waitDeadline;
    };
}
