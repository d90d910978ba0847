#pragma once

#include <memory>

#include "DSI/DSIDriver.h"

namespace Kelvo::DriverSupport
{
    /// The driver-support layer of the driver object, between the data-source interface's
    /// DSIDriver and the Thrift extension's driver: the default answers the driver-support
    /// library needs of the driver. The conversion flags come from driver properties 17,
    /// 27, 21, 25 and 26 (IDriver), the ODBC semantics are DSODBCSemantics, and the
    /// credential factory is the support library's.
    class DSCommonDriver : public DSI::DSIDriver
    {
    public:
        DSCommonDriver() = default;
        ~DSCommonDriver() override = default;

        /// The support library's credential factory with the driver log; requires the
        /// process security object (the assertion "s_instance" without it).
        std::unique_ptr<Support::ICredentialFactory> CreateCredentialFactory() override;

        /// A new DSODBCSemantics, owned by the caller.
        std::unique_ptr<DSI::ODBCSemantics> CreateODBCSemantics() override;
    };
}
