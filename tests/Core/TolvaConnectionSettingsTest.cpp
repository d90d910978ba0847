#include <gtest/gtest.h>

#include <string>

#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaSettingsReader.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"

namespace
{
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::DSI::DSIConnSettingResponseMap;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaSettingsReader;

    DSIConnSettingRequestMap Settings(std::initializer_list<std::pair<const char16_t*, const char16_t*>> in_entries)
    {
        DSIConnSettingRequestMap settings;
        for (const auto& [key, value] : in_entries)
        {
            settings[kelvo_wstring(key)] = Kelvo::Support::Variant(kelvo_wstring(value));
        }
        return settings;
    }

    /// A connection whose log writes everything, and its log text.
    struct NegotiationFixture : public ::testing::Test
    {
        KelvoTest::DriverCoreFixture m_core{KelvoTest::SettingMap{{"LogLevel", "6"}}};
        std::unique_ptr<Kelvo::Tolva::TolvaConnection> m_connection = m_core.MakeConnection();
        Kelvo::DriverSupport::DSConnectionSettingProperties m_properties;

        std::string LogText()
        {
            return KelvoTest::ReadFileText(m_connection->GetConnectionLog()->GetLogFilePath());
        }

        DSIConnSettingResponseMap Negotiate(const DSIConnSettingRequestMap& in_settings)
        {
            DSIConnSettingResponseMap response;
            m_connection->UpdateConnectionSettings(in_settings, response);
            return response;
        }

        static bool Has(const DSIConnSettingResponseMap& in_response, const char16_t* in_key, bool in_required)
        {
            const auto found = in_response.find(kelvo_wstring(in_key));
            return (in_response.end() != found) && (in_required == found->second.IsRequired());
        }
    };

    TEST_F(NegotiationFixture, AuthMechOutOfRangeAndUnknownAuthTypesKeepTheDefault)
    {
        struct Case
        {
            DSIConnSettingRequestMap m_settings;
            std::int32_t m_expected;
            const char* m_line;
        };
        const Case cases[] = {
            {Settings({{u"AuthMech", u"14"}}), 2, "Invalid auth mech specified 14. Using default auth mech."},
            {Settings({{u"AuthMech", u"13"}}), 13, nullptr},
            {Settings({{u"Auth_Type", u"oauth_2.0"}}), 2, "Invalid auth type specified oauth_2.0."},
            {Settings({{u"Auth_Type", u"OAuth_2.0"}}), 11, nullptr},
            {Settings({{u"Auth_Type", u"SAML_2.0"}}), 12, nullptr},
            {Settings({}), 2, "AuthMech connection attribute not specified. Using default auth mech."},
        };
        for (const Case& entry : cases)
        {
            std::int32_t mechanism = 2;
            TolvaSettingsReader::ReadAuthMech(entry.m_settings, mechanism, m_properties,
                                              m_connection->GetConnectionLog(), kelvo_wstring(u""));
            EXPECT_EQ(entry.m_expected, mechanism);
            if (nullptr != entry.m_line)
            {
                EXPECT_NE(std::string::npos, LogText().find(entry.m_line)) << entry.m_line;
            }
        }
    }

    TEST_F(NegotiationFixture, ServerTypeTransportAndHttpPathReaders)
    {
        for (const char16_t* given : {u"3", u"SparkThriftServer", u"2"})
        {
            std::int32_t serverType = 4;
            TolvaSettingsReader::ReadSparkServerType(Settings({{u"SparkServerType", given}}), serverType, m_properties,
                                                     nullptr);
            EXPECT_EQ(2, serverType) << kelvo_wstring(given).GetAsUTF8();
        }
        std::int32_t serverType = 4;
        TolvaSettingsReader::ReadSparkServerType(Settings({{u"SparkServerType", u"Nonsense"}}), serverType,
                                                 m_properties, nullptr);
        EXPECT_EQ(4, serverType);

        std::int32_t transport = 1;
        TolvaSettingsReader::ReadThriftTransport(Settings({{u"ThriftTransport", u"3"}}), transport, m_properties, nullptr);
        EXPECT_EQ(1, transport);
        TolvaSettingsReader::ReadThriftTransport(Settings({{u"ThriftTransport", u"2"}}), transport, m_properties, nullptr);
        EXPECT_EQ(2, transport);

        Kelvo::Tolva::TolvaSettings& settings = m_connection->GetSettings();
        settings.m_httpPath = "/base";
        TolvaSettingsReader::AppendHTTPPath(Settings({{u"HTTPPath", u"/sql/protocolv1/o/1234/abcd"}}), settings,
                                            m_properties, nullptr, true);
        EXPECT_EQ("/base/sql/protocolv1/o/1234/abcd", settings.m_httpPath);
        EXPECT_EQ(1234, settings.m_workspaceId);
        settings.m_httpPath = "/";
        TolvaSettingsReader::AppendHTTPPath(Settings({{u"HTTPPath", u"/sql/protocolv1/o/1234/abcd"}}), settings,
                                            m_properties, nullptr, false);
        EXPECT_EQ("//sql/protocolv1/o/1234/abcd", settings.m_httpPath);
    }

