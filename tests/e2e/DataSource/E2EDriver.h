#pragma once

#include <memory>

#include "DSI/DSIDriver.h"
#include "DSI/DSIEnvironment.h"

namespace KelvoE2E
{
    /// The test data source's environment: its connections are E2EConnections.
    class E2EEnvironment : public Kelvo::DSI::DSIEnvironment
    {
    public:
        using DSIEnvironment::DSIEnvironment;
        using DSIEnvironment::CreateConnection;

        std::unique_ptr<Kelvo::DSI::IConnection> CreateConnection() override;
    };

    /// The test data source's DSI driver, which the library installs as the product's
    /// driver when it is loaded.
    class E2EDriver : public Kelvo::DSI::DSIDriver
    {
    public:
        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override;

        /// Semantics that take "ignores transactions" from the connection's script.
        std::unique_ptr<Kelvo::DSI::ODBCSemantics> CreateODBCSemantics() override;

        /// The driver factory of the start-up.
        static Kelvo::DSI::IDriver* Create(void*& out_moduleHandle);
    };
}
