// The connect of server type 1 against the first-generation test server: no session and no
// protocol version, the Hive version and the server's kind read from its "set -v" rows
// through the system-environment table, and the refusals of servers that are not what the
// driver connects to.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaThriftHiveClient.h"
#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConnection;
    using KelvoTest::HiveServer1TestServer;
    using KelvoTest::HS1CallRecord;

    using ServerKeys = std::map<std::u16string, std::string>;

    /// A driver core with one connection, and the first-generation test server.
    class HS1ConnectFixture
    {
    public:
        explicit HS1ConnectFixture(KelvoTest::HS1ServerOptions in_options) : m_server(std::move(in_options))
        {
            // The system-environment table reads its cells into typed holders.
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_connection = m_core.MakeConnection();
        }

        /// The connect's error key, "" when it succeeded.
        std::string Connect(const ServerKeys& in_keys = {})
        {
            ServerKeys keys{{u"Host", "127.0.0.1"},
                            {u"Port", std::to_string(m_server.Port())},
                            {u"SparkServerType", "1"},
                            {u"AuthMech", "0"}};
            for (const auto& [key, value] : in_keys)
            {
                keys[key] = value;
            }
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            for (const auto& [key, value] : keys)
            {
                settings[kelvo_wstring(key.c_str())] = Kelvo::Support::Variant(kelvo_wstring::CreateFromUTF8(value));
            }
            try
            {
                m_connection->Connect(settings);
            }
            catch (const ErrorException& e)
            {
                return KelvoTest::CoreMessageKey(e);
            }
            return "";
        }

        /// The calls of one method, in order, as their first argument ("" without one).
        std::vector<std::string> Calls(const std::string& in_method) const
        {
            std::vector<std::string> calls;
            for (const HS1CallRecord& call : m_server.Calls())
            {
                if (in_method == call.m_method)
                {
                    calls.push_back(call.m_arguments.empty() ? std::string() : call.m_arguments.front());
                }
            }
            return calls;
        }

        KelvoTest::ScopedDriverSettings m_settingsScope{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
        KelvoTest::DriverCoreFixture m_core{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
        HiveServer1TestServer m_server;
        std::unique_ptr<TolvaConnection> m_connection;
    };

    KelvoTest::HS1ServerOptions AtHiveVersion(const std::string& in_version)
    {
        KelvoTest::HS1ServerOptions options;
        options.m_hiveVersion = in_version;
        return options;
    }

    TEST(HS1ConnectTest, TheHiveVersionComesFromTheServersSetCommand)
    {
        struct Case
        {
            const char* m_version;
            std::uint16_t m_major;
            std::uint16_t m_minor;
        };
        for (const Case& c : {Case{"0.7", 0, 7}, Case{"0.10", 0, 10}, Case{"1.2", 1, 2}})
        {
            SCOPED_TRACE(c.m_version);
            HS1ConnectFixture fixture(AtHiveVersion(c.m_version));
            ASSERT_EQ("", fixture.Connect());
            const Kelvo::Tolva::TolvaSettings& settings = fixture.m_connection->GetSettings();
            EXPECT_TRUE(settings.m_isConnected);
            EXPECT_EQ(c.m_version, settings.m_hiveVersion);
            EXPECT_EQ(c.m_major, settings.m_hiveMajorVersion);
            EXPECT_EQ(c.m_minor, settings.m_hiveMinorVersion);
            EXPECT_EQ("KELVO.TEST.SHARKSERVER --HIVECONF HIVE.ROOT.LOGGER=INFO", settings.m_serverJavaCommand);
            // No session: nothing claims a protocol of the service.
            EXPECT_FALSE(settings.m_isServerProtocolV1OrLater);
            const std::vector<std::string> executed = fixture.Calls("execute");
            EXPECT_EQ(1, std::count(executed.begin(), executed.end(), "set -v"));
            // The version is not known while the set command runs: its statement ends
            // without clean, which a 0.7 server would not know.
            EXPECT_TRUE(fixture.Calls("clean").empty());
            fixture.m_connection->Disconnect();
        }
    }

    TEST(HS1ConnectTest, ServersThatAreNotSharkServersAreRefused)
    {
        struct Case
        {
            const char* m_label;
            std::string m_javaCommand;
            ServerKeys m_keys;
            std::string m_key;
        };
        const Case cases[] = {
            {"a plain query server", "org.example.HiveServer", {}, "TolvaConnectSparkDriverToNonSparkServerError"},
            {"a second-generation server", "org.example.HiveServer2", {}, "TolvaConnectSparkDriverToHiveServerError"},
            {"no command named", "", {}, "TolvaConnectSparkDriverToNonSparkServerError"},
            // The command is the fourth row: a limit of one row stops before it.
            {"past the row limit", "kelvo.test.SharkServer", {{u"SysTblRowLimit", "1"}},
             "TolvaConnectSparkDriverToNonSparkServerError"},
            {"in any case", "kelvo.test.sharkSERVER", {}, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            KelvoTest::HS1ServerOptions options = AtHiveVersion("0.13");
            options.m_javaCommand = c.m_javaCommand;
            HS1ConnectFixture fixture(options);
            EXPECT_EQ(c.m_key, fixture.Connect(c.m_keys));
        }
    }

    /// These servers have no asynchronous execution: every call waits on the socket, so
    /// SocketTimeoutAfterConnected keeps the socket timeout on after connect, or a server
    /// that stops answering would hold the application for ever.
    TEST(HS1ConnectTest, TheSocketTimeoutStaysOnAfterConnectWhenAskedFor)
    {
        struct Case
        {
            ServerKeys m_keys;
            std::int32_t m_timeout;
        };
        const Case cases[] = {
            {{{u"SocketTimeout", "5"}, {u"SocketTimeoutAfterConnected", "1"}}, 5},
            {{{u"SocketTimeout", "5"}}, 0},
            {{{u"SocketTimeout", "5"}, {u"SocketTimeoutAfterConnected", "0"}}, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_timeout);
            HS1ConnectFixture fixture(AtHiveVersion("0.13"));
            ASSERT_EQ("", fixture.Connect(c.m_keys));
            EXPECT_EQ(c.m_timeout, fixture.m_connection->GetSettings().m_socketTimeout);
            fixture.m_connection->Disconnect();
        }
    }

    /// A sign-in or HTTP asked for is not used with these servers: the connect says so with
    /// a 01S02 warning per key (never showing a secret) rather than ignoring it in silence.
    TEST(HS1ConnectTest, ASignInOrTransportTheServerCannotTakeIsWarnedOf)
    {
        struct Case
        {
            const char* m_label;
            ServerKeys m_keys;
            std::vector<std::string> m_warnings;
        };
        const Case cases[] = {
            {"user name and password over HTTP",
             {{u"AuthMech", "3"}, {u"UID", "ann"}, {u"PWD", "s3cret"}, {u"ThriftTransport", "2"}},
             {"warning 01S02 100 TolvaHS1KeyIgnored [AuthMech,3] -1 -1",
              "warning 01S02 100 TolvaHS1KeyIgnored [ThriftTransport,2] -1 -1"}},
            {"nothing asked", {{u"AuthMech", "0"}, {u"ThriftTransport", "0"}}, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            HS1ConnectFixture fixture(AtHiveVersion("0.13"));
            Kelvo::Support::Testing::RecordingWarningListener listener;
            fixture.m_connection->RegisterWarningListener(&listener);
            ASSERT_EQ("", fixture.Connect(c.m_keys));
            EXPECT_EQ(c.m_warnings, listener.Take());
            fixture.m_connection->Disconnect();
        }
    }

    TEST(HS1ConnectTest, ThrowIfSetDashVUsedRefusesBeforeTheSetCommand)
    {
        HS1ConnectFixture fixture(AtHiveVersion("0.13"));
        EXPECT_EQ("TolvaSetDashVUsedError", fixture.Connect({{u"ThrowIfSetDashVUsed", "1"}}));
        const std::vector<std::string> executed = fixture.Calls("execute");
        EXPECT_EQ(0, std::count(executed.begin(), executed.end(), "set -v"));
    }

    /// A server that answers the connect's "use" of the initial database and then never
    /// answers its set command (the statement, or the fetch of its rows) cannot hold the
    /// connect beyond the login time-out, with no socket time-out to end the wait: the
    /// connect fails as timed out (HYT01) having sent the command once. A connect still
    /// waiting after a wide bound ends with the server (the row fails).
    TEST(HS1ConnectTest, TheLoginTimeoutEndsTheSetCommandTheServerNeverAnswers)
    {
        struct Row
        {
            const char* m_label;
            KelvoTest::HS1Fault m_fault;
        };
        const Row rows[] = {
            {"the statement", {"execute", 2, KelvoTest::HS1FaultKind::NoReply}},
            {"its rows", {"fetchN", 1, KelvoTest::HS1FaultKind::NoReply}},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_label);
            auto fixture = std::make_unique<HS1ConnectFixture>(AtHiveVersion("0.13"));
            fixture->m_server.AddFault(row.m_fault);
            fixture->m_connection->SetProperty(Kelvo::DSI::DSI_CONN_LOGIN_TIMEOUT,
                                               Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(1));
            std::future<std::string> connect =
                std::async(std::launch::async, [&fixture] { return fixture->Connect({{u"SocketTimeout", "0"}}); });
            const bool isEnded = (std::future_status::ready == connect.wait_for(std::chrono::seconds(30)));
            if (!isEnded)
            {
                // The server's end closes the connection the connect waits on.
                fixture->m_server.Stop();
            }
            EXPECT_TRUE(isEnded) << "the connect still waits for the server";
            EXPECT_EQ("TolvaConnTimeoutError", connect.get());
            EXPECT_EQ((std::vector<std::string>{"use default", "set -v"}), fixture->Calls("execute"));
        }
    }

    /// The system-environment table over the first-generation client: the rows of the
    /// server's set command (split at the first '='), then the driver's two rows; a server
    /// past the row limit, or one that refuses the command, leaves the driver's rows.
    TEST(HS1SysEnvTableTest, TheServersRowsThenTheDriversRows)
    {
        struct Case
        {
            const char* m_label;
            std::uint32_t m_rowLimit;
            bool m_isRefused;
            std::vector<std::string> m_rows;
        };
        const std::vector<std::string> driverRows{"sys.env.server.version=0.8", "sys.env.distribution.vendor=ACME"};
        const Case cases[] = {
            {"all rows", 2048, false, {"a=1", "b=x=y", "c=", "long=" + std::string(70000, 'x')}},
            // The counter stands at 0 on the first row: a limit of 1 lets two through.
            {"past the limit", 1, false, {"a=1", "b=x=y"}},
            {"refused", 2048, true, {}},
        };
        Kelvo::Support::Testing::InstallTypedDataServices();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            HiveServer1TestServer server;
            KelvoTest::HS1Scenario set;
            set.m_text = "set -v";
            set.m_columns = {{"set", "string"}};
            set.m_rows = {{"a=1"}, {"b=x=y"}, {"c="}, {"long=" + std::string(70000, 'x')}};
            if (c.m_isRefused)
            {
                set.m_error = KelvoTest::HS1Error{};
            }
            server.AddScenario(set);

            Kelvo::Support::CriticalSection locks[3];
            Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
            settings.m_host = "127.0.0.1";
            settings.m_port = server.Port();
            settings.m_serverType = 1;
            settings.m_sysTblRowLimit = c.m_rowLimit;
            settings.m_distro = "ACME";
            KelvoTest::RecordingLogger logger{Kelvo::Support::LOG_WARNING};
            Kelvo::Tolva::TolvaHiveCxnPool pool(settings, &logger, nullptr);
            Kelvo::Tolva::TolvaThriftHiveClient client(&logger, settings, nullptr, pool);
            Kelvo::Tolva::TolvaMetadataCache cache(&client, &settings, &logger, "SPARK", nullptr);
            const Kelvo::Support::SharedPtr<Kelvo::Tolva::TolvaSysEnvTable> table(
                new Kelvo::Tolva::TolvaSysEnvTable(&client, &logger, &settings, &cache, "SPARK", "0.8"));
            Kelvo::DSI::IColumns* const columns = table->GetSelectColumns();
            ASSERT_EQ(2u, columns->GetColumnCount());
            Kelvo::Support::SqlDataFactory factory;
            const std::unique_ptr<Kelvo::Support::SqlData> key = factory.CreateNewSqlData(columns->GetColumn(0)->GetMetadata());
            const std::unique_ptr<Kelvo::Support::SqlData> value = factory.CreateNewSqlData(columns->GetColumn(1)->GetMetadata());
            std::vector<std::string> rows;
            while (table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                rows.push_back(TolvaConnection::RetrieveAllDataFromSysEnvTable(*table, *key, 0) + "=" +
                               TolvaConnection::RetrieveAllDataFromSysEnvTable(*table, *value, 1));
            }
            std::vector<std::string> expected = c.m_rows;
            expected.insert(expected.end(), driverRows.begin(), driverRows.end());
            EXPECT_EQ(expected, rows);
            // Only a refused command is worth a warning.
            EXPECT_EQ(c.m_isRefused, !logger.Entries().empty());
        }
    }
}
