#pragma once

#include <memory>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ICredentials;
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaCurrentDatabaseManager;
    class TolvaHiveCxnPool;
    class TolvaSessionManager;
    class TolvaSettings;
    class TolvaSSPropertyManager;

    /// Makes a connection's service clients and owns what they share: the backend
    /// connection pool and the session manager. The connection makes one on the first
    /// statement, commit or server query and deletes it on disconnect.
    ///
    /// Clients come from one process-wide creation function (SetClientCreator; tests install
    /// their own). The default makes the second-generation client for every server type but
    /// 1, which gets the first-generation client.
    class TolvaHiveClientFactory
    {
    public:
        /// The creation function of clients: the factory asking and the listener that
        /// receives the client's server warnings (may be null).
        using ClientCreator = std::unique_ptr<ITolvaHiveClient> (*)(
            TolvaHiveClientFactory& in_factory,
            Support::IWarningListener* in_warningListener);

        /// Every pointer is the connection's and outlives the factory; the list of
        /// server-side property handlers is copied.
        TolvaHiveClientFactory(
            TolvaSettings* in_settings,
            Support::ILogger* in_logger,
            Support::IWarningListener* in_warningListener,
            Support::ICredentials* in_credentials,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager,
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            const std::vector<TolvaSSPropertyManager*>& in_ssPropertyManagers);

        ~TolvaHiveClientFactory();

        TolvaHiveClientFactory(const TolvaHiveClientFactory&) = delete;
        TolvaHiveClientFactory& operator=(const TolvaHiveClientFactory&) = delete;

        /// A new client owned by the caller; server warnings go to the listener (may be
        /// null).
        std::unique_ptr<ITolvaHiveClient> CreateClient(Support::IWarningListener* in_warningListener);

        /// The pool, made on the first call (statement threads may ask at once).
        TolvaHiveCxnPool* GetBackendCxnPool();

        /// Whether the pool knows the server lost (a reconnect failed and no connection was
        /// made since); false before the pool is made. Never makes it.
        bool IsServerLost();

        /// The session manager, made on the first call after the pool.
        TolvaSessionManager* GetSessionManager();

        /// Drops the idle connections, closing the session first on one of them for server
        /// type 2, so that the next operations open new ones.
        void ResetBackendConnections();

        /// Applies the settings' socket time-out to every connection of the pool.
        void UpdateHS2BackendCxnsSocketTimeout();

        Support::IWarningListener* GetWarningListener() const
        {
            return m_warningListener;
        }

        /// Installs the process-wide creation function (null: the default) and returns the
        /// previous one.
        static ClientCreator SetClientCreator(ClientCreator in_creator);

        TolvaSettings* GetSettings() const
        {
            return m_settings;
        }

        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        TolvaCurrentDatabaseManager* GetCurrentDatabaseManager() const
        {
            return m_currentDatabaseManager;
        }

        const std::vector<TolvaSSPropertyManager*>& GetSSPropertyManagers() const
        {
            return m_ssPropertyManagers;
        }

    private:
        TolvaSettings* m_settings;
        Support::ILogger* m_logger;
        Support::IWarningListener* m_warningListener;
        Support::ICredentials* m_credentials;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        Support::SharedPtr<DSI::DSIMessageSource> m_messageSource;
        std::vector<TolvaSSPropertyManager*> m_ssPropertyManagers;
        Support::CriticalSection m_factoryLock;
        std::unique_ptr<TolvaHiveCxnPool> m_pool;
        std::unique_ptr<TolvaSessionManager> m_sessionManager;
    };
}
