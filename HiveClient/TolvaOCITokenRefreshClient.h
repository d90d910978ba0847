#pragma once
// The service connection of Oracle Cloud request signing: the browser sign-in client that,
// once the connection holds a valid session token, keeps the token renewed in the background.

#include <memory>

#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceOCIWebBasedAuthClient.h"

namespace Kelvo::DriverSupport
{
    class DSHeartbeatManager;
}

namespace Kelvo::Tolva
{
    class OCITokenRefreshHandler;
    class TolvaSettings;

    class TolvaOCITokenRefreshClient : public ThriftExtension::TETCLIServiceOCIWebBasedAuthClient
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

        /// Called before each call: the browser sign-in when one is due, then the refresh
        /// heartbeat once a session token is held. True when it signed in.
        bool BrowserAuthenticationIfNeeded() override;

        /// Registers the refresh heartbeat once, unless the token has already expired.
        void RegisterTokenRefreshHandler();

    private:
        TolvaSettings& m_tolvaSettings;
        DriverSupport::DSHeartbeatManager* m_refreshManager;
        /// Owned by the manager; kept only to stop it.
        OCITokenRefreshHandler* m_handler = nullptr;
    };
}
