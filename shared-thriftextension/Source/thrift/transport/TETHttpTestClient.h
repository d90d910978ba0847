#pragma once

#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::ThriftExtension
{
    /// The HTTP client of the status-emulation test hook: when the HTTP settings hold an
    /// applied emulated status line it either answers the call itself with that line (no
    /// byte is sent, no byte is read) or, with "send to server", sends the request and puts
    /// the emulated line in place of the server's.
    class TETHttpTestClient : public TETHttpClient
    {
    public:
        TETHttpTestClient(
            std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
            const kelvo_string& in_host,
            const kelvo_string& in_port,
            TESettings* in_settings,
            Support::ILogger* in_log,
            TEHTTPSettings* in_httpSettings = nullptr);

        ~TETHttpTestClient() override;

        void flush() override;

    protected:
        bool parseStatusLine(char* in_status) override;
        void refill(bool in_force) override;

    private:
        /// The call in progress is answered here, without the server.
        bool IsAnsweredLocally() const;
    };
}
