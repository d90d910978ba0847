// Telemetry through the driver manager and isql: a driver whose product turns the telemetry
// feature on posts its connection and error records over HTTPS to the connection's own host
// and port before the disconnect returns, and nothing secret goes into a record.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "E2ETestSupport.h"
#include "QuarventisServiceJournal.h"
#include "QuarventisServiceTest.h"
#include "shared-driversupport/ProductFileTestSupport.h"

// isql is not built with the sanitizers: it runs against the normal build only.
#ifdef KELVO_E2E_RUN_CLIENTS
namespace
{
    using namespace KelvoE2ETest;

    /// The driver library under a folder of its own with a product file beside it that turns
    /// the telemetry feature on (the product file is read beside the library); the other
    /// tests keep the feature off. A hard link, so the large library is not copied.
    class TelemetryDriver
    {
    public:
        TelemetryDriver()
        {
            const std::filesystem::path library = KELVO_DRIVER_LIBRARY;
            m_folder = library.parent_path() / ("telemetry-driver-" + std::to_string(::getpid()));
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
            m_library = m_folder / library.filename();
            std::error_code linked;
            std::filesystem::create_hard_link(library, m_library, linked);
            if (linked)
            {
                std::filesystem::copy_file(library, m_library);
            }
            std::ofstream(m_folder / "QuarventisODBC.did", std::ios::binary)
                << KelvoTest::EncryptProductText(
                       "<?xml version=\"1.0\"?>\n<product><EnableTelemetryFeature>1</EnableTelemetryFeature></product>");
        }

        ~TelemetryDriver()
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        const std::filesystem::path& Library() const
        {
            return m_library;
        }

    private:
        std::filesystem::path m_folder;
        std::filesystem::path m_library;
    };

    constexpr const char* PASSWORD = "tele-secret-pwd";

    std::size_t CountOf(const std::string& in_text, const std::string& in_part)
    {
        std::size_t count = 0;
        for (std::size_t at = in_text.find(in_part); std::string::npos != at; at = in_text.find(in_part, at + 1))
        {
            ++count;
        }
        return count;
    }
    constexpr const char* MARKER = "tele-marker-literal";

    /// The service over HTTPS with telemetry on, its first statement's reply held until the
    /// test saw the flag read.
    std::unique_ptr<ServiceServerProcess> TelemetryServer(const ServiceJournal& in_journal)
    {
        return std::make_unique<ServiceServerProcess>(
            QuarventisConfiguration().Folder(), "3.5.0", 0xA509,
            std::string("[{\"pattern\": \"select '") + MARKER +
                "'\", \"error\": {\"sqlState\": \"42000\", \"errorCode\": 1, \"message\": \"refused " + MARKER + "\"}}]",
            "\"transport\": \"http\", \"httpTls\": true, \"acceptAnyPassword\": true, " + in_journal.Option() +
                ", \"gates\": [{\"method\": \"ExecuteStatement\", \"call\": 1}], \"telemetry\": {\"flags\": {\"flags\": "
                "[{\"name\": \"quarventis.partnerplatform.clientConfigsFeatureFlags.enableTelemetryForKelvoOdbc\", "
                "\"value\": \"true\"}], \"ttl_seconds\": 3600}}");
    }

    /// Runs the failing statement through isql; the statement's reply goes out once the
    /// service read the flag request and the driver logged the answer, so the connection is
    /// sure to know the service wants telemetry when it disconnects.
    ProcessResult RunIsqlAfterTheFlag(const TelemetryDriver& in_driver, const ServiceServerProcess& in_server,
                                      const ServiceJournal& in_journal, const std::string& in_moreKeys)
    {
        const std::string keys = "Driver=" + in_driver.Library().string() +
                                 ";Host=127.0.0.1;Port=" + std::to_string(in_server.Port()) +
                                 ";AuthMech=3;UID=token;PWD=" + PASSWORD +
                                 ";ThriftTransport=2;HTTPPath=cliservice;SSL=1;TrustedCerts=" + in_server.CaFile() +
                                 in_moreKeys;
        const std::size_t logged = CountOf(AllLogs(), "from server, the value is true");
        ProcessResult result;
        std::thread isql([&] {
            result = RunProcess({"isql", "-b", "-v", "-k", keys}, QuarventisConfiguration().Variables(),
                                std::string("select '") + MARKER + "'\n");
        });
        in_journal.WaitFor("FeatureFlags", 1);
        for (int i = 0; (i < 6000) && (CountOf(AllLogs(), "from server, the value is true") == logged); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        in_server.OpenGates();
        isql.join();
        return result;
    }

    TEST(QuarventisTelemetryTest, RecordsArePostedOverHttpsBeforeTheDisconnectReturns)
    {
        const TelemetryDriver driver;
        const ServiceJournal journal(QuarventisConfiguration().Folder());
        const std::unique_ptr<ServiceServerProcess> server = TelemetryServer(journal);
        const ProcessResult result = RunIsqlAfterTheFlag(driver, *server, journal, "");
        // The statement failed, its text quoting the marker.
        EXPECT_NE(std::string::npos, result.m_output.find(std::string("refused ") + MARKER)) << result.m_output;

        // Posted before isql's disconnect returned: the journal holds it once isql ended.
        std::size_t records = 0;
        std::size_t posts = 0;
        std::size_t errors = 0;
        for (const rapidjson::Document& line : journal.Lines())
        {
            const std::string method = line["method"].GetString();
            if (("FeatureFlags" != method) && ("TelemetryPost" != method))
            {
                continue;
            }
            // The bearer goes only here, to the connection's own host and port.
            EXPECT_EQ(std::string("Bearer ") + PASSWORD, line["authorization"].GetString());
            if ("TelemetryPost" != method)
            {
                continue;
            }
            ++posts;
            records += line["records"].GetUint64();
            const std::string body = line["body"].GetString();
            for (const char* secret : {PASSWORD, MARKER, "\"token\""})
            {
                EXPECT_EQ(std::string::npos, body.find(secret)) << secret << " in " << body;
            }
            errors += (std::string::npos != body.find("error_info")) ? 1 : 0;
        }
        EXPECT_EQ(1u, journal.Count("FeatureFlags"));
        EXPECT_LE(1u, posts);
        // The connection record of the session and the record of the failed statement (its
        // SQLSTATE and message key, never the text that quotes the marker).
        EXPECT_LE(2u, records);
        EXPECT_LE(1u, errors);
    }

    TEST(QuarventisTelemetryTest, AFeatureFlagEndpointOnAnotherPortOfTheHostIsNotAsked)
    {
        const TelemetryDriver driver;
        const ServiceJournal journal(QuarventisConfiguration().Folder());
        const std::unique_ptr<ServiceServerProcess> server = TelemetryServer(journal);
        // Were the given endpoint asked, the service would never see the flag request (and
        // the test would wait for it until its time limit).
        const std::string elsewhere = "https://127.0.0.1:" + std::to_string(server->Port() + 1) + "/flags";
        const ProcessResult result = RunIsqlAfterTheFlag(driver, *server, journal, ";FeatureFlagsEndpoint=" + elsewhere);
        EXPECT_NE(std::string::npos, result.m_output.find(std::string("refused ") + MARKER)) << result.m_output;
        EXPECT_EQ(1u, journal.Count("FeatureFlags"));
        EXPECT_LE(1u, journal.Count("TelemetryPost"));
        EXPECT_NE(std::string::npos, AllLogs().find("FeatureFlagsEndpoint " + elsewhere + " is not an https URL on the host"));
    }
}
#endif
