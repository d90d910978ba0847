#pragma once
// The service client of test connections that emulate failures against a healthy server:
// around each wrapped call it counts the calls of one API for the TLS-error emulation, pauses
// to emulate an idle connection, and applies the emulated HTTP status of the call (answered
// by the test transport, normally without the request reaching the server). It also checks
// that the cookies and the server-side property named by the test settings are present.
// The client factory builds it only when the connection's test hooks are allowed and one of
// these hooks is configured.
#include <string>

#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

namespace Kelvo::ThriftExtension
{
    class TETCLIServiceIfTestClient : public TETCLIServiceWebBasedAuthClient
    {
    public:
        /// As the base. Throws "TEMissingExpectedHttpAuthCookieErr" for the first expected
        /// cookie that is missing.
        TETCLIServiceIfTestClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                  TESettings* in_settings,
                                  Support::ILogger* in_log,
                                  TEHTTPSettings* in_httpSettings = nullptr);

        ~TETCLIServiceIfTestClient() override;

#define KELVO_TE_TEST_CLIENT_RPC_DECLARATION(NAME)                                                  \
        void NAME(apache::hive::service::cli::thrift::T##NAME##Resp& _return,                       \
                  const apache::hive::service::cli::thrift::T##NAME##Req& in_request) override;
        KELVO_TE_WEB_AUTH_RPCS(KELVO_TE_TEST_CLIENT_RPC_DECLARATION)
#undef KELVO_TE_TEST_CLIENT_RPC_DECLARATION

        /// Applies the emulation setting of the API, when one applies; true then.
        bool PrepareHttpApiRetryEmulation(const std::string& in_apiName);

    private:
        /// The TLS-error count and the idle pause.
        void RunCommonTestHooks(const char* in_apiName);

        /// True when the emulated status answers the call without the server.
        bool IsAnsweredByEmulation() const;

        /// The hooks around one call: the receive alone when emulation answers it, else the
        /// base's wrapped call.
        template <typename TRequest, typename TReceive, typename TWrapped>
        void RunTestCall(const char* in_apiName, const TRequest& in_request, TReceive&& in_receive, TWrapped&& in_wrapped);
    };
}
