/*
 * Checks how the setup configuration turns incoming connection or DSN settings into stored ones:
 * the clean-up of a prompt's answer, the defaults for a new DSN, older key names and the notice
 * about an unsaved password. Prompt() takes a case through load, edit and save, and ValueIn()
 * reads the outcome as text, with "<absent>" for a missing key, so that a table can tell an empty
 * value from no value. DefaultsOf() turns the defaults list into a map and reports repeated keys.
 * Bodies that set up hives or choose the product run through RunInOwnProcess.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DriverCommon/TolvaSettingKeys.h"
#include "Setup/TolvaConfiguration.h"
#include "Support/RecordingLogger.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/ProductFileTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSNConfigTestSupport.h"

namespace
{
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::DriverSupport::DSNPropertyList;
    using Kelvo::Support::ConnectionSettingMap;
    using Kelvo::Support::Variant;
    using Kelvo::Tolva::TolvaConfiguration;
    using KelvoTest::RecordingLogger;
    using KelvoTest::U8;
    using KelvoTest::W;
    using ::testing::HasSubstr;

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    ConnectionSettingMap Settings(const Pairs& in_pairs)
    {
        ConnectionSettingMap settings;
        for (const auto& [key, value] : in_pairs)
        {
            settings[W(key)] = Variant(W(value));
        }
        return settings;
    }

    /// A connection prompt loaded from in_connection, edited by in_edit (key, value; a value of
    /// "<erase>" removes the key), then handed back: what the connection receives.
    ConnectionSettingMap Prompt(const Pairs& in_connection, const Pairs& in_edit)
    {
        RecordingLogger logger;
        TolvaConfiguration configuration(W(""), DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, &logger, true);
        // Loading has to come before the edits, because the clean-up asks which keys the
        // connection brought. An emptied Host is kept when the connection had "h", so that the
        // emptying reaches it, and is dropped when nothing was loaded.
        configuration.Load(Settings(in_connection), true);
        for (const auto& [key, value] : in_edit)
        {
            if (value == "<erase>")
            {
                // Erases from the settings map itself. SetValue with an empty text would leave the
                // key in place, and an empty key is a different case from a missing one.
                configuration.GetSettings().erase(W(key));
            }
            else
            {
                configuration.SetValue(W(key), W(value));
            }
        }
        ConnectionSettingMap out;
        configuration.SaveToConnectionSettings(out);
        return out;
    }

    std::string ValueIn(const ConnectionSettingMap& in_settings, const std::string& in_key)
    {
        const auto found = in_settings.find(W(in_key));
        return (in_settings.end() == found) ? "<absent>" : U8(found->second.GetWString());
    }

    // Each row is one connection, one set of edits and one key to look up. For a key that is empty
    // or equal to its default, it matters whether the connection brought it. The mechanism decides
    // separately about the Kerberos and OAuth keys, even those the connection brought. An emptied
    // Schema stays although nothing was loaded for it.
    TEST(TolvaConfigurationTest, CleanUpOfAPromptsAnswer)
    {
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            struct Case
            {
                const char* m_name;
                Pairs m_connection;
                Pairs m_edit;
                const char* m_key;
                const char* m_expected;
            };
            // SocketTimeout shows the default rule: its default is 60, so an edit to 60 is dropped
            // when nothing was loaded, but kept after a loaded 120, so that the change can be
            // seen. "010" is kept beside a default of "10" because the texts differ, although the
            // numbers do not. Of the mechanisms tried, 1 and 9 keep KrbRealm, 11 keeps Auth_Flow,
            // and 3 or no mechanism drops KrbRealm.
            const Case cases[] = {
                {"an emptied key the prompt did not bring goes", {}, {{"Host", ""}}, "Host", "<absent>"},
                {"an emptied key the prompt brought stays", {{"Host", "h"}}, {{"Host", ""}}, "Host", ""},
                {"an emptied table key stays", {}, {{"Schema", ""}}, "Schema", ""},
                {"a value reset to its default stays when the prompt brought another", {{"SocketTimeout", "120"}},
                 {{"SocketTimeout", "60"}}, "SocketTimeout", "60"},
                {"a default value goes", {}, {{"SocketTimeout", "60"}}, "SocketTimeout", "<absent>"},
                {"the default text goes", {}, {{"DecimalColumnScale", "10"}}, "DecimalColumnScale", "<absent>"},
                {"comparison is by text", {}, {{"DecimalColumnScale", "010"}}, "DecimalColumnScale", "010"},
                {"an empty default goes in the second step", {}, {{"QueryTimeoutOverride", ""}}, "QueryTimeoutOverride",
                 "<absent>"},
                {"an empty default stays when the prompt brought a value", {{"QueryTimeoutOverride", "5"}},
                 {{"QueryTimeoutOverride", ""}}, "QueryTimeoutOverride", ""},
                {"no Kerberos keys without Kerberos", {{"KrbRealm", "R"}}, {{"AuthMech", "3"}}, "KrbRealm", "<absent>"},
                {"no OAuth flow without OAuth", {{"Auth_Flow", "2"}}, {{"AuthMech", "3"}}, "Auth_Flow", "<absent>"},
                {"Kerberos keeps its keys", {{"KrbRealm", "R"}}, {{"AuthMech", "1"}}, "KrbRealm", "R"},
                {"Kerberos drops the OAuth flow", {{"Auth_Flow", "2"}}, {{"AuthMech", "1"}}, "Auth_Flow", "<absent>"},
                {"OAuth keeps its flow", {{"Auth_Flow", "2"}}, {{"AuthMech", "11"}}, "Auth_Flow", "2"},
                {"OAuth drops the Kerberos keys", {{"KrbRealm", "R"}}, {{"AuthMech", "11"}}, "KrbRealm", "<absent>"},
                {"Kerberos over HTTP keeps the Kerberos keys", {{"KrbRealm", "R"}}, {{"AuthMech", "9"}}, "KrbRealm", "R"},
                // The clean-up reads the mechanism: it must not put back a key that is gone.
                {"an absent mechanism is not added", {}, {{"AuthMech", "<erase>"}}, "AuthMech", "<absent>"},
                {"an absent mechanism still drops Kerberos keys", {{"KrbRealm", "R"}}, {{"AuthMech", "<erase>"}}, "KrbRealm",
                 "<absent>"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_name);
                EXPECT_EQ(c.m_expected, ValueIn(Prompt(c.m_connection, c.m_edit), c.m_key));
            }
        });
    }

    // The encrypted property goes in with no edits and must come out under the same key with the
    // same text: neither decrypted for the connection nor encrypted a second time.
    TEST(TolvaConfigurationTest, APromptHandsAStoredPropertySecretOnInItsStoredForm)
    {
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            std::string stored;
            Kelvo::DriverSupport::DSCryptoUtils::EncryptValue(
                "Sx-ssp-4711", stored, Kelvo::DriverSupport::DSEncryptionSettings::ForStoredPasswords(), false);
            const ConnectionSettingMap out = Prompt({{"Encrypted_SSP_fs.s3a.secret.key", stored}}, {});
            EXPECT_EQ(stored, ValueIn(out, "Encrypted_SSP_fs.s3a.secret.key"));
            // The key without the Encrypted_ prefix would carry the secret in plain text.
            EXPECT_EQ("<absent>", ValueIn(out, "SSP_fs.s3a.secret.key"));
        });
    }

    // Feeds in what a prompt would clean up, an empty Host and a Kerberos realm under mechanism 3,
    // and expects to find it in the DSN. Whether the clean-up happens thus depends on the request
    // type given to the constructor.
    TEST(TolvaConfigurationTest, DsnRequestsNeverCleanUp)
    {
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            KelvoTest::DsnStore store;
            for (const std::int32_t requestType : {DSDSNConfiguration::REQUEST_ADD_DSN, DSDSNConfiguration::REQUEST_CONFIG_DSN})
            {
                RecordingLogger logger;
                TolvaConfiguration configuration(W("Test Driver"), requestType, &logger, true);
                configuration.Load(KelvoTest::Attributes({"DSN=kept", "Host=", "AuthMech=3", "KrbRealm=R"}));
                configuration.Save();
                const std::string ini = store.UserIni();
                EXPECT_THAT(ini, HasSubstr("KrbRealm=R")) << requestType;
                // The attributes hold no SocketTimeout, so this 60 is the default. A DSN spells
                // its defaults out, while a prompt's answer leaves this one out when the
                // connection did not bring the key.
                EXPECT_THAT(ini, HasSubstr("SocketTimeout=60")) << requestType;
                EXPECT_THAT(ini, HasSubstr("Host=")) << requestType;
            }
        });
    }

    /// The defaults list as key=value, and the keys in it more than once.
    std::map<std::string, std::string> DefaultsOf(const DSNPropertyList& in_list, std::vector<std::string>& out_twice)
    {
        std::map<std::string, std::string> values;
        for (const auto& [key, value] : in_list)
        {
            // emplace keeps the first value and reports false for a key already there. A key met
            // three times is therefore listed twice in out_twice, and the map holds the value of
            // its first entry.
            if (!values.emplace(U8(key), U8(value)).second)
            {
                out_twice.push_back(U8(key));
            }
        }
        return values;
    }

    // Checks the defaults from three sides, once for each product variant: the SSL and proxy pages
    // against the rows of their keys, the list against the fixed table below, and the list against
    // every row of GetTolvaSettingKeys(). The table pins the actual texts, while walking the rows
    // covers a new key without a change here.
    TEST(TolvaConfigurationTest, TheDsnDefaultsAreTheRowsAndWhatTheProductDecides)
    {
        struct Case
        {
            const char* m_key;
            const char* m_standard;
            const char* m_oci;
        };
        // The product's part (nullptr: not written), then rows the product leaves alone.
        const Case cases[] = {
            {"Port", "10000", "443"},
            {"SparkServerType", "3", "4"},
            {"AuthMech", "2", "0"},
            {"GetTablesWithQuery", "0", "0"},
            {"DefaultStringColumnLength", "255", "255"},
            {"ThriftTransport", nullptr, "2"},
            {"Catalog", nullptr, "hive"},
            {"HTTPPath", nullptr, "cliservice"},
            {"CaseInsensitiveMetadataFilter", "0", "0"},
            {"IgnoreTablesMetadataFromAllSchemas", "0", "0"},
            {"Schema", "default", "default"},
            {"MaxBytesPerFetchRequest", "300 MB", "300 MB"},
            {"QueryTimeoutOverride", "", ""},
            {"SSL", "0", "1"},
            {"ProxyKrbServiceName", "HTTP", "HTTP"},
        };
        for (const bool oci : {false, true})
        {
            SCOPED_TRACE(oci ? "the OCI variant" : "the standard product");
            // The product choice is static state, read back through IsOCIDriver(), so each variant
            // gets its own process and cannot meet the choice of the other.
            KelvoTest::RunInOwnProcess([&] {
                const KelvoTest::ScopedProductFile file(KelvoTest::EncryptProductText(
                    "<?xml version=\"1.0\"?>\n<product><driver-name>Kelvo Quarventis OCI ODBC Driver</driver-name></product>"));
                if (oci)
                {
                    Kelvo::Tolva::TolvaUtils::InitializeProduct(file.Name());
                }
                else
                {
                    Kelvo::Tolva::TolvaUtils::InitializeProduct();
                }
                ASSERT_EQ(oci, Kelvo::Tolva::TolvaUtils::IsOCIDriver());
                TolvaConfiguration configuration(W(""), DSDSNConfiguration::REQUEST_ADD_DSN, nullptr, true);
                DSNPropertyList list;
                configuration.GetDefaultDriverProperties(list);
                // The pages' own defaults agree with the rows of their keys.
                DSNPropertyList pages;
                configuration.GetSSLConfig().GetDefaultDriverProperties(pages);
                configuration.GetProxyConfig().GetDefaultDriverProperties(pages);
                for (const auto& [key, value] : pages)
                {
                    for (const Kelvo::Tolva::TolvaSettingKey* const row : Kelvo::Tolva::GetTolvaSettingKeys())
                    {
                        // Key names match without regard to case. SSL is left out for OCI, where
                        // the expected default is "1" by the product's decision and the page's own
                        // default is not held to it.
                        if (row->Name().CaseInsensitiveEquals(key) && (!oci || (U8(key) != "SSL")))
                        {
                            EXPECT_EQ(U8(value), U8(TolvaConfiguration::GetDsnDefault(*row))) << U8(key);
                        }
                    }
                }
                std::vector<std::string> twice;
                const std::map<std::string, std::string> defaults = DefaultsOf(list, twice);
                EXPECT_THAT(twice, ::testing::IsEmpty()) << "one default per key";
                for (const Case& c : cases)
                {
                    SCOPED_TRACE(c.m_key);
                    const char* const expected = oci ? c.m_oci : c.m_standard;
                    const auto found = defaults.find(c.m_key);
                    if (nullptr == expected)
                    {
                        EXPECT_EQ(defaults.end(), found);
                    }
                    else
                    {
                        // ASSERT, because found is dereferenced next and must not be the end
                        // iterator.
                        ASSERT_NE(defaults.end(), found);
                        EXPECT_EQ(expected, found->second);
                    }
                }
                // Every row's default is written; under the standard product, as the row says.
                for (const Kelvo::Tolva::TolvaSettingKey* const key : Kelvo::Tolva::GetTolvaSettingKeys())
                {
                    SCOPED_TRACE(key->Utf8Name());
                    const Kelvo::Support::kelvo_wstring value = TolvaConfiguration::GetDsnDefault(*key);
                    const auto found = defaults.find(key->Utf8Name());
                    // A null default and a missing key have to go together. Null means that
                    // nothing is written, whereas an empty default, such as that of
                    // QueryTimeoutOverride, is written as an empty value.
                    EXPECT_EQ(value.IsNull(), defaults.end() == found);
                    if (!value.IsNull() && (defaults.end() != found))
                    {
                        EXPECT_EQ(U8(value), found->second);
                    }
                    // The OCI variant may replace a row's own text, as it does for Port with 443
                    // instead of 10000, so m_dsnDefault is compared only for the standard product.
                    if (!oci)
                    {
                        EXPECT_EQ(nullptr == key->m_dsnDefault, value.IsNull());
                        if (nullptr != key->m_dsnDefault)
                        {
                            EXPECT_EQ(U8(Kelvo::Support::kelvo_wstring(key->m_dsnDefault)), U8(value));
                        }
                    }
                }
                if (oci)
                {
                    EXPECT_EQ("cliservice", U8(configuration.GetHTTPPropertiesConfig().m_httpPath));
                    EXPECT_EQ("1", U8(configuration.GetSSLConfig().GetSsl())) << "the OCI variant always uses TLS";
                }
            });
        }
    }

    // A default that the product decides must not be cleaned up. Port is 10000 in one variant and
    // 443 in the other, so leaving it out of an answer would not say which value was shown.
    TEST(TolvaConfigurationTest, ThePromptsCleanUpLeavesTheProductsDefaultsAlone)
    {
        std::vector<std::string> cleaned;
        for (const Kelvo::Tolva::TolvaSettingKey* const key : TolvaConfiguration::GetCleanedUpDefaults())
        {
            EXPECT_NE(nullptr, key->m_dsnDefault) << key->Utf8Name();
            cleaned.push_back(key->Utf8Name());
        }
        // The exact count notices a key that is added to or dropped from the clean-up; a
        // deliberate change there has to be repeated here.
        EXPECT_EQ(30u, cleaned.size()) << "the 29 of old and CaseInsensitiveMetadataFilter";
        for (const char* product : {"Port", "SparkServerType", "AuthMech", "GetTablesWithQuery", "DefaultStringColumnLength"})
        {
            EXPECT_EQ(cleaned.end(), std::find(cleaned.begin(), cleaned.end(), product)) << product;
        }
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            // A product default the prompt shows goes back to the connection as shown.
            EXPECT_EQ("10000", ValueIn(Prompt({}, {{"Port", "10000"}}), "Port"));
            EXPECT_EQ("2", ValueIn(Prompt({}, {{"AuthMech", "2"}}), "AuthMech"));
            EXPECT_EQ("<absent>", ValueIn(Prompt({}, {{"CaseInsensitiveMetadataFilter", "0"}}), "CaseInsensitiveMetadataFilter"));
        });
    }

    TEST(TolvaConfigurationTest, LegacyKeysAndServerTypeNames)
    {
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            struct Case
            {
                Pairs m_connection;
                const char* m_key;
                const char* m_expected;
            };
            // CAIssuedCertNamesMismatch fills AllowHostNameCNMismatch only when that key is not
            // given itself, whichever of the two holds 1, and it stays readable under its own
            // name. Server type names become numbers, SparkThriftServer 3 and SharkServer 1, while
            // the number 7 and the unknown text Bogus stay as they came.
            const Case cases[] = {
                {{{"CAIssuedCertNamesMismatch", "1"}}, "AllowHostNameCNMismatch", "1"},
                {{{"CAIssuedCertNamesMismatch", "1"}}, "CAIssuedCertNamesMismatch", "1"},
                {{{"CAIssuedCertNamesMismatch", "1"}, {"AllowHostNameCNMismatch", "0"}}, "AllowHostNameCNMismatch", "0"},
                {{{"CAIssuedCertNamesMismatch", "0"}, {"AllowHostNameCNMismatch", "1"}}, "AllowHostNameCNMismatch", "1"},
                {{{"SparkServerType", "SparkThriftServer"}}, "SparkServerType", "3"},
                {{{"SparkServerType", "SharkServer"}}, "SparkServerType", "1"},
                {{{"SparkServerType", "7"}}, "SparkServerType", "7"},
                {{{"SparkServerType", "Bogus"}}, "SparkServerType", "Bogus"},
            };
            for (const Case& c : cases)
            {
                // Two const char* cannot be added, so the middle part is made a std::string.
                // front() needs at least one pair, which each row here has.
                SCOPED_TRACE(c.m_key + std::string("=") + c.m_connection.front().second);
                TolvaConfiguration configuration(W(""), DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, nullptr, true);
                configuration.Load(Settings(c.m_connection), true);
                EXPECT_EQ(c.m_expected, U8(configuration.GetValue(W(c.m_key))));
            }
            // The older key name of the client key's pass phrase.
            TolvaConfiguration configuration(W(""), DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, nullptr, true);
            configuration.Load(Settings({{"ClientPrivateKeyPassword", "phrase"}}), true);
            EXPECT_EQ("phrase", U8(configuration.GetValue(W("ClientPrivateKeyPWD"))));
        });
    }

    // A getter that looked its key up with operator[] would leave an empty entry behind, and an
    // unset key would then count as set. The last step writes through a setter and reads with
    // another spelling, since key lookup ignores case.
    TEST(TolvaConfigurationTest, GettersNeverAddKeys)
    {
        TolvaConfiguration configuration(W(""), DSDSNConfiguration::REQUEST_ADD_DSN, nullptr, true);
        EXPECT_EQ("", U8(configuration.GetZKNamespace()));
        EXPECT_EQ(0u, configuration.GetSettings().count(W("ZKNamespace")));
        configuration.SetWebHDFSPort(W("1"));
        EXPECT_EQ("1", U8(configuration.GetValue(W("webhdfsport"))));
    }

    TEST(TolvaConfigurationTest, PasswordNoticesWhateverTheServerTypeText)
    {
        KelvoTest::RunInOwnProcess([] {
            KelvoTest::ScopedHives hives;
            struct Case
            {
                const char* m_serverType;
                bool m_mainNotice;
            };
            // A text the main dialog would show as type 3 gets type 3's notices; only the OCI
            // types have no user name and password.
            for (const Case& c : {Case{"3", true}, Case{"SparkThriftServer", true}, Case{"Bogus", true}, Case{"", true},
                                  Case{"4", false}, Case{"5", false}})
            {
                SCOPED_TRACE(c.m_serverType);
                RecordingLogger logger;
                TolvaConfiguration configuration(W("Test Driver"), DSDSNConfiguration::REQUEST_CONFIG_DSN, &logger, true);
                // Mechanism 3, a password and encryption turned off stay the same in each case, so
                // the server type alone decides whether the notice is due.
                configuration.SetAuthMech(W("3"));
                configuration.SetSparkServerType(W(c.m_serverType));
                configuration.GetUidPwdConfig().SetPwd(W("secret"));
                configuration.GetUidPwdConfig().SetEncryptConfigVal(false);
                // "Bogus" and "" are not numbers, so a conversion that throws on them would show
                // here.
                EXPECT_NO_THROW(configuration.ShowPwdNotSavedInfoMsg(nullptr));
                bool noticed = false;
                for (const auto& entry : logger.Entries())
                {
                    noticed = noticed || (std::string::npos != entry.m_message.find("The value of the PWD configuration"));
                }
                EXPECT_EQ(c.m_mainNotice, noticed);
            }
        });
    }
}
