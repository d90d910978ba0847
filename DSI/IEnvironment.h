#pragma once

#include <cstdint>
#include <memory>

#include "DSI/IWarningSource.h"
#include "Support/AttributeData.h"

namespace Kelvo::Support
{
    class ICredentials;
    class ILogger;
}

namespace Kelvo::DSI
{
    class IConnection;
    class IDriver;

    /// The data-source interface of one ODBC environment handle: its environment properties
    /// and the factory of its DSI connections.
    class IEnvironment : public IWarningSource
    {
    public:
        ~IEnvironment() override = default;

        /// A connection for the credentials of the current user (integrated security).
        virtual std::unique_ptr<IConnection> CreateConnection(Support::ICredentials* in_credentials) = 0;

        /// A new connection, owned by the caller.
        virtual std::unique_ptr<IConnection> CreateConnection() = 0;

        /// The parent driver's log (not owned).
        virtual Support::ILogger* GetLog() = 0;

        virtual IDriver* GetParentDriver() = 0;

        /// The stored value, shared: it stays whole while the caller holds it, even when the
        /// property is replaced meanwhile (connections read the environment's properties on
        /// their own threads).
        virtual Support::SharedAttributeData GetProperty(std::int32_t in_key) = 0;

        /// Takes ownership of the value; the one it replaces is deleted once no reader holds it.
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;
    };
}
