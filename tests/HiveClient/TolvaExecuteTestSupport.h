#pragma once
// A service client against the service test server, for the tests of statement execution.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace KelvoTest
{
    /// Three rows once the operation answered RUNNING to this many polls (-1: never ends).
    inline ServiceScenario ExecuteThreeRowsAfterPolls(const std::string& in_pattern, int in_polls)
    {
        ServiceScenario scenario = SessionThreeRows(in_pattern);
        scenario.m_runningPolls = in_polls;
        return scenario;
    }

    struct ExecuteFixture : public SessionFixture
    {
        explicit ExecuteFixture(ServiceServerOptions in_options = ServiceServerOptions())
            : SessionFixture(std::move(in_options))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_settings.m_asyncExecPollInterval = 1;
            m_settings.m_useAsyncExec = true;
            // As the connect flow leaves it unless the data source says otherwise.
            m_settings.m_isAutoReconnect = true;
        }

        ~ExecuteFixture()
        {
            m_client.reset();
        }

        /// The client, its session open, so that the test counts only its own requests.
        Kelvo::Tolva::TolvaTCLIServiceClient& Client()
        {
            if (!m_client)
            {
                Start();
                m_client = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr,
                                                                                  *m_pool, *m_session, m_listeners);
                m_session->GetSession(m_client->GetBackendCxn());
            }
            return *m_client;
        }

        std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext> Context(const std::string& in_text,
                                                                                 bool in_isNoResultSet = false,
                                                                                 const std::string* in_original = nullptr)
        {
            auto context =
                Client().CreateQueryExecutionContext(in_text, m_cancel, in_isNoResultSet, nullptr, nullptr, in_original);
            return std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext>(
                static_cast<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext*>(context.release()));
        }

        /// The call number the next call of the method will have.
        int NextCall(const std::string& in_method) const
        {
            return static_cast<int>(m_server.Requests(in_method).size()) + 1;
        }

        /// How often the server received exactly this statement.
        std::size_t Sent(const std::string& in_text) const
        {
            std::size_t count = 0;
            for (const std::string& text : Statements())
            {
                count += (text == in_text) ? 1 : 0;
            }
            return count;
        }

        /// Whether a log line holds the text.
        bool Logged(const std::string& in_text) const
        {
            for (const RecordingLogger::Entry& entry : m_logger.Entries())
            {
                if (std::string::npos != entry.m_message.find(in_text))
                {
                    return true;
                }
            }
            return false;
        }

        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
    };

    /// What a call raised: message key and SQLSTATE, both empty when it raised nothing.
    struct ExecuteOutcome
    {
        std::string m_key;
        std::string m_state;
    };

    template <typename TCall>
    ExecuteOutcome ExecuteOutcomeOf(TCall&& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return {e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(),
                    e.HasCustomState() ? e.GetCustomState().GetCString()
                                       : Kelvo::Support::SQLState(e.GetDiagState()).GetCString()};
        }
        return {};
    }
}
