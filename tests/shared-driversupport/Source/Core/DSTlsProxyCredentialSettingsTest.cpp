/*
 * Turns lists of connection settings into TLS, proxy and user/password settings through
 * DSConnectionUtils and checks the results, including what is raised when a required setting is
 * absent. KeySets supplies the setting names, prefixes and fallbacks, and the fixture keeps it
 * alive next to a recording logger and the shared setting properties. The Read functions fill
 * settings from a request map, while the Update functions fill a response map that marks settings
 * as required or optional. Both directions take the same key sets, so changing a set can shift the
 * expectations of both.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    // Prefix and key names are stored apart, so "AOSS_" with "UID" stands for the setting
    // "AOSS_UID". The alternate set is kept as a pointer and must outlive the returned keys.
    DSUidPwdSettingKeys UidPwdKeys(const char16_t* in_prefix, const char16_t* in_uid, const char16_t* in_pwd,
                                   const char16_t* in_encryptedPwd, bool in_uidRequired, bool in_pwdRequired,
                                   const DSUidPwdSettingKeys* in_alternate = nullptr)
    {
        DSUidPwdSettingKeys keys;
        keys.m_encryptionSettings = DSEncryptionSettings::ForStoredPasswords();
        keys.m_keyPrefix = kelvo_wstring(in_prefix);
        keys.m_uidKey = kelvo_wstring(in_uid);
        keys.m_pwdKey = kelvo_wstring(in_pwd);
        keys.m_encryptedPwdKey = kelvo_wstring(in_encryptedPwd);
        keys.m_uidRequired = in_uidRequired;
        keys.m_pwdRequired = in_pwdRequired;
        keys.m_alternateKeys = in_alternate;
        return keys;
    }

    /// The key sets the driver core hands over.
    class KeySets
    {
    public:
        // The private key reuses the user/password shape: the key path sits in the uid slot and
        // its password in the pwd slot. The flags true and false make the path required and the
        // password optional.
        DSUidPwdSettingKeys m_clientKey =
            UidPwdKeys(u"", u"ClientPrivateKey", u"ClientPrivateKeyPWD", u"EncryptedClientPrivateKeyPWD", true, false);
        DSUidPwdSettingKeys m_main = UidPwdKeys(u"", u"UID", u"PWD", u"EncryptedPWD", true, true);
        // Holds the address of m_main, so a credential missing under "AOSS_" can be found under
        // the bare name. Use a KeySets in place: a copy's m_aoss would still point at the m_main
        // of the source object.
        DSUidPwdSettingKeys m_aoss = UidPwdKeys(u"AOSS_", u"UID", u"PWD", u"EncryptedPWD", true, true, &m_main);
        // A member rather than a temporary because the TLS key sets take the alias prefix by
        // address.
        kelvo_wstring m_emptyAliasPrefix{u""};
        // The third argument allows two-way TLS, which is why the client key set has to be passed
        // with it.
        DSSSLSettingKeys m_mainTls{kelvo_wstring(), nullptr, true, &m_clientKey, false, false, false, false};
        DSSSLSettingKeys m_aossTls{kelvo_wstring(u"AOSS_"), &m_emptyAliasPrefix, false, nullptr, false, false, false, true};
        // Filled in a lambda that runs at once, since the fields are assigned one by one. Neither
        // credential is required, so a proxy without a user name is still accepted.
        DSProxySettingKeys m_proxy = [] {
            DSProxySettingKeys keys;
            keys.m_credentialKeys = UidPwdKeys(u"", u"ProxyUID", u"ProxyPWD", u"ProxyEncryptedPWD", false, false);
            keys.m_useProxyKey = kelvo_wstring(u"UseProxy");
            keys.m_proxyHostKey = kelvo_wstring(u"ProxyHost");
            keys.m_proxyPortKey = kelvo_wstring(u"ProxyPort");
            keys.m_nonProxyHostsKey = kelvo_wstring(u"ProxyIgnoreList");
            keys.m_proxyAuthTypeKey = kelvo_wstring(u"ProxyAuthType");
            keys.m_krbRealmKey = kelvo_wstring(u"ProxyKrbRealm");
            keys.m_krbServiceNameKey = kelvo_wstring(u"ProxyKrbServiceName");
            keys.m_krbHostFqdnKey = kelvo_wstring(u"ProxyKrbHostFQDN");
            return keys;
        }();
    };

    // GoogleTest builds a new fixture for each test, so logged messages and settings from one test
    // do not reach the next.
    class DSTlsSettingsTest : public ::testing::Test
    {
    protected:
        // Starts from default-constructed settings, so whatever the reader leaves alone keeps its
        // default. The proxy keys are passed as well, which lets one call fill both the TLS fields
        // and m_proxy.
        DSSSLSettings Read(const std::vector<std::pair<std::string, std::string>>& in_pairs, const DSSSLSettingKeys& in_keys,
                           bool in_sslAlwaysOn = false)
        {
            DSSSLSettings settings;
            DSConnectionUtils::ReadSslConnectionSettings(Settings(in_pairs), settings, &m_logger, in_keys, in_sslAlwaysOn,
                                                         m_properties, &m_keys.m_proxy);
            return settings;
        }

        KelvoTest::ScopedDriverSettings m_driverSettings;
        // Collects the messages of all reads made in a test, so checks on it search the entries
        // instead of relying on a position.
        KelvoTest::RecordingLogger m_logger;
        DSConnectionSettingProperties m_properties;
        KeySets m_keys;
    };

    // The other settings ask for non-default values on purpose: if the reader looked at them in
    // spite of "SSL" being 0, "Min_TLS" 1.3 would give 3 instead of 2.
    TEST_F(DSTlsSettingsTest, WithoutTlsEveryDefaultStays)
    {
        // Fields without a fixed expectation are compared with a fresh object, so the test follows
        // a change of those defaults.
        const DSSSLSettings defaults;
        const DSSSLSettings read = Read({{"SSL", "0"}, {"AllowSelfSignedServerCert", "1"}, {"Min_TLS", "1.3"},
                                        {"UseSystemTrustStore", "1"}}, m_keys.m_mainTls);
        EXPECT_FALSE(read.m_enableSSL);
        EXPECT_FALSE(read.m_allowSelfSigned);
        EXPECT_EQ(2, read.m_minTlsVersion);
        EXPECT_EQ(defaults.m_useSystemTrustStore, read.m_useSystemTrustStore);
        EXPECT_EQ(defaults.m_checkCertRevocation, read.m_checkCertRevocation);
        EXPECT_EQ(nullptr, read.m_crlCache);
        EXPECT_EQ(nullptr, read.m_crlCacheLock);
        EXPECT_EQ(nullptr, read.m_proxy);
        // Forced on by the caller, "SSL" is not read.
        EXPECT_TRUE(Read({{"SSL", "0"}}, m_keys.m_mainTls, true).m_enableSSL);
    }

    TEST_F(DSTlsSettingsTest, TrustStoreChoices)
    {
        const DSSSLSettings fallback = Read({{"SSL", "1"}}, m_keys.m_mainTls);
        EXPECT_TRUE(fallback.m_enableSSL);
        // No cacerts.pem beside the program: the system CA bundle.
        EXPECT_EQ("", fallback.m_trustedCaCertsPemFile);
        // The settings refer to the cache that DSGetCrlCache returns instead of holding one of
        // their own, hence the comparison of addresses.
        EXPECT_NE(nullptr, fallback.m_crlCache);
        EXPECT_EQ(&DSGetCrlCache(), fallback.m_crlCache);
        // Only the path text is compared; the test does not create that file.
        EXPECT_EQ("/etc/ca.pem", Read({{"SSL", "1"}, {"TrustedCerts", "/etc/ca.pem"}}, m_keys.m_mainTls).m_trustedCaCertsPemFile);

        // The system trust store takes precedence over "TrustedCerts": the path is given here, yet
        // the PEM file stays empty.
        const DSSSLSettings system = Read({{"SSL", "1"}, {"UseSystemTrustStore", "1"}, {"TrustedCerts", "/etc/ca.pem"},
                                           {"UseWincrypt", "1"}, {"EnableCRLCache", "0"}}, m_keys.m_mainTls);
        EXPECT_TRUE(system.m_useSystemTrustStore);
        EXPECT_EQ("", system.m_trustedCaCertsPemFile);
        EXPECT_FALSE(system.m_enableCrlCache);
        EXPECT_FALSE(system.m_allowSelfSigned);

        // Self-signed certificates are let through by this setting only together with the system
        // trust store. The same setting with "UseSystemTrustStore" 0 has no effect, as the next
        // check shows.
        EXPECT_TRUE(Read({{"SSL", "1"}, {"UseSystemTrustStore", "1"}, {"IsSystemTrustStoreAlwaysAllowSelfSigned", "1"}},
                         m_keys.m_mainTls)
                        .m_allowSelfSigned);
        EXPECT_FALSE(Read({{"SSL", "1"}, {"UseSystemTrustStore", "0"}, {"IsSystemTrustStoreAlwaysAllowSelfSigned", "1"}},
                          m_keys.m_mainTls)
                         .m_allowSelfSigned);
    }

    TEST_F(DSTlsSettingsTest, RevocationMinimumVersionAndPrefixedKeys)
    {
        // Accepting an undetermined result depends on the revocation check: with the check off,
        // the 1 is ignored.
        EXPECT_FALSE(Read({{"SSL", "1"}, {"CheckCertRevocation", "0"}, {"AcceptUndeterminedRevocation", "1"}}, m_keys.m_mainTls)
                         .m_acceptUndeterminedRevocation);
        EXPECT_TRUE(Read({{"SSL", "1"}, {"CheckCertRevocation", "1"}, {"AcceptUndeterminedRevocation", "1"}}, m_keys.m_mainTls)
                        .m_acceptUndeterminedRevocation);
        // Surrounding blanks are dropped, so " 1.3 " yields 3. A value in another spelling, such
        // as "TLSv1.3" below, is not recognised and leaves the default of 2.
        EXPECT_EQ(3, Read({{"SSL", "1"}, {"Min_TLS", " 1.3 "}}, m_keys.m_mainTls).m_minTlsVersion);
        EXPECT_EQ(2, Read({{"SSL", "1"}, {"Min_TLS", "TLSv1.3"}}, m_keys.m_mainTls).m_minTlsVersion);

        // The prefixed key wins, the bare one serves as alias; "SSL" has no alias.
        EXPECT_TRUE(Read({{"AOSS_SSL", "1"}, {"AOSS_AllowSelfSignedServerCert", "1"}, {"AllowSelfSignedServerCert", "0"}},
                         m_keys.m_aossTls)
                        .m_allowSelfSigned);
        // With no prefixed key present, the bare one supplies the value.
        EXPECT_TRUE(Read({{"AOSS_SSL", "1"}, {"AllowSelfSignedServerCert", "1"}}, m_keys.m_aossTls).m_allowSelfSigned);
        // The bare switch must not turn on TLS for the prefixed set, or the main connection's
        // choice would leak into the other one.
        EXPECT_FALSE(Read({{"SSL", "1"}}, m_keys.m_aossTls).m_enableSSL);
        // Two-way TLS is not read under a key set that does not allow it.
        EXPECT_FALSE(Read({{"AOSS_SSL", "1"}, {"AOSS_TwoWaySSL", "1"}}, m_keys.m_aossTls).m_twoWaySsl);
    }

    TEST_F(DSTlsSettingsTest, TwoWayTlsNeedsItsClientKey)
    {
        // The key set checks itself on construction: allowing two-way TLS with a null client key
        // set raises before any setting is read. With the third argument false, the same null
        // pointer is accepted.
        EXPECT_EQ("DSClientPrivateKeyPropsNeededError", CaptureFailure([] {
                      DSSSLSettingKeys keys(kelvo_wstring(), nullptr, true, nullptr, false, false, false, false);
                  }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([] { DSSSLSettingKeys keys(kelvo_wstring(), nullptr, false, nullptr, false, false, false, false); })
                         .m_thrown);

        // Certificate and private key are both absent, but only the certificate is reported, so it
        // is looked up first and the read stops there.
        const KelvoTest::Failure missing = CaptureFailure([&] { Read({{"SSL", "1"}, {"TwoWaySSL", "1"}}, m_keys.m_mainTls); });
        EXPECT_EQ("DSIReqSettingNotFound", missing.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"ClientCert"}, missing.m_parameters);

        // The private key and its password come in through m_clientKey, the user/password set
        // attached to m_mainTls.
        const DSSSLSettings twoWay = Read({{"SSL", "1"}, {"TwoWaySSL", "1"}, {"ClientCert", "/c.pem"}, {"ClientPrivateKey", "/k.pem"},
                                           {"ClientPrivateKeyPWD", "key-secret"}},
                                          m_keys.m_mainTls);
        EXPECT_TRUE(twoWay.m_twoWaySsl);
        EXPECT_EQ("/c.pem", twoWay.m_clientCertFile);
        EXPECT_EQ("/k.pem", twoWay.m_clientPrivateKeyFile);
        EXPECT_EQ("key-secret", twoWay.m_clientPrivateKeyPassword);
        // Runs after the successful read so that its messages are included. The key password must
        // not show up in any of them.
        for (const auto& entry : m_logger.Entries())
        {
            EXPECT_EQ(std::string::npos, entry.m_message.find("key-secret")) << entry.m_message;
        }

        // Now the other direction: the request turns on two-way TLS but names no certificate or
        // key, so these two come back as required.
        Kelvo::DSI::DSIConnSettingResponseMap response;
        DSConnectionUtils::UpdateSslConnectionSettings(Settings({{"TwoWaySSL", "1"}}), response, nullptr, m_keys.m_mainTls,
                                                       m_properties);
        EXPECT_TRUE(response.at(kelvo_wstring(u"ClientCert")).IsRequired());
        EXPECT_TRUE(response.at(kelvo_wstring(u"ClientPrivateKey")).IsRequired());
        EXPECT_TRUE(response.at(kelvo_wstring(u"ClientPrivateKeyPWD")).IsOptional());
        EXPECT_TRUE(response.at(kelvo_wstring(u"SSL")).IsOptional());
        // The map is reused, and the size checks that follow count only one call's entries if it
        // is emptied first.
        response.clear();
        DSConnectionUtils::UpdateSslConnectionSettings(Settings({{"AOSS_TwoWaySSL", "1"}}), response, nullptr, m_keys.m_aossTls,
                                                       m_properties);
        // m_aossTls does not allow two-way TLS, so the switch is not offered even though the
        // request contains it.
        EXPECT_EQ(6u, response.size());
        EXPECT_EQ(0u, response.count(kelvo_wstring(u"AOSS_TwoWaySSL")));
        // A set that always uses TLS never reads its switch, so it is not offered.
        response.clear();
        // The fifth argument marks the set as always using TLS. That leaves five entries, one
        // fewer than the six of the "AOSS_" set, because the switch drops out.
        const DSSSLSettingKeys alwaysOn{kelvo_wstring(u"OAuth_"), &m_keys.m_emptyAliasPrefix, false, nullptr, true,
                                        false, false, false};
        DSConnectionUtils::UpdateSslConnectionSettings(Settings({}), response, nullptr, alwaysOn, m_properties);
        EXPECT_EQ(5u, response.size());
        EXPECT_EQ(0u, response.count(kelvo_wstring(u"OAuth_SSL")));
        EXPECT_TRUE(response.at(kelvo_wstring(u"OAuth_TrustedCerts")).IsOptional());
    }

    TEST_F(DSTlsSettingsTest, ProxyAddressAuthenticationAndBadPorts)
    {
        // Yields a null pointer when no proxy is to be used, so callers test the result before
        // reading from it.
        const auto proxy = [&](const std::vector<std::pair<std::string, std::string>>& in_pairs) {
            return DSConnectionUtils::ReadHttpProxySettings(Settings(in_pairs), &m_logger, m_keys.m_proxy, m_properties);
        };
        // Host and port alone do not enable a proxy; "UseProxy" has to be on.
        EXPECT_EQ(nullptr, proxy({{"ProxyHost", "p"}, {"ProxyPort", "1"}}));

        const auto basic = proxy({{"UseProxy", "1"}, {"ProxyHost", "proxy.example"}, {"ProxyPort", "3128"},
                                  {"ProxyIgnoreList", "localhost"}, {"ProxyAuthType", "1"}, {"ProxyUID", "u"},
                                  {"ProxyPWD", "plain"}, {"ProxyEncryptedPWD", "ZZ"}});
        // Asserted rather than expected, because the lines below dereference the pointer.
        ASSERT_NE(nullptr, basic);
        EXPECT_EQ("proxy.example", basic->GetHost());
        EXPECT_EQ(3128u, basic->GetPort());
        EXPECT_EQ("localhost", basic->GetNonProxyHosts());
        EXPECT_EQ(1, basic->GetAuthType());
        // The plain password wins; the (undecryptable) encrypted one is never decrypted.
        EXPECT_EQ("plain", basic->GetPassword());

        // Type 1 without a user name falls back to 0. The unknown type 7 ends at 0 as well, but
        // leaves a warning in the log.
        EXPECT_EQ(0, proxy({{"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "1"}, {"ProxyAuthType", "1"}})->GetAuthType());
        EXPECT_EQ(0, proxy({{"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "1"}, {"ProxyAuthType", "7"}})->GetAuthType());
        bool warned = false;
        for (const auto& entry : m_logger.Entries())
        {
            warned = warned || ("Unknown proxy auth type 7. Defaulting to NONE." == entry.m_message);
        }
        EXPECT_TRUE(warned);

        // Only the realm is given; service name and host fall back to "HTTP" and "_HOST".
        const auto kerberos = proxy({{"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "1"}, {"ProxyAuthType", "2"},
                                     {"ProxyKrbRealm", "EXAMPLE.COM"}});
        EXPECT_EQ(2, kerberos->GetAuthType());
        EXPECT_EQ("EXAMPLE.COM", kerberos->GetKerberosRealm());
        EXPECT_EQ("HTTP", kerberos->GetKerberosServiceName());
        EXPECT_EQ("_HOST", kerberos->GetKerberosHostFqdn());

        // An invalid port without "ThrowIfInvalidPort" refuses the proxy; with it, raises.
        EXPECT_EQ(nullptr, proxy({{"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "99999"}, {"ThrowIfInvalidPort", "0"}}));
        // Leaving "ThrowIfInvalidPort" out has the same effect as turning it on: 99999 is above
        // the highest port, 65535, and raises.
        EXPECT_EQ("DSInvalidPortError",
                  CaptureFailure([&] { proxy({{"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "99999"}}); }).m_keyOrText);
        // Once the proxy is on, a missing host raises even though the port is valid.
        EXPECT_EQ("DSIReqSettingNotFound", CaptureFailure([&] { proxy({{"UseProxy", "1"}, {"ProxyPort", "1"}}); }).m_keyOrText);

        // The proxy read with the TLS settings.
        EXPECT_NE(nullptr, Read({{"SSL", "1"}, {"UseProxy", "1"}, {"ProxyHost", "p"}, {"ProxyPort", "1"}}, m_keys.m_mainTls).m_proxy);

        // Turning the proxy on makes host and port required. The user name stays optional because
        // m_proxy builds its credential keys with both required flags false.
        Kelvo::DSI::DSIConnSettingResponseMap response;
        DSConnectionUtils::UpdateHttpProxyConnectionSettings(Settings({{"UseProxy", "1"}}), response, nullptr, m_keys.m_proxy,
                                                             m_properties);
        EXPECT_TRUE(response.at(kelvo_wstring(u"ProxyHost")).IsRequired());
        EXPECT_TRUE(response.at(kelvo_wstring(u"ProxyPort")).IsRequired());
        EXPECT_TRUE(response.at(kelvo_wstring(u"ProxyUID")).IsOptional());
    }

    TEST_F(DSTlsSettingsTest, CredentialsThroughAliasesAlternatesAndStoredSecrets)
    {
        // No "AOSS_" credential is given, so both values are found through m_alternateKeys, which
        // leads to m_main.
        DSUidPwdSettings aoss;
        DSConnectionUtils::ReadUidPwdConnectionSettings(Settings({{"UID", "user"}, {"PWD", "pw"}}), aoss, nullptr, m_keys.m_aoss,
                                                        m_properties);
        EXPECT_EQ("user", aoss.m_uid);
        EXPECT_EQ("pw", aoss.m_pwd);

        // With both pairs present the prefixed one wins, and the alternate set is not used.
        DSUidPwdSettings own;
        DSConnectionUtils::ReadUidPwdConnectionSettings(
            Settings({{"UID", "user"}, {"PWD", "pw"}, {"AOSS_UID", "a-user"}, {"AOSS_PWD", "a-pw"}}), own, nullptr, m_keys.m_aoss,
            m_properties);
        EXPECT_EQ("a-user", own.m_uid);
        EXPECT_EQ("a-pw", own.m_pwd);

        // The user name is found through the alternate set but no password exists in either. The
        // error names "PWD", the key of the alternate set, and not "AOSS_PWD".
        const KelvoTest::Failure missing = CaptureFailure([&] {
            DSUidPwdSettings none;
            DSConnectionUtils::ReadUidPwdConnectionSettings(Settings({{"UID", "user"}}), none, nullptr, m_keys.m_aoss, m_properties);
        });
        EXPECT_EQ("DSIReqSettingNotFound", missing.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"PWD"}, missing.m_parameters);

        // Stays in scope over both the encryption and the read that decrypts the value.
        const KelvoTest::ScopedHives hives;
        std::string stored;
        // Uses the same ForStoredPasswords settings that UidPwdKeys puts into each key set; with
        // different ones the read could not be expected to recover the text.
        DSCryptoUtils::EncryptValue("stored-secret", stored, DSEncryptionSettings::ForStoredPasswords(), false);
        DSUidPwdSettings decrypted;
        DSConnectionUtils::ReadUidPwdConnectionSettings(Settings({{"UID", "user"}, {"EncryptedPWD", stored}}), decrypted, nullptr,
                                                        m_keys.m_main, m_properties);
        EXPECT_EQ("stored-secret", decrypted.m_pwd);

        // m_main requires a password, but the encrypted one in the request satisfies that, so
        // "PWD" turns optional. Nothing stands in for the user name, which stays required.
        Kelvo::DSI::DSIConnSettingResponseMap response;
        DSConnectionUtils::UpdateUidPwdConnectionSettings(Settings({{"EncryptedPWD", stored}}), response, m_keys.m_main, nullptr,
                                                          m_properties);
        EXPECT_TRUE(response.at(kelvo_wstring(u"UID")).IsRequired());
        EXPECT_TRUE(response.at(kelvo_wstring(u"PWD")).IsOptional());
    }
}