    TEST_F(NegotiationFixture, KeysDependOnMechanismAndServerType)
    {
        const DSIConnSettingResponseMap userPassword = Negotiate(Settings({{u"AuthMech", u"3"}, {u"Host", u"h"}}));
        EXPECT_TRUE(Has(userPassword, u"UID", true));
        EXPECT_TRUE(Has(userPassword, u"PWD", true));
        EXPECT_TRUE(Has(userPassword, u"Port", true));
        EXPECT_EQ(3, m_connection->GetSettings().m_authMech);

        const DSIConnSettingResponseMap encrypted =
            Negotiate(Settings({{u"AuthMech", u"3"}, {u"Host", u"h"}, {u"EncryptedPWD", u"x"}}));
        EXPECT_TRUE(Has(encrypted, u"PWD", false));

        const DSIConnSettingResponseMap kerberos = Negotiate(Settings({{u"AuthMech", u"1"}, {u"Host", u"h"}}));
        EXPECT_TRUE(Has(kerberos, u"KrbRealm", false));
        EXPECT_FALSE(Has(kerberos, u"UID", true));

        // The first-generation server type: port, the common keys, proxy and transport keys;
        // the mechanism is not touched.
        m_connection->GetSettings().m_authMech = 7;
        const DSIConnSettingResponseMap shark = Negotiate(Settings({{u"SparkServerType", u"1"}, {u"AuthMech", u"3"}}));
        EXPECT_TRUE(Has(shark, u"Host", true));
        EXPECT_TRUE(Has(shark, u"Port", true));
        EXPECT_FALSE(Has(shark, u"UID", true));
        EXPECT_EQ(shark.end(), shark.find(kelvo_wstring(u"ThriftTransport")));
        EXPECT_EQ(7, m_connection->GetSettings().m_authMech);
    }

    TEST_F(NegotiationFixture, OAuthFlowAboveThreeIsIgnored)
    {
        m_connection->GetSettings().m_authFlow = 2;
        Negotiate(Settings({{u"AuthMech", u"11"}, {u"Host", u"h"}, {u"Auth_Flow", u"4"}, {u"UseJWTAssertion", u"1"}}));
        EXPECT_EQ(2, m_connection->GetSettings().m_authFlow);
        EXPECT_FALSE(m_connection->GetSettings().m_useJWTAssertion);
        EXPECT_TRUE(m_connection->GetSettings().m_enableMandatoryTokenExchange);

        Negotiate(Settings({{u"AuthMech", u"11"}, {u"Host", u"h"}, {u"Auth_Flow", u"1"}, {u"UseJWTAssertion", u"1"},
                            {u"EnableMandatoryTokenExchange", u"0"}}));
        EXPECT_EQ(1, m_connection->GetSettings().m_authFlow);
        EXPECT_TRUE(m_connection->GetSettings().m_useJWTAssertion);
        EXPECT_FALSE(m_connection->GetSettings().m_enableMandatoryTokenExchange);
    }

