/*
 * Exercises the OAuth connection base through a test subclass that makes its inner state readable.
 * A test builds a connection on the fixture's environment, passes a settings map to Connect or to
 * a single accessor, and then reads what was stored, counted or logged. Connect settles the
 * SQLSTATE for token refresh before it reaches HandleConnect, which hands that choice on to the
 * OAuth settings. A logger has to be attached between construction and Connect, because the lines
 * under test are written while connecting. The log tests set the TRACE level before they create a
 * logger and read the log folder back as one text.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/AttributeData.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-hadoop-driveroauthsupport/OAuthTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConnection.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    /// A product connection over the OAuth base: its connect loads the OAuth settings of the
    /// flow named by "Flow" the way the driver does, and logs the connection settings.
    class OAuthProductConnection : public OAuthConnection
    {
    public:
        explicit OAuthProductConnection(Kelvo::DSI::IEnvironment* in_environment) : OAuthConnection(in_environment)
        {
        }

        std::unique_ptr<Kelvo::DSI::IStatement> CreateStatement() override
        {
            return std::make_unique<KelvoTest::TestStatement>(this, true);
        }

        void Disconnect() override
        {
        }

        using OAuthConnection::UpdateConnectionSettings;
        // The using-declaration above keeps the base's overloads of this name callable. Without it
        // this empty override would hide them, and the completion test could not reach the
        // overload that fills its response map.
        void UpdateConnectionSettings(const DSIConnSettingRequestMap&, Kelvo::DSI::DSIConnSettingResponseMap&) override
        {
        }

        std::unique_ptr<Kelvo::DriverSupport::DSConnectionSettingProperties> GetConnectionSettingProperties(
            const DSIConnSettingRequestMap&) override
        {
            ++m_propertyRequests;
            return std::make_unique<Kelvo::DriverSupport::DSConnectionSettingProperties>();
        }

        Kelvo::DriverSupport::DSLogger* GetLogger() override
        {
            return m_logger.get();
        }

        std::string TokenRefreshSqlState() const
        {
            return GetTokenRefreshSqlState().GetCString();
        }

        // Null until a test assigns it, and GetLogger then returns null too. The connection owns
        // the logger; GetLogger hands out a plain pointer that is valid only while this member
        // holds it.
        std::unique_ptr<Kelvo::DriverSupport::DSLogger> m_logger;
        // Filled by HandleConnect only when the settings name a flow; a later connect without
        // "Flow" leaves the earlier values in place.
        OAuthSettings m_oauth;
        // Counts the calls of GetConnectionSettingProperties. The test asks for at least one, so
        // it does not fix how often a connect may request them.
        int m_propertyRequests = 0;
        int m_connects = 0;

    protected:
        void HandleConnect(const DSIConnSettingRequestMap& in_settings) override
        {
            // Counted before the early return below, so a connect without a flow is counted as
            // well.
            ++m_connects;
            Kelvo::Support::ILogger* const log = GetConnectionLogger();
            const Kelvo::DriverSupport::DSConnectionSettingProperties properties;
            kelvo_wstring flow;
            Kelvo::DriverSupport::DSConnectionUtils::ReadSetting(kelvo_wstring(u"Flow"), in_settings, flow, log, false, properties);
            // Without a flow no OAuth settings are loaded and the settings are not logged from
            // here. The SQLSTATE tests depend on this: they can connect with one key or none at
            // all.
            if (flow.IsNull() || (0 == flow.GetLength()))
            {
                return;
            }
            // std::stoi throws on text that does not start with a number, which would abort the
            // connect. The tests pass single digits such as "7".
            const std::int32_t flowType = std::stoi(flow.GetAsUTF8());
            Kelvo::DSI::DSIConnSettingResponseMap response;
            // The response map is local and dropped, so a key reported there as missing does not
            // stop the load that follows.
            m_oauth.UpdateConnectionSettings(flowType, in_settings, response, log, m_keys.m_credentials, &m_keys.m_credentials,
                                             properties);
            // m_tokenRefreshSqlState is passed on as it stands now, so it must have been chosen
            // for this connect already. Connecting with "28000" and flow 7 right after a connect
            // that fell back to "08006" has to leave "28000" in m_oauth.
            m_oauth.Load(in_settings, log, m_keys.m_credentials, &m_keys.m_credentials, properties, m_tokenRefreshSqlState,
                         &m_keys.m_proxy, OAuthSettings::GetSslKeys(false));
            // The list of sensitive keys goes along so that their values are masked, as in
            // "Auth_AccessToken: *****".
            Kelvo::DriverSupport::DSConnectionUtils::LogConnectionSettings(log, in_settings, &GetSensitiveSettingKeys(), false,
                                                                          true);
        }

        void HandleDoReset() override
        {
        }

    private:
        // Passed to m_oauth by reference and by pointer during connect. As a member it is still
        // there after HandleConnect returns.
        KelvoTest::OAuthKeySets m_keys;
    };

    class OAuthConnectionTest : public KelvoTest::ConnectionFixture
    {
    protected:
        // Gives a new connection on the environment the fixture holds, with no logger attached
        // yet.
        std::unique_ptr<OAuthProductConnection> Make()
        {
            return std::make_unique<OAuthProductConnection>(&m_environment);
        }
    };

    TEST_F(OAuthConnectionTest, TheTokenRefreshSqlStateIsChosenOnEveryConnect)
    {
        struct Case
        {
            const char* m_value; // null: absent
            const char* m_expected;
        };
        // Only the exact texts "28000" and "08006" are taken over; the rest fall back to "08006".
        // "HY000" has the right length but is not one of the two, "2800" and "280000" are one
        // character off, and the trailing space in "28000 " is not trimmed.
        const Case cases[] = {{"28000", "28000"}, {"08006", "08006"}, {"HY000", "08006"}, {"2800", "08006"},
                              {"280000", "08006"}, {"", "08006"},     {nullptr, "08006"}, {"28000 ", "08006"}};
        for (const Case& test : cases)
        {
            auto connection = Make();
            // The default is in place before any settings have been read.
            EXPECT_EQ("08006", connection->TokenRefreshSqlState());
            // A null value becomes an empty map, so a missing key is tested apart from a key with
            // an empty value.
            connection->ReadTokenRefreshSqlState(
                (nullptr == test.m_value) ? Settings({}) : Settings({{"OAuthErrorSQLStates", test.m_value}}),
                Kelvo::DriverSupport::DSConnectionSettingProperties());
            EXPECT_EQ(test.m_expected, connection->TokenRefreshSqlState()) << (test.m_value ? test.m_value : "<absent>");
        }

        // Through Connect, and a second connect on the same connection without the key.
        auto connection = Make();
        connection->Connect(Settings({{"OAuthErrorSQLStates", "28000"}}));
        EXPECT_EQ("28000", connection->TokenRefreshSqlState());
        EXPECT_LE(1, connection->m_propertyRequests);
        EXPECT_EQ(1, connection->m_connects);
        // The choice belongs to one connect: without the key it returns to "08006" instead of
        // keeping "28000" from the connect before.
        connection->Connect(Settings({}));
        EXPECT_EQ("08006", connection->TokenRefreshSqlState());

        // The OAuth settings keep the connection's choice.
        connection->Connect(Settings({{"OAuthErrorSQLStates", "28000"}, {"Flow", "7"}}));
        EXPECT_EQ("28000", std::string(connection->m_oauth.m_tokenRefreshSqlState.GetCString()));
    }

    TEST_F(OAuthConnectionTest, AnUnusableValueWritesTheTraceLine)
    {
        // Applied before the loggers are created, so that the trace line is not filtered out.
        m_settings.Apply({{"LogLevel", "TRACE"}});
        for (const char* value : {"HY000", "", "28000"})
        {
            // Connection and logger end with each pass, so the loggers are gone before the folder
            // is read below.
            auto connection = Make();
            connection->m_logger = std::make_unique<Kelvo::DriverSupport::DSLogger>(kelvo_wstring(u"sqlstate.log"));
            connection->Connect(Settings({{"OAuthErrorSQLStates", value}}));
        }
        const std::string log = KelvoTest::ReadFolderText(m_settings.LogFolder());
        const std::string line = "Connection error SQLState is defaulting to SQLSTATE_CONN_FAILURE (08006)";
        std::size_t count = 0;
        // Restarting one character after a hit cannot count a line twice, since the text does not
        // overlap itself.
        for (std::size_t at = log.find(line); std::string::npos != at; at = log.find(line, at + 1))
        {
            ++count;
        }
        // "HY000" and the empty value write one line each, and the usable "28000" writes none,
        // which makes two.
        EXPECT_EQ(2u, count) << log;
    }

    TEST_F(OAuthConnectionTest, CredentialRefreshAttributesAreCustomProperties)
    {
        auto connection = Make();
        EXPECT_EQ(Kelvo::Support::ATTR_WSTRING, connection->GetCustomPropertyType(122));
        // Repeats the check above with the bare number, so a change in the value of ATTR_WSTRING
        // is noticed too.
        EXPECT_EQ(2, connection->GetCustomPropertyType(122));
        EXPECT_EQ(5, connection->GetCustomPropertyType(123));
        EXPECT_TRUE(connection->IsCustomProperty(122));
        EXPECT_TRUE(connection->IsCustomProperty(123));
        // 121 and 124 are the direct neighbours of the two known identifiers and show that the
        // range is not wider than 122 to 123.
        for (const std::int32_t other : {124, 121, 0, -1})
        {
            EXPECT_FALSE(connection->IsCustomProperty(other)) << other;
        }
        // Any other attribute: the base's answer, which has no such property.
        EXPECT_EQ("CustomPropNotFound", CaptureFailure([&] { connection->GetCustomPropertyType(124); }).m_keyOrText);
    }

    TEST_F(OAuthConnectionTest, OAuthSecretsAreSensitiveAttributes)
    {
        auto connection = Make();
        // The spellings "auth_client_secret" and "AUTH_REFRESHTOKEN" show that names are compared
        // without regard to case. The entries with false make sure that ordinary keys are not
        // hidden along with the secrets.
        const std::pair<const char16_t*, bool> cases[] = {
            {u"Auth_AccessToken", true},          {u"auth_client_secret", true},       {u"AUTH_REFRESHTOKEN", true},
            {u"Auth_Encrypted_Client_Secret", true}, {u"Auth_Encrypted_Access_Token", true}, {u"Auth_JWT_Key_Passphrase", true},
            {u"Encrypted_Auth_JWT_Key_Passphrase", true}, {u"keyFilePassword", true}, {u"AzureSPManagementToken", true},
            {u"Auth_Token_Secret", true},         {u"PWD", true},                     {u"Auth_Client_ID", false},
            {u"Host", false},                     {u"OAuthErrorSQLStates", false}};
        for (const auto& [key, expected] : cases)
        {
            EXPECT_EQ(expected, connection->IsSensitiveAttribute(kelvo_wstring(key))) << kelvo_wstring(key).GetAsUTF8();
        }
        // This list is much shorter than the set of sensitive attributes above, and the vector
        // comparison fixes its order as well.
        EXPECT_EQ((std::vector<std::string>{"Auth_AccessToken", "Auth_RefreshToken", "Auth_Client_Secret"}),
                  OAuthConnection::GetSensitiveSettingKeys());
    }

    TEST_F(OAuthConnectionTest, CompletionOffersTheSqlStateKey)
    {
        auto connection = Make();
        Kelvo::DSI::DSIConnSettingResponseMap response;
        connection->UpdateConnectionSettings(KelvoTest::FixedSettingsRequest(Settings({})), response);
        // An assertion that ends the test, because at() on the next line would throw if the key
        // were missing.
        ASSERT_NE(response.end(), response.find(kelvo_wstring(u"OAuthErrorSQLStates")));
        EXPECT_TRUE(response.at(kelvo_wstring(u"OAuthErrorSQLStates")).IsOptional());
        // The driver-support keys follow.
        EXPECT_NE(response.end(), response.find(kelvo_wstring(u"IgnoreTransactions")));

        Kelvo::DSI::DSIConnSettingResponseMap given;
        // A key that already has a value is not offered again.
        connection->UpdateConnectionSettings(KelvoTest::FixedSettingsRequest(Settings({{"OAuthErrorSQLStates", "28000"}})), given);
        EXPECT_EQ(given.end(), given.find(kelvo_wstring(u"OAuthErrorSQLStates")));
    }

    TEST_F(OAuthConnectionTest, TheMostVerboseConnectionLogShowsNoSecretAndWarnsAboutRelaxedChecks)
    {
        m_settings.Apply({{"LogLevel", "TRACE"}});
        std::string storedSecret;
        std::string storedToken;
        {
            const KelvoTest::ScopedHives hives;
            const auto settings = Kelvo::DriverSupport::DSEncryptionSettings::ForStoredPasswords();
            // Both the encrypted text and the plain text behind it are searched for in the log:
            // the first through the list of secrets, the second in a loop of its own.
            Kelvo::DriverSupport::DSCryptoUtils::EncryptValue("plain-of-encrypted-secret", storedSecret, settings, false);
            Kelvo::DriverSupport::DSCryptoUtils::EncryptValue("plain-of-encrypted-token", storedToken, settings, false);
            const std::vector<std::pair<std::string, std::string>> secrets = {
                {"Auth_AccessToken", "access-token-value"},
                {"Auth_RefreshToken", "refresh-token-value"},
                {"Auth_Client_Secret", "client-secret-value"},
                {"Auth_Encrypted_Client_Secret", storedSecret},
                {"Auth_Encrypted_Access_Token", storedToken},
                {"Auth_JWT_Key_Passphrase", "jwt-phrase-value"},
                {"Encrypted_Auth_JWT_Key_Passphrase", "jwt-encrypted-phrase-value"},
                {"keyFilePassword", "key-file-password-value"},
                {"AzureSPManagementToken", "azure-token-value"},
                {"Auth_Token_Secret", "token-secret-value"},
                {"ProxyPWD", "proxy-password-value"}};
            for (const char* flow : {"0", "2", "5", "6", "8"})
            {
                auto connection = Make();
                connection->m_logger = std::make_unique<Kelvo::DriverSupport::DSLogger>(kelvo_wstring(u"oauth.log"));
                std::vector<std::pair<std::string, std::string>> pairs = secrets;
                // "AllowInvalidCACert" is given without the OAuth prefix, yet the warning expected
                // below names "OAuth_AllowInvalidCACert", so the general key has to take effect
                // for the OAuth endpoints. The values "1" and "true" both count as on.
                pairs.insert(pairs.end(), {{"Flow", flow},
                                           {"Auth_Client_ID", "client"},
                                           {"UID", "user"},
                                           {"UseProxy", "1"},
                                           {"ProxyHost", "proxy.example"},
                                           {"ProxyPort", "3128"},
                                           {"ProxyUID", "proxy-user"},
                                           {"OAuth_AllowSelfSignedServerCert", "1"},
                                           {"AllowInvalidCACert", "1"},
                                           {"OAuth_AllowHostNameCNMismatch", "true"}});
                connection->Connect(Settings(pairs));
                // The flows with an access token read it; the plain one wins over the encrypted one.
                const bool readsToken = (std::string("2") == flow) || (std::string("8") == flow);
                // Flows 0, 5 and 6 must leave the credential empty although the same token is
                // among their settings.
                EXPECT_EQ(readsToken ? "access-token-value" : "", connection->m_oauth.m_accessTokenCredential.m_pwd) << flow;
            }
            const std::string log = KelvoTest::ReadFolderText(m_settings.LogFolder());
            // Proves that the settings were logged at all. With an empty log the searches for
            // secrets below would find nothing and pass without having tested anything.
            ASSERT_NE(std::string::npos, log.find("Auth_AccessToken: *****")) << log;
            for (const auto& [key, value] : secrets)
            {
                EXPECT_EQ(std::string::npos, log.find(value)) << key;
            }
            for (const char* plain : {"plain-of-encrypted-secret", "plain-of-encrypted-token"})
            {
                EXPECT_EQ(std::string::npos, log.find(plain)) << plain;
            }
            for (const char* key : {"OAuth_AllowSelfSignedServerCert", "OAuth_AllowInvalidCACert", "OAuth_AllowHostNameCNMismatch"})
            {
                EXPECT_NE(std::string::npos,
                          log.find(std::string(key) + " is on: the certificate check of the OAuth endpoints is relaxed."))
                    << key;
            }
        }
    }
}
