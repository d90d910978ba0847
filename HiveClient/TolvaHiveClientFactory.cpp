#include "HiveClient/TolvaHiveClientFactory.h"

#include <atomic>

#include "DSI/DSIMessageSource.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaSessionManager.h"
#include "Support/ErrorException.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        /// The client while no server client is installed: every call is refused with one
        /// clear error, so nothing pretends to have reached a server.
        class TolvaUnavailableClient : public ITolvaHiveClient
        {
        public:
            void ExecuteStatement(const kelvo_string&, void*) override
            {
                Refuse();
            }

            kelvo_string GetServerName() override
            {
                Refuse();
            }

            kelvo_string GetServerVersion() override
            {
                Refuse();
            }

            void SendCommit() override
            {
                Refuse();
            }

            /// The connect flow's end while no server client is installed.
            void TestConnection() override
            {
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaConnectNotAvailable"));
            }

        private:
            [[noreturn]] static void Refuse()
            {
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaServerClientNotAvailable"));
            }
        };

        std::unique_ptr<ITolvaHiveClient> CreateUnavailableClient(TolvaHiveClientFactory&, Support::IWarningListener*)
        {
            return std::make_unique<TolvaUnavailableClient>();
        }

        std::atomic<TolvaHiveClientFactory::ClientCreator>& GetClientCreator()
        {
            // Never destroyed: process exit may run while other threads still make clients.
            static auto* const s_creator =
                new std::atomic<TolvaHiveClientFactory::ClientCreator>(&CreateUnavailableClient);
            return *s_creator;
        }
    }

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

    TolvaHiveClientFactory::~TolvaHiveClientFactory() = default;

    std::unique_ptr<ITolvaHiveClient> TolvaHiveClientFactory::CreateClient(Support::IWarningListener* in_warningListener)
    {
        return GetClientCreator().load()(*this, in_warningListener);
    }

    TolvaSessionManager* TolvaHiveClientFactory::GetBackendCxnPool()
    {
        Support::CriticalSectionLock lock(m_sessionManagerLock);
        if (!m_sessionManager)
        {
            m_sessionManager = std::make_unique<TolvaSessionManager>();
        }
        return m_sessionManager.get();
    }

    TolvaHiveClientFactory::ClientCreator TolvaHiveClientFactory::SetClientCreator(ClientCreator in_creator)
    {
        return GetClientCreator().exchange((nullptr == in_creator) ? &CreateUnavailableClient : in_creator);
    }
}
