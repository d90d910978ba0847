#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSCommonConnection.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    /// A product connection that records what reaches it.
    class ProductConnection : public DSCommonConnection
    {
    public:
        explicit ProductConnection(Kelvo::DSI::IEnvironment* in_environment) : DSCommonConnection(in_environment)
        {
        }

        std::unique_ptr<Kelvo::DSI::IStatement> CreateStatement() override
        {
            return std::make_unique<KelvoTest::TestStatement>(this, true);
        }

        void Disconnect() override
        {
        }

        using DSCommonConnection::UpdateConnectionSettings;
        void UpdateConnectionSettings(const DSIConnSettingRequestMap& in_settings,
                                      Kelvo::DSI::DSIConnSettingResponseMap& io_response) override
        {
            VerifyRequiredSetting(kelvo_wstring(u"ProductKey"), in_settings, io_response, true);
        }

        DSLogger* GetLogger() override
        {
            return m_logger.get();
        }

        std::string Seen(const char16_t* in_key) const
        {
            const auto found = m_seen.find(kelvo_wstring(in_key));
            return (m_seen.end() == found) ? "<absent>" : found->second.GetWString().GetAsUTF8();
        }

        std::uint16_t Property(std::int32_t in_id)
        {
            return GetProperty(in_id)->GetUInt16Value();
        }

        std::unique_ptr<DSLogger> m_logger;
        DSIConnSettingRequestMap m_seen;
        int m_connects = 0;
        int m_resets = 0;

    protected:
        void HandleConnect(const DSIConnSettingRequestMap& in_settings) override
        {
            m_seen = in_settings;
            ++m_connects;
        }

        void HandleDoReset() override
        {
            ++m_resets;
        }
    };

    class DSCommonConnectionTest : public KelvoTest::ConnectionFixture
    {
    protected:
        std::unique_ptr<ProductConnection> Make()
        {
            return std::make_unique<ProductConnection>(&m_environment);
        }

        KelvoTest::TempDir m_folder;
    };

    TEST_F(DSCommonConnectionTest, ListedKeysComeFromTheFileDsn)
    {
        const std::string dsn = m_folder.Write("file.dsn", "[ODBC]\nHOST=file-host\nUID=file-user\n").string();
        for (const char* pathKey : {"FILEDSN", "FILEDSNPATH"})
        {
            auto connection = Make();
            connection->Connect(Settings({{"ConfigsFromFileDSN", " Host, Port "},
                                          {pathKey, dsn},
                                          {"Host", "conn-host"},
                                          {"Port", "443"},
                                          {"UID", "conn-user"}}));
            EXPECT_EQ("file-host", connection->Seen(u"Host")) << pathKey;
            EXPECT_EQ("443", connection->Seen(u"Port"));
            EXPECT_EQ("conn-user", connection->Seen(u"UID"));
        }
    }

    TEST_F(DSCommonConnectionTest, WithoutAUsableFileDsnTheConnectionStringStays)
    {
        const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
            {{"ConfigsFromFileDSN", "Host"}, {"Host", "conn-host"}},
            {{"ConfigsFromFileDSN", "Host"}, {"FILEDSN", m_folder.Folder() + "missing.dsn"}, {"Host", "conn-host"}},
            {{"ConfigsFromFileDSN", "  "}, {"FILEDSN", m_folder.Folder() + "missing.dsn"}, {"Host", "conn-host"}},
            {{"Host", "conn-host"}}};
        for (const auto& pairs : cases)
        {
            auto connection = Make();
            connection->Connect(Settings(pairs));
            EXPECT_EQ(1, connection->m_connects);
            EXPECT_EQ("conn-host", connection->Seen(u"Host"));
        }
    }

    TEST_F(DSCommonConnectionTest, ConfigValToTestReportsTheResolvedValueButNeverASecret)
    {
        struct Case
        {
            const char* m_key;
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        const Case cases[] = {
            {"PWD", "DSSensitiveConfigUsedInTestError", {"PWD"}},
            {"EncryptedPWD", "DSSensitiveConfigUsedInTestError", {"EncryptedPWD"}},
            {"Auth_AccessToken", "DSSensitiveConfigUsedInTestError", {"Auth_AccessToken"}},
            {"http.header.Authorization", "DSSensitiveConfigUsedInTestError", {"http.header.Authorization"}},
            {"SSP_x", "DSSensitiveConfigUsedInTestError", {"SSP_x"}},
            {"UID", "DSSensitiveConfigUsedInTestError", {"UID"}},
            {"Host", "DSConfigValTest", {"Host", "the-host"}},
            {"Unset", "DSTestConfigNotPassedInError", {"Unset"}},
        };
        for (const Case& testCase : cases)
        {
            auto connection = Make();
            const KelvoTest::Failure failure = CaptureFailure([&] {
                connection->Connect(Settings({{"ConfigValToTest", std::string(" ") + testCase.m_key},
                                              {"Host", "the-host"},
                                              {"UID", "user-secret"},
                                              {"PWD", "pwd-secret"},
                                              {"EncryptedPWD", "enc-secret"},
                                              {"Auth_AccessToken", "token-secret"},
                                              {"http.header.Authorization", "Bearer header-secret"},
                                              {"SSP_x", "ssp-secret"}}));
            });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText) << testCase.m_key;
            EXPECT_EQ(110, failure.m_component);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ(testCase.m_parameters, failure.m_parameters) << testCase.m_key;
            EXPECT_EQ(0, connection->m_connects);
        }
    }

    TEST_F(DSCommonConnectionTest, IdentifierLimitsAreSetAfterConnectAndAfterReset)
    {
        auto connection = Make();
        const std::uint16_t columnDefault = connection->Property(Kelvo::DSI::DSI_CONN_MAX_COLUMN_NAME_LEN);
        const std::uint16_t schemaDefault = connection->Property(Kelvo::DSI::DSI_CONN_MAX_SCHEMA_NAME_LEN);
        connection->Connect(Settings({{"MaxTableNameLen", "128"}, {"MaxColumnNameLen", "70000"}, {"MaxSchemaNameLen", "abc"},
                                      {"MaxCatalogNameLen", "0"}}));
        EXPECT_EQ(1, connection->m_connects);
        EXPECT_EQ(128, connection->Property(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN));
        EXPECT_EQ(0, connection->Property(Kelvo::DSI::DSI_CONN_MAX_CATALOG_NAME_LEN));
        EXPECT_EQ(columnDefault, connection->Property(Kelvo::DSI::DSI_CONN_MAX_COLUMN_NAME_LEN));
        EXPECT_EQ(schemaDefault, connection->Property(Kelvo::DSI::DSI_CONN_MAX_SCHEMA_NAME_LEN));

        connection->SetProperty(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN,
                                Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(5));
        connection->Reset();
        EXPECT_EQ(1, connection->m_resets);
        EXPECT_EQ(128, connection->Property(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN));
    }

    TEST_F(DSCommonConnectionTest, InvalidLimitsAreWarnedAbout)
    {
        auto connection = Make();
        connection->m_logger = std::make_unique<DSLogger>(kelvo_wstring(u"limits.log"));
        connection->Connect(Settings({{"LogLevel", "WARNING"}, {"LogPath", m_folder.Folder()}, {"MaxColumnNameLen", "70000"},
                                      {"MaxTableNameLen", "abc"}}));
        std::ifstream stream(m_folder.Folder() + "limits.log");
        const std::string log((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, log.find("Invalid max column name length value 70000. Error: ")) << log;
        EXPECT_NE(std::string::npos, log.find("Invalid max table name length value abc. Error: ")) << log;
    }

    TEST_F(DSCommonConnectionTest, TransactionsAreIgnoredOnlyWhenAsked)
    {
        for (const char* value : {"1", "true", "0", "yes"})
        {
            auto connection = Make();
            connection->Connect(Settings({{"IgnoreTransactions", value}}));
            const bool ignored = ("1" == std::string(value)) || ("true" == std::string(value));
            EXPECT_EQ(ignored, connection->GetIgnoreTransactions()) << value;
            for (const auto& call : std::vector<std::function<void()>>{[&] { connection->BeginTransaction(); },
                                                                      [&] { connection->Commit(); },
                                                                      [&] { connection->Rollback(); }})
            {
                const KelvoTest::Failure failure = CaptureFailure(call);
                EXPECT_EQ(!ignored, failure.m_thrown) << value;
                if (!ignored)
                {
                    EXPECT_EQ("FuncNotSupported", failure.m_keyOrText);
                }
            }
        }
    }

    TEST_F(DSCommonConnectionTest, SensitiveAttributesFollowTheSecretRule)
    {
        auto connection = Make();
        const std::pair<const char16_t*, bool> cases[] = {
            {u"uid", true},           {u"kerberospassword", true}, {u"PASSWORD", true}, {u"EncryptedPWD", true},
            {u"http.header.X", true}, {u"ssp_a", true},            {u"User", false},    {u"Host", false}};
        for (const auto& [key, expected] : cases)
        {
            EXPECT_EQ(expected, connection->IsSensitiveAttribute(kelvo_wstring(key))) << kelvo_wstring(key).GetAsUTF8();
            EXPECT_EQ(expected, connection->IsSensitiveSetting(kelvo_wstring(key))) << kelvo_wstring(key).GetAsUTF8();
        }
    }

    TEST_F(DSCommonConnectionTest, CompletionRecordsTheLayerKeysAsOptional)
    {
        auto connection = Make();
        Kelvo::DSI::DSIConnSettingResponseMap response;
        connection->UpdateConnectionSettings(KelvoTest::FixedSettingsRequest(Settings({{"MaxTableNameLen", "10"}})), response);
        ASSERT_EQ(5u, response.size());
        for (const char16_t* key : {u"MaxCatalogNameLen", u"MaxColumnNameLen", u"MaxSchemaNameLen", u"IgnoreTransactions"})
        {
            EXPECT_TRUE(response.at(kelvo_wstring(key)).IsOptional()) << kelvo_wstring(key).GetAsUTF8();
        }
        EXPECT_TRUE(response.at(kelvo_wstring(u"ProductKey")).IsRequired());
    }

    TEST_F(DSCommonConnectionTest, NoSecretValueReachesTheMostVerboseLog)
    {
        const std::vector<std::pair<std::string, std::string>> secrets = {
            {"pwd", "pwd-secret-1"},
            {"EncryptedPWD", "enc-secret-2"},
            {"Auth_AccessToken", "token-secret-3"},
            {"http.header.Authorization", "Bearer header-secret-4"},
            {"SSP_x", "ssp-secret-5"}};
        for (const auto& [testedKey, ignored] : secrets)
        {
            auto connection = Make();
            connection->m_logger = std::make_unique<DSLogger>(kelvo_wstring(u"secrets.log"));
            std::vector<std::pair<std::string, std::string>> pairs = secrets;
            pairs.emplace_back("LogLevel", "TRACE");
            pairs.emplace_back("LogPath", m_folder.Folder());
            pairs.emplace_back("ConfigValToTest", testedKey);
            const DSIConnSettingRequestMap settings = Settings(pairs);
            const KelvoTest::Failure failure = CaptureFailure([&] { connection->Connect(settings); });
            EXPECT_EQ("DSSensitiveConfigUsedInTestError", failure.m_keyOrText);

            DSLogger* const logger = connection->m_logger.get();
            DSConnectionUtils::LogConnectionSettings(logger, settings, nullptr, false, true);
            const DSConnectionSettingProperties properties;
            for (const auto& [key, value] : secrets)
            {
                const kelvo_wstring wideKey = kelvo_wstring::CreateFromUTF8(key);
                kelvo_wstring text;
                DSConnectionUtils::ReadSetting(wideKey, settings, text, logger, false, properties);
                std::int32_t number = 0;
                DSConnectionUtils::ReadInt32Setting(wideKey, settings, number, false, logger, properties);
                std::size_t native = 0;
                DSConnectionUtils::ReadUnsignedNativeSetting(wideKey, settings, native, false, logger, properties);
                std::uint16_t port = 0;
                DSConnectionUtils::ReadPort(Settings({{key, value}, {"ThrowIfInvalidPort", "0"}}), port, false, logger,
                                            properties, wideKey);
            }
        }
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        {
            std::ifstream stream(entry.path());
            log.append((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        }
        EXPECT_NE(std::string::npos, log.find("EncryptedPWD: *****"));
        EXPECT_NE(std::string::npos, log.find("Error occurred while reading setting SSP_x. Error: *****"));
        for (const auto& [key, value] : secrets)
        {
            EXPECT_EQ(std::string::npos, log.find(value.substr(value.size() - 8))) << key;
        }
    }
}
