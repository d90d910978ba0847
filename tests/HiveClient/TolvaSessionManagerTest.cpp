// The session manager opens the connection's one session lazily, negotiates the protocol
// version, brings the session into the connection's state and closes it at the end.
#include "HiveClient/TolvaSessionManager.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaSessionTestSupport.h"
#include "Support/ErrorException.h"

using namespace KelvoTest;
using Kelvo::Support::ErrorException;

namespace
{
    constexpr std::int32_t V8_HIVE = tcli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V8;
    constexpr std::int32_t SPARK_V7 = tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V7;
    constexpr std::int32_t SPARK_V8 = tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8;
    constexpr std::int32_t SPARK_V9 = tcli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9;

    /// The client_protocol of a recorded OpenSession, or none when not sent.
    std::optional<std::int32_t> SentProtocol(const ServiceRequestRecord& in_record)
    {
        if (!in_record.Sent(1))
        {
            return std::nullopt;
        }
        return in_record.As<tcli::TOpenSessionReq>().client_protocol;
    }

    struct NegotiationCase
    {
        const char* m_name;
        std::optional<std::int32_t> m_answer;
        std::int32_t m_maxProtocol;
        /// The client_protocol of each OpenSession sent.
        std::vector<std::optional<std::int32_t>> m_asked;
        std::size_t m_closes;
        std::int32_t m_negotiated;
        bool m_directResults;
    };

    TEST(TolvaSessionManager, NegotiatesTheProtocolFromTheServersAnswer)
    {
        const NegotiationCase cases[] = {
            // The server picks from the extension field: the driver's highest version.
            {"extension-aware", std::nullopt, SPARK_V9, {std::nullopt}, 0, SPARK_V8, true},
            {"hive v8", V8_HIVE, SPARK_V9, {std::nullopt}, 0, V8_HIVE, false},
            {"spark v7", SPARK_V7, SPARK_V9, {std::nullopt}, 0, SPARK_V7, true},
            {"spark v8", SPARK_V8, SPARK_V9, {std::nullopt}, 0, SPARK_V8, true},
            // Above the driver's highest: closed and opened again asking 0xA508, and the
            // switches follow 0xA508.
            {"spark v9", SPARK_V9, SPARK_V9, {std::nullopt, SPARK_V8}, 1, SPARK_V9, true},
        };
        for (const NegotiationCase& entry : cases)
        {
            SCOPED_TRACE(entry.m_name);
            ServiceServerOptions options;
            options.m_fixedProtocol = entry.m_answer;
            options.m_maxProtocol = entry.m_maxProtocol;
            SessionFixture fixture(options);
            fixture.m_settings.m_uid = "alice";
            fixture.m_settings.m_pwd = "s3cret-pw";
            Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
            EXPECT_EQ(0, session.GetServerProtocolVersion());
            EXPECT_FALSE(fixture.m_settings.m_isDirectResultsEnabledForSession);

            const tcli::TSessionHandle handle = session.GetSession(fixture.Cxn());
            EXPECT_FALSE(handle.sessionId.guid.empty());
            const auto opens = fixture.OpenSessions();
            ASSERT_EQ(entry.m_asked.size(), opens.size());
            for (std::size_t i = 0; i < opens.size(); ++i)
            {
                EXPECT_EQ(entry.m_asked[i], SentProtocol(opens[i])) << "OpenSession " << i;
                // Credentials travel in the transport only.
                EXPECT_FALSE(opens[i].Sent(2));
                EXPECT_FALSE(opens[i].Sent(3));
                const auto& request = opens[i].As<tcli::TOpenSessionReq>();
                for (const auto* map : {&request.configuration, &request.connectionProperties})
                {
                    for (const auto& [key, value] : *map)
                    {
                        EXPECT_EQ(std::string::npos, value.find("s3cret-pw")) << key;
                        EXPECT_NE("alice", value) << key;
                    }
                }
            }
            EXPECT_EQ(entry.m_closes, fixture.m_server.Requests("CloseSession").size());
            EXPECT_EQ(entry.m_negotiated, session.GetServerProtocolVersion());
            EXPECT_EQ(entry.m_directResults, static_cast<bool>(fixture.m_settings.m_isDirectResultsEnabledForSession));
            EXPECT_EQ(1, fixture.m_server.OpenSessions());

            // A later session asks for the pinned version.
            session.CloseSession(fixture.Cxn());
            session.GetSession(fixture.Cxn());
            const auto again = fixture.OpenSessions();
            ASSERT_EQ(opens.size() + 1, again.size());
            EXPECT_TRUE(again.back().Sent(1));
            EXPECT_EQ(std::min(entry.m_negotiated, SPARK_V8), again.back().As<tcli::TOpenSessionReq>().client_protocol);
        }
    }

