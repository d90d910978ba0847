#pragma once
// The decorator every second-generation backend connection carries: one call at a time
// passes to the client below, whichever thread makes it, so that a connection's request and
// reply never interleave with another's.
#include <atomic>
#include <memory>

#include "HiveClient/TolvaTCLIServiceIf.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    class TolvaTCLIServiceThreadSafeClient : public TolvaTCLIServiceIf
    {
    public:
        /// Owns the inner client; the settings and logger (may be null) are the connection's.
        /// The socket (may be null) fills the socket slot.
        TolvaTCLIServiceThreadSafeClient(std::unique_ptr<apache::hive::service::cli::thrift::TCLIServiceIf> in_client,
                                         TolvaSettings& in_settings,
                                         Support::ILogger* in_logger,
                                         apache::thrift::transport::TSocket* in_socket);

        ~TolvaTCLIServiceThreadSafeClient() override;

        TolvaTCLIServiceThreadSafeClient(const TolvaTCLIServiceThreadSafeClient&) = delete;
        TolvaTCLIServiceThreadSafeClient& operator=(const TolvaTCLIServiceThreadSafeClient&) = delete;

#define KELVO_TOLVA_THREAD_SAFE_RPC(in_name) \
        void in_name(apache::hive::service::cli::thrift::T##in_name##Resp& out_response, \
                     const apache::hive::service::cli::thrift::T##in_name##Req& in_request) override;
        KELVO_TOLVA_THREAD_SAFE_RPC(OpenSession)
        KELVO_TOLVA_FORWARDED_RPCS(KELVO_TOLVA_THREAD_SAFE_RPC)
#undef KELVO_TOLVA_THREAD_SAFE_RPC

        /// Passes to the inner connection without taking the lock: the call whose wait it
        /// ends holds it.
        void Interrupt() override;
        void ResetInterrupt() override;
        void SetWaitLimit(std::optional<std::uint64_t> in_leftMs) override;
        void Connect() override;
        /// The socket's time-out ended the last call, or the connection below says its own
        /// deadline did (HTTP).
        bool IsLastCallTimedOut() const override;

    private:
        /// Runs one call of the inner client under the lock, between the profile records.
        template <typename TResponse, typename TRequest>
        void Forward(const char* in_name,
                     void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                     TResponse& out_response,
                     const TRequest& in_request);

        /// The same, with the lock already held.
        template <typename TResponse, typename TRequest>
        void ForwardHeld(const char* in_name,
                         void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                         TResponse& out_response,
                         const TRequest& in_request);

        /// The request's DEBUG record, for the calls that have one.
        template <typename TRequest>
        void LogRequest(const TRequest& in_request);

        bool IsDebugOn() const;

        /// A trace record under the call's name.
        void LogProfile(const char* in_name, const char* in_text);

        /// After a failed call, under the lock: notes whether a time-out ended it.
        void NoteFailure(bool in_isSocketTimeOut);

        std::unique_ptr<apache::hive::service::cli::thrift::TCLIServiceIf> m_client;
        Support::CriticalSection m_lock;
        /// Set by each call; read by its caller once it returned.
        std::atomic<bool> m_isLastCallTimedOut{false};
        TolvaSettings& m_settings;
        Support::ILogger* m_logger;
    };
}
