#pragma once

#include "DSI/TypeDescriptor.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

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

        /// The layout of the value buffer of the metadata's type: its standard type
        /// descriptor (TypeDescriptor::GetDescriptorForStandardType).
        virtual TypeDescriptor GetTypeDescriptor(const Support::SqlTypeMetadata& in_metadata);

    private:
        IDriver* m_driver;
    };
}