    TEST(TolvaSessionManager, SparkV7SwitchesFollowTheVersion)
    {
        ServiceServerOptions options;
        options.m_fixedProtocol = SPARK_V7;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        SessionFixture fixture(options);
        fixture.m_settings.m_useNativeQueryText = "2";
        fixture.m_settings.m_isServerProtocolV2OrLater = false;
        fixture.Start().GetSession(fixture.Cxn());
        EXPECT_TRUE(fixture.m_settings.m_useNativeQuery);
        EXPECT_TRUE(fixture.m_settings.m_isServerSupportsCatalogs);
        EXPECT_TRUE(fixture.m_settings.m_isServerSupportsQuarventisCatalogSsp);
        EXPECT_TRUE(fixture.m_settings.m_isServerProtocolV2OrLater);
        EXPECT_TRUE(fixture.m_settings.m_isServerProtocolV1OrLater);
        EXPECT_EQ("spark_catalog", fixture.m_manager->GetCurrentCatalog());
    }

    TEST(TolvaSessionManager, HiveVersionKnownBeforeTheFirstSessionPinsTheRequest)
    {
        struct PinCase
        {
            std::uint16_t m_major;
            std::uint16_t m_minor;
            std::int32_t m_pin;
        };
        const PinCase cases[] = {{0, 11, 0}, {0, 12, 2}, {0, 13, 5}, {1, 1, 5}, {1, 2, SPARK_V8}, {2, 3, SPARK_V8}};
        for (const PinCase& entry : cases)
        {
            SCOPED_TRACE(std::to_string(entry.m_major) + "." + std::to_string(entry.m_minor));
            SessionFixture fixture;
            fixture.m_settings.m_isHiveVersionKnown = true;
            fixture.m_settings.m_hiveMajorVersion = entry.m_major;
            fixture.m_settings.m_hiveMinorVersion = entry.m_minor;
            fixture.Start().GetSession(fixture.Cxn());
            const auto opens = fixture.OpenSessions();
            ASSERT_EQ(1u, opens.size());
            EXPECT_EQ(entry.m_pin, SentProtocol(opens[0]));
            // The extension field never offers more than the pin.
            EXPECT_EQ(entry.m_pin, opens[0].As<tcli::TOpenSessionReq>().client_protocol_i64);
            EXPECT_EQ(entry.m_pin, fixture.m_session->GetServerProtocolVersion());
        }
    }

    TEST(TolvaSessionManager, AStockServerIsNeverAskedAboveItsAnswer)
    {
        // Stock servers read no extension field, answer 9 without client_protocol and
        // refuse anything above 10.
        ServiceServerOptions options;
        options.m_maxProtocol = 9;
        options.m_ignoreClientProtocolI64 = true;
        options.m_protocolWithoutClientProtocol = 9;
        SessionFixture fixture(options);
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        session.GetSession(fixture.Cxn());
        EXPECT_EQ(9, session.GetServerProtocolVersion());

        // The connection learns the Hive version from the server's answer; the sessions
        // opened after that still ask for what the server answered.
        fixture.m_settings.m_isHiveVersionKnown = true;
        fixture.m_settings.m_hiveMajorVersion = 2;
        fixture.m_settings.m_hiveMinorVersion = 3;
        for (int round = 0; round < 2; ++round)
        {
            session.CloseSession(fixture.Cxn());
            EXPECT_NO_THROW(session.GetSession(fixture.Cxn()));
        }
        const auto opens = fixture.OpenSessions();
        ASSERT_EQ(3u, opens.size());
        for (std::size_t i = 1; i < opens.size(); ++i)
        {
            EXPECT_EQ(9, SentProtocol(opens[i]));
            EXPECT_EQ(9, opens[i].As<tcli::TOpenSessionReq>().client_protocol_i64);
        }
    }