    TEST_F(NegotiationFixture, TheRequestMapMasksTokens)
    {
        Negotiate(Settings({{u"Host", u"h"}, {u"Auth_AccessToken", u"tok-secret-123"}, {u"PWD", u"pw-secret-456"}}));
        const std::string log = LogText();
        EXPECT_NE(std::string::npos, log.find("DSIConnSettingRequestMap: "));
        EXPECT_NE(std::string::npos, log.find("Auth_AccessToken: *****"));
        EXPECT_EQ(std::string::npos, log.find("tok-secret-123"));
        EXPECT_EQ(std::string::npos, log.find("pw-secret-456"));
        EXPECT_NE(std::string::npos, log.find("Required setting: Port="));
        EXPECT_NE(std::string::npos, log.find("End of DSIConnSettingResponseMap."));
    }

    TEST_F(NegotiationFixture, TheSettingsDumpFollowsTheRecord)
    {
        Kelvo::Tolva::TolvaSettings& settings = m_connection->GetSettings();
        settings.m_authMech = 3;
        settings.m_uid = "analyst";
        settings.m_serverType = 1;
        settings.m_enableArrow = false;
        m_connection->LogConnectionSettings(0, 3);
        const std::string log = LogText();
        EXPECT_NE(std::string::npos, log.find("Service Discovery Mode: No Service Discovery"));
        EXPECT_EQ(std::string::npos, log.find("ZooKeeper"));
        EXPECT_EQ(std::string::npos, log.find("AOSS Status"));
        EXPECT_NE(std::string::npos, log.find("User name: analyst"));
        EXPECT_EQ(std::string::npos, log.find("Realm: "));
        EXPECT_EQ(std::string::npos, log.find("Delegation UID"));
        EXPECT_EQ(std::string::npos, log.find("Get Tables With Query"));
        EXPECT_NE(std::string::npos, log.find("Server Type: SparkThriftServer (Spark 1.1 and later)"));
        EXPECT_NE(std::string::npos, log.find("Connection Establishment Timeout: No Timeout"));
        const std::size_t arrow = log.find("m_enableArrow: disabled");
        ASSERT_NE(std::string::npos, arrow);
        const std::size_t next = log.find('\n', arrow);
        EXPECT_NE(std::string::npos, log.find("m_isEnableStragglerDownloadMitigation", next));
        EXPECT_EQ(std::string::npos, log.find("m_maxBytesPerFetchReq"));
    }

    TEST_F(NegotiationFixture, ReadOptionsFollowPrecedenceAndTheFlow)
    {
        struct Case
        {
            const char16_t* m_value;
            bool m_expected;
        };
        for (const Case& entry : {Case{u"1", true}, Case{u"true", false}, Case{u"0", false}})
        {
            const auto properties =
                m_connection->GetConnectionSettingProperties(Settings({{u"DriverConfigTakePrecedence", entry.m_value}}));
            EXPECT_EQ(entry.m_expected, properties->m_driverWideTakesPrecedence) << kelvo_wstring(entry.m_value).GetAsUTF8();
            EXPECT_TRUE(properties->m_useDriverWideConfig);
            EXPECT_TRUE(properties->m_useProductSettings);
            EXPECT_FALSE(properties->m_throwOnConversionError);
            EXPECT_EQ(properties->m_aliases.end(), properties->m_aliases.find(kelvo_wstring(u"Auth_Client_ID")));
        }
        const auto plain = m_connection->GetConnectionSettingProperties(Settings({{u"Host", u"h"}}));
        ASSERT_NE(plain->m_aliases.end(), plain->m_aliases.find(kelvo_wstring(u"UID")));
        EXPECT_EQ(2u, plain->m_aliases.at(kelvo_wstring(u"UID")).size());
        EXPECT_NE(plain->m_aliases.end(), plain->m_aliases.find(kelvo_wstring(u"DelegationUserIDCase")));

        // The client-credentials flow takes the client id and secret from UID and PWD too.
        m_connection->GetSettings().m_authMech = 11;
        m_connection->GetSettings().m_authFlow = 1;
        const auto clientCredentials = m_connection->GetConnectionSettingProperties(Settings({{u"Host", u"h"}}));
        ASSERT_NE(clientCredentials->m_aliases.end(), clientCredentials->m_aliases.find(kelvo_wstring(u"Auth_Client_ID")));
        EXPECT_EQ(kelvo_wstring(u"UID"), clientCredentials->m_aliases.at(kelvo_wstring(u"Auth_Client_ID")).at(0));
    }
}
