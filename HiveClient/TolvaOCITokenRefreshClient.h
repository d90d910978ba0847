#pragma once
// The service connection of the two Oracle Cloud server types: the web sign-in client that,
// once it holds a valid session token, keeps the token renewed in the background.

#include <memory>

#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"

namespace Kelvo::DriverSupport
{
    class DSHeartbeatManager;
}

namespace Kelvo::Tolva
{
    class OCITokenRefreshHandler;
    class TolvaSettings;

    class TolvaOCITokenRefreshClient : public ThriftExtension::TETCLIServiceWebBasedAuthClient
    {
    public:
        /// The manager is the driver's OCI token-refresh manager; it outlives the client.
        TolvaOCITokenRefreshClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                   TolvaSettings& in_settings,
                                   ThriftExtension::TEHTTPSettings& in_httpSettings,
                                   Support::ILogger* in_logger,
                                   DriverSupport::DSHeartbeatManager* in_refreshManager);

        /// Stops the refresh heartbeat; the manager goes on for other connections.
        ~TolvaOCITokenRefreshClient() override;

        /// Called before each call: registers the refresh heartbeat once a session token is
        /// held. True when it ran a browser sign-in (none is run by this client: the sign-in
        /// flow belongs to the browser sign-in client that takes its place).
        bool BrowserAuthenticationIfNeeded();

        /// Registers the refresh heartbeat once, unless the token has already expired.
        void RegisterTokenRefreshHandler();

#define KELVO_OCI_REFRESH_CLIENT_RPC(NAME)                                                                    \
    void NAME(apache::hive::service::cli::thrift::T##NAME##Resp& out_response,                               \
              const apache::hive::service::cli::thrift::T##NAME##Req& in_request) override                   \
    {                                                                                                        \
        BrowserAuthenticationIfNeeded();                                                                     \
        ThriftExtension::TETCLIServiceWebBasedAuthClient::NAME(out_response, in_request);                    \
    }
        KELVO_OCI_REFRESH_CLIENT_RPC(OpenSession)
        KELVO_TOLVA_FORWARDED_RPCS(KELVO_OCI_REFRESH_CLIENT_RPC)
#undef KELVO_OCI_REFRESH_CLIENT_RPC

    private:
        TolvaSettings& m_tolvaSettings;
        DriverSupport::DSHeartbeatManager* m_refreshManager;
        /// Owned by the manager; kept only to stop it.
        OCITokenRefreshHandler* m_handler = nullptr;
    };
}