    TEST(TolvaSessionManager, TheServerNameAndVersionAreAskedUntilAnswered)
    {
        ServiceServerOptions options;
        options.m_infos = {{tcli::TGetInfoType::CLI_SERVER_NAME, "Spark SQL"}, {tcli::TGetInfoType::CLI_DBMS_VER, "3.5.1"}};
        SessionFixture fixture(options);
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        session.GetSession(fixture.Cxn());
        EXPECT_EQ("Spark SQL", fixture.m_settings.m_serverName);
        EXPECT_EQ("3.5.1", fixture.m_settings.m_sparkVersion);
        session.CloseSession(fixture.Cxn());
        session.GetSession(fixture.Cxn());
        const auto opens = fixture.OpenSessions();
        ASSERT_EQ(2u, opens.size());
        EXPECT_TRUE(opens[0].Sent(0x501));
        EXPECT_FALSE(opens[1].Sent(0x501));
    }

    TEST(TolvaSessionManager, ServerSidePropertiesTravelInTheConfigurationOrAsStatements)
    {
        for (const bool asStatements : {false, true})
        {
            SCOPED_TRACE(asStatements ? "statements" : "configuration");
            SessionFixture fixture;
            fixture.m_settings.m_serverSideProperties = {{"b.key", "2"}, {"a.key", "secret value"},
                                                         {"quarventis.catalog", "main"}};
            fixture.m_settings.m_isApplySSPWithQueries = asStatements;
            fixture.m_settings.m_delegationUID = "bob";
            fixture.Start().GetSession(fixture.Cxn());
            const auto open = fixture.OpenSessions().at(0).As<tcli::TOpenSessionReq>();
            EXPECT_EQ("bob", open.configuration.at("hive.server2.proxy.user"));
            // The catalog property always travels in the configuration (it is forced there
            // by default), never as a statement.
            EXPECT_EQ("main", open.configuration.at("quarventis.catalog"));
            const std::vector<std::string> statements = fixture.Statements();
            if (asStatements)
            {
                EXPECT_EQ(0u, open.configuration.count("a.key"));
                EXPECT_EQ((std::vector<std::string>{"set a.key=secret value", "set b.key=2"}), statements);
            }
            else
            {
                EXPECT_EQ("secret value", open.configuration.at("a.key"));
                EXPECT_TRUE(statements.empty());
            }
            // Values and the delegated user never reach the log.
            for (const RecordingLogger::Entry& entry : fixture.m_logger.Entries())
            {
                EXPECT_EQ(std::string::npos, entry.m_message.find("secret value")) << entry.m_message;
                EXPECT_EQ(std::string::npos, entry.m_message.find("bob")) << entry.m_message;
            }
        }
    }

    TEST(TolvaSessionManager, ARefusedPropertyStatementFailsTheSession)
    {
        SessionFixture fixture;
        fixture.m_server.AddScenario(SessionRefusing("set bad\\.key=.*"));
        fixture.m_settings.m_serverSideProperties = {{"bad.key", "1"}};
        fixture.m_settings.m_isApplySSPWithQueries = true;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        EXPECT_THROW(session.GetSession(fixture.Cxn()), ErrorException);
        EXPECT_FALSE(session.IsSessionOpen());
        EXPECT_EQ(0, fixture.m_server.OpenSessions());
    }

