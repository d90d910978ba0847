// The connect flow up to the establishment of the service connection: what it reads into
// the settings record, how it prepares the transport, what it refuses, and what it logs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Support/ErrorException.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "Support/Variant.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConnection;
    using Kelvo::Tolva::TolvaSettings;

    using ConnectKeys = std::vector<std::pair<std::u16string, std::u16string>>;

    // Entries are stored in list order and the same key written twice keeps the later value. Tests
    // put their common keys first and a row's own keys after them, so a row can replace a common
    // value as well as add to it.
    Kelvo::DSI::DSIConnSettingRequestMap MakeConnectSettings(const ConnectKeys& in_keys)
    {
        Kelvo::DSI::DSIConnSettingRequestMap settings;
        for (const auto& [key, value] : in_keys)
        {
            // The value is passed with its length, so a NUL inside it survives; the header test
            // depends on that for its value of an 'a', a NUL and a 'b'. The key goes through
            // c_str() and would end at its first NUL, so a NUL can be tested in values but not in
            // names.
            settings[kelvo_wstring(key.c_str())] = Kelvo::Support::Variant(
                kelvo_wstring(value.data(), static_cast<std::int32_t>(value.size())));
        }
        return settings;
    }

    /// Runs the connect; answers the message key it ended with ("" when it succeeded).
    std::string ConnectAndGetKey(TolvaConnection& io_connection, const ConnectKeys& in_keys)
    {
        // Only ErrorException becomes a key. An exception of another type leaves this helper and
        // fails the running test by itself, so it can't be mistaken for an expected refusal.
        try
        {
            io_connection.Connect(MakeConnectSettings(in_keys));
        }
        catch (const ErrorException& e)
        {
            return KelvoTest::RecordedConnectKey(e);
        }
        // The empty string equals FLOW_END, which lets one comparison cover both outcomes: a row
        // expecting success fails with the key that was thrown, and a row expecting a refusal
        // fails when the connect goes through.
        return "";
    }

    // A file that can't be opened gives an empty string, not an error. A check that some text is
    // absent would then pass for want of a log, so such tests also look for a text that must be
    // there. Callers note the path while the connection lives and release the connection before
    // reading.
    std::string ReadConnectLog(const std::string& in_path)
    {
        std::ifstream file(in_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    /// The end of a connect the recording client accepts: no error.
    constexpr const char* FLOW_END = "";

    /// Runs the body in its own process under a product that offers ZooKeeper discovery
    /// (the default product offers AOSS alone).
    void ConnectWithZooKeeperProduct(
        const std::function<void(KelvoTest::DriverCoreFixture&)>& in_body, bool in_allowTestHooks = false)
    {
        // The body receives its core as a parameter because it runs in the process started here,
        // under the product fragment given. That is why the ZooKeeper tests are plain TESTs and
        // don't use the core of ConnectFlowFixture.
        KelvoTest::RunConnectsUnderProduct(
            "<supported-service-discovery-modes>ZooKeeper</supported-service-discovery-modes>", in_allowTestHooks,
            in_body);
    }

    // Gives each test its own core and recording clients. The order of the members matters: they
    // are constructed from top to bottom and destroyed in reverse.
    struct ConnectFlowFixture : public ::testing::Test
    {
        // Declared before the core so that the recording clients are in place when the core is
        // built and are still there while it is torn down. Swapping the two members would reverse
        // both.
        KelvoTest::ScopedRecordingClients m_clients;
        // TRACE makes the log as wordy as it can be, which the log tests need: a secret or a raw
        // line break written only at a detailed level would go unseen at a coarser one.
        KelvoTest::DriverCoreFixture m_core{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
    };

    // One row of a table that connects and then compares a single setting. Turning the setting
    // into text lets numbers, flags and strings share one table; two tests use it.
    struct GeneralCase
    {
        const char* m_name;
        // Appended to the common keys of the test. An empty list checks the value a setting has
        // when its key is absent.
        ConnectKeys m_keys;
        // Reads the setting under test from the connected settings record. A floating-point value
        // goes through std::to_string, so its expected text has six decimals, as in "1.500000".
        std::function<std::string(const TolvaSettings&)> m_member;
        std::string m_expected;
    };

    // Shows that values out of range aren't treated alike: a scale of 50 is cut to 38, 70000 falls
    // back to 10, and -1 is kept as it is. A cancel timeout of -3 gives 15, but an idle timeout of
    // -5 gives 0.
    TEST_F(ConnectFlowFixture, GeneralSettingsApplyTheirRangeRules)
    {
        // The smallest set that connects with default settings. The port belongs to it because a
        // connect without one ends with DSIReqSettingNotFound, as the transport table shows.
        const ConnectKeys base{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
        auto scale = [](const TolvaSettings& s) { return std::to_string(s.m_decimalColumnScale); };
        auto schema = [](const TolvaSettings& s) { return s.m_initialSchema; };
        const std::vector<GeneralCase> cases{
            {"scale above 38", {{u"DecimalColumnScale", u"50"}}, scale, "38"},
            {"scale beyond 16 bits", {{u"DecimalColumnScale", u"70000"}}, scale, "10"},
            {"scale negative kept", {{u"DecimalColumnScale", u"-1"}}, scale, "-1"},
            {"binary length 0", {{u"BinaryColumnLength", u"0"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_binaryColumnLength); }, "32767"},
            {"idle connections 0", {{u"MaxNumIdleCxns", u"0"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_maxNumIdleCxns); }, "5"},
            {"cancel timeout negative", {{u"CancelTimeout", u"-3"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_cancelTimeout); }, "15"},
            {"cancel timeout given", {{u"CancelTimeout", u"7"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_cancelTimeout); }, "7"},
            {"fetch idle negative", {{u"FetchResultIdleTimeout", u"-5"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_fetchResultIdleTimeout); }, "0"},
            {"socket timeout 0 keeps 60", {{u"SocketTimeout", u"0"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_socketTimeout); }, "60"},
            {"socket timeout given", {{u"SocketTimeout", u"15"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_socketTimeout); }, "15"},
            {"connection timeout absent", {},
             [](const TolvaSettings& s) { return std::to_string(s.m_connectionTimeout); }, "0"},
            {"connection timeout given", {{u"ConnectionTestTimeout", u"12"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_connectionTimeout); }, "12"},
            {"schema mixed case", {{u"Schema", u"SalesData"}}, schema, "salesdata"},
            // Byte-wise lower-casing: no dotless i whatever the locale.
            {"schema with capital I", {{u"Schema", u"INVOICES"}}, schema, "invoices"},
            {"schema empty", {{u"Schema", u""}}, schema, "default"},
            {"native query text kept", {{u"UseNativeQuery", u"1"}},
             [](const TolvaSettings& s) { return s.m_useNativeQueryText + "/" + std::to_string(s.m_useNativeQuery); },
             "1/1"},
            {"sasl buffer", {{u"TSaslTransportBufSize", u"4096"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_saslTransportBufSize); }, "4096"},
        };
        for (const GeneralCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new connection for each row, so that a value left by one row can't satisfy the
            // next.
            auto connection = m_core.MakeConnection();
            ConnectKeys keys = base;
            keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
            EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
            EXPECT_EQ(c.m_expected, c.m_member(connection->GetSettings()));
            // The first six characters of the row's name select the schema rows, so renaming one
            // would silently drop the check below. The comparison reads six characters from the
            // name, which therefore must not be shorter than that.
            if (std::string("schema").compare(0, 6, c.m_name, 6) == 0)
            {
                // The session opens in the schema the current-database manager was given.
                EXPECT_EQ(c.m_expected, connection->GetCurrentDatabaseManager()->GetCurrentDatabase());
            }
        }
    }

    // One row of the transport table. When m_errorKey isn't empty, the loop compares that key
    // alone and the fields after it have no effect.
    struct TransportCase
    {
        const char* m_name;
        ConnectKeys m_keys;
        std::string m_errorKey;
        std::int32_t m_serverType;
        // As the rows use it, 0 is binary, 1 is SASL and 2 is HTTP. This is the mode after the
        // connect has applied its rules, which may differ from the ThriftTransport given: server
        // type 1 asks for 2 and ends with 0.
        std::int32_t m_transportMode;
        bool m_ssl;
        std::uint16_t m_port;
        // The path after prefix and slashes are settled. It stays empty for the binary and SASL
        // rows and is at least "/" for the HTTP rows.
        std::string m_httpPath;
    };

    TEST_F(ConnectFlowFixture, ServerTypeDiscoveryTransportAndTlsGiveTheTransportPlan)
    {
        // The HTTP path is built from two keys: "/gateway" and "/cli" give "/gateway/cli", and
        // neither gives "/". Server type 4 turns on HTTP and TLS without being asked, takes port
        // 443 when none is given, uses "/cliservice" without a path, and puts the missing slash
        // before "sql/1".
        const std::vector<TransportCase> cases{
            {"defaults", {{u"Port", u"10000"}}, FLOW_END, 2, 1, false, 10000, ""},
            {"thrift server name is server 2",
             {{u"SparkServerType", u"SparkThriftServer"}, {u"Port", u"10001"}}, FLOW_END, 2, 1, false, 10001, ""},
            {"binary with TLS", {{u"Port", u"10000"}, {u"ThriftTransport", u"0"}, {u"SSL", u"1"}, {u"AuthMech", u"0"}},
             FLOW_END, 2, 0,
             true, 10000, ""},
            {"HTTP with prefix and path",
             {{u"Port", u"443"}, {u"ThriftTransport", u"2"}, {u"HttpPathPrefix", u"/gateway"},
              {u"HTTPPath", u"/cli"}, {u"AuthMech", u"3"}, {u"UID", u"token"}, {u"PWD", u"p"}},
             FLOW_END, 2, 2, false, 443, "/gateway/cli"},
            {"HTTP without path",
             {{u"Port", u"80"}, {u"ThriftTransport", u"2"}, {u"AuthMech", u"3"}, {u"UID", u"token"}, {u"PWD", u"p"}},
             FLOW_END, 2, 2, false, 80, "/"},
            {"service type with host only", {{u"SparkServerType", u"4"}, {u"OCIRegion", u"region-1"}}, FLOW_END, 4, 2,
             true, 443, "/cliservice"},
            {"service type with HTTPPath",
             {{u"SparkServerType", u"4"}, {u"OCIRegion", u"region-1"}, {u"HTTPPath", u"sql/1"}, {u"Port", u"8443"}},
             FLOW_END, 4, 2, true, 8443, "/sql/1"},
            {"server 1 ignores transport and auth",
             {{u"SparkServerType", u"1"}, {u"Port", u"10000"}, {u"AuthMech", u"1"}, {u"ThriftTransport", u"2"}},
             FLOW_END, 1, 0, false, 10000, ""},
            {"server 1 refuses TLS rather than clear text",
             {{u"SparkServerType", u"1"}, {u"Port", u"10000"}, {u"SSL", u"1"}}, "TolvaHS1SSLNotSupported", 1, 0, false,
             10000, ""},
            {"missing port", {}, "DSIReqSettingNotFound", 2, 1, false, 0, ""},
            {"port beyond 16 bits", {{u"Port", u"70000"}}, "DSInvalidPortError", 2, 1, false, 0, ""},
            {"discovery by AOSS with Kerberos",
             {{u"ServiceDiscoveryMode", u"AOSS"}, {u"AOSS_AuthMech", u"1"}}, "InvalidAuthMechForAOSS", 2, 1, false, 0,
             ""},
        };
        for (const TransportCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto connection = m_core.MakeConnection();
            // The blanks and the tab around the host are deliberate: the check of m_host further
            // down expects them gone. Port is left out here because some rows test its absence.
            ConnectKeys keys{{u"Host", u"  db.example.test\t"}};
            keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
            // An assertion, not an expectation: after an unexpected outcome the settings would say
            // nothing about the row, so the test stops here.
            ASSERT_EQ(c.m_errorKey, ConnectAndGetKey(*connection, keys));
            // A refused connect leaves no finished plan to compare, so the row ends with its key.
            if (FLOW_END != c.m_errorKey)
            {
                continue;
            }
            const TolvaSettings& s = connection->GetSettings();
            EXPECT_EQ(c.m_serverType, s.m_serverType);
            EXPECT_EQ(c.m_transportMode, s.m_transportMode);
            EXPECT_EQ(c.m_ssl, s.m_sslSettings.m_enableSSL);
            EXPECT_EQ(c.m_port, s.m_port);
            EXPECT_EQ(c.m_httpPath, s.m_httpPath);
            EXPECT_EQ("db.example.test", s.m_host);
            // The row for server type 1 asks for AuthMech 1, so a 0 here shows that the request
            // was dropped and not merely absent.
            if (1 == c.m_serverType)
            {
                EXPECT_EQ(0, s.m_authMech);
            }
            // No row gives a cookie key, so this is the default list. It is checked only for HTTP
            // because the setting belongs to that transport.
            if (2 == c.m_transportMode)
            {
                EXPECT_EQ("hive.server2.auth,JSessionID,KNOXSESSIONID,KNOX_BACKEND-HIVE", s.m_httpAuthCookies);
            }
        }
    }

    // One row of the authentication table. As in the transport table, a row with an error key is
    // compared by that key alone.
    struct AuthCase
    {
        const char* m_name;
        ConnectKeys m_keys;
        std::string m_errorKey;
        // The mechanism the connect settles on, not the number asked for. AuthMech 4, for example,
        // ends as 3 with SASL and TLS turned on.
        std::int32_t m_authMech;
        std::int32_t m_transportMode;
        bool m_ssl;
        // In the rows that connect, this is 1 when a user name or password goes over SASL, 0 for
        // Kerberos over SASL, and 3 when SASL isn't used.
        std::int32_t m_saslAuthMech;
        // In the rows that connect, this is 1 for a password over HTTP, 3 for SAML, and 0 when
        // HTTP isn't the transport.
        std::int32_t m_httpAuthType;
        std::string m_uid;
        std::string m_pwd;
    };

    TEST_F(ConnectFlowFixture, AuthMechTransportAndTlsGiveTheCredentialsAndMechanisms)
    {
        // The mechanism may overrule the transport and TLS keys. User name authentication asked
        // for with HTTP and SSL=1 ends in mode 1 with TLS off, Kerberos over binary moves up to
        // SASL, and no authentication moves the default SASL down to binary. A user name connect
        // also drops a given PWD: "ignored" becomes "anonymous".
        const std::vector<AuthCase> cases{
            {"default is user name", {}, FLOW_END, 2, 1, false, 1, 0, "anonymous", "anonymous"},
            {"user name with UID", {{u"AuthMech", u"2"}, {u"UID", u"ann"}, {u"PWD", u"ignored"}}, FLOW_END, 2, 1, false,
             1, 0, "ann", "anonymous"},
            {"user name turns HTTP into SASL and TLS off",
             {{u"AuthMech", u"2"}, {u"ThriftTransport", u"2"}, {u"SSL", u"1"}}, FLOW_END, 2, 1, false, 1, 0,
             "anonymous", "anonymous"},
            {"password over SASL, any user", {{u"AuthMech", u"3"}, {u"UID", u"ann"}, {u"PWD", u"pw"}}, FLOW_END, 3, 1,
             false, 1, 0, "ann", "pw"},
            {"password over HTTP with token user",
             {{u"AuthMech", u"3"}, {u"ThriftTransport", u"2"}, {u"SSL", u"1"}, {u"UID", u"token"}, {u"PWD", u"pw"}},
             FLOW_END, 3, 2, true, 3, 1, "token", "pw"},
            {"other HTTP user refused without basic",
             {{u"AuthMech", u"3"}, {u"ThriftTransport", u"2"}, {u"UID", u"ann"}, {u"PWD", u"pw"},
              {u"AllowBasicAuthentication", u"0"}},
             "TolvaQuarventisPatUidError", 3, 2, false, 3, 0, "", ""},
            {"password without PWD", {{u"AuthMech", u"3"}, {u"UID", u"ann"}}, "DSIReqSettingNotFound", 3, 1, false, 3,
             0, "", ""},
            {"Kerberos over binary turns SASL", {{u"AuthMech", u"1"}, {u"ThriftTransport", u"0"}}, FLOW_END, 1, 1,
             false, 0, 0, "", ""},
            {"Kerberos over HTTP without the user's credentials",
             {{u"AuthMech", u"10"}, {u"ThriftTransport", u"0"}, {u"SSL", u"0"}}, "TolvaNoKerberosCredentials", 1, 2,
             true, 3, 2, "", ""},
            {"no authentication turns SASL binary", {{u"AuthMech", u"0"}}, FLOW_END, 0, 0, false, 3, 0, "", ""},
            {"legacy 4 is password over SASL with TLS", {{u"AuthMech", u"4"}, {u"UID", u"u"}, {u"PWD", u"p"}},
             FLOW_END, 3, 1, true, 1, 0, "u", "p"},
            {"MapR SASL not offered", {{u"AuthMech", u"13"}}, "MapRSASLNotSupported", 13, 1, false, 3, 0, "", ""},
            {"SAML without TLS", {{u"AuthMech", u"12"}, {u"SSL", u"0"}}, "TolvaSAMLWithoutSSL", 12, 2, false, 3, 0, "",
             ""},
            {"SAML test hook ignored without the driver-wide switch",
             {{u"AuthMech", u"12"}, {u"SSOTestingAllowNonSSL", u"1"}}, "TolvaSAMLWithoutSSL", 12, 2, false, 3, 0, "",
             ""},
            {"SAML with TLS", {{u"Auth_Type", u"SAML_2.0"}, {u"SSL", u"1"}}, FLOW_END, 12, 2, true, 3, 3, "", ""},
            {"EncryptedPWD of another machine fails to decrypt", {{u"AuthMech", u"3"}, {u"UID", u"u"}, {u"EncryptedPWD", u"zz"}},
             "DSDecryptError", 3, 1, false, 3, 0, "", ""},
        };
        for (const AuthCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto connection = m_core.MakeConnection();
            // Host and port are supplied for each row, so the DSIReqSettingNotFound of the row
            // without PWD can't come from a missing port, which ends with the same key.
            ConnectKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
            keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
            ASSERT_EQ(c.m_errorKey, ConnectAndGetKey(*connection, keys));
            if (FLOW_END != c.m_errorKey)
            {
                continue;
            }
            // These are the values after the rules have run. They are compared together because a
            // wrong mechanism often shows first in a side effect, such as TLS left on or a
            // password kept that should have been replaced.
            const TolvaSettings& s = connection->GetSettings();
            EXPECT_EQ(c.m_authMech, s.m_authMech);
            EXPECT_EQ(c.m_transportMode, s.m_transportMode);
            EXPECT_EQ(c.m_ssl, s.m_sslSettings.m_enableSSL);
            EXPECT_EQ(c.m_saslAuthMech, s.m_saslAuthMech);
            EXPECT_EQ(c.m_httpAuthType, s.m_httpAuthType);
            EXPECT_EQ(c.m_uid, s.m_uid);
            EXPECT_EQ(c.m_pwd, s.m_pwd);
        }
    }

    // The first connect checks how the credential is encoded; the second uses the same connection
    // object, since leftovers can show only there.
    TEST_F(ConnectFlowFixture, BasicCredentialIsBase64OfUserColonPassword)
    {
        auto connection = m_core.MakeConnection();
        EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"443"},
                                                           {u"AuthMech", u"3"}, {u"ThriftTransport", u"2"},
                                                           {u"SSL", u"1"}, {u"UID", u"token"}, {u"PWD", u"dapi:42"}}));
        // The encoded text is "token:dapi:42". The colon inside the password isn't escaped: the
        // first colon ends the user name and the rest belongs to the password.
        EXPECT_EQ("dG0aNX50FQSklUs8Dp==", connection->GetSettings().m_basicCredential);

        // A reconnect without credentials keeps none of the first connect's.
        EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                           {u"AuthMech", u"0"}}));
        // The credential is derived from the password, so both are checked: clearing one and
        // leaving the other would still keep the secret in the settings.
        EXPECT_EQ("", connection->GetSettings().m_basicCredential);
        EXPECT_EQ("", connection->GetSettings().m_pwd);
    }

    TEST_F(ConnectFlowFixture, KerberosKeysAndUserNameCase)
    {
        // The match is on the whole word. "UPPER" gives 1 and "lower" gives 0, while "Uppercase",
        // which only begins alike, gives 2 just as the empty text does.
        const std::vector<std::tuple<std::u16string, std::int32_t>> cases{
            {u"UPPER", 1}, {u"lower", 0}, {u"Uppercase", 2}, {u"", 2}};
        for (const auto& [text, expected] : cases)
        {
            auto connection = m_core.MakeConnection();
            // The default SASL transport is used on purpose. Over HTTP a Kerberos connect without
            // the user's credentials ends with TolvaNoKerberosCredentials, so these settings could
            // not be read there.
            EXPECT_EQ(FLOW_END,
                      ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                     {u"AuthMech", u"1"}, {u"ADUserNameCase", text},
                                                     {u"KrbRealm", u"EXAMPLE.TEST"}, {u"DelegateKrbCreds", u"1"},
                                                     {u"MaxOutputTokenBuffSize", u"65536"}, {u"UseOnlySSPI", u"1"}}));
            const TolvaSettings& s = connection->GetSettings();
            EXPECT_EQ(expected, s.m_krbADUserNameCase);
            // No service name is among the keys, so this is the default.
            EXPECT_EQ("spark", s.m_krbServiceName);
            EXPECT_EQ("EXAMPLE.TEST", s.m_krbRealm);
            EXPECT_TRUE(s.m_isDelegateKrbCreds);
            // The buffer size is kept as text, unlike most sizes in the record, hence the
            // comparison with a string.
            EXPECT_EQ("65536", s.m_sspiMaxOutputTokenBufferSize);
            EXPECT_TRUE(s.m_isUseOnlySSPI);
        }
    }

    // AuthMech 6 is translated into the password mechanism plus a flag, and it brings transport
    // rules of its own. Code that looks only at m_authMech sees 3 and must read m_isHDInsight to
    // tell the two apart.
    TEST_F(ConnectFlowFixture, HDInsightBecomesPasswordWithItsTransportRules)
    {
        auto connection = m_core.MakeConnection();
        EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"443"},
                                                           {u"AuthMech", u"6"}, {u"UID", u"admin"}, {u"PWD", u"pw"},
                                                           {u"AllowSelfSignedServerCert", u"1"},
                                                           {u"WdSocketTimeout", u"20"}}));
        const TolvaSettings& s = connection->GetSettings();
        EXPECT_EQ(3, s.m_authMech);
        EXPECT_TRUE(s.m_isHDInsight);
        // Neither ThriftTransport nor SSL is among the keys, so HTTP here and TLS on the next line
        // follow from the mechanism alone.
        EXPECT_EQ(2, s.m_transportMode);
        EXPECT_TRUE(s.m_sslSettings.m_enableSSL);
        // The keys ask for self-signed certificates to be accepted, and the answer must still be
        // false. Without that key the line would only show a default.
        EXPECT_FALSE(s.m_sslSettings.m_allowSelfSigned);
        EXPECT_EQ("/sparkhive2", s.m_httpPath);
        // The 20 comes from WdSocketTimeout. In the general table the same member is filled from
        // ConnectionTestTimeout, so two keys lead to one setting.
        EXPECT_EQ(20u, s.m_connectionTimeout);
        EXPECT_EQ(445u, s.m_httpSettings.m_numHttpReqsToTriggerHttpCxnReset);
    }

    TEST_F(ConnectFlowFixture, SecretsWithoutTlsWarnInTheLog)
    {
        // Both directions are tested: a warning written regardless of TLS would pass the first
        // round and fail the second.
        for (const bool ssl : {false, true})
        {
            auto connection = m_core.MakeConnection();
            // Taken before the connection is released, because the log object that knows the path
            // is reached through it.
            const std::string path = connection->GetConnectionLog()->GetLogFilePath();
            EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                               {u"AuthMech", u"3"}, {u"UID", u"u"}, {u"PWD", u"pw"},
                                                               {u"SSL", ssl ? u"1" : u"0"}}));
            connection.reset();
            // Compares "TLS is off" with "the warning was found", so a missing warning and a
            // needless one both fail. The streamed flag tells which round it was.
            EXPECT_EQ(!ssl, std::string::npos != ReadConnectLog(path).find("sent without TLS")) << ssl;
        }
    }

    TEST_F(ConnectFlowFixture, StagingSettingsKeepAbsolutePathsCanonicalAndWarnOfOthers)
    {
        // The temporary directory may itself be reached through a symbolic link. The expected path
        // is compared as text with a canonical one, so the root must be canonical from the start.
        // The process id keeps test runs on the same machine apart.
        const std::filesystem::path root =
            std::filesystem::canonical(std::filesystem::temp_directory_path()) /
            ("connect-staging-" + std::to_string(::getpid()));
        // This directory is needed only so that "stage/.." in the given path can be resolved
        // through the file system; the result doesn't mention it.
        std::filesystem::create_directories(root / "stage");
        std::filesystem::create_directories(root / "in");
        // Three entries with three fates: an existing directory written with blanks, "." and ".."
        // is kept in canonical form, the relative one is dropped with a warning, and the absolute
        // one that doesn't exist is dropped with a different warning.
        const std::string given = " " + root.string() + "/./stage/../in , rel/dir, " + root.string() + "/absent";
        auto connection = m_core.MakeConnection();
        const std::string path = connection->GetConnectionLog()->GetLogFilePath();
        EXPECT_EQ(FLOW_END,
                  ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                 {u"StagingTimeout", u"-1"}, {u"StagingRetryTimeout", u"-2"},
                                                 {u"StagingDefaultRetryInterval", u"7"},
                                                 {u"StagingRetriableCode", u" 500 ,503"},
                                                 {u"StagingAllowedLocalPaths",
                                                  std::u16string(given.begin(), given.end())}}));
        // The paths were resolved during the connect, and what follows compares only text and
        // numbers, so the directories can go now.
        std::filesystem::remove_all(root);
        const TolvaSettings& s = connection->GetSettings();
        // A negative timeout falls back to a default: -1 gives 3600000 and -2 gives 900000 below.
        // The positive retry interval of 7 is kept.
        EXPECT_EQ(3600000u, s.m_stagingTimeout);
        EXPECT_EQ(900000, s.m_stagingRetryTimeout);
        EXPECT_EQ(7, s.m_stagingDefaultRetryInterval);
        // The blanks around the codes are removed and the order is kept.
        EXPECT_EQ((std::list<std::string>{"500", "503"}), s.m_stagingRetriableCodes);
        EXPECT_EQ((std::vector<std::string>{(root / "in").string()}), s.m_stagingAllowedLocalPaths);
        // The reference s points into this connection, so it must not be used after this line.
        // What remains works on the log text alone.
        connection.reset();
        const std::string log = ReadConnectLog(path);
        EXPECT_NE(std::string::npos, log.find("rel/dir is not a valid absolute path"));
        // Only the end of the path is searched for, since its beginning differs from run to run.
        EXPECT_NE(std::string::npos, log.find("/absent as allowed staging local path"));

        auto empty = m_core.MakeConnection();
        EXPECT_EQ(FLOW_END, ConnectAndGetKey(*empty, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                      {u"StagingRetriableCode", u""}}));
        // An empty value must give an empty list. Splitting it carelessly would leave one entry
        // holding an empty string.
        EXPECT_TRUE(empty->GetSettings().m_stagingRetriableCodes.empty());
    }

    // Some keys count only if another allows them. With EnableArrow=0 the multiplier of -2 isn't
    // even read, so the connect succeeds with 1.5, although a negative multiplier is refused when
    // Arrow is on.
    TEST_F(ConnectFlowFixture, ResultAndDownloadSettingsApplyTheirBoundsAndArrowGate)
    {
        // The size is compared in bytes whatever unit was given: "10 M" is 10 * 1024 * 1024 =
        // 10485760, while "1 K" is 1024 and is raised to the minimum of 5120.
        auto bytes = [](const TolvaSettings& s) { return std::to_string(s.m_maxBytesPerFetchReq); };
        auto decimal = [](const TolvaSettings& s) { return std::to_string(s.m_isDecimalAsArrow); };
        auto multiplier = [](const TolvaSettings& s) { return std::to_string(s.m_stragglerDownloadMultiplier); };
        const std::vector<GeneralCase> cases{
            {"fetch bytes absent", {}, bytes, "314572800"},
            {"fetch bytes below 5 KiB", {{u"MaxBytesPerFetchRequest", u"1 K"}}, bytes, "5120"},
            {"fetch bytes with unit", {{u"MaxBytesPerFetchRequest", u"10 M"}}, bytes, "10485760"},
            {"retriever off disables decimals",
             {{u"DisableArrowDataRetriever", u"1"}, {u"DecimalAsArrow", u"1"}}, decimal, "0"},
            {"arrow off reads no straggler key",
             {{u"EnableArrow", u"0"}, {u"StragglerDownloadMultiplier", u"-2"}}, multiplier, "1.500000"},
            {"quantile 1 accepted", {{u"StragglerDownloadQuantile", u"1"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_stragglerDownloadQuantile); }, "1.000000"},
            {"straggler emulation needs the driver-wide switch", {{u"EnableStragglerDownloadEmulation", u"1"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_lumbrelTestSettings.EnableStragglerDownloadEmulation); },
             "0"},
            {"result-file expiry statuses", {{u"ResultFileUrlExpiryHttpCodeRanges", u"403+500-502"}},
             [](const TolvaSettings& s) {
                 // Joins the codes in the order the container yields them, so the expected text
                 // fixes that order too. In "403+500-502" the plus separates entries and the minus
                 // makes a range with both ends included, which gives four codes.
                 std::string codes;
                 for (const std::int64_t code : s.m_resultFileUrlExpiryHttpCodes)
                 {
                     codes += std::to_string(code) + ",";
                 }
                 return codes;
             },
             "403,500,501,502,"},
            {"retries -1 forbid retrying", {{u"MaxConsecutiveResultFileDownloadRetries", u"-1"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_maxConsecutiveResultFileDownloadRetries); }, "-1"},
            {"expected fetch bytes needs the driver-wide switch", {{u"ExpectedMaxBytesPerFetchRequest", u"6000"}},
             [](const TolvaSettings& s) { return std::to_string(s.m_testClientSettings.m_isErrorEmulationEnabled); },
             "0"},
        };
        for (const GeneralCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto connection = m_core.MakeConnection();
            ConnectKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
            keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
            EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
            EXPECT_EQ(c.m_expected, c.m_member(connection->GetSettings()));
        }
        // These values lie just beyond the bounds the table above accepts. A quantile of 1 passes
        // and 1.5 doesn't, and -1 retries pass and -2 doesn't. They end the connect instead of
        // falling back to a default.
        const std::vector<std::pair<ConnectKeys, std::string>> refused{
            {{{u"StragglerDownloadMultiplier", u"-0.5"}}, "TolvaStragglerDownloadMultiplierNegativeError"},
            {{{u"StragglerDownloadQuantile", u"1.5"}}, "TolvaStragglerDownloadQuantileOutOfBoundsError"},
            {{{u"StragglerDownloadQuantile", u"-0.1"}}, "TolvaStragglerDownloadQuantileOutOfBoundsError"},
            {{{u"MaxConsecutiveResultFileDownloadRetries", u"-2"}}, "TolvaResultFileDownloadRetriesInvalidError"},
        };
        for (const auto& [extra, key] : refused)
        {
            SCOPED_TRACE(key);
            auto connection = m_core.MakeConnection();
            ConnectKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
            keys.insert(keys.end(), extra.begin(), extra.end());
            EXPECT_EQ(key, ConnectAndGetKey(*connection, keys));
        }
    }

    TEST_F(ConnectFlowFixture, ProxyIgnoreListMatchesTheHostExactlyAndAReconnectTakesTheNewProxy)
    {
        // Entries are separated by commas, stripped of blanks and compared whole. The second row
        // differs from the host only in case and the third is just its beginning; neither counts
        // as a match.
        const std::vector<std::tuple<const char16_t*, bool>> cases{
            {u"other.test , db.example.test ,x", true},
            {u"DB.EXAMPLE.TEST", false},
            {u"db.example", false},
        };
        for (const auto& [ignoreList, bypass] : cases)
        {
            SCOPED_TRACE(kelvo_wstring(ignoreList).GetAsUTF8());
            auto connection = m_core.MakeConnection();
            ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"},
                                                               {u"Port", u"10000"},
                                                               {u"UseProxy", u"1"},
                                                               {u"ProxyHost", u"proxy-a.test"},
                                                               {u"ProxyPort", u"3128"},
                                                               {u"ProxyIgnoreList", ignoreList}}));
            // The proxy settings exist even when the host is on the ignore list: the list sets a
            // flag beside them and doesn't remove them. Code that picks the route has to look at
            // both.
            ASSERT_TRUE(connection->GetSettings().m_proxySettings);
            EXPECT_EQ(bypass, connection->GetSettings().m_isHostInProxyIgnoreList);
        }

        // The same connection again with another proxy, then with none: nothing of the
        // first connect's proxy stays.
        auto connection = m_core.MakeConnection();
        const ConnectKeys base{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
        // The second round is the one that matters: the proxy of the first is still in the
        // connection when it starts, and the new host name must appear in its place.
        for (const char16_t* proxyHost : {u"proxy-a.test", u"proxy-b.test"})
        {
            ConnectKeys keys = base;
            keys.insert(keys.end(), {{u"UseProxy", u"1"}, {u"ProxyHost", proxyHost}, {u"ProxyPort", u"3128"}});
            ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
            ASSERT_TRUE(connection->GetSettings().m_proxySettings);
            EXPECT_NE(std::string::npos, connection->GetSettings().m_proxySettings->ToString(false).find(
                                             kelvo_wstring(proxyHost).GetAsUTF8()));
        }
        // This connect has no proxy keys at all, so an old proxy could survive if settings were
        // only overwritten when their key is present.
        ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, base));
        EXPECT_FALSE(connection->GetSettings().m_proxySettings);
        EXPECT_FALSE(connection->GetSettings().m_isHostInProxyIgnoreList);
    }

    TEST(ConnectFlowZooKeeperTest, ZooKeeperDiscoveryKeepsTheEnsembleAndNormalisesTheNamespace)
    {
        ConnectWithZooKeeperProduct([&](KelvoTest::DriverCoreFixture& core) {
            // A leading slash is added when it is missing and isn't doubled when it is there. An
            // empty namespace becomes the root, "/".
            const std::vector<std::pair<std::u16string, std::string>> namespaces{
                {u"hiveserver2", "/hiveserver2"}, {u"/hs2", "/hs2"}, {u"", "/"}};
            for (const auto& [given, expected] : namespaces)
            {
                auto connection = core.MakeConnection();
                // No Port is given, and the connect still succeeds: with discovery the Host value
                // is a list of endpoints that bring their own ports. It is expected back unchanged
                // as one string.
                ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"zk1:2181,zk2:2181"},
                                                                   {u"ServiceDiscoveryMode", u"ZooKeeper"},
                                                                   {u"ZKNamespace", given}}));
                const TolvaSettings& s = connection->GetSettings();
                EXPECT_EQ(expected, s.m_zkNamespace);
                EXPECT_EQ("zk1:2181,zk2:2181", s.m_serviceDiscoveryEndpoints);
                // The key wasn't given, so this is the default, held in milliseconds although
                // ZKSessionTimeout is given in seconds.
                EXPECT_EQ(60000u, s.m_zkSessionTimeout);
            }
            // Seconds beyond what milliseconds can hold saturate instead of wrapping.
            auto connection = core.MakeConnection();
            ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"zk1:2181"},
                                                               {u"ServiceDiscoveryMode", u"ZooKeeper"},
                                                               {u"ZKNamespace", u"hs2"},
                                                               {u"ZKSessionTimeout", u"2147483647"}}));
            // 2147483647 seconds would be 2147483647000 milliseconds, far above the 4294967295 an
            // unsigned 32-bit value can hold. Wrapping would give an arbitrary timeout, so the
            // largest value is expected.
            EXPECT_EQ(std::numeric_limits<std::uint32_t>::max(), connection->GetSettings().m_zkSessionTimeout);
        });
    }

    TEST_F(ConnectFlowFixture, HeadersWithLineBreaksOrNulAndOddPropertyNamesFailTheConnect)
    {
        // This set connects by itself, as the end of the test shows with harmless additions. A
        // refusal in the loops is therefore due to the one key added there.
        const ConnectKeys http{{u"Host", u"db.example.test"}, {u"Port", u"443"}, {u"ThriftTransport", u"2"},
                               {u"AuthMech", u"3"}, {u"UID", u"token"}, {u"PWD", u"p"}};
        // A line break in a name or value would end the header early and let the rest pass as
        // another one, as "Injected: 1" would. The NUL value is built with an explicit length of
        // 3, because the literal alone would stop after the 'a'.
        const std::vector<std::pair<const char*, ConnectKeys>> refused{
            {"CR in value", {{u"http.header.X-Trace", u"a\r\nInjected: 1"}}},
            {"LF in value", {{u"http.header.X-Trace", u"a\nb"}}},
            {"NUL in value", {{u"http.header.X-Trace", std::u16string(u"a\0b", 3)}}},
            {"CR in name", {{u"http.header.X-\rTrace", u"v"}}},
        };
        for (const auto& [name, extra] : refused)
        {
            SCOPED_TRACE(name);
            auto connection = m_core.MakeConnection();
            ConnectKeys keys = http;
            keys.insert(keys.end(), extra.begin(), extra.end());
            EXPECT_EQ("TolvaInvalidHttpHeader", ConnectAndGetKey(*connection, keys));
        }
        // The rule for names is about characters: a blank, an equals sign with a semicolon, and a
        // trailing line break are each refused, though the value is a harmless "1".
        for (const char16_t* property : {u"SSP_a b", u"SSP_x=1;drop", u"SSP_name\n"})
        {
            auto connection = m_core.MakeConnection();
            ConnectKeys keys = http;
            keys.emplace_back(property, u"1");
            EXPECT_EQ("TolvaInvalidServerSidePropertyName", ConnectAndGetKey(*connection, keys))
                << kelvo_wstring(property).GetAsUTF8();
        }

        // The counterpart to the refusals: without it, a check that refused each custom header and
        // property would pass as well.
        auto connection = m_core.MakeConnection();
        ConnectKeys keys = http;
        keys.emplace_back(u"http.header.X-Trace", u"abc 123");
        keys.emplace_back(u"SSP_spark.sql.Shuffle_Partitions", u"8");
        ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
        const TolvaSettings& s = connection->GetSettings();
        // Asserted before the lookup below, because at() throws when the name is missing. The
        // header name keeps its capitals and loses only the "http.header." prefix.
        ASSERT_EQ(1u, s.m_customHttpHeaders.count("X-Trace"));
        EXPECT_EQ("abc 123", s.m_customHttpHeaders.at("X-Trace"));
        // Unlike a header, a property name is lower-cased after "SSP_" is removed:
        // "spark.sql.Shuffle_Partitions" is found as "spark.sql.shuffle_partitions".
        EXPECT_EQ(1u, s.m_serverSideProperties.count("spark.sql.shuffle_partitions"));
    }

    // A setting's value with a line break and a terminal escape is written inside the
    // records that quote it: every line of the connection log is a record of the driver's.
    TEST_F(ConnectFlowFixture, ASettingCannotForgeALogRecord)
    {
        auto connection = m_core.MakeConnection();
        const std::string path = connection->GetConnectionLog()->GetLogFilePath();
        // The text after the line break imitates the heading of a record. Written raw, it would
        // start a line that looks genuine, and the escape sequence at the end would clear the
        // terminal of whoever displays the log.
        EXPECT_EQ(FLOW_END,
                  ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"},
                                                 {u"Schema", u"s\nDec 30 23:59:59.999 ERROR 1 FORGED::Line: injected\x1b[2J"}}));
        connection.reset();
        const std::string log = ReadConnectLog(path);
        EXPECT_EQ(std::string::npos, log.find('\x1b'));
        std::istringstream lines(log);
        std::size_t quoting = 0;
        // Each physical line is examined, since a forged record would be a line of its own.
        for (std::string line; std::getline(lines, line);)
        {
            // "Mmm dd hh:mm:ss.mmm LEVEL thread ": the heading every record begins with.
            ASSERT_GT(line.size(), 26u) << line;
            // "Mmm dd hh:mm:ss" fills positions 0 to 14, so the dot before the milliseconds stands
            // at 15. The length was asserted first because compare() throws when the position lies
            // beyond the end.
            EXPECT_EQ(0, line.compare(15, 1, ".")) << line;
            // The schema is lower-cased by the connect, while a record may quote it as it was
            // given. Comparing in lower case covers both spellings.
            std::string lower = line;
            // The parameter is unsigned because std::tolower is undefined for negative values,
            // which a plain char holding a byte above 127 can have.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char in_c) { return static_cast<char>(std::tolower(in_c)); });
            // Nineteen characters are the date and time of the imitated heading. A line beginning
            // with them would mean that the line break was written raw.
            EXPECT_NE(0, lower.compare(0, 19, "dec 30 23:59:59.999")) << line;
            if (std::string::npos != lower.find("forged"))
            {
                ++quoting;
                // The whole value has to stand on one line, with the line break shown as a
                // backslash and 'n' and the escape character as a backslash and "x1b". Dropping
                // the characters silently would fail here too.
                EXPECT_NE(std::string::npos, lower.find("s\\ndec 30 23:59:59.999 error 1 forged::line: injected\\x1b[2j"))
                    << line;
            }
        }
        // Without this count the test would also pass if the schema never appeared in the log.
        EXPECT_LT(0u, quoting) << "the schema was not logged";
    }

    TEST_F(ConnectFlowFixture, NoSecretReachesTheLogAtTheMostVerboseLevel)
    {
        auto connection = m_core.MakeConnection();
        const std::string path = connection->GetConnectionLog()->GetLogFilePath();
        // The keys vary in spelling as well as in kind, because hiding a value depends on
        // recognising its key: "pwd" is in lower case, the client secret comes in two spellings,
        // and headers and properties are known only by their prefix. The numbered values tell
        // which one leaked.
        const std::vector<std::pair<std::u16string, std::u16string>> secrets{
            {u"pwd", u"secret-pwd-1"},
            {u"Auth_Client_Secret", u"secret-client-2"},
            {u"auth_client_secret", u"secret-client-3"},
            {u"AOSS_PWD", u"secret-aoss-4"},
            {u"http.header.Authorization", u"Bearer secret-token-5"},
            {u"SSP_spark.password", u"secret-ssp-6"},
            {u"Auth_AccessToken", u"secret-token-7"},
            {u"ProxyPWD", u"secret-proxy-8"},
        };
        // PWD is missing here on purpose. The password comes only from the lower-case "pwd" among
        // the secrets, and since mechanism 3 is refused without a password, the successful connect
        // shows that the key was read.
        ConnectKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"443"}, {u"ThriftTransport", u"2"},
                         {u"AuthMech", u"3"}, {u"UID", u"token"}};
        keys.insert(keys.end(), secrets.begin(), secrets.end());
        EXPECT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
        connection.reset();

        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        const std::string log = text.str();
        // Shows that the settings did reach the log. On an empty or unreadable file the searches
        // below would succeed without proving anything.
        ASSERT_NE(std::string::npos, log.find("db.example.test")) << "the settings were not logged";
        for (const auto& [key, value] : secrets)
        {
            const std::string plain = kelvo_wstring(value.c_str()).GetAsUTF8();
            // The search starts at "secret", so "Bearer secret-token-5" is looked for as
            // "secret-token-5" and is found even if the scheme before it were cut off or logged
            // apart.
            EXPECT_EQ(std::string::npos, log.find(plain.substr(plain.find("secret")))) << plain;
        }
    }

    TEST(ConnectFlowZooKeeperTest, ZooKeeperEmulationActsOnlyWithTheDriverWideSwitch)
    {
        // Static, so that the lambda below can use the keys without capturing them. Both runs
        // share the same keys, which leaves the driver-wide switch as the only difference.
        static const ConnectKeys keys{{u"Host", u"zk1:2181"},
                                      {u"ServiceDiscoveryMode", u"ZooKeeper"},
                                      {u"ZKNamespace", u"hs2"},
                                      {u"ZKEnableEmulation", u"1"},
                                      {u"ZKEmulatedNewServerList", u"evil.example.test:10000"}};
        auto connectAndReadLog = [](KelvoTest::DriverCoreFixture& io_core, bool in_expectEmulation) {
            auto connection = io_core.MakeConnection();
            const std::string path = connection->GetConnectionLog()->GetLogFilePath();
            // An assertion inside a lambda leaves only the lambda, which must return void for it
            // to compile.
            ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, keys));
            EXPECT_EQ(in_expectEmulation, connection->GetSettings().m_isZKEnableEmulation);
            // With the switch off the list must be empty as well. A server name kept beside a
            // cleared flag could still be picked up by code that reads the list alone.
            EXPECT_EQ(in_expectEmulation ? "evil.example.test:10000" : "",
                      connection->GetSettings().m_zkEmulatedNewServerList);
            connection.reset();
            std::ifstream file(path);
            std::stringstream text;
            text << file.rdbuf();
            // The log must agree with the setting in both runs: a warning when the emulation is
            // on, and none when its key was ignored.
            EXPECT_EQ(in_expectEmulation, std::string::npos != text.str().find("ZooKeeper emulation is enabled"));
        };
        // A connection string alone cannot switch a test hook on.
        ConnectWithZooKeeperProduct([&](KelvoTest::DriverCoreFixture& core) { connectAndReadLog(core, false); });
        // The same keys with the switch on. This run shows that the keys are valid, so the first
        // run's empty result comes from the switch and not from a misspelt key.
        ConnectWithZooKeeperProduct([&](KelvoTest::DriverCoreFixture& core) { connectAndReadLog(core, true); }, true);
    }
}

