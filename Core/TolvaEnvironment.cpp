#include "Core/TolvaEnvironment.h"

#include "Core/TolvaConnection.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* ENVIRONMENT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* ENVIRONMENT_CLASS = "QOEnvironment";
    }

    TolvaEnvironment::TolvaEnvironment(DSI::IDriver* in_driver) : DSIEnvironment(in_driver)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), ENVIRONMENT_NAMESPACE, ENVIRONMENT_CLASS);
    }

    TolvaEnvironment::~TolvaEnvironment() = default;

    std::unique_ptr<DSI::IConnection> TolvaEnvironment::CreateConnection(Support::ICredentials* in_credentials)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), ENVIRONMENT_NAMESPACE, ENVIRONMENT_CLASS);
        return std::make_unique<TolvaConnection>(this, in_credentials);
    }

    std::unique_ptr<DSI::IConnection> TolvaEnvironment::CreateConnection()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), ENVIRONMENT_NAMESPACE, ENVIRONMENT_CLASS);
        return std::make_unique<TolvaConnection>(this, nullptr);
    }
}
