/*
 * Hands out service clients and builds what they share, the backend connection pool and the
 * session manager, on first need under one lock. CreateClient calls a process-wide creation
 * function; the default one picks the client class from the server type and fetches the shared
 * objects through the factory's own getters. The session manager is constructed on the pool, so
 * the pool is made first and destroyed last. The getters return raw pointers that stay valid until
 * the factory is destroyed.
 */
#include "HiveClient/TolvaHiveClientFactory.h"

#include <atomic>

#include "DSI/DSIMessageSource.h"
#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLICancelTestServiceClient.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "HiveClient/TolvaThriftHiveClient.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* FACTORY_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* FACTORY_LOG_CLASS = "QOHiveClientFactory";

        /// The client of the server type the settings name.
        std::unique_ptr<ITolvaHiveClient> CreateServerClient(TolvaHiveClientFactory& in_factory,
                                                             Support::IWarningListener* in_warningListener)
        {
            // The settings pointer is dereferenced without a check, so the factory must have been
            // built with non-null settings.
            TolvaSettings& settings = *in_factory.GetSettings();
            if (1 == settings.m_serverType)
            {
                // First-generation servers have no session to manage: no session manager.
                KELVO_LOG_DEBUG(in_factory.GetLogger(), FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS, "%s", "Create HS1 client.");
                return std::make_unique<TolvaThriftHiveClient>(in_factory.GetLogger(), settings, in_warningListener,
                                                               *in_factory.GetBackendCxnPool());
            }
            KELVO_LOG_DEBUG(in_factory.GetLogger(), FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS, "%s", "Create HS2 client.");
            // Asking for the session manager makes the pool too when neither exists yet; the next
            // line then returns that same pool.
            TolvaSessionManager* const sessionManager = in_factory.GetSessionManager();
            TolvaHiveCxnPool* const pool = in_factory.GetBackendCxnPool();
            if (settings.m_isEnableQueryCancellationTest)
            {
                // Set only where the driver's test hooks are allowed.
                return std::make_unique<TolvaTCLICancelTestServiceClient>(
                    in_factory.GetLogger(), settings, in_factory.GetWarningListener(), in_warningListener, *pool,
                    *sessionManager, in_factory.GetSSPropertyManagers());
            }
            // Two listeners go in: the factory's own first, then the one given for this client,
            // which may be null.
            return std::make_unique<TolvaTCLIServiceClient>(in_factory.GetLogger(), settings,
                                                            in_factory.GetWarningListener(), in_warningListener, *pool,
                                                            *sessionManager, in_factory.GetSSPropertyManagers());
        }

        // The creation function sits in an atomic because one thread may install another while
        // others create clients. Initialization of the local static is thread-safe, so the first
        // callers may arrive together.
        std::atomic<TolvaHiveClientFactory::ClientCreator>& GetClientCreator()
        {
            // Never destroyed: process exit may run while other threads still make clients.
            static auto* const s_creator =
                new std::atomic<TolvaHiveClientFactory::ClientCreator>(&CreateServerClient);
            return *s_creator;
        }
    }

    // Only stores its arguments. The pool and the session manager stay null until a getter is
    // called, so building a factory opens no connection.
    TolvaHiveClientFactory::TolvaHiveClientFactory(
        TolvaSettings* in_settings,
        Support::ILogger* in_logger,
        Support::IWarningListener* in_warningListener,
        Support::ICredentials* in_credentials,
        TolvaCurrentDatabaseManager* in_currentDatabaseManager,
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        const std::vector<TolvaSSPropertyManager*>& in_ssPropertyManagers)
        : m_settings(in_settings),
          m_logger(in_logger),
          m_warningListener(in_warningListener),
          m_credentials(in_credentials),
          m_currentDatabaseManager(in_currentDatabaseManager),
          m_messageSource(std::move(in_messageSource)),
          m_ssPropertyManagers(in_ssPropertyManagers)
    {
    }

    TolvaHiveClientFactory::~TolvaHiveClientFactory()
    {
        // The session manager closes the session on a pooled connection: it goes first.
        m_sessionManager.reset();
        m_pool.reset();
    }

    std::unique_ptr<ITolvaHiveClient> TolvaHiveClientFactory::CreateClient(Support::IWarningListener* in_warningListener)
    {
        // The function is loaded once, so a replacement installed meanwhile affects later calls,
        // not this one. The value is not null, because SetClientCreator turns null into the
        // default.
        return GetClientCreator().load()(*this, in_warningListener);
    }

    TolvaHiveCxnPool* TolvaHiveClientFactory::GetBackendCxnPool()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS);
        // Held across both the test and the construction, so two threads asking at once get the
        // same pool.
        Support::CriticalSectionLock lock(m_factoryLock);
        if (!m_pool)
        {
            KELVO_LOG_DEBUG(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS, "%s", "Create backend connection pool.");
            m_pool = std::make_unique<TolvaHiveCxnPool>(*m_settings, m_logger, m_currentDatabaseManager);
        }
        return m_pool.get();
    }

    bool TolvaHiveClientFactory::IsServerLost()
    {
        Support::CriticalSectionLock lock(m_factoryLock);
        // Before the pool exists the first operand is false and the pool is not touched.
        return m_pool && m_pool->IsServerLost();
    }

    TolvaSessionManager* TolvaHiveClientFactory::GetSessionManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS);
        Support::CriticalSectionLock lock(m_factoryLock);
        if (!m_sessionManager)
        {
            KELVO_LOG_DEBUG(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS, "%s", "Create session manager.");
            // Enters GetBackendCxnPool with m_factoryLock already held by this thread, so the lock
            // has to be re-entrant. Replacing it with a plain mutex would block here.
            TolvaHiveCxnPool* const pool = GetBackendCxnPool();
            // If the constructor throws, m_sessionManager stays null and the next call tries again
            // with the pool already made.
            m_sessionManager = std::make_unique<TolvaSessionManager>(m_logger, *m_settings, *pool, m_currentDatabaseManager,
                                                                     m_messageSource, m_ssPropertyManagers);
        }
        return m_sessionManager.get();
    }

    void TolvaHiveClientFactory::ResetBackendConnections()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS);
        if (1 == m_settings->m_serverType)
        {
            // First-generation servers have no session to close: the idle connections go.
            GetBackendCxnPool()->ResetBackendConnections(nullptr);
            return;
        }
        // The pool deletes its idle connections also when closing the session fails.
        TolvaSessionManager* const sessionManager = GetSessionManager();
        GetBackendCxnPool()->ResetBackendConnections(
            [sessionManager](TolvaTCLIServiceIf& io_cxn) { sessionManager->CloseSession(&io_cxn); });
    }

    void TolvaHiveClientFactory::UpdateHS2BackendCxnsSocketTimeout()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FACTORY_LOG_NAMESPACE, FACTORY_LOG_CLASS);
        // Makes the pool if there is none yet, unlike IsServerLost.
        GetBackendCxnPool()->UpdateHS2BackendCxnsSocketTimeout();
    }

    TolvaHiveClientFactory::ClientCreator TolvaHiveClientFactory::SetClientCreator(ClientCreator in_creator)
    {
        // The swap is one atomic step, so the returned function is exactly the one replaced.
        // Passing it back in a later call restores the earlier state.
        return GetClientCreator().exchange((nullptr == in_creator) ? &CreateServerClient : in_creator);
    }
}
