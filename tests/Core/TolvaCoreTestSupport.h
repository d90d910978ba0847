#pragma once

// Fixtures of the driver core's tests: the driver-wide settings in a temporary folder, the
// driver object with one environment, and a service client that records what it is asked.

#include <memory>
#include <string>
#include <vector>

#include "Core/TolvaConnection.h"
#include "Core/TolvaDriver.h"
#include "Core/TolvaEnvironment.h"
#include "DSI/DSITestSupport.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace KelvoTest
{
    /// A service client that records the statements it runs; it answers the server name and
    /// version it was given.
    class RecordingHiveClient : public Kelvo::Tolva::ITolvaHiveClient
    {
    public:
        /// What every recording client of the process saw, in order.
        static std::vector<std::string>& Statements()
        {
            static std::vector<std::string> s_statements;
            return s_statements;
        }

        static std::string& ServerName()
        {
            static std::string s_name = "Spark SQL";
            return s_name;
        }

        static int& VersionRequests()
        {
            static int s_count = 0;
            return s_count;
        }

        void ExecuteStatement(const std::string& in_statement, void* /* in_executionData */) override
        {
            Statements().push_back(in_statement);
        }

        std::string GetServerName() override
        {
            return ServerName();
        }

        std::string GetServerVersion() override
        {
            ++VersionRequests();
            return "3.5.0";
        }

        void SendCommit() override
        {
            Statements().push_back("COMMIT");
        }

        static std::unique_ptr<Kelvo::Tolva::ITolvaHiveClient> Create(Kelvo::Tolva::TolvaHiveClientFactory&,
                                                                     Kelvo::Support::IWarningListener*)
        {
            return std::make_unique<RecordingHiveClient>();
        }
    };

    /// Installs the recording client for the life of the object.
    class ScopedRecordingClients
    {
    public:
        ScopedRecordingClients()
            : m_previous(Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(&RecordingHiveClient::Create))
        {
            RecordingHiveClient::Statements().clear();
            RecordingHiveClient::ServerName() = "Spark SQL";
            RecordingHiveClient::VersionRequests() = 0;
        }

        ~ScopedRecordingClients()
        {
            Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(m_previous);
        }

        ScopedRecordingClients(const ScopedRecordingClients&) = delete;
        ScopedRecordingClients& operator=(const ScopedRecordingClients&) = delete;

    private:
        Kelvo::Tolva::TolvaHiveClientFactory::ClientCreator m_previous;
    };

    /// Driver-wide settings in a temporary folder, a driver object and one environment.
    class DriverCoreFixture
    {
    public:
        explicit DriverCoreFixture(const SettingMap& in_settings = {})
            : m_settings(in_settings),
              m_driver(Kelvo::Support::kelvo_wstring(u"Kelvo"),
                       Kelvo::Support::kelvo_wstring(u"Kelvo Quarventis ODBC Driver")),
              m_environment(&m_driver)
        {
            // The ODBC layer sets the client kind when it makes the environment.
            m_environment.SetProperty(Kelvo::DSI::DSI_ENV_CLIENT_KIND,
                                      Kelvo::Support::AttributeData::MakeNewInt32AttributeData(0));
        }

        std::unique_ptr<Kelvo::Tolva::TolvaConnection> MakeConnection()
        {
            return std::make_unique<Kelvo::Tolva::TolvaConnection>(&m_environment, nullptr);
        }

        ScopedDriverSettings m_settings;
        Kelvo::Tolva::TolvaDriver m_driver;
        Kelvo::Tolva::TolvaEnvironment m_environment;
    };
}
