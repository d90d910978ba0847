#pragma once

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ODBC
{
    class DiagManager;

    /// What the connection's helper objects (its attributes, its settings) use of the
    /// connection object: its DSI connection, log and diagnostics.
    class IConnectionContext
    {
    public:
        virtual ~IConnectionContext() = default;

        virtual DSI::IConnection& GetDSIConnection() = 0;
        virtual DiagManager& GetDiagManager() = 0;
        virtual Support::ILogger* GetLog() = 0;
    };
}
