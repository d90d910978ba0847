/*
 * Checks how OAuthSettings picks the connection keys of an OAuth flow, fills in defaults, and
 * turns the given pairs into stored values, credentials, TLS settings and a proxy. Most tests go
 * through the fixture's Load, which first lets the settings choose their keys for a flow number
 * and then reads the same request into them; that order is what puts the defaults in place before
 * explicit values arrive. Other tests call a single step directly, such as the key choice, the
 * algorithm name or the timeout parser, on a bare object. Log messages are collected by a
 * recording logger and compared as text, and expected errors are caught and compared by message
 * key. The last test runs in a process of its own because it depends on driver-wide values.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ODBCIniReader.h"
#include "DSI/OdbcIniTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-hadoop-driveroauthsupport/OAuthTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using Kelvo::DriverSupport::DSConnectionSettingProperties;
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Order and duplicates survive the conversion, so comparing the result also checks the
    // sequence in which a flow lists its keys.
    std::vector<std::string> Utf8(const std::vector<kelvo_wstring>& in_keys)
    {
        std::vector<std::string> keys;
        for (const kelvo_wstring& key : in_keys)
        {
            keys.push_back(key.GetAsUTF8());
        }
        return keys;
    }

    // The result is sorted by plain std::string order, so a comparison does not depend on how
    // ValueMap orders or matches its keys.
    std::map<std::string, std::string> Utf8(const OAuthSettings::ValueMap& in_values)
    {
        std::map<std::string, std::string> values;
        for (const auto& [key, value] : in_values)
        {
            values[key.GetAsUTF8()] = value.GetAsUTF8();
        }
        return values;
    }

    // GoogleTest builds a new fixture for each test, so logged messages and driver settings held
    // here start afresh per test, but they are shared by all loads within one test.
    class OAuthSettingsTest : public ::testing::Test
    {
    protected:
        /// Chooses the flow's keys and loads them from the pairs.
        OAuthSettings Load(std::int32_t in_flow, const Pairs& in_pairs, bool in_withProxy = false)
        {
            OAuthSettings settings;
            LoadInto(settings, in_flow, in_pairs, in_withProxy);
            return settings;
        }

        // Takes an existing object so that a test can load twice into it and see what the second
        // load overwrites or leaves. An error thrown by either step passes through to the caller,
        // which the failure tests rely on.
        void LoadInto(OAuthSettings& io_settings, std::int32_t in_flow, const Pairs& in_pairs, bool in_withProxy = false)
        {
            const DSIConnSettingRequestMap request = Settings(in_pairs);
            Kelvo::DSI::DSIConnSettingResponseMap response;
            // This step has to run before Load: it settles which keys the flow reads and writes
            // their defaults. The credential key set is given twice, the second time as the
            // fallback that lets a user id stand in for the client id. The response is dropped
            // here; the client id test inspects it by calling this step itself.
            io_settings.UpdateConnectionSettings(in_flow, request, response, &m_logger, m_keys.m_credentials,
                                                 &m_keys.m_credentials, m_properties);
            // Reads the same request that the keys were chosen for. The SQL state is kept in the
            // settings and checked in a later test, and a null proxy key set means that no proxy
            // is built from the request.
            io_settings.Load(request, &m_logger, m_keys.m_credentials, &m_keys.m_credentials, m_properties,
                             Kelvo::Support::SQLState("28000"), in_withProxy ? &m_keys.m_proxy : nullptr,
                             OAuthSettings::GetSslKeys(false));
        }

        // Produces the stored form of a secret that Load is expected to decrypt, so the tests need
        // no fixed ciphertext.
        static std::string Encrypted(const std::string& in_text)
        {
            std::string stored;
            Kelvo::DriverSupport::DSCryptoUtils::EncryptValue(
                in_text, stored, Kelvo::DriverSupport::DSEncryptionSettings::ForStoredPasswords(), false);
            return stored;
        }

        KelvoTest::ScopedDriverSettings m_driverSettings;
        KelvoTest::ScopedHives m_hives;
        KelvoTest::RecordingLogger m_logger;
        // Left at its defaults for the fixture's loads; the DSN test makes its own copy with
        // driver-wide configuration switched on.
        DSConnectionSettingProperties m_properties;
        KelvoTest::OAuthKeySets m_keys;
    };

    // Checks the key choice alone, with an empty request and no load, so m_values can hold nothing
    // but the defaults of the flow.
    TEST_F(OAuthSettingsTest, EachFlowChoosesItsKeysAndDefaults)
    {
        // The order here is part of the expectation, because the lists are compared as vectors.
        const std::vector<std::string> common = {"Host", "Identity_Federation_Client_Id", "Return_Original_Token",
                                                 "Fallback_To_Original_Token"};
        const std::vector<std::string> retry = {"RetriableResponseCodes", "OAuthRequestRetryTimeout", "OAuthRequestRetryDelay"};
        const std::map<std::string, std::string> retryDefaults = {
            {"RetriableResponseCodes", "408, 429, 502, 503, 504"}, {"OAuthRequestRetryDelay", "3"}, {"OAuthRequestRetryTimeout", "120"}};
        // The first list is taken by value, so the shared lists stay unchanged and calls can be
        // nested.
        const auto join = [](std::vector<std::string> in_first, const std::vector<std::string>& in_second) {
            in_first.insert(in_first.end(), in_second.begin(), in_second.end());
            return in_first;
        };
        // Inserting into a map keeps an entry that already exists, so on an equal key the first
        // map would win. The maps merged below have no key in common.
        const auto merge = [](std::map<std::string, std::string> in_first, const std::map<std::string, std::string>& in_second) {
            in_first.insert(in_second.begin(), in_second.end());
            return in_first;
        };
        struct Case
        {
            std::int32_t m_flow;
            std::vector<std::string> m_required;
            std::vector<std::string> m_optional;
            std::map<std::string, std::string> m_defaults;
        };
        // Flow 5 is the one row with a required key. Flow 2 has neither retry keys nor defaults,
        // and flows 7 and 1 get just the common keys. Flow 6 expects OAuthRequestRetryDelay twice
        // in its optional list, once from its own keys and once from the retry keys; dropping
        // either copy would fail the comparison.
        const Case cases[] = {
            {0, {}, join(common, retry), retryDefaults},
            {2, {}, join(common, {"Auth_AccessToken", "Auth_Encrypted_Access_Token"}), {}},
            {5,
             {"Auth_Client_ID"},
             join(join(common, {"Auth_Scope", "Auth_Client_Secret", "Auth_Encrypted_Client_Secret", "Auth_KID", "Auth_JWT_Alg",
                                "Auth_JWT_Key_File", "Auth_JWT_Key_Passphrase", "Encrypted_Auth_JWT_Key_Passphrase",
                                "Auth_Audience", "OAuth2TokenEndPoint"}),
                  retry),
             retryDefaults},
            {6,
             {},
             join(join(join(common, {"OAuthWebserverTimeout", "OAuthWebServerTimeoutTakesPrecedence", "OAuthIgnoreDriverNoPrompt",
                                     "OAuthTrace4InternalDebugging", "OAuthRequestRetryMaxTimes", "OAuthRequestRetryDelay",
                                     "EnableTokenCache"}),
                       retry),
                  {"Auth_Scope", "Auth_Client_Secret", "Auth_Encrypted_Client_Secret", "Auth_Audience", "OAuth2TokenEndPoint"}),
             merge(retryDefaults, {{"OAuthRequestRetryMaxTimes", "3"}, {"OAuthWebserverTimeout", "120"},
                                   {"OAuthIgnoreDriverNoPrompt", "1"}, {"OAuthWebServerTimeoutTakesPrecedence", "0"},
                                   {"EnableTokenCache", "1"}})},
            {8,
             {},
             join(join(common, {"TokenRenewLimit", "Auth_AccessToken", "Auth_Encrypted_Access_Token", "Auth_Scope",
                                "Auth_Client_ID", "Auth_RefreshToken", "Auth_Client_Secret"}),
                  retry),
             merge(retryDefaults, {{"TokenRenewLimit", "0"}})},
            {7, {}, common, {}},
            {1, {}, common, {}}};
        for (const Case& test : cases)
        {
            // A new object per row keeps the defaults of one flow from showing up in the next.
            OAuthSettings settings;
            settings.UpdateRequiredAndOptionalKeys(test.m_flow, Settings({}), nullptr, nullptr);
            EXPECT_EQ(test.m_required, Utf8(settings.m_requiredKeys)) << test.m_flow;
            EXPECT_EQ(test.m_optional, Utf8(settings.m_optionalKeys)) << test.m_flow;
            EXPECT_EQ(test.m_defaults, Utf8(settings.m_values)) << test.m_flow;
        }
        // Three retry defaults plus five of flow 6 make eight. The key listed twice among the
        // optional ones still has a single entry in the map.
        OAuthSettings browser;
        browser.UpdateRequiredAndOptionalKeys(6, Settings({}), nullptr, nullptr);
        EXPECT_EQ(8u, browser.m_values.size());
    }

    // Looks at the response map, which tells the caller which keys are still wanted, and then at
    // the error raised when the load goes ahead without the client id.
    TEST_F(OAuthSettingsTest, ClientCredentialsNeedAClientIdUnlessTheFallbackUserIsGiven)
    {
        struct Case
        {
            Pairs m_request;
            bool m_withFallback;
            bool m_clientIdRequired;
        };
        // The user id lifts the requirement only together with fallback keys: the third row gives
        // UID without them and the client id stays required. The lower-case "uid" in the second
        // row shows that the key is matched without regard to case.
        const Case cases[] = {{{}, true, true},
                              {{{"uid", "fallback-user"}}, true, false},
                              {{{"UID", "fallback-user"}}, false, true},
                              {{{"Auth_Client_ID", "client"}}, true, false}};
        for (const Case& test : cases)
        {
            OAuthSettings settings;
            Kelvo::DSI::DSIConnSettingResponseMap response;
            settings.UpdateConnectionSettings(5, Settings(test.m_request), response, nullptr, m_keys.m_credentials,
                                              test.m_withFallback ? &m_keys.m_credentials : nullptr, m_properties);
            const auto found = response.find(kelvo_wstring(u"Auth_Client_ID"));
            // A client id that is absent from the response counts as not required, the same as one
            // that is present but optional. The end check comes first so that the iterator is not
            // dereferenced when nothing was found.
            const bool required = (response.end() != found) && found->second.IsRequired();
            EXPECT_EQ(test.m_clientIdRequired, required) << test.m_request.size() << test.m_withFallback;
            // The OAuth TLS keys are offered for completion too.
            EXPECT_NE(response.end(), response.find(kelvo_wstring(u"OAuth_TrustedCerts")));
            EXPECT_NE(response.end(), response.find(kelvo_wstring(u"Auth_Scope")));
        }
        // Load passes the fallback keys, but the request holds no user id, so the client id is
        // still needed. The failure must carry the name of the missing key as its parameter.
        const KelvoTest::Failure missing = CaptureFailure([&] { Load(5, {{"Auth_Scope", "x"}}); });
        EXPECT_EQ("DSIReqSettingNotFound", missing.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"Auth_Client_ID"}, missing.m_parameters);
    }

    TEST_F(OAuthSettingsTest, LoadKeepsDefaultsWhenSilentAndTakesExplicitValues)
    {
        // An empty request leaves the defaults of flow 6 as they were written by the key choice.
        const OAuthSettings silent = Load(6, {});
        EXPECT_EQ("120", silent.GetValue(kelvo_wstring(u"OAuthWebserverTimeout")).GetAsUTF8());
        EXPECT_EQ("408, 429, 502, 503, 504", silent.GetValue(kelvo_wstring(u"RetriableResponseCodes")).GetAsUTF8());
        EXPECT_EQ("1", silent.GetValue(kelvo_wstring(u"EnableTokenCache")).GetAsUTF8());
        // An optional key without a default is stored as empty.
        ASSERT_EQ(1u, silent.m_values.count(kelvo_wstring(u"Auth_Scope")));
        EXPECT_EQ("", silent.GetValue(kelvo_wstring(u"Auth_Scope")).GetAsUTF8());
        EXPECT_EQ("28000", std::string(silent.m_tokenRefreshSqlState.GetCString()));
        // TLS is on for the OAuth endpoints although the request says nothing about it.
        EXPECT_TRUE(silent.m_sslSettings.m_enableSSL);
        EXPECT_EQ(nullptr, silent.m_proxySettings);

        // The token cache key is given in lower case and read back under its usual spelling, so
        // lookups must ignore case.
        const OAuthSettings given =
            Load(6, {{"OAuthWebserverTimeout", "30"}, {"enabletokencache", "0"}, {"Auth_Scope", "sql offline_access"},
                     {"Host", "münchen.example"}});
        EXPECT_EQ("30", given.GetValue(kelvo_wstring(u"OAuthWebserverTimeout")).GetAsUTF8());
        EXPECT_EQ("0", given.GetValue(kelvo_wstring(u"EnableTokenCache")).GetAsUTF8());
        EXPECT_EQ("sql offline_access", given.GetValue(kelvo_wstring(u"Auth_Scope")).GetAsUTF8());
        // Text stays UTF-8 whatever the application's encoding.
        EXPECT_EQ("münchen.example", given.GetValue(kelvo_wstring(u"Host")).GetAsUTF8());
        EXPECT_EQ(30u, given.GetWebServerTimeout());

        // A later flow rewrites its defaults over an earlier load.
        OAuthSettings again;
        // The same object is loaded twice: 30 from the first request must not survive the second,
        // silent one, which brings the timeout back to 120.
        LoadInto(again, 6, {{"OAuthWebserverTimeout", "30"}});
        LoadInto(again, 6, {});
        EXPECT_EQ("120", again.GetValue(kelvo_wstring(u"OAuthWebserverTimeout")).GetAsUTF8());
    }

    // Covers the secrets that come as a clear key and an encrypted key, and where they end up: in
    // m_pwd of the access token or client credential.
    TEST_F(OAuthSettingsTest, SecretPairsAreReadPlainOrDecrypted)
    {
        const std::string storedToken = Encrypted("stored-token");
        const OAuthSettings encryptedOnly = Load(2, {{"Auth_Encrypted_Access_Token", storedToken}});
        EXPECT_EQ("stored-token", encryptedOnly.m_accessTokenCredential.m_pwd);

        // When both forms are given, the clear one is taken. The user id of the request becomes
        // the m_uid of the token credential.
        const OAuthSettings both = Load(8, {{"Auth_Encrypted_Access_Token", storedToken}, {"Auth_AccessToken", "plain-token"},
                                            {"UID", "user"}});
        EXPECT_EQ("plain-token", both.m_accessTokenCredential.m_pwd);
        EXPECT_EQ("user", both.m_accessTokenCredential.m_uid);

        const OAuthSettings client =
            Load(5, {{"Auth_Client_ID", "client"}, {"Auth_Encrypted_Client_Secret", Encrypted("stored-secret")}});
        EXPECT_EQ("client", client.m_clientCredential.m_uid);
        EXPECT_EQ("stored-secret", client.m_clientCredential.m_pwd);

        // A client id without any secret leaves the whole credential empty, the id included, so an
        // empty m_uid here does not mean that no client id was given.
        const OAuthSettings none = Load(5, {{"Auth_Client_ID", "client"}});
        EXPECT_EQ("", none.m_clientCredential.m_uid);
        EXPECT_EQ("", none.m_clientCredential.m_pwd);

        // Replaces the last character by a different one and keeps the length. The choice between
        // A and B matters: writing a fixed letter would change nothing whenever the text already
        // ended in it.
        std::string tampered = storedToken;
        tampered[tampered.size() - 1] = (tampered.back() == 'A') ? 'B' : 'A';
        // Neither text may come through as a token: the load has to stop with a decrypt error for
        // both.
        for (const std::string& bad : {tampered, std::string("XYZ")})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { Load(2, {{"Auth_Encrypted_Access_Token", bad}}); });
            EXPECT_EQ("DSDecryptError", failure.m_keyOrText) << bad;
        }
    }

    TEST_F(OAuthSettingsTest, SigningAlgorithmNamesAreNormalised)
    {
        // The messages below are compared whole, so they must match the logged text letter for
        // letter, spacing included.
        const std::string deprecated = "The integer value of Auth_JWT_Alg is depracated, please use the string version of JWT "
                                       "signning algorithm, e.g. Auth_JWT_Alg=RS512.";
        struct Case
        {
            const char* m_text;
            const char* m_result;
            std::vector<std::string> m_warnings;
        };
        // Numbers 0, 1 and 2 stand for RS256, RS384 and RS512 and draw the deprecation warning. A
        // number outside that range, such as 7 or -1, draws a second warning after it and falls
        // back to RS256. Names are compared exactly, so "rs512" and "RS512 " with its trailing
        // blank also fall back. An empty text gives RS256 without a warning, since nothing wrong
        // was asked for.
        const Case cases[] = {
            {"1", "RS384", {deprecated}},
            {"0", "RS256", {deprecated}},
            {"7", "RS256",
             {deprecated, "The signing algorithm: 7 is not supported. The supprted algorithms are: 0 - RS256, 1 - RS384, "
                          "2 - RS512. Using the default RS256. "}},
            {"-1", "RS256",
             {deprecated, "The signing algorithm: -1 is not supported. The supprted algorithms are: 0 - RS256, 1 - RS384, "
                          "2 - RS512. Using the default RS256. "}},
            {"rs512", "RS256",
             {"The signing algorithm: rs512 is not supported. The supprted algorithms are: RS256, RS384, RS512. Using the "
              "default RS256. "}},
            {"RS512 ", "RS256",
             {"The signing algorithm: RS512  is not supported. The supprted algorithms are: RS256, RS384, RS512. Using the "
              "default RS256. "}},
            {"RS512", "RS512", {}},
            {"RS384", "RS384", {}},
            {"", "RS256", {}}};
        for (const Case& test : cases)
        {
            // A logger of its own per row, so the lists compared below hold the messages of this
            // call alone.
            KelvoTest::RecordingLogger logger;
            EXPECT_EQ(test.m_result, OAuthSettings::RectifySigningAlgorithmName(test.m_text, &logger)) << test.m_text;
            EXPECT_EQ(test.m_warnings, KelvoTest::MessagesOf(logger, "LogWarning")) << test.m_text;
            // Exactly one debug message is expected, and it names the algorithm in use after any
            // fallback, not the text that was given.
            EXPECT_EQ(std::vector<std::string>{"The signing algorithm is: " + std::string(test.m_result)},
                      KelvoTest::MessagesOf(logger, "LogDebug"))
                << test.m_text;
        }
        // Load normalises the stored value.
        EXPECT_EQ("RS384", Load(5, {{"Auth_Client_ID", "c"}, {"Auth_JWT_Alg", "1"}}).GetValue(kelvo_wstring(u"Auth_JWT_Alg")).GetAsUTF8());
        // The key has no default in the table of flow 5; the RS256 comes from normalising the
        // empty value during the load.
        EXPECT_EQ("RS256", Load(5, {{"Auth_Client_ID", "c"}}).GetValue(kelvo_wstring(u"Auth_JWT_Alg")).GetAsUTF8());
    }

    // Works on m_values directly, without a load, so it shows what the two readers do when a key
    // is missing altogether.
    TEST_F(OAuthSettingsTest, SettingTruthAndWebServerTimeout)
    {
        struct Case
        {
            const char16_t* m_key;
            const char* m_value; // null: absent
            bool m_expected;
        };
        // An absent or empty value falls back to a default that depends on the key: true for
        // OAuthIgnoreDriverNoPrompt, false for OAuthTrace4InternalDebugging. Otherwise "1" and
        // "true" in any letter case count as true. "yes" and " true" with a leading blank count as
        // false, as no trimming is done.
        const Case cases[] = {{u"OAuthIgnoreDriverNoPrompt", nullptr, true},   {u"OAuthIgnoreDriverNoPrompt", "", true},
                              {u"OAuthIgnoreDriverNoPrompt", "0", false},      {u"OAuthTrace4InternalDebugging", nullptr, false},
                              {u"OAuthTrace4InternalDebugging", "", false},    {u"OAuthTrace4InternalDebugging", "TRUE", true},
                              {u"OAuthTrace4InternalDebugging", "1", true},    {u"OAuthTrace4InternalDebugging", "yes", false},
                              {u"OAuthTrace4InternalDebugging", " true", false}, {u"EnableTokenCache", "tRuE", true}};
        for (const Case& test : cases)
        {
            OAuthSettings settings;
            // Leaving the key out and storing an empty text are separate cases, so a null must not
            // be turned into an empty entry.
            if (nullptr != test.m_value)
            {
                settings.m_values[kelvo_wstring(test.m_key)] = kelvo_wstring::CreateFromUTF8(test.m_value);
            }
            EXPECT_EQ(test.m_expected, settings.IsSettingTrue(kelvo_wstring(test.m_key)))
                << kelvo_wstring(test.m_key).GetAsUTF8() << "=" << (test.m_value ? test.m_value : "<absent>");
        }

        // No value is stored yet, so the timeout comes from the reader's own fallback of 120 and
        // not from the defaults of a flow.
        OAuthSettings timeout;
        EXPECT_EQ(120u, timeout.GetWebServerTimeout());
        // Empty text means the fallback of 120, while "0" is a real value and stays 0. The last
        // entry is the largest number that fits in 32 unsigned bits.
        const std::pair<const char*, std::uint32_t> numbers[] = {{"", 120u}, {"0", 0u}, {"45", 45u}, {"4294967295", 4294967295u}};
        for (const auto& [text, expected] : numbers)
        {
            timeout.m_values[kelvo_wstring(u"OAuthWebserverTimeout")] = kelvo_wstring::CreateFromUTF8(text);
            EXPECT_EQ(expected, timeout.GetWebServerTimeout()) << text;
        }
        // Letters, a sign, trailing text and a number one above the 32-bit limit must each raise
        // an error; none of them may wrap around, be cut short or fall back to 120.
        for (const char* bad : {"abc", "-1", "12s", "4294967296"})
        {
            timeout.m_values[kelvo_wstring(u"OAuthWebserverTimeout")] = kelvo_wstring::CreateFromUTF8(bad);
            const KelvoTest::Failure failure = CaptureFailure([&] { timeout.GetWebServerTimeout(); });
            EXPECT_TRUE(failure.m_thrown) << bad;
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // exactly when the text begins with this key. Whatever follows the key is not checked.
            EXPECT_EQ(0u, failure.m_keyOrText.rfind("StrToNumConvFailed", 0)) << bad << ": " << failure.m_keyOrText;
        }
    }

    // The OAuth endpoints have TLS settings separate from those of the server connection, though
    // the unprefixed names are accepted where no prefixed one is given.
    TEST_F(OAuthSettingsTest, EndpointTlsKeysArePrefixedWithBareAliasesAndRelaxingOnesWarn)
    {
        // Both certificate keys are given and the prefixed one must win. The bare SSL=0 must not
        // switch TLS off for the OAuth endpoints, and the minimum version "1.3" is stored as 3.
        const OAuthSettings prefixed = Load(0, {{"OAuth_TrustedCerts", "/etc/oauth-ca.pem"}, {"OAuth_Min_TLS", "1.3"},
                                                {"TrustedCerts", "/etc/server-ca.pem"}, {"SSL", "0"}});
        EXPECT_TRUE(prefixed.m_sslSettings.m_enableSSL);
        EXPECT_EQ("/etc/oauth-ca.pem", prefixed.m_sslSettings.m_trustedCaCertsPemFile);
        EXPECT_EQ(3, prefixed.m_sslSettings.m_minTlsVersion);
        EXPECT_FALSE(prefixed.m_sslSettings.m_twoWaySsl);
        // Has to stay ahead of the loads in the loop below, because they log warnings to the same
        // logger.
        EXPECT_TRUE(KelvoTest::MessagesOf(m_logger, "LogWarning").empty());

        // With no prefixed key in the request, the bare one supplies the certificate file.
        EXPECT_EQ("/etc/server-ca.pem", Load(0, {{"TrustedCerts", "/etc/server-ca.pem"}}).m_sslSettings.m_trustedCaCertsPemFile);

        struct Case
        {
            const char* m_key;
            // A pointer to member names the flag that the key should set, so one loop can check
            // three different fields.
            bool Kelvo::DriverSupport::DSSSLSettings::*m_field;
        };
        const Case relaxing[] = {
            {"AllowSelfSignedServerCert", &Kelvo::DriverSupport::DSSSLSettings::m_allowSelfSigned},
            {"AllowInvalidCACert", &Kelvo::DriverSupport::DSSSLSettings::m_allowInvalidCaCert},
            {"AllowHostNameCNMismatch", &Kelvo::DriverSupport::DSSSLSettings::m_allowHostNameCnMismatch}};
        for (const Case& test : relaxing)
        {
            // Each switch is tried under its prefixed and its bare name. The warning names the
            // prefixed key in both cases.
            for (const std::string& key : {"OAuth_" + std::string(test.m_key), std::string(test.m_key)})
            {
                // Taken before the load, since the logger keeps the messages of earlier rounds;
                // counting from here leaves just the warning of this load.
                const std::size_t before = m_logger.Count();
                const OAuthSettings settings = Load(0, {{key, "1"}});
                EXPECT_TRUE(settings.m_sslSettings.*test.m_field) << key;
                EXPECT_EQ(std::vector<std::string>{"OAuth_" + std::string(test.m_key) +
                                                   " is on: the certificate check of the OAuth endpoints is relaxed."},
                          KelvoTest::MessagesOf(m_logger, "LogWarning", before))
                    << key;
            }
        }
    }

    // A proxy needs both a key set passed to Load and a request that turns it on; lacking either
    // one gives a null holder.
    TEST_F(OAuthSettingsTest, TheProxyIsBuiltOnlyWithAProxyKeySet)
    {
        const Pairs proxy = {{"UseProxy", "1"}, {"ProxyHost", "proxy.example"}, {"ProxyPort", "3128"}};
        const OAuthSettings withKeys = Load(0, proxy, true);
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE(nullptr, withKeys.m_proxySettings);
        EXPECT_EQ(3128u, withKeys.m_proxySettings->GetPort());
        EXPECT_EQ(nullptr, Load(0, proxy, false).m_proxySettings);
        // The key set is there, but UseProxy=0 turns the proxy off.
        EXPECT_EQ(nullptr, Load(0, {{"UseProxy", "0"}}, true).m_proxySettings);

        // Without a proxy key set an earlier holder stays.
        OAuthSettings settings;
        LoadInto(settings, 0, proxy, true);
        LoadInto(settings, 0, {}, false);
        EXPECT_NE(nullptr, settings.m_proxySettings);
    }

    TEST_F(OAuthSettingsTest, TheRefreshTokenADataSourceStoresEncryptedIsReadDecrypted)
    {
        struct Case
        {
            const char* m_name;
            std::int32_t m_flow;
            Pairs m_pairs;
            std::string m_refreshToken;
        };
        // The clear token wins over the encrypted one, an empty encrypted value is accepted and
        // gives an empty token instead of a decrypt error, and a flow that does not use the token
        // leaves it empty even though a valid one is in the request.
        const Case cases[] = {
            {"stored encrypted", OAUTH_FLOW_TOKEN_EXCHANGE, {{"Auth_Encrypted_Refresh_Token", Encrypted("Sx-refresh1")}},
             "Sx-refresh1"},
            {"given in clear as well: the clear one wins", OAUTH_FLOW_TOKEN_EXCHANGE,
             {{"Auth_Encrypted_Refresh_Token", Encrypted("Sx-refresh1")}, {"Auth_RefreshToken", "clear-2"}}, "clear-2"},
            {"empty", OAUTH_FLOW_TOKEN_EXCHANGE, {{"Auth_Encrypted_Refresh_Token", ""}}, ""},
            {"a flow that reads no refresh token", OAUTH_FLOW_ACCESS_TOKEN,
             {{"Auth_Encrypted_Refresh_Token", Encrypted("Sx-refresh1")}, {"Auth_AccessToken", "a"}}, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const OAuthSettings settings = Load(c.m_flow, c.m_pairs);
            // The decrypted token is found under the clear key, so code that reads the token has a
            // single place to look.
            EXPECT_EQ(c.m_refreshToken, settings.GetValue(kelvo_wstring(u"Auth_RefreshToken")).GetAsUTF8());
            // Expected for each row, including those that gave an encrypted text: the stored form
            // is not kept under its own key.
            EXPECT_EQ("", settings.GetValue(kelvo_wstring(u"Auth_Encrypted_Refresh_Token")).GetAsUTF8());
        }
        // Another user's token (or a changed one) ends the connect.
        EXPECT_THROW(Load(OAUTH_FLOW_TOKEN_EXCHANGE, {{"Auth_Encrypted_Refresh_Token", "00ff"}}),
                     Kelvo::Support::ErrorException);
    }

    // Runs several flows with every secret key of the list present at once and then searches all
    // the recorded messages for the values.
    TEST_F(OAuthSettingsTest, NoSecretValueReachesTheMostVerboseLog)
    {
        // For the two entries made by Encrypted, the value searched for is the stored text; their
        // clear text is looked for separately at the end.
        const Pairs secrets = {{"Auth_AccessToken", "token-value-1"},
                               {"Auth_RefreshToken", "refresh-value-2"},
                               {"Auth_Client_Secret", "secret-value-3"},
                               {"Auth_Encrypted_Client_Secret", Encrypted("secret-value-4")},
                               {"Auth_Encrypted_Access_Token", Encrypted("token-value-5")},
                               {"Auth_JWT_Key_Passphrase", "phrase-value-6"},
                               {"Encrypted_Auth_JWT_Key_Passphrase", "phrase-value-7"}};
        // The client id and user id are added to a copy, so that the search does not cover them:
        // they are not secrets and may appear in the log.
        Pairs pairs = secrets;
        pairs.emplace_back("Auth_Client_ID", "client");
        pairs.emplace_back("UID", "user");
        // The five loads share the fixture's logger, so one search at the end covers them all. The
        // proxy keys are passed too, which brings the proxy reading into the check.
        for (const std::int32_t flow : {0, 2, 5, 6, 8})
        {
            Load(flow, pairs, true);
        }
        std::string log;
        for (const KelvoTest::RecordingLogger::Entry& entry : m_logger.Entries())
        {
            // The line break keeps the end of one message and the start of the next from forming a
            // match together.
            log += entry.m_message + "\n";
        }
        for (const auto& [key, value] : secrets)
        {
            EXPECT_EQ(std::string::npos, log.find(value)) << key;
        }
        // The clear text behind the two encrypted values, which exists only once a load has
        // decrypted it.
        for (const char* plain : {"secret-value-4", "token-value-5"})
        {
            EXPECT_EQ(std::string::npos, log.find(plain));
        }
    }

    // Follows values from three sources, the connection string, the DSN and the driver-wide
    // settings, into one load.
    TEST_F(OAuthSettingsTest, KeysComeFromTheDsnAndTheDriverWideValues)
    {
        // A process that had already read its driver-wide values would not see the ones applied
        // here, so the test body runs in a child. Platform setup and teardown both belong inside
        // it.
        KelvoTest::RunInOwnProcess([this] {
            Kelvo::Support::Platform::InitializePlatform(false, Kelvo::Support::DriverType::ODBC);
            // Driver-wide values load once per process: this child reads these.
            m_driverSettings.Apply({{"RetriableResponseCodes", "500, 503"}, {"OAuth_TrustedCerts", "/dw/oauth-ca.pem"}});
            const std::string dsn = KelvoTest::OdbcIniFolder::FreshName("OAuthDsn");
            KelvoTest::OdbcIniFolder::Get().AddDsn(
                dsn, "Auth_Client_ID=dsn-client\nAuth_Scope=dsn-scope\nOAuthWebserverTimeout=60\nAuth_Encrypted_Client_Secret=" +
                         Encrypted("dsn-secret") + "\n");
            // Filled from the DSN first; the pairs of the connection string are then written over
            // it, so reversing the two steps would let the DSN win.
            DSIConnSettingRequestMap settings;
            Kelvo::DSI::ODBCIniReader::GetKeyValuePairs(Kelvo::DSI::ODBCIniReader::ODBC_INI, kelvo_wstring::CreateFromUTF8(dsn),
                                                         settings, nullptr);
            // The connection string wins over the DSN.
            for (const auto& [key, value] : Settings({{"auth_scope", "conn-scope"}}))
            {
                // The lower-case key must replace the DSN's Auth_Scope entry, not sit beside it,
                // for the scope check below to hold.
                settings[key] = value;
            }
            DSConnectionSettingProperties properties;
            // Lets the load take driver-wide values, which the fixture's own properties do not ask
            // for.
            properties.m_useDriverWideConfig = true;
            OAuthSettings oauth;
            Kelvo::DSI::DSIConnSettingResponseMap response;
            oauth.UpdateConnectionSettings(6, settings, response, nullptr, m_keys.m_credentials, &m_keys.m_credentials, properties);
            oauth.Load(settings, nullptr, m_keys.m_credentials, &m_keys.m_credentials, properties, Kelvo::Support::SQLState("08006"),
                       nullptr, OAuthSettings::GetSslKeys(false));
            // Each value shows its source: the scope is the connection string's, the timeout of 60
            // is the DSN's in place of the default 120, and the retry codes and certificate file
            // are driver-wide.
            EXPECT_EQ("conn-scope", oauth.GetValue(kelvo_wstring(u"Auth_Scope")).GetAsUTF8());
            EXPECT_EQ(60u, oauth.GetWebServerTimeout());
            EXPECT_EQ("500, 503", oauth.GetValue(kelvo_wstring(u"RetriableResponseCodes")).GetAsUTF8());
            EXPECT_EQ("/dw/oauth-ca.pem", oauth.m_sslSettings.m_trustedCaCertsPemFile);
            // The client id and the decrypted secret come from the DSN. The credential is filled
            // in flow 6 as well, although that flow's key table does not list the client id.
            EXPECT_EQ("dsn-client", oauth.m_clientCredential.m_uid);
            EXPECT_EQ("dsn-secret", oauth.m_clientCredential.m_pwd);
            Kelvo::Support::Platform::UninitializePlatform();
        });
    }
}