    TEST(TolvaSessionManager, TheCatalogPropertyRoutesTheInitialCatalogWithUseFallback)
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Absent;
        SessionFixture fixture(options);
        fixture.m_settings.m_serverSideProperties = {{"quarventis.catalog", "sales`east"}};
        fixture.m_settings.m_isEnableUseCatalogFallback = true;
        fixture.Start().GetSession(fixture.Cxn());
        // The backquote inside the name is doubled.
        EXPECT_EQ((std::vector<std::string>{"use CATALOG `sales``east`"}), fixture.Statements());
        EXPECT_EQ("sales`east", fixture.m_manager->GetCurrentCatalog());
    }

    struct NamespaceCase
    {
        const char* m_name;
        ServiceNamespaceAnswer m_answer;
        std::string m_catalog;
        bool m_useFallback;
        const char* m_errorKey;
        std::string m_currentCatalog;
    };

    TEST(TolvaSessionManager, InitialNamespaceOutcomes)
    {
        const NamespaceCase cases[] = {
            {"catalog named", ServiceNamespaceAnswer::Present, "main", false, nullptr, "main"},
            {"namespace without catalog", ServiceNamespaceAnswer::Empty, "", false, "TEUnsetTNamespaceCatalogNameError", ""},
            {"no namespace", ServiceNamespaceAnswer::Absent, "", false, "TEUnsetTNamespaceError", ""},
            {"no namespace, user catalog", ServiceNamespaceAnswer::Absent, "", true, nullptr, "user_cat"},
        };
        for (const NamespaceCase& entry : cases)
        {
            SCOPED_TRACE(entry.m_name);
            ServiceServerOptions options;
            options.m_canUseMultipleCatalogs = true;
            options.m_namespace = entry.m_answer;
            options.m_namespaceCatalog = entry.m_catalog;
            SessionFixture fixture(options);
            fixture.m_settings.m_isEnableUseCatalogFallback = entry.m_useFallback;
            fixture.m_settings.m_isCatalogSetByUser = entry.m_useFallback;
            fixture.m_settings.m_initialCatalog = "user_cat";
            Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
            if (nullptr != entry.m_errorKey)
            {
                ExpectErrorKey(entry.m_errorKey, [&] { session.GetSession(fixture.Cxn()); });
                // No half-initialised session is handed out later.
                EXPECT_FALSE(session.IsSessionOpen());
                EXPECT_EQ(0, fixture.m_server.OpenSessions());
                continue;
            }
            session.GetSession(fixture.Cxn());
            EXPECT_EQ(entry.m_currentCatalog, fixture.m_manager->GetCurrentCatalog());
        }
    }

    TEST(TolvaSessionManager, AnEmptyInitialCatalogClosesTheSessionAndReopensInHiveMetastore)
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        options.m_namespaceCatalog = "";
        SessionFixture fixture(options);
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        ExpectErrorKey("TEServerReturnsEmptyInitCatalogError", [&] { session.GetSession(fixture.Cxn()); });
        // Closed on the server, not just forgotten.
        EXPECT_EQ(1u, fixture.m_server.Requests("CloseSession").size());
        EXPECT_EQ(0, fixture.m_server.OpenSessions());
        EXPECT_EQ("hive_metastore", session.GetInitialCatalog());
    }

    TEST(TolvaSessionManager, MultipleCatalogsRefusedWhenTheDriverDidNotAsk)
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        SessionFixture fixture(options);
        fixture.m_settings.m_isEnableMultipleCatalogsSupport = false;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        for (int round = 0; round < 2; ++round)
        {
            ExpectErrorKey("TEServerEnabledMultipleCatalogsButDriverDidNotRequestError", [&] { session.GetSession(fixture.Cxn()); });
            EXPECT_FALSE(session.IsSessionOpen());
        }
    }

    TEST(TolvaSessionManager, ADatabaseThatNeedsQuotingIsSetWithBackquotes)
    {
        SessionFixture fixture;
        fixture.m_server.AddScenario(SessionAccepting("use `sales-2024`"));
        fixture.m_server.AddScenario(SessionRefusing("use sales-2024"));
        fixture.m_settings.m_isSetDatabaseWithQuery = true;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        fixture.m_manager->SetCurrentDatabase("sales-2024");
        EXPECT_NO_THROW(session.GetSession(fixture.Cxn()));
        EXPECT_EQ((std::vector<std::string>{"use sales-2024", "use `sales-2024`"}), fixture.Statements());
        EXPECT_EQ("sales-2024", fixture.m_manager->GetCurrentDatabase());
    }

    TEST(TolvaSessionManager, TheDefaultDatabaseInAnyCaseSendsNoUse)
    {
        SessionFixture fixture;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        fixture.m_manager->SetCurrentDatabase("DEFAULT");
        session.GetSession(fixture.Cxn());
        EXPECT_TRUE(fixture.Statements().empty());
    }

    TEST(TolvaSessionManager, ADatabaseRefusedTwiceRaisesTheIncorrectDatabaseError)
    {
        SessionFixture fixture;
        fixture.m_server.AddScenario(SessionRefusing("use .*"));
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        fixture.m_manager->SetCurrentDatabase("missing");
        ExpectErrorKey("TolvaIncorrectDatabaseError", [&] { session.GetSession(fixture.Cxn()); });
    }

    TEST(TolvaSessionManager, OpenNewSessionWithAStaleHandleReplacesTheSessionOnce)
    {
        SessionFixture fixture;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        tcli::TSessionHandle first = session.GetSession(fixture.Cxn());
        tcli::TSessionHandle second = first;
        const tcli::TSessionHandle renewed = session.OpenNewSession(first, fixture.Cxn());
        EXPECT_NE(renewed, second);
        EXPECT_EQ(renewed, first);
        // The second caller holds the same stale handle: it only receives the new one.
        EXPECT_EQ(renewed, session.OpenNewSession(second, fixture.Cxn()));
        EXPECT_EQ(2u, fixture.OpenSessions().size());
        EXPECT_EQ(1, fixture.m_server.OpenSessions());
    }

    TEST(TolvaSessionManager, ReinitializeRunsTheUseStatementsAgain)
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        SessionFixture fixture(options);
        fixture.m_settings.m_initialSchema = "reports";
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        session.GetSession(fixture.Cxn());
        EXPECT_TRUE(fixture.Statements().empty());
        session.ReinitializeSession();
        session.GetSession(fixture.Cxn());
        EXPECT_EQ((std::vector<std::string>{"use CATALOG `spark_catalog`", "use reports"}), fixture.Statements());
        // Done once.
        session.GetSession(fixture.Cxn());
        EXPECT_EQ(2u, fixture.Statements().size());
    }

    TEST(TolvaSessionManager, TheDestructorClosesTheOpenSession)
    {
        SessionFixture fixture;
        fixture.Start().GetSession(fixture.Cxn());
        EXPECT_EQ(1, fixture.m_server.OpenSessions());
        fixture.m_cxn.reset();
        fixture.m_session.reset();
        EXPECT_EQ(0, fixture.m_server.OpenSessions());
    }

    TEST(TolvaSessionManager, InitialNamespaceFollowsTheSettingsAndLaterChanges)
    {
        SessionFixture fixture;
        fixture.m_settings.m_isCatalogSetByUser = true;
        fixture.m_settings.m_initialCatalog = "main";
        fixture.m_settings.m_initialSchema = "s1";
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        EXPECT_EQ("main", session.GetInitialCatalog());
        EXPECT_EQ("s1", session.GetInitialSchema());
        // The synthetic catalog is not a server catalog.
        session.SetCatalogInInitialNamespace("spark");
        EXPECT_EQ("main", session.GetInitialCatalog());
        EXPECT_THROW(session.SetCatalogInInitialNamespace(""), ErrorException);
        session.SetSchemaInInitialNamespace("s2");
        session.GetSession(fixture.Cxn());
        const auto open = fixture.OpenSessions().at(0).As<tcli::TOpenSessionReq>();
        EXPECT_EQ("main", open.initialNamespace.catalogName);
        EXPECT_EQ("s2", open.initialNamespace.schemaName);
    }
}
