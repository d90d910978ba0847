#pragma once
// The HTTP connection object of a backend connection: the generated service client over the
// HTTP transport, with the retry decision of retriable HTTP calls. The browser sign-in that
// this client runs before a call when one is needed is not part of this build: no sign-in is
// ever pending here.
#include <cstdint>
#include <memory>
#include <string>

#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    class TEHTTPSettings;
    class TESettings;

    class TETCLIServiceWebBasedAuthClient : public apache::hive::service::cli::thrift::TCLIServiceClient
    {
    public:
        /// The settings and HTTP settings (those of the transport below) outlive the client;
        /// the logger may be null.
        TETCLIServiceWebBasedAuthClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                        TESettings& in_settings,
                                        TEHTTPSettings& in_httpSettings,
                                        Support::ILogger* in_logger);

        ~TETCLIServiceWebBasedAuthClient() override;

        /// True when the call may be sent again: HTTP transport, HTTP call retry on, the API
        /// among the retriable ones, the last HTTP status among the retriable ones and budget
        /// left. Then spends one unit of the budget and waits the retry interval.
        virtual bool ShouldRetry(const std::string& in_apiName, std::uint64_t& io_budget);

        /// Whether a browser sign-in is still to be made before calls can succeed.
        virtual bool IsBrowserSignInPending() const;

    protected:
        TESettings& m_settings;
        TEHTTPSettings& m_httpSettings;
        Support::ILogger* m_logger;
    };
}
