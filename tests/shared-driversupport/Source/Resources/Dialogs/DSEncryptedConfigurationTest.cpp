/*
 * Checks how passwords and other secrets move between their plain key and their encrypted key in a
 * DSN settings map. InitializeAfterLoad decrypts a stored value into the plain key, and
 * FinalizeBeforeSave encrypts, removes or keeps the plain value, depending on the request type,
 * the encryption choice and class-wide switches. The configuration objects work on the caller's
 * map through a pointer, so most checks look straight into that map. The last test ties both steps
 * to a real Load and Save and searches the ini file for clear text. Encryption depends on the
 * hives in place, so these are set up before a value is encrypted or read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSNConfigTestSupport.h"
#include "DSI/ODBCInstaller.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace
{
    using Kelvo::DriverSupport::DSCryptoUtils;
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::DriverSupport::DSEncryptedConfigSetting;
    using Kelvo::DriverSupport::DSEncryptedConfiguration;
    using Kelvo::DriverSupport::DSEncryptionSettings;
    using Kelvo::DriverSupport::DSNSettingsMap;
    using Kelvo::DriverSupport::DSUidPwdConfiguration;
    using Kelvo::DriverSupport::DSUidPwdSettingKeys;
    using KelvoTest::Attributes;
    using KelvoTest::DsnStore;
    using KelvoTest::RecordingLogger;
    using KelvoTest::RunInOwnProcess;
    using KelvoTest::ScopedHives;
    using KelvoTest::U8;
    using KelvoTest::W;
    using ::testing::HasSubstr;
    using ::testing::Not;

    // The unprefixed key set, with both user name and password required. It uses the same
    // encryption settings as Encrypt below; if the two differed, values prepared by a test could
    // not be read by the configuration.
    DSUidPwdSettingKeys MainKeys()
    {
        DSUidPwdSettingKeys keys;
        keys.m_encryptionSettings = DSEncryptionSettings::ForStoredPasswords();
        keys.m_uidKey = W("UID");
        keys.m_pwdKey = W("PWD");
        keys.m_encryptedPwdKey = W("EncryptedPWD");
        keys.m_uidRequired = true;
        keys.m_pwdRequired = true;
        return keys;
    }

    // Produces the text a save would have stored. It must run under the same hives as the
    // configuration that is to read it, unless the test wants a value that cannot be decrypted.
    std::string Encrypt(const std::string& in_plain, bool in_forAllUsers)
    {
        std::string stored;
        DSCryptoUtils::EncryptValue(in_plain, stored, DSEncryptionSettings::ForStoredPasswords(), in_forAllUsers);
        return stored;
    }

    std::size_t Has(const DSNSettingsMap& in_map, const char* in_key)
    {
        return in_map.count(W(in_key));
    }

    TEST(DSEncryptedConfigurationTest, PlainValueTakesPrecedence)
    {
        ScopedHives hives;
        DSNSettingsMap map;
        map[W("PWD")] = W("plain");
        // A different text is encrypted here, so the result shows which of the two keys was read.
        // The encrypted entry must also stay in the map, because it is not used up when a plain
        // value is present.
        map[W("EncryptedPWD")] = W(Encrypt("other", false));
        RecordingLogger logger;
        DSUidPwdConfiguration configuration(&map, &logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
        configuration.InitializeAfterLoad();
        EXPECT_EQ("plain", U8(configuration.GetPwd()));
        EXPECT_EQ(1u, Has(map, "EncryptedPWD"));
    }

    TEST(DSEncryptedConfigurationTest, StoredValueDecryptsForAllUsers)
    {
        ScopedHives hives;
        DSNSettingsMap map;
        // The literal is split because a hex escape takes in every hex digit that follows: without
        // the break the 'c' of "cret" would become part of the escape.
        map[W("EncryptedPWD")] = W(Encrypt("s\xC3\xA9" "cret", true));
        RecordingLogger logger;
        DSUidPwdConfiguration configuration(&map, &logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
        // Set to false first, so that true after loading proves that the flag was taken from the
        // stored value. The same holds for the choice of all users, which the test never sets on
        // the object itself.
        configuration.SetEncryptConfigVal(false);
        configuration.InitializeAfterLoad();
        EXPECT_EQ("s\xC3\xA9" "cret", U8(configuration.GetPwd()));
        EXPECT_EQ(0u, Has(map, "EncryptedPWD"));
        EXPECT_TRUE(configuration.IsEncryptConfigVal());
        EXPECT_TRUE(configuration.IsDPAPIEncryptForAllUsers());
        for (const auto& entry : logger.Entries())
        {
            // Only the plain ASCII tail of the secret is searched for, so a message is caught
            // however the accented character in front of it is written.
            EXPECT_THAT(entry.m_message, Not(HasSubstr("cret")));
        }
    }

    TEST(DSEncryptedConfigurationTest, UnreadableStoredValueIsKeptAsItWas)
    {
        // Protected under another user's key (another hive folder) or changed in the file.
        std::string foreign;
        {
            // These hives end with the block, and with them the key that protected the value. The
            // ones created in the loop below cannot decrypt it.
            ScopedHives other;
            foreign = Encrypt("theirs", false);
        }
        std::string tampered = foreign;
        // Replacing '0' by '1' and anything else by '0' ensures that the last character really
        // changes.
        tampered[tampered.size() - 1] = (tampered.back() == '0') ? '1' : '0';
        for (const std::string& stored : {foreign, tampered})
        {
            ScopedHives hives;
            DSNSettingsMap map;
            map[W("EncryptedPWD")] = W(stored);
            RecordingLogger logger;
            DSUidPwdConfiguration configuration(&map, &logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
            configuration.InitializeAfterLoad();
            EXPECT_EQ(0u, Has(map, "PWD"));
            int errors = 0;
            for (const auto& entry : logger.Entries())
            {
                errors += (entry.m_operation == "LogError") ? 1 : 0;
            }
            EXPECT_EQ(1, errors) << "one error line";
            // The failed read took the value out of use, with no PWD in the map and one error
            // logged. Finalizing must put the same text back under EncryptedPWD, or the next save
            // would lose a password that another user can still read.
            configuration.FinalizeBeforeSave();
            ASSERT_EQ(1u, Has(map, "EncryptedPWD"));
            EXPECT_EQ(stored, U8(map[W("EncryptedPWD")]));
        }
    }

    TEST(DSEncryptedConfigurationTest, PrefixedKeysFallBackOneLevel)
    {
        const DSUidPwdSettingKeys main = MainKeys();
        DSUidPwdSettingKeys aoss = MainKeys();
        aoss.m_keyPrefix = W("AOSS_");
        // The key set holds a pointer to the alternate one, so main has to outlive aoss. Reads try
        // AOSS_UID first and then UID, which gives "u" here.
        aoss.m_alternateKeys = &main;
        DSNSettingsMap map;
        map[W("UID")] = W("u");
        map[W("PWD")] = W("p");
        RecordingLogger logger;
        DSUidPwdConfiguration configuration(&map, &logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, aoss);
        EXPECT_EQ("u", U8(configuration.GetUid()));
        EXPECT_EQ("p", U8(configuration.GetPwd()));
        // Writes do not follow the fallback: they create AOSS_UID and AOSS_PWD and leave the
        // shared UID and PWD as they were, since other readers may depend on them.
        configuration.SetUid(W("au"));
        configuration.SetPwd(W("ap"));
        EXPECT_EQ("au", U8(map[W("AOSS_UID")]));
        EXPECT_EQ("ap", U8(map[W("AOSS_PWD")]));
        EXPECT_EQ("u", U8(map[W("UID")]));
        EXPECT_EQ("p", U8(map[W("PWD")]));
    }

    TEST(DSEncryptedConfigurationTest, FinalizeAndWarningByRequestAndSwitches)
    {
        RunInOwnProcess([] {
            ScopedHives hives;
            // With every switch off a prompt's object encrypts and changes nothing.
            {
                // This block has to come first. The switches turned on below are static, so they
                // apply to every later object in the process, which is also why the test runs in a
                // process of its own.
                DSNSettingsMap map;
                map[W("PWD")] = W("p");
                DSUidPwdConfiguration prompt(&map, nullptr, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, MainKeys());
                EXPECT_TRUE(prompt.IsEncryptConfigVal());
                prompt.FinalizeBeforeSave();
                EXPECT_EQ(1u, Has(map, "PWD"));
                EXPECT_EQ(0u, Has(map, "EncryptedPWD"));
            }
            DSEncryptedConfiguration::EnableDefaultEncryption();
            DSEncryptedConfiguration::SetRemovePlainValueOnSave(true);
            DSEncryptedConfiguration::EnableFinalizeForAllDialogs();
            // DSN setup, encryption off: nothing stored, and the user is told.
            {
                DSNSettingsMap map;
                map[W("PWD")] = W("p");
                // The old encrypted value has to go together with the plain one. If it stayed, the
                // next load would bring back a password that the user chose not to save.
                map[W("EncryptedPWD")] = W("old");
                DSUidPwdConfiguration setup(&map, nullptr, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
                setup.SetEncryptConfigVal(false);
                setup.FinalizeBeforeSave();
                EXPECT_EQ(0u, Has(map, "PWD"));
                EXPECT_EQ(0u, Has(map, "EncryptedPWD"));
                EXPECT_THAT(U8(setup.ShowPwdNotSavedInfoMsg(nullptr)),
                            HasSubstr("The value of the PWD configuration is not being saved."));
                EXPECT_THAT(U8(setup.ShowPwdNotSavedInfoMsg(nullptr)),
                            HasSubstr("going to the DSN Setup dialog and selecting the Password Options button."));
                // Optional and empty: no warning; required and absent: still one.
                setup.SetPwdOptional();
                EXPECT_TRUE(setup.ShowPwdNotSavedInfoMsg(nullptr).IsNull());
            }
            // The prompt: encrypted into the encrypted key when chosen, else left plain.
            for (const bool encrypt : {true, false})
            {
                DSNSettingsMap map;
                map[W("PWD")] = W("p");
                map[W("EncryptedPWD")] = W("old");
                DSUidPwdConfiguration prompt(&map, nullptr, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, MainKeys());
                // The prompt differs from setup when encryption is off: the plain PWD stays in the
                // map and only the old encrypted entry is removed. With encryption on it is the
                // other way round, and the new text starts with "DPAPI_".
                prompt.SetEncryptConfigVal(encrypt);
                prompt.FinalizeBeforeSave();
                EXPECT_EQ(encrypt ? 0u : 1u, Has(map, "PWD")) << encrypt;
                EXPECT_EQ(encrypt ? 1u : 0u, Has(map, "EncryptedPWD")) << encrypt;
                if (encrypt)
                {
                    EXPECT_THAT(U8(map[W("EncryptedPWD")]), HasSubstr("DPAPI_"));
                }
            }
            // An empty value encrypted is stored as the empty text.
            {
                DSNSettingsMap map;
                map[W("PWD")] = W("");
                DSUidPwdConfiguration setup(&map, nullptr, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
                setup.SetEncryptConfigVal(true);
                setup.FinalizeBeforeSave();
                EXPECT_EQ("", U8(map[W("EncryptedPWD")]));
            }
            // Kept plain for one save (a test connection), then finalized as usual.
            {
                DSNSettingsMap map;
                map[W("PWD")] = W("p");
                DSUidPwdConfiguration setup(&map, nullptr, DSDSNConfiguration::REQUEST_CONFIG_DSN, MainKeys());
                setup.SetEncryptConfigVal(true);
                // The request lasts for one finalize only. The first call leaves PWD in place; the
                // second encrypts it into EncryptedPWD and removes the plain entry.
                setup.KeepPlainValueForNextSave();
                setup.FinalizeBeforeSave();
                EXPECT_EQ(1u, Has(map, "PWD"));
                setup.FinalizeBeforeSave();
                EXPECT_EQ(0u, Has(map, "PWD"));
                EXPECT_EQ(1u, Has(map, "EncryptedPWD"));
            }
        });
    }

    /// A DSN model whose secrets are the driver's: each stored only encrypted.
    class SecretDSNConfiguration : public KelvoTest::TestDSNConfiguration
    {
    public:
        // Each secret gets the address of this object's own settings map, so what it decrypts or
        // encrypts is what Load and Save see. The base class is constructed before and destroyed
        // after the secrets, which keeps that address valid. The encrypted key is the plain one
        // with a prefix: "PWD" becomes "Encrypted_PWD".
        explicit SecretDSNConfiguration(Kelvo::Support::ILogger* in_logger) : TestDSNConfiguration(in_logger)
        {
            for (const char* key : {"PWD", "ProxyPWD", "ClientPrivateKeyPWD", "Auth_Client_Secret", "Auth_AccessToken",
                                    "keyFilePassword"})
            {
                m_secrets.emplace_back(std::make_unique<DSEncryptedConfiguration>(
                    &GetSettings(), in_logger, GetRequestType(),
                    DSEncryptedConfigSetting(DSEncryptionSettings::ForStoredPasswords(), W(key),
                                             W(std::string("Encrypted_") + key), false)));
            }
        }

        // The index follows the order of the key list in the constructor, so 0 is PWD and 1 is
        // ProxyPWD. It is not checked against the size.
        DSEncryptedConfiguration& Secret(std::size_t in_index)
        {
            return *m_secrets[in_index];
        }

    protected:
        // Runs within Load once the map is filled, so the plain values are there as soon as Load
        // returns.
        void InitializeAfterLoad(const Kelvo::Support::kelvo_wstring&) override
        {
            for (auto& secret : m_secrets)
            {
                secret->InitializeAfterLoad();
            }
        }

        // Runs within Save before the section is written, so that the file receives the encrypted
        // entries in place of the plain ones.
        void FinalizeBeforeSave() override
        {
            for (auto& secret : m_secrets)
            {
                secret->FinalizeBeforeSave();
            }
        }

    private:
        std::vector<std::unique_ptr<DSEncryptedConfiguration>> m_secrets;
    };

    TEST(DSEncryptedConfigurationTest, SavedDsnHoldsNoSecretInClear)
    {
        RunInOwnProcess([] {
            DsnStore store;
            const char* const keys[] = {"PWD", "ProxyPWD", "ClientPrivateKeyPWD", "Auth_Client_Secret", "Auth_AccessToken",
                                        "keyFilePassword"};
            RecordingLogger logger;
            {
                SecretDSNConfiguration configuration(&logger);
                std::vector<std::string> attributes = {"DSN=Secrets"};
                for (const char* key : keys)
                {
                    // All values share the start "value-of-", so a single search of the file finds
                    // any of them in clear.
                    attributes.push_back(std::string(key) + "=value-of-" + key);
                }
                configuration.Load(Attributes(attributes));
                // PWD is switched on and ProxyPWD off; the other four keep their initial setting.
                // Those four must still come back after the reload, so encryption has to be on for
                // them without being asked for.
                configuration.Secret(0).SetEncryptConfigVal(true);
                configuration.Secret(1).SetEncryptConfigVal(false);
                configuration.Save();
            }
            const std::string ini = store.UserIni();
            EXPECT_THAT(ini, Not(HasSubstr("value-of-")));
            EXPECT_THAT(ini, Not(HasSubstr("Encrypted_ProxyPWD"))) << "encryption off: not saved at all";
            SecretDSNConfiguration reloaded(&logger);
            reloaded.Load(Attributes({"DSN=Secrets"}));
            for (const char* key : keys)
            {
                if (std::string(key) == "ProxyPWD")
                {
                    // It was never saved, in either form, so the reload has nothing to decrypt and
                    // the value is empty.
                    EXPECT_EQ("", U8(reloaded.GetValue(W(key))));
                    continue;
                }
                EXPECT_EQ(std::string("value-of-") + key, U8(reloaded.GetValue(W(key)))) << key;
            }

            // A stored value this user cannot read goes back to the file as it was (changed
            // through the installer, which reads the file afresh after its own writes).
            const std::string saved = store.UserIni();
            const std::string marker = "Encrypted_PWD=";
            const std::size_t at = saved.find(marker + "DPAPI_");
            ASSERT_NE(std::string::npos, at);
            // Takes the text between the marker and the end of its line. The marker has 14
            // characters, so a line running from 100 to a break at 200 gives 86 characters
            // starting at 114.
            std::string tampered = saved.substr(at + marker.size(), saved.find('\n', at) - at - marker.size());
            // Position 10 lies behind the six characters of "DPAPI_", so the text still looks like
            // a stored value and only its content is damaged.
            tampered[10] = (tampered[10] == '0') ? '1' : '0';
            ASSERT_TRUE(Kelvo::DSI::ODBCInstaller::WritePrivateProfileString("Secrets", "Encrypted_PWD", tampered.c_str(),
                                                                              "odbc.ini", nullptr));
            {
                SecretDSNConfiguration damaged(&logger);
                damaged.Load(Attributes({"DSN=Secrets"}));
                EXPECT_EQ("", U8(damaged.GetValue(W("PWD"))));
                // Nothing was decrypted and PWD is empty, yet this save rewrites the section. The
                // damaged text has to be written back unchanged, not replaced by an encrypted
                // empty value or dropped.
                damaged.Save();
            }
            EXPECT_THAT(store.UserIni(), HasSubstr(marker + tampered));
        });
    }
}
