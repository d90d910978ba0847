/*
 * Exercises OAuthConfiguration over a settings map that the test owns and the configuration edits
 * in place through a pointer. InitializeAfterLoad prepares the parts for SSL, client secret and
 * access token from the map, and FinalizeBeforeSave writes them back with the secrets encrypted.
 * The tests follow the order of these steps through a recording logger, run a save and reload over
 * the same map, and check that looking up a value does not change it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConfiguration.h"

namespace
{
    using Kelvo::DriverOAuthSupport::OAuthConfiguration;
    using Kelvo::DriverSupport::DSEncryptionSettings;
    using Kelvo::DriverSupport::DSNSettingsMap;
    using Kelvo::DriverSupport::DSUidPwdSettingKeys;
    using Kelvo::Support::kelvo_wstring;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;

    kelvo_wstring W(const char* in_text)
    {
        return kelvo_wstring::CreateFromUTF8(in_text);
    }

    // The prefix is set to show that it has no effect: the tests find their values under plain
    // names such as Auth_Client_ID.
    DSUidPwdSettingKeys CallerKeys()
    {
        DSUidPwdSettingKeys keys;
        keys.m_encryptionSettings = DSEncryptionSettings::ForStoredPasswords();
        keys.m_keyPrefix = W("IGNORED_");
        return keys;
    }

    /// The classes whose operation of that name ran, in order.
    std::vector<std::string> Steps(const KelvoTest::RecordingLogger& in_logger, const std::string& in_function)
    {
        std::vector<std::string> steps;
        for (const auto& entry : in_logger.Entries())
        {
            if ((entry.m_operation == "LogFunctionEntrance") && (entry.m_functionName == in_function))
            {
                steps.push_back(entry.m_className);
            }
            // On load the info messages are mixed in at their place, whichever function logged
            // them. They tell apart the two DSEncryptedConfiguration steps, which share a class
            // name.
            if ((entry.m_operation == "LogInfo") && (in_function == "InitializeAfterLoad"))
            {
                steps.push_back(entry.m_message);
            }
        }
        return steps;
    }

    TEST(OAuthConfigurationTest, StepOrder)
    {
        KelvoTest::ScopedHives hives;
        DSNSettingsMap map;
        KelvoTest::RecordingLogger logger;
        OAuthConfiguration configuration(&map, &logger, CallerKeys(), 2);
        configuration.InitializeAfterLoad();
        // The map is empty, so both encrypted parts report their attribute as missing; the
        // messages show that the client secret is loaded before the access token.
        EXPECT_THAT(Steps(logger, "InitializeAfterLoad"),
                    ElementsAre("OAuthConfiguration", "DSSSLConfiguration", "DSEncryptedConfiguration",
                                "The Auth_Encrypted_Client_Secret attribute does not exist.", "DSEncryptedConfiguration",
                                "The Auth_Encrypted_Access_Token attribute does not exist."));
        configuration.FinalizeBeforeSave();
        // Saving is not the reverse of loading: the SSL step runs between the two encrypted parts.
        // The load entries are still in the logger, but the function name filters them out.
        EXPECT_THAT(Steps(logger, "FinalizeBeforeSave"),
                    ElementsAre("OAuthConfiguration", "DSEncryptedConfiguration", "DSSSLConfiguration",
                                "DSEncryptedConfiguration"));
    }

    TEST(OAuthConfigurationTest, SecretsAreStoredEncryptedAndReadBack)
    {
        KelvoTest::ScopedHives hives;
        DSNSettingsMap map;
        map[W("Auth_Client_ID")] = W("client");
        map[W("Auth_Client_Secret")] = W("s3cret");
        map[W("Auth_AccessToken")] = W("tok");
        {
            // The scope destroys the first configuration before the reload, so the second can get
            // the secrets from the map alone. Passing no logger is allowed.
            OAuthConfiguration configuration(&map, nullptr, CallerKeys(), 2);
            configuration.InitializeAfterLoad();
            EXPECT_EQ("client", configuration.GetClientSecretConfig().GetUid().GetAsUTF8());
            configuration.FinalizeBeforeSave();
        }
        // The plain entries must be gone after saving, or the secrets would be stored in clear
        // beside their encrypted form.
        EXPECT_EQ(0u, map.count(W("Auth_Client_Secret")));
        EXPECT_EQ(0u, map.count(W("Auth_AccessToken")));
        ASSERT_EQ(1u, map.count(W("Auth_Encrypted_Client_Secret")));
        // Only the marker is checked, since the rest depends on the encryption; the reload below
        // proves that the value can be decrypted.
        EXPECT_THAT(map[W("Auth_Encrypted_Client_Secret")].GetAsUTF8(), HasSubstr("DPAPI_"));
        OAuthConfiguration reloaded(&map, nullptr, CallerKeys(), 2);
        reloaded.InitializeAfterLoad();
        EXPECT_EQ("s3cret", reloaded.GetClientSecretConfig().GetPwd().GetAsUTF8());
        EXPECT_EQ("tok", reloaded.GetTokenConfig().GetPwd().GetAsUTF8());
    }

    TEST(OAuthConfigurationTest, AbsentValueIsNullAndAddsNothing)
    {
        DSNSettingsMap map;
        map[W("Auth_Flow")] = W("5");
        OAuthConfiguration configuration(&map, nullptr, CallerKeys(), 2);
        // Works without InitializeAfterLoad, as the value is looked up in the map. A missing key
        // gives a null string rather than an empty one.
        EXPECT_TRUE(configuration.GetConfigurationValue(W("Auth_Scope")).IsNull());
        // The lookup ignores case: "auth_flow" finds the entry stored as "Auth_Flow".
        EXPECT_EQ("5", configuration.GetConfigurationValue(W("auth_flow")).GetAsUTF8());
        // Still the one entry set above, so the failed lookup of Auth_Scope did not insert a key
        // that a later save would write out.
        EXPECT_EQ(1u, map.size());
    }
}
