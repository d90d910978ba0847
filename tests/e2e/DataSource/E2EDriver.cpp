#include "E2EDriver.h"

#include "DSI/ODBCSemantics.h"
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

    namespace
    {
        class E2ESemantics : public Kelvo::DSI::ODBCSemantics
        {
        public:
            bool IsTransactionsIgnored(Kelvo::DSI::IConnection* in_connection) override
            {
                const auto* const connection = dynamic_cast<const E2EConnection*>(in_connection);
                return (nullptr != connection) && connection->IsIgnoringTransactions();
            }
        };
    }

    std::unique_ptr<Kelvo::DSI::ODBCSemantics> E2EDriver::CreateODBCSemantics()
    {
        return std::make_unique<E2ESemantics>();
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
