#include "shared-driversupport/Source/Core/DSCommonDriver.h"

#include "Support/Security/ICredentialFactory.h"
#include "shared-driversupport/Source/Core/DSODBCSemantics.h"

namespace Kelvo::DriverSupport
{
    std::unique_ptr<Support::ICredentialFactory> DSCommonDriver::CreateCredentialFactory()
    {
        return DSIDriver::CreateCredentialFactory();
    }

    std::unique_ptr<DSI::ODBCSemantics> DSCommonDriver::CreateODBCSemantics()
    {
        return std::make_unique<DSODBCSemantics>();
    }
}
