#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"

#include "Core/TolvaSettings.h"
#include "Support/KelvoLogging.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* THREAD_SAFE_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* THREAD_SAFE_CLIENT_LOG_CLASS = "QOTCLIServiceThreadSafeClient";
    }

    TolvaTCLIServiceThreadSafeClient::TolvaTCLIServiceThreadSafeClient(std::unique_ptr<thrift_cli::TCLIServiceIf> in_client,
                                                                       TolvaSettings& in_settings,
                                                                       Support::ILogger* in_logger,
                                                                       apache::thrift::transport::TSocket* in_socket) :
        TolvaTCLIServiceIf(in_logger),
        m_client(std::move(in_client)),
        m_settings(in_settings),
        m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS);
        m_socket = in_socket;
    }

    TolvaTCLIServiceThreadSafeClient::~TolvaTCLIServiceThreadSafeClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS);
    }

    void TolvaTCLIServiceThreadSafeClient::LogProfile(const char* in_name, const char* in_text)
    {
        if (Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_TRACE)))
        {
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_TRACE, true, __FILE__, THREAD_SAFE_CLIENT_LOG_NAMESPACE,
                                         THREAD_SAFE_CLIENT_LOG_CLASS, in_name, __LINE__, "%s", in_text);
        }
    }

    template <typename TResponse, typename TRequest>
    void TolvaTCLIServiceThreadSafeClient::Forward(const char* in_name,
                                                   void (thrift_cli::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                   TResponse& out_response,
                                                   const TRequest& in_request)
    {
        Support::CriticalSectionLock lock(m_lock);
        ForwardHeld(in_name, in_call, out_response, in_request);
    }

    template <typename TResponse, typename TRequest>
    void TolvaTCLIServiceThreadSafeClient::ForwardHeld(const char* in_name,
                                                       void (thrift_cli::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                       TResponse& out_response,
                                                       const TRequest& in_request)
    {
        LogProfile(in_name, "+++++ profile enter +++++");
        try
        {
            (m_client.get()->*in_call)(out_response, in_request);
        }
        catch (...)
        {
            LogProfile(in_name, "+++++ profile leave +++++");
            throw;
        }
        LogProfile(in_name, "+++++ profile leave +++++");
    }

    void TolvaTCLIServiceThreadSafeClient::OpenSession(thrift_cli::TOpenSessionResp& out_response,
                                                       const thrift_cli::TOpenSessionReq& in_request)
    {
        Support::CriticalSectionLock lock(m_lock);
        // A new session starts from the configured cookies, not from a former session's.
        ThriftExtension::TETHttpClient::ResetAuthCookies(m_settings);
        KELVO_LOG_DEBUG(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS,
                        "Reinitialized cookies cache in connection settings.");
        ForwardHeld("OpenSession", &thrift_cli::TCLIServiceIf::OpenSession, out_response, in_request);
    }

#define KELVO_TOLVA_THREAD_SAFE_RPC(in_name)                                                              \
    void TolvaTCLIServiceThreadSafeClient::in_name(thrift_cli::T##in_name##Resp& out_response,            \
                                                   const thrift_cli::T##in_name##Req& in_request)         \
    {                                                                                                     \
        Forward(#in_name, &thrift_cli::TCLIServiceIf::in_name, out_response, in_request);                 \
    }
    KELVO_TOLVA_FORWARDED_RPCS(KELVO_TOLVA_THREAD_SAFE_RPC)
#undef KELVO_TOLVA_THREAD_SAFE_RPC
}
