#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    std::string Read(const char* in_key, const DSIConnSettingRequestMap& in_settings,
                     const DSConnectionSettingProperties& in_properties, const char* in_alias = nullptr)
    {
        kelvo_wstring value(u"<default>");
        const bool found = DSConnectionUtils::ReadSetting(
            kelvo_wstring::CreateFromUTF8(in_key), in_settings, value, nullptr, false, in_properties,
            (nullptr == in_alias) ? kelvo_wstring() : kelvo_wstring::CreateFromUTF8(in_alias));
        EXPECT_EQ(found, "<default>" != value.GetAsUTF8()) << in_key;
        return value.GetAsUTF8();
    }

    DSConnectionSettingProperties Properties(bool in_driverWide, bool in_precedence, bool in_product)
    {
        DSConnectionSettingProperties properties;
        properties.m_useDriverWideConfig = in_driverWide;
        properties.m_driverWideTakesPrecedence = in_precedence;
        properties.m_useProductSettings = in_product;
        return properties;
    }

    /// The product file, driver-wide ini file and registry of the precedence cases; the
    /// stores load once, so every case runs in the same child process.
    void SetUpSources(const KelvoTest::ScopedHives& in_hives, std::unique_ptr<KelvoTest::ScopedProductFile>& out_product)
    {
        out_product = std::make_unique<KelvoTest::ScopedProductFile>(KelvoTest::EncryptProductText(
            "<p><Host>prod-host</Host><OnlyProduct>prod</OnlyProduct><driver-name>Drv</driver-name>"
            "<vendor-name>Vend</vendor-name></p>"));
        const std::filesystem::path ini = in_hives.Folder().Write(
            "drv.ini", "[Driver]\nHost=dw-host\nOnlyDriverWide=dw\nEmptyDW=\"\"\nhttp.header.X-DW=dw\n"
                       "http.header.Both=dw\nSSP_dwprop=1\n");
        DSProductSettings::Initialize(out_product->Name(), kelvo_wstring(u"Drv"), kelvo_wstring(u"1.0"), nullptr,
                                      kelvo_wstring(u"Vend"));
        Kelvo::Support::KelvoSettingReader::SetSettingsFileName(kelvo_wstring::CreateFromUTF8(ini.string()));
    }

    TEST(DSConnectionUtilsTest, SourcesAreChosenByThePrecedenceRules)
    {
        KelvoTest::RunInOwnProcess([] {
            const KelvoTest::ScopedHives hives;
            std::unique_ptr<KelvoTest::ScopedProductFile> product;
            SetUpSources(hives, product);

            struct Case
            {
                const char* m_key;
                std::vector<std::pair<std::string, std::string>> m_connection;
                DSConnectionSettingProperties m_properties;
                const char* m_expected;
            };
            const Case cases[] = {
                {"Host", {{"Host", "conn-host"}}, Properties(false, false, true), "conn-host"},
                {"Host", {}, Properties(true, false, true), "dw-host"},
                {"Host", {{"Host", "conn-host"}}, Properties(true, true, true), "dw-host"},
                {"Host", {{"Host", "conn-host"}}, Properties(true, false, true), "conn-host"},
                {"Host", {{"Host", ""}}, Properties(true, false, true), ""},
                {"Host", {}, Properties(false, false, true), "prod-host"},
                {"Host", {}, Properties(false, false, false), "<default>"},
                {"OnlyProduct", {}, Properties(true, true, true), "prod"},
                {"OnlyProduct", {{"onlyproduct", "c"}}, Properties(true, false, true), "c"},
                {"OnlyDriverWide", {}, Properties(false, false, false), "<default>"},
                {"OnlyDriverWide", {{"OnlyDriverWide", "c"}}, Properties(true, true, false), "dw"},
                {"EmptyDW", {{"EmptyDW", "c"}}, Properties(true, true, false), ""},
                {"uid", {{"UID", "u"}}, Properties(false, false, false), "u"},
            };
            for (const Case& testCase : cases)
            {
                EXPECT_EQ(testCase.m_expected, Read(testCase.m_key, Settings(testCase.m_connection), testCase.m_properties))
                    << testCase.m_key << " dw " << testCase.m_properties.m_useDriverWideConfig << " first "
                    << testCase.m_properties.m_driverWideTakesPrecedence;
            }

            // Aliases: tried in list order, keyed by the exact key text, in both sources.
            DSConnectionSettingProperties aliased = Properties(true, false, false);
            aliased.m_aliases[kelvo_wstring(u"Server")] = {kelvo_wstring(u"Alias1"), kelvo_wstring(u"Alias2")};
            aliased.m_aliases[kelvo_wstring(u"Remote")] = {kelvo_wstring(u"OnlyDriverWide")};
            EXPECT_EQ("a2", Read("Server", Settings({{"Alias2", "a2"}}), aliased));
            EXPECT_EQ("a1", Read("Server", Settings({{"Alias2", "a2"}, {"alias1", "a1"}}), aliased));
            EXPECT_EQ("<default>", Read("server", Settings({{"Alias2", "a2"}}), aliased));
            EXPECT_EQ("dw", Read("Remote", Settings({}), aliased));
            // The extra alias key of the call.
            EXPECT_EQ("x", Read("Missing", Settings({{"Extra", "x"}}), aliased, "Extra"));

            // "DriverConfigTakePrecedence": only "1".
            EXPECT_TRUE(DSConnectionUtils::IsDriverConfigTakePrecedence(Settings({{"DriverConfigTakePrecedence", "1"}}),
                                                                        nullptr, {}));
            EXPECT_FALSE(DSConnectionUtils::IsDriverConfigTakePrecedence(Settings({{"DriverConfigTakePrecedence", "true"}}),
                                                                         nullptr, {}));
            EXPECT_FALSE(DSConnectionUtils::IsDriverConfigTakePrecedence(Settings({}), nullptr, {}));

            // A required key missing everywhere names the key, not the alias.
            const KelvoTest::Failure failure = CaptureFailure([&] {
                kelvo_wstring value;
                DSConnectionUtils::ReadSetting(kelvo_wstring(u"Required"), Settings({}), value, nullptr, true, aliased,
                                               kelvo_wstring(u"RequiredAlias"));
            });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, failure.m_state);
            EXPECT_EQ("DSIReqSettingNotFound", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{"Required"}, failure.m_parameters);

            // Completion: present in the driver-wide values makes a key optional.
            Kelvo::DSI::DSIConnSettingResponseMap response;
            DSConnectionUtils::VerifyRequiredSetting(kelvo_wstring(u"Host"), Settings({}), response, nullptr,
                                                     Properties(true, false, false));
            DSConnectionUtils::VerifyRequiredSetting(kelvo_wstring(u"Nowhere"), Settings({}), response, nullptr,
                                                     Properties(true, false, false));
            DSConnectionUtils::VerifyRequiredSetting(kelvo_wstring(u"Given"), Settings({{"Given", ""}}), response, nullptr,
                                                     Properties(true, false, false));
            ASSERT_EQ(2u, response.size());
            EXPECT_FALSE(response.at(kelvo_wstring(u"Host")).IsRequired());
            EXPECT_TRUE(response.at(kelvo_wstring(u"Nowhere")).IsRequired());

            // Prefixed settings from both sources; the later source wins.
            const DSIConnSettingRequestMap headers =
                Settings({{"HTTP.Header.Both", "conn"}, {"http.header.C", "c"}, {"http.header.", "none"}, {"Other", "o"}});
            std::map<std::string, std::string> collected;
            DSConnectionUtils::CollectPrefixedSettings(headers, kelvo_wstring(u"http.header."), collected, false, true, false, true);
            EXPECT_EQ((std::map<std::string, std::string>{{"both", "conn"}, {"c", "c"}, {"x-dw", "dw"}}), collected);
            collected.clear();
            DSConnectionUtils::CollectPrefixedSettings(headers, kelvo_wstring(u"http.header."), collected, true, true, false, false);
            EXPECT_EQ((std::map<std::string, std::string>{
                          {"http.header.both", "dw"}, {"http.header.c", "c"}, {"http.header.x-dw", "dw"}}),
                      collected);
        });
    }

    TEST(DSConnectionUtilsTest, TypedReadersConvertStrictly)
    {
        KelvoTest::ScopedDriverSettings driverSettings;
        const DSConnectionSettingProperties properties;
        const auto readBool = [&](const char* in_text) {
            bool value = true;
            EXPECT_TRUE(DSConnectionUtils::ReadBooleanSetting(kelvo_wstring(u"B"), Settings({{"B", in_text}}), value, false,
                                                              nullptr, properties));
            return value;
        };
        for (const char* text : {"1", "TRUE", "true", "True"})
        {
            EXPECT_TRUE(readBool(text)) << text;
        }
        for (const char* text : {"yes", "on", "TRUE ", "", "0", "false"})
        {
            EXPECT_FALSE(readBool(text)) << text;
        }

        struct IntCase
        {
            const char* m_text;
            bool m_ok;
            std::int32_t m_value;
        };
        const IntCase intCases[] = {{"42", true, 42},      {"-7", true, -7},        {"+5", true, 5},
                                    {" 42", false, 0},     {"42a", false, 0},       {"", false, 0},
                                    {"2147483648", false, 0}, {"-2147483648", true, std::numeric_limits<std::int32_t>::min()}};
        for (const IntCase& testCase : intCases)
        {
            KelvoTest::RecordingLogger logger;
            std::int32_t value = 99;
            EXPECT_EQ(testCase.m_ok, DSConnectionUtils::ReadInt32Setting(kelvo_wstring(u"I"), Settings({{"I", testCase.m_text}}),
                                                                        value, false, &logger, properties))
                << testCase.m_text;
            EXPECT_EQ(testCase.m_ok ? testCase.m_value : 99, value) << testCase.m_text;
            bool warned = false;
            for (const auto& entry : logger.Entries())
            {
                warned = warned || (0 == entry.m_message.rfind("Error occurred while reading setting I. Error: ", 0));
            }
            EXPECT_EQ(!testCase.m_ok, warned) << testCase.m_text;
        }

        std::uint16_t small = 1;
        EXPECT_FALSE(DSConnectionUtils::ReadUInt16Setting(kelvo_wstring(u"U"), Settings({{"U", "65536"}}), small, false, nullptr,
                                                          properties));
        EXPECT_FALSE(DSConnectionUtils::ReadUInt16Setting(kelvo_wstring(u"U"), Settings({{"U", "-1"}}), small, false, nullptr,
                                                          properties));
        EXPECT_FALSE(DSConnectionUtils::ReadUInt16Setting(kelvo_wstring(u"U"), Settings({}), small, false, nullptr, properties));
        EXPECT_EQ(1, small);
        std::uint32_t medium = 0;
        EXPECT_TRUE(DSConnectionUtils::ReadUInt32Setting(kelvo_wstring(u"U"), Settings({{"U", "4294967295"}}), medium, false,
                                                         nullptr, properties));
        EXPECT_EQ(4294967295u, medium);
        std::uint64_t large = 0;
        EXPECT_TRUE(DSConnectionUtils::ReadUInt64Setting(kelvo_wstring(u"U"), Settings({{"U", "18446744073709551615"}}), large,
                                                         false, nullptr, properties));
        EXPECT_EQ(18446744073709551615ULL, large);
        std::size_t native = 3;
        EXPECT_TRUE(DSConnectionUtils::ReadUnsignedNativeSetting(kelvo_wstring(u"N"), Settings({{"N", "18446744073709551615"}}),
                                                                 native, false, nullptr, properties));
        EXPECT_EQ(std::numeric_limits<std::size_t>::max(), native);
        EXPECT_FALSE(DSConnectionUtils::ReadUnsignedNativeSetting(kelvo_wstring(u"N"), Settings({{"N", "x"}}), native, false,
                                                                  nullptr, properties));
        double real = 0;
        EXPECT_TRUE(DSConnectionUtils::ReadDouble64Setting(kelvo_wstring(u"D"), Settings({{"D", "1.5"}}), real, false, nullptr,
                                                           properties));
        EXPECT_EQ(1.5, real);
        std::string text;
        EXPECT_TRUE(DSConnectionUtils::ReadUTF8StringSetting(kelvo_wstring(u"S"), Settings({{"S", "gr\xc3\xbc\xc3\x9f"}}), text,
                                                             false, nullptr, properties));
        EXPECT_EQ("gr\xc3\xbc\xc3\x9f", text);

        DSConnectionSettingProperties throwing;
        throwing.m_throwOnConversionError = true;
        const KelvoTest::Failure failure = CaptureFailure([&] {
            std::int32_t value = 0;
            DSConnectionUtils::ReadInt32Setting(kelvo_wstring(u"I"), Settings({{"I", "99999999999"}}), value, false, nullptr,
                                                throwing);
        });
        EXPECT_EQ("StrToNumConvFailedOverflow", failure.m_keyOrText);
    }

    TEST(DSConnectionUtilsTest, PortsFromZeroTo65535)
    {
        KelvoTest::ScopedDriverSettings driverSettings;
        const DSConnectionSettingProperties properties;
        const std::pair<const char*, int> cases[] = {{"0", 0},      {"65535", 65535}, {"443", 443}, {"65536", -1},
                                                     {"-1", -1},    {" 443", -1},     {"443a", -1}, {"", -1}};
        for (const auto& [text, expected] : cases)
        {
            std::uint16_t port = 7;
            const KelvoTest::Failure failure = CaptureFailure([&, t = text] {
                EXPECT_TRUE(DSConnectionUtils::ReadPort(Settings({{"Port", t}}), port, false, nullptr, properties,
                                                        kelvo_wstring(u"Port")));
            });
            if (expected >= 0)
            {
                EXPECT_FALSE(failure.m_thrown) << text;
                EXPECT_EQ(expected, port) << text;
                continue;
            }
            EXPECT_EQ("DSInvalidPortError", failure.m_keyOrText) << text;
            EXPECT_EQ(std::vector<std::string>{"Port"}, failure.m_parameters);
            EXPECT_EQ(110, failure.m_component);

            port = 7;
            EXPECT_FALSE(DSConnectionUtils::ReadPort(Settings({{"Port", text}, {"ThrowIfInvalidPort", "0"}}), port, false, nullptr,
                                                     properties, kelvo_wstring(u"Port")))
                << text;
            EXPECT_EQ(7, port);
        }
        std::uint16_t port = 7;
        EXPECT_FALSE(DSConnectionUtils::ReadPort(Settings({}), port, false, nullptr, properties, kelvo_wstring(u"Port")));
    }

    TEST(DSConnectionUtilsTest, UserAgentEntriesAreChecked)
    {
        struct Case
        {
            const char* m_entry;
            const char* m_error;
            const char* m_parameter;
        };
        const Case cases[] = {
            {"MyApp/1.0 (x; y)", nullptr, nullptr},
            {"MyApp", nullptr, nullptr},
            {"  MyApp/1.0  ", nullptr, nullptr},
            {"MyApp (a) (b)", nullptr, nullptr},
            {"/1.0", "UserAgentEmptyProductName", nullptr},
            {"MyApp/", "UserAgentEmptyProductVer", nullptr},
            {"MyApp (x", "UserAgentCommentNotEnclosedInParen", nullptr},
            {"MyApp (", "UserAgentCommentNotEnclosedInParen", nullptr},
            {"My App", "InvalidCharacterInUserAgentProductName", " "},
            {"@App", "InvalidCharacterInUserAgentProductName", "@"},
            {"App/1:0", "InvalidCharacterInUserAgentProductVer", ":"},
            {"MyApp (a)x(b)", "InvalidCharacterInUserAgentComment", "x"},
            {"MyApp (a(b))", "InvalidCharacterInUserAgentComment", "("},
        };
        const DSConnectionSettingProperties properties;
        KelvoTest::ScopedDriverSettings driverSettings;
        for (const Case& testCase : cases)
        {
            std::string agent = "unchanged";
            const KelvoTest::Failure failure = CaptureFailure([&] {
                EXPECT_TRUE(DSConnectionUtils::ReadUserAgentSettings(Settings({{"UserAgentEntry", testCase.m_entry}}), agent,
                                                                     false, nullptr, properties));
            });
            if (nullptr == testCase.m_error)
            {
                EXPECT_FALSE(failure.m_thrown) << testCase.m_entry << ": " << failure.m_keyOrText;
                continue;
            }
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText) << testCase.m_entry;
            EXPECT_EQ(nullptr == testCase.m_parameter ? std::vector<std::string>{}
                                                      : std::vector<std::string>{testCase.m_parameter},
                      failure.m_parameters)
                << testCase.m_entry;
            EXPECT_EQ("unchanged", agent);
        }
    }

    TEST(DSConnectionUtilsTest, OneSecretRuleMasksLoggedValues)
    {
        const std::pair<const char*, bool> keys[] = {
            {"PWD", true},          {"pwd", true},           {"ProxyPwd", true},          {"EncryptedPWD", true},
            {"Auth_AccessToken", true}, {"http.header.Authorization", true}, {"HTTP.HEADER.x", true},
            {"SSP_x", true},        {"ssp_spark.conf", true}, {"KerberosPassword", true}, {"ClientSecret", true},
            {"UID", false},         {"User", false},         {"Host", false},             {"SSPHost", false}};
        for (const auto& [key, secret] : keys)
        {
            EXPECT_EQ(secret, DSConnectionUtils::IsSensitiveKey(kelvo_wstring::CreateFromUTF8(key), nullptr, false)) << key;
        }
        const std::vector<std::string> extras = {"MyKey"};
        EXPECT_TRUE(DSConnectionUtils::IsSensitiveKey(kelvo_wstring(u"mykey"), &extras, false));

        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& [key, secret] : keys)
        {
            pairs.emplace_back(key, std::string("value-of-") + key);
        }
        pairs.emplace_back("MyKey", "value-of-MyKey");
        KelvoTest::RecordingLogger logger;
        DSConnectionUtils::LogConnectionSettings(&logger, Settings(pairs), &extras, false, false);
        std::size_t masked = 0;
        bool sawVersion = false;
        for (const auto& entry : logger.Entries())
        {
            if ("LogDebug" != entry.m_operation)
            {
                continue;
            }
            sawVersion = sawVersion || (0 == entry.m_message.rfind("OpenSSL Version: ", 0));
            const std::size_t colon = entry.m_message.find(": ");
            const std::string key = entry.m_message.substr(0, colon);
            const bool secret = ("MyKey" == key) || DSConnectionUtils::IsSensitiveKey(kelvo_wstring::CreateFromUTF8(key), nullptr, false);
            if ((0 == entry.m_message.rfind("OpenSSL", 0)))
            {
                continue;
            }
            if (secret)
            {
                EXPECT_EQ(key + ": *****", entry.m_message);
                ++masked;
            }
            else
            {
                EXPECT_EQ(key + ": value-of-" + key, entry.m_message);
            }
        }
        EXPECT_EQ(11u, masked); // "PWD" and "pwd" are one key of the map
        EXPECT_TRUE(sawVersion);
    }

    TEST(DSConnectionUtilsTest, DelegationUserIdCaseAndAliases)
    {
        KelvoTest::ScopedDriverSettings driverSettings;
        DSConnectionSettingProperties properties;
        DSConnectionUtils::ApplyDelegationSettingAliases(properties.m_aliases);
        EXPECT_EQ(std::vector<kelvo_wstring>{kelvo_wstring(u"DelegationUIDCase")},
                  properties.m_aliases.at(kelvo_wstring(u"DelegationUserIDCase")));
        EXPECT_EQ(std::vector<kelvo_wstring>{kelvo_wstring(u"DelegationUIDLocale")},
                  properties.m_aliases.at(kelvo_wstring(u"DelegationUserIDLocale")));
        const std::pair<std::vector<std::pair<std::string, std::string>>, const char*> cases[] = {
            {{}, "<NULL>"},
            {{{"DelegationUID", "MixedId"}}, "MixedId"},
            {{{"DelegationUID", "MixedId"}, {"DelegationUserIDCase", " upper "}}, "MIXEDID"},
            {{{"DelegationUID", "MixedId"}, {"DelegationUIDCase", "Lower"}}, "mixedid"},
            {{{"DelegationUID", "MixedId"}, {"DelegationUserIDCase", "Title"}}, "MixedId"}};
        for (const auto& [pairs, expected] : cases)
        {
            const kelvo_wstring id = DSConnectionUtils::GetDelegationUID(nullptr, Settings(pairs), properties, false);
            EXPECT_EQ(expected, id.IsNull() ? "<NULL>" : id.GetAsUTF8());
        }
    }
}
