#pragma once

namespace Kelvo::DSI
{
    class IDriver;

    /// The server policy object, bound to the driver that made it
    /// (IDriver::CreateServerSemantics) and owned by whoever asked for it. Its operations
    /// come with the layers that consult them.
    class ServerSemantics
    {
    public:
        /// The driver (not owned) outlives the object.
        explicit ServerSemantics(IDriver* in_driver);
        virtual ~ServerSemantics();

        ServerSemantics(const ServerSemantics&) = delete;
        ServerSemantics& operator=(const ServerSemantics&) = delete;

        IDriver* GetDriver() const
        {
            return m_driver;
        }

    private:
        IDriver* m_driver;
    };
}
