#include "E2EDriver.h"

#include "DSI/SharedSingletonManager.h"
#include "E2EConnection.h"

namespace KelvoE2E
{
    std::unique_ptr<Kelvo::DSI::IConnection> E2EEnvironment::CreateConnection()
    {
        return std::make_unique<E2EConnection>(this);
    }

    std::unique_ptr<Kelvo::DSI::IEnvironment> E2EDriver::CreateEnvironment()
    {
        return std::make_unique<E2EEnvironment>(this);
    }

    Kelvo::DSI::IDriver* E2EDriver::Create(void*& out_moduleHandle)
    {
        out_moduleHandle = reinterpret_cast<void*>(&E2EDriver::Create);
        return new E2EDriver();
    }

    namespace
    {
        // The start-up builds the product's driver through the factory; a library without
        // one refuses the first environment. Installed once, when the library is loaded (the
        // library stays loaded: it is linked with -z nodelete).
        [[maybe_unused]] const bool E2E_DRIVER_REGISTERED =
            (Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&E2EDriver::Create), true);
    }
}
