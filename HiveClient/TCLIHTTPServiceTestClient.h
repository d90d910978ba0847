#pragma once
// The HTTP connection object that emulates HTTP faults for tests: it counts the calls of the
// connection and, at the call numbers of "HTTPRetryRespEmulationInfo", answers with an
// emulated error status, Retry-After response or Retry-After time-out instead of sending the
// call, feeding the same Retry-After bookkeeping that real responses feed.
#include <cstdint>
#include <memory>

#include "HiveClient/TolvaTCLIServiceIf.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

namespace Kelvo::ThriftExtension
{
    struct TERetryAfterSetting;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;
    struct TolvaTCLIServiceTestClientSettings;

// The calls the emulator counts and may answer itself.
#define KELVO_TOLVA_HTTP_EMULATED_RPCS(X) \
    X(OpenSession) \
    X(CloseSession) \
    X(FetchResults) \
    KELVO_TOLVA_COUNTED_RPCS(X)

    class TCLIHTTPServiceTestClient : public ThriftExtension::TETCLIServiceWebBasedAuthClient
    {
    public:
        /// The settings (with their emulation part) and HTTP settings outlive the client.
        TCLIHTTPServiceTestClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                  TolvaSettings& in_settings,
                                  ThriftExtension::TEHTTPSettings& in_httpSettings,
                                  Support::ILogger* in_logger);

        ~TCLIHTTPServiceTestClient() override;

#define KELVO_TOLVA_HTTP_EMULATED_RPC(in_name) \
        void in_name(apache::hive::service::cli::thrift::T##in_name##Resp& out_response, \
                     const apache::hive::service::cli::thrift::T##in_name##Req& in_request) override;
        KELVO_TOLVA_HTTP_EMULATED_RPCS(KELVO_TOLVA_HTTP_EMULATED_RPC)
#undef KELVO_TOLVA_HTTP_EMULATED_RPC

    private:
        /// Counts the call; true when it was answered by emulation (nothing sent).
        bool CheckHTTPEmulation();
        void EmulateHTTPResponse(std::int32_t in_status, std::uint16_t in_retryAfterSeconds, bool in_hasRetryAfter,
                                 bool in_transportError);
        [[noreturn]] void EmulateRetryAfterResponse(ThriftExtension::TERetryAfterSetting& io_state,
                                                    std::uint16_t in_retryAfterSeconds,
                                                    bool in_hasRetryAfter);
        [[noreturn]] void EmulateTimeout(ThriftExtension::TERetryAfterSetting& io_state);

        TolvaTCLIServiceTestClientSettings& m_emulation;
    };
}
