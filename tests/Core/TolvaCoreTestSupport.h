#pragma once

// Fixtures of the driver core's tests: the driver-wide settings in a temporary folder, the
// driver object with one environment, and a service client that records what it is asked.

#include <functional>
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
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    /// The message key of a driver error as UTF-8.
    inline std::string CoreMessageKey(const Kelvo::Support::ErrorException& in_exception)
    {
        return in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
    }

    /// A service client that records the statements it runs and, at its connection test, a
    /// copy of the settings the connect flow finished with; it answers the server name and
    /// version it was given.
    class RecordingHiveClient : public Kelvo::Tolva::ITolvaHiveClient
    {
    public:
        explicit RecordingHiveClient(const Kelvo::Tolva::TolvaSettings* in_settings = nullptr) : m_settings(in_settings)
        {
        }

        /// The settings of the last connection test (null before the first).
        static std::unique_ptr<Kelvo::Tolva::TolvaSettings>& TestedSettings()
        {
            static std::unique_ptr<Kelvo::Tolva::TolvaSettings> s_settings;
            return s_settings;
        }

        static int& ConnectionTests()
        {
            static int s_count = 0;
            return s_count;
        }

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

        void TestConnection() override
        {
            ++ConnectionTests();
            if (nullptr != m_settings)
            {
                TestedSettings() = std::make_unique<Kelvo::Tolva::TolvaSettings>(*m_settings);
            }
        }

        static std::unique_ptr<Kelvo::Tolva::ITolvaHiveClient> Create(Kelvo::Tolva::TolvaHiveClientFactory& in_factory,
                                                                     Kelvo::Support::IWarningListener*)
        {
            return std::make_unique<RecordingHiveClient>(in_factory.GetSettings());
        }

    private:
        const Kelvo::Tolva::TolvaSettings* m_settings;
    };

    /// The error key of a connect through recording clients, "" for the flow's end: those
    /// clients open no session and make no statement context, so a connect that got past the
    /// connection test stops at the server check, which refuses a session without the
    /// service's protocol, or (server type 1, which has no session) where the system
    /// environment table asks the client for the context of its set command.
    inline std::string RecordedConnectKey(const Kelvo::Support::ErrorException& in_exception)
    {
        const std::string key = CoreMessageKey(in_exception);
        return (("TolvaNonQuarventisDataSource" == key) || ("TolvaClientCallNotAvailable" == key)) ? std::string() : key;
    }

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
            RecordingHiveClient::ConnectionTests() = 0;
            RecordingHiveClient::TestedSettings().reset();
        }

        ~ScopedRecordingClients()
        {
            RecordingHiveClient::TestedSettings().reset();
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

#ifdef KELVO_CORE_MESSAGES
    /// Runs the body in its own process (the product and the driver-wide settings are read
    /// once per process) under a product of the given XML elements, with the recording
    /// clients installed, messages from the driver's files, the most verbose log level and,
    /// when asked, test hooks allowed by the driver-wide configuration.
    inline void RunConnectsUnderProduct(
        const std::string& in_productElements,
        bool in_allowTestHooks,
        const std::function<void(DriverCoreFixture&)>& in_body)
    {
        RunInOwnProcess([&] {
            const ScopedProductFile file(
                EncryptProductText("<?xml version=\"1.0\"?>\n<product>" + in_productElements + "</product>"));
            Kelvo::Tolva::TolvaUtils::InitializeProduct(file.Name());
            // The driver objects come after the product.
            const ScopedRecordingClients clients;
            SettingMap settings{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}};
            if (in_allowTestHooks)
            {
                settings.emplace("EnableTestHooks", "1");
            }
            DriverCoreFixture core{settings};
            in_body(core);
        });
    }
#endif
}
