#pragma once

#include "DSI/DSIEnvironment.h"

namespace Kelvo::Tolva
{
    /// The driver's DSI environment: it makes the driver's connections.
    class TolvaEnvironment : public DSI::DSIEnvironment
    {
    public:
        explicit TolvaEnvironment(DSI::IDriver* in_driver);
        ~TolvaEnvironment() override;

        /// A connection with the integrated-security credentials (may be null).
        std::unique_ptr<DSI::IConnection> CreateConnection(Support::ICredentials* in_credentials) override;

        /// A connection without credentials.
        std::unique_ptr<DSI::IConnection> CreateConnection() override;
    };
}