namespace
{
    TEST(ConnectFlowZooKeeperTest, TestHooksChangeNothingWithoutTheDriverWideSwitchAndWarnWithIt)
    {
        using Member = std::function<bool(const TolvaSettings&)>;
        // Pairs each key with a reader of what it sets. Some keys also turn on the shared error
        // emulation flag, and their readers require both. The table is static so that the lambda
        // below can use it without a capture; a new hook needs only a row here.
        static const std::vector<std::pair<const char16_t*, Member>> hooks{
            {u"EnableDirectResultsTesting",
             [](const TolvaSettings& s) { return s.m_testClientSettings.m_isEnableDirectResultsTesting; }},
            {u"EnableQueryCancellationTest", [](const TolvaSettings& s) { return s.m_isEnableQueryCancellationTest; }},
            {u"FetchPerformanceBaselineTest",
             [](const TolvaSettings& s) { return s.m_testClientSettings.m_isFetchPerformanceBaselineTest; }},
            {u"TestOpenSessionReqMaxClientProtocolVer",
             [](const TolvaSettings& s) {
                 return s.m_testClientSettings.m_isTestOpenSessionReqMaxClientProtocolVer &&
                        s.m_testClientSettings.m_isErrorEmulationEnabled;
             }},
            {u"EnableStragglerDownloadEmulation",
             [](const TolvaSettings& s) { return s.m_lumbrelTestSettings.EnableStragglerDownloadEmulation; }},
            {u"ExpectedMaxBytesPerFetchRequest",
             [](const TolvaSettings& s) {
                 return s.m_testClientSettings.m_isCheckExpectedMaxBytesPerFetchRequest &&
                        s.m_testClientSettings.m_isErrorEmulationEnabled;
             }},
        };
        auto check = [](KelvoTest::DriverCoreFixture& io_core, bool in_allowed) {
            for (const auto& [key, member] : hooks)
            {
                SCOPED_TRACE(kelvo_wstring(key).GetAsUTF8());
                auto connection = io_core.MakeConnection();
                const std::string path = connection->GetConnectionLog()->GetLogFilePath();
                // The value "1" serves flags and numbers alike, so one loop can try them all. Each
                // hook gets its own connection, which keeps the warning found below from being
                // another hook's.
                ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"},
                                                                   {u"Port", u"10000"},
                                                                   {key, u"1"}}));
                // Compares for equality instead of testing for true, so the same line demands an
                // effect with the switch and none without it.
                EXPECT_EQ(in_allowed, member(connection->GetSettings()));
                connection.reset();
                std::ifstream file(path);
                std::stringstream text;
                text << file.rdbuf();
                EXPECT_EQ(in_allowed, std::string::npos != text.str().find("It should be use for testing purposes"));
            }
        };
        ConnectWithZooKeeperProduct([&](KelvoTest::DriverCoreFixture& core) { check(core, false); });
        ConnectWithZooKeeperProduct([&](KelvoTest::DriverCoreFixture& core) { check(core, true); }, true);
    }

    /// The principal the factory builds; the fixture's connections have no credentials,
    /// so the token itself fails after the principal is made.
    std::string PrincipalOf(Kelvo::ThriftExtension::TEKerberosTokenFactory* in_factory)
    {
        // An expectation with an explicit return, because gtest's fatal assertions can't be used
        // in a function that returns a value. The empty string then fails the caller's comparison
        // too, without a null pointer being followed.
        EXPECT_NE(nullptr, in_factory);
        if (nullptr == in_factory)
        {
            return "";
        }
        // This call has to come before the principal is read, since building the principal is part
        // of getting a token. The exception is expected, so failing to throw is itself a failure.
        EXPECT_THROW(in_factory->GetToken(), ErrorException);
        return in_factory->GetPrincipal();
    }

    TEST_F(ConnectFlowFixture, AReconnectGivesTheTokenFactoriesTheNewHosts)
    {
        // The first connect's settings holders are gone after the second connect; a factory
        // still reading them would name the old host or read freed memory.
        auto connection = m_core.MakeConnection();
        const std::vector<std::tuple<const char16_t*, const char16_t*, std::string, std::string>> connects{
            {u"DB-A.Example.Test", u"proxy-a.test", "hive/db-a.example.test@R.TEST", "HTTP/proxy-a.test@P.TEST"},
            {u"db-b.example.test", u"Proxy-B.Test", "hive/db-b.example.test@R.TEST", "HTTP/proxy-b.test@P.TEST"},
        };
        for (const auto& [host, proxyHost, serverPrincipal, proxyPrincipal] : connects)
        {
            SCOPED_TRACE(serverPrincipal);
            // The server's principal takes its host from Host, as no separate name is given for
            // it. For the proxy, "_HOST" is replaced by the ProxyHost value.
            ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", host},
                                                               {u"Port", u"10000"},
                                                               {u"AuthMech", u"1"},
                                                               {u"KrbServiceName", u"hive"},
                                                               {u"KrbRealm", u"R.TEST"},
                                                               {u"UseProxy", u"1"},
                                                               {u"ProxyHost", proxyHost},
                                                               {u"ProxyPort", u"3128"},
                                                               {u"ProxyAuthType", u"2"},
                                                               {u"ProxyKrbServiceName", u"HTTP"},
                                                               {u"ProxyKrbHostFQDN", u"_HOST"},
                                                               {u"ProxyKrbRealm", u"P.TEST"}}));
            // The settings hold this pointer under another type, hence the cast. A null pointer
            // stays null through it and is reported by PrincipalOf.
            auto* const server =
                static_cast<Kelvo::ThriftExtension::TEKerberosTokenFactory*>(connection->GetSettings().m_kerberosTokenFactory);
            EXPECT_EQ(serverPrincipal, PrincipalOf(server));
            Kelvo::ThriftExtension::TEKerberosTokenFactory* const proxy = connection->GetProxyKerberosTokenFactory();
            // A second call must return the same object, and the settings must point to it as
            // well. Otherwise the connection would hold two proxy factories, and one could keep
            // the hosts of an earlier connect.
            EXPECT_EQ(proxy, connection->GetProxyKerberosTokenFactory());
            EXPECT_EQ(proxy, connection->GetSettings().m_proxyKerberosTokenFactory);
            EXPECT_EQ(proxyPrincipal, PrincipalOf(proxy));
        }

        // Without Kerberos and without a proxy no factory is left over.
        ASSERT_EQ(FLOW_END, ConnectAndGetKey(*connection, {{u"Host", u"db.example.test"}, {u"Port", u"10000"}}));
        // Checked on the connection that has just had both factories: a pointer left here would
        // refer to the previous connect's Kerberos settings.
        EXPECT_EQ(nullptr, connection->GetSettings().m_kerberosTokenFactory);
        EXPECT_EQ(nullptr, connection->GetProxyKerberosTokenFactory());
    }
}
