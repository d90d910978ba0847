/*
 * Ties a token-refresh heartbeat to a browser-authenticated connection. Each authentication check
 * runs the inherited sign-in first and then, if the settings hold a security token and no handler
 * is registered yet, hands a new handler to the heartbeat manager. The manager owns that handler;
 * this object keeps a bare pointer, which marks registration as done and lets the destructor stop
 * the heartbeat.
 */
#include "HiveClient/TolvaOCITokenRefreshClient.h"

#include <atomic>
#include <chrono>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/OCITokenRefreshHandler.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* OCI_REFRESH_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* OCI_REFRESH_CLIENT_LOG_CLASS = "TolvaOCITokenRefreshClient";
    }

    TolvaOCITokenRefreshClient::TolvaOCITokenRefreshClient(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
                                                           TolvaSettings& in_settings,
                                                           ThriftExtension::TEHTTPSettings& in_httpSettings,
                                                           Support::ILogger* in_logger,
                                                           DriverSupport::DSHeartbeatManager* in_refreshManager)
        : TETCLIServiceOCIWebBasedAuthClient(std::move(in_protocol), &in_settings, in_logger, &in_httpSettings),
          m_tolvaSettings(in_settings),
          m_refreshManager(in_refreshManager)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OCI_REFRESH_CLIENT_LOG_NAMESPACE, OCI_REFRESH_CLIENT_LOG_CLASS);
    }

    TolvaOCITokenRefreshClient::~TolvaOCITokenRefreshClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OCI_REFRESH_CLIENT_LOG_NAMESPACE, OCI_REFRESH_CLIENT_LOG_CLASS);
        if (nullptr != m_handler)
        {
            // Stopped, not deleted, since the manager holds the owning pointer.
            m_handler->Stop();
        }
    }

    bool TolvaOCITokenRefreshClient::BrowserAuthenticationIfNeeded()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OCI_REFRESH_CLIENT_LOG_NAMESPACE, OCI_REFRESH_CLIENT_LOG_CLASS);
        const bool signedIn = TETCLIServiceOCIWebBasedAuthClient::BrowserAuthenticationIfNeeded();
        // Tested after the sign-in, so a token it stored is seen in the same call. If registration
        // declines, m_handler stays null and the next call tries again.
        if ((nullptr == m_handler) && !m_tolvaSettings.m_ociSettings.GetSecurityToken().empty())
        {
            RegisterTokenRefreshHandler();
        }
        return signedIn;
    }

    void TolvaOCITokenRefreshClient::RegisterTokenRefreshHandler()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OCI_REFRESH_CLIENT_LOG_NAMESPACE, OCI_REFRESH_CLIENT_LOG_CLASS);
        if ((nullptr != m_handler) || (nullptr == m_refreshManager))
        {
            return;
        }
        const std::uint64_t now = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        // The expiry is a plain integer, read atomically because it is shared state; any access
        // that can overlap this one must go through atomic_ref too.
        const std::int64_t expiry = std::atomic_ref<std::int64_t>(m_tolvaSettings.m_ociSettings.m_tokenExpiry).load();
        // Both values are seconds since the epoch, and equality counts as expired: at 1000, an
        // expiry of 1000 is declined and 1001 is accepted.
        if (static_cast<std::int64_t>(now) >= expiry)
        {
            KELVO_LOG_DEBUG(m_log, OCI_REFRESH_CLIENT_LOG_NAMESPACE, OCI_REFRESH_CLIENT_LOG_CLASS,
                            "The token has expired, won't refresh it. Current time is: %llu the expiry is : %lld",
                            static_cast<unsigned long long>(now), static_cast<long long>(expiry));
            return;
        }
        auto handler = std::make_unique<OCITokenRefreshHandler>(m_tolvaSettings, m_log);
        // Taken before the move below, which leaves the local pointer empty.
        m_handler = handler.get();
        m_refreshManager->RegisterHeartbeatHandler(std::move(handler));
    }
}
