/*
 * Checks the proxy and SSL parts of a DSN model directly on a settings map. Each configuration
 * gets a pointer to the map and a struct with the key names to use, so a test sets up entries in
 * the map, calls the configuration and looks at the same map again. The SSL tests put two key sets
 * over one map: the prefixed set reads the main entry where its own is missing, while a write goes
 * to the prefixed entry. The password warning comes back as a text, and a NULL text means there is
 * nothing to warn about.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSNConfigTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLConfiguration.h"

namespace
{
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::DriverSupport::DSEncryptionSettings;
    using Kelvo::DriverSupport::DSNPropertyList;
    using Kelvo::DriverSupport::DSNSettingsMap;
    using Kelvo::DriverSupport::DSProxyConfiguration;
    using Kelvo::DriverSupport::DSProxySettingKeys;
    using Kelvo::DriverSupport::DSSSLConfiguration;
    using Kelvo::DriverSupport::DSSSLSettingKeys;
    using Kelvo::DriverSupport::DSUidPwdSettingKeys;
    using KelvoTest::RecordingLogger;
    using KelvoTest::U8;
    using KelvoTest::W;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;

    // The configuration finds its map entries by these names, so the literals the tests use for
    // the map must agree with them.
    DSProxySettingKeys ProxyKeys()
    {
        DSProxySettingKeys keys;
        keys.m_credentialKeys.m_encryptionSettings = DSEncryptionSettings::ForStoredPasswords();
        keys.m_credentialKeys.m_uidKey = W("ProxyUID");
        keys.m_credentialKeys.m_pwdKey = W("ProxyPWD");
        keys.m_credentialKeys.m_encryptedPwdKey = W("ProxyEncryptedPWD");
        keys.m_useProxyKey = W("UseProxy");
        keys.m_proxyHostKey = W("ProxyHost");
        keys.m_proxyPortKey = W("ProxyPort");
        keys.m_nonProxyHostsKey = W("ProxyIgnoreList");
        keys.m_proxyAuthTypeKey = W("ProxyAuthType");
        keys.m_krbRealmKey = W("ProxyKrbRealm");
        keys.m_krbServiceNameKey = W("ProxyKrbServiceName");
        keys.m_krbHostFqdnKey = W("ProxyKrbHostFQDN");
        return keys;
    }

    // Keeps the order of the list, because defaults are compared by position. A NULL value shows
    // up as "<null>".
    std::vector<std::string> Keys(const DSNPropertyList& in_list)
    {
        std::vector<std::string> keys;
        for (const auto& entry : in_list)
        {
            keys.push_back(U8(entry.first) + "=" + U8(entry.second));
        }
        return keys;
    }

    int ErrorLines(const RecordingLogger& in_logger)
    {
        int errors = 0;
        for (const auto& entry : in_logger.Entries())
        {
            // Counts by the name of the logger call, so warnings and information lines add
            // nothing.
            errors += (entry.m_operation == "LogError") ? 1 : 0;
        }
        return errors;
    }

    TEST(DSProxyConfigurationTest, AuthenticationType)
    {
        const DSProxySettingKeys keys = ProxyKeys();
        // Each row holds the stored text, the type expected and the number of error lines
        // expected. Numbers outside 0 to 2 such as "3" and "-1" become 0 silently; "Basic" is no
        // number, becomes 0 as well and logs one error.
        const std::vector<std::tuple<const char*, int, int>> cases = {
            {nullptr, 0, 0}, {"1", 1, 0}, {"2", 2, 0}, {"3", 0, 0}, {"-1", 0, 0}, {"Basic", 0, 1}};
        for (const auto& [value, expected, errors] : cases)
        {
            DSNSettingsMap map;
            // A nullptr row leaves the key out of the map altogether.
            if (nullptr != value)
            {
                map[W("ProxyAuthType")] = W(value);
            }
            RecordingLogger logger;
            DSProxyConfiguration proxy(&map, &logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, keys);
            EXPECT_EQ(expected, proxy.GetProxyAuthType()) << (value ? value : "<absent>");
            EXPECT_EQ(errors, ErrorLines(logger)) << (value ? value : "<absent>");
            // This holds for the nullptr row too, where the test stored nothing: the configuration
            // itself adds the key.
            EXPECT_EQ(1u, map.count(W("ProxyAuthType")));
        }
    }

    TEST(DSProxyConfigurationTest, DefaultsAndPasswordWarning)
    {
        const DSProxySettingKeys keys = ProxyKeys();
        DSNSettingsMap map;
        // The logger may be null here.
        DSProxyConfiguration proxy(&map, nullptr, DSDSNConfiguration::REQUEST_CONFIG_DSN, keys);
        DSNPropertyList defaults;
        proxy.GetDefaultDriverProperties(defaults);
        EXPECT_THAT(Keys(defaults), ElementsAre("UseProxy=0", "ProxyKrbServiceName=HTTP", "ProxyKrbHostFQDN=_HOST"));

        // The warning needs three things together: a password, encryption switched off and the
        // proxy switched on. The first two are set here, so UseProxy alone decides the results
        // below.
        proxy.SetPwd(W("p"));
        proxy.SetEncryptConfigVal(false);
        proxy.SetUseProxy(W("true"));
        EXPECT_TRUE(proxy.ShowPwdNotSavedInfoMsg(nullptr).IsNull()) << "only 1 counts as on";
        proxy.SetUseProxy(W("1"));
        // The text names the key taken from m_pwdKey and the dialog in which the user can change
        // the setting.
        const std::string message = U8(proxy.ShowPwdNotSavedInfoMsg(nullptr));
        EXPECT_THAT(message, HasSubstr("The value of the ProxyPWD configuration"));
        EXPECT_THAT(message, HasSubstr("going to the Proxy Options dialog and selecting"));
    }

    /// The main endpoint's keys and the AOSS endpoint's, which fall back to the main ones.
    struct SslKeys
    {
        // m_main below stores the address of this member and m_aoss that of m_emptyPrefix. Use the
        // struct in place: the pointers in a copy would still lead to the source object.
        DSUidPwdSettingKeys m_clientKey = [] {
            DSUidPwdSettingKeys keys;
            keys.m_encryptionSettings = DSEncryptionSettings::ForStoredPasswords();
            keys.m_uidKey = W("ClientPrivateKey");
            keys.m_pwdKey = W("ClientPrivateKeyPWD");
            keys.m_encryptedPwdKey = W("EncryptedClientPrivateKeyPWD");
            keys.m_uidRequired = true;
            return keys;
        }();
        Kelvo::Support::kelvo_wstring m_emptyPrefix = W("");
        DSSSLSettingKeys m_main{Kelvo::Support::kelvo_wstring(), nullptr, true, &m_clientKey, false, false, false, false};
        // The second argument is the prefix to fall back to: "AOSS_SSL" is tried first, then
        // "SSL". The null client key means this endpoint has no password configuration at all.
        DSSSLSettingKeys m_aoss{W("AOSS_"), &m_emptyPrefix, false, nullptr, false, false, false, true};
    };

    TEST(DSSSLConfigurationTest, AossKeysFallBackAndNeverKeepAPassPhrase)
    {
        const SslKeys keys;
        DSNSettingsMap map;
        map[W("SSL")] = W("1");
        map[W("ClientPrivateKeyPWD")] = W("main");
        map[W("AOSS_ClientPrivateKeyPWD")] = W("aoss");
        map[W("AOSS_EncryptedClientPrivateKeyPWD")] = W("x");
        DSSSLConfiguration aoss(&map, nullptr, false, &keys.m_aoss, DSDSNConfiguration::REQUEST_CONFIG_DSN);
        // The map has no AOSS_SSL yet, so the "1" comes from SSL.
        EXPECT_EQ("1", U8(aoss.GetSsl()));
        aoss.SetSsl(W("0"), true);
        EXPECT_EQ("0", U8(map[W("AOSS_SSL")]));
        EXPECT_EQ("1", U8(map[W("SSL")]));
        aoss.InitializeAfterLoad();
        // Uses count because operator[] would insert the very key whose absence is checked.
        EXPECT_EQ(0u, map.count(W("AOSS_TrustedCerts"))) << "no library path in a DSN";
        EXPECT_EQ(0u, map.count(W("TrustedCerts")));
        // Both forms of the prefixed pass phrase, plain and encrypted, are erased before a save.
        // The main endpoint's entry stays, as it belongs to the other key set.
        aoss.FinalizeBeforeSave();
        EXPECT_EQ(0u, map.count(W("AOSS_ClientPrivateKeyPWD")));
        EXPECT_EQ(0u, map.count(W("AOSS_EncryptedClientPrivateKeyPWD")));
        EXPECT_EQ("main", U8(map[W("ClientPrivateKeyPWD")]));
        EXPECT_EQ(nullptr, aoss.GetClientKeyPwdConfiguration());
    }

    TEST(DSSSLConfigurationTest, MainEndpointPassPhraseWarning)
    {
        const SslKeys keys;
        // The password and the encryption setting are the same in both passes. With TwoWaySSL at
        // "0" the warning is left out.
        for (const char* twoWay : {"1", "0"})
        {
            DSNSettingsMap map;
            map[W("SSL")] = W("1");
            map[W("TwoWaySSL")] = W(twoWay);
            DSSSLConfiguration ssl(&map, nullptr, true, &keys.m_main, DSDSNConfiguration::REQUEST_CONFIG_DSN);
            // ASSERT rather than EXPECT, since the pointer is dereferenced below.
            ASSERT_NE(nullptr, ssl.GetClientKeyPwdConfiguration());
            ssl.SetClientPrivateKeyPassword(W("phrase"));
            ssl.GetClientKeyPwdConfiguration()->SetEncryptConfigVal(false);
            const std::string message = U8(ssl.ShowPwdNotSavedInfoMsg(nullptr));
            if (std::string(twoWay) == "1")
            {
                EXPECT_THAT(message, HasSubstr("ClientPrivateKeyPWD"));
                EXPECT_THAT(message, HasSubstr("going to the SSL Options dialog and selecting"));
                EXPECT_THAT(message, HasSubstr("Password Options button"));
            }
            else
            {
                EXPECT_EQ("<null>", message);
            }
        }
    }

    TEST(DSSSLConfigurationTest, Defaults)
    {
        const SslKeys keys;
        DSNSettingsMap map;
        for (const bool minTls : {false, true})
        {
            // Without a key struct the client-key defaults are missing, and the third argument
            // alone decides whether Min_TLS is listed.
            DSSSLConfiguration bare(&map, nullptr, minTls, nullptr, DSDSNConfiguration::REQUEST_CONFIG_DSN);
            DSNPropertyList defaults;
            bare.GetDefaultDriverProperties(defaults);
            std::vector<std::string> expected = {"SSL=0",
                                                 "AllowHostNameCNMismatch=0",
                                                 "AllowSelfSignedServerCert=0",
                                                 "UseSystemTrustStore=0",
                                                 "CheckCertRevocation=1",
                                                 "AllowInvalidCACert=0"};
            if (minTls)
            {
                expected.push_back("Min_TLS=1.2");
            }
            // Compares whole vectors, so a changed order or an extra default fails as well.
            EXPECT_EQ(expected, Keys(defaults));
        }
        DSSSLConfiguration main(&map, nullptr, false, &keys.m_main, DSDSNConfiguration::REQUEST_CONFIG_DSN);
        DSNPropertyList defaults;
        main.GetDefaultDriverProperties(defaults);
        // With a client key struct the list grows by TwoWaySSL, placed at the end.
        EXPECT_EQ("TwoWaySSL=0", Keys(defaults).back());
    }
}
