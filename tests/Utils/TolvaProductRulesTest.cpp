/*
 * Checks how the elements of the product file steer the driver's defaults, feature flags, service
 * discovery and host classification, and how legacy authentication settings are mapped. Each
 * product test goes through WithProduct, which writes an encrypted product file, initialises
 * TolvaUtils from it in a separate process and then runs the assertions there. That separation
 * matters because answers such as the certificate path are kept for the life of a process. The
 * authentication, naming and system-description tests at the end need no product file and run
 * directly in the test program.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::Tolva::TolvaUtils;

    // The blanks round "OCI" in this name are what select the OCI edition; see the "OCIX" case
    // below.
    const char* const OCI_DRIVER = "<driver-name>Kelvo Quarventis OCI ODBC Driver</driver-name>";

    // Keeps a null string apart from an empty one, which the tests rely on: an expected "" fails
    // with "<NULL>" if the string is null.
    std::string Text(const kelvo_wstring& in_text)
    {
        return in_text.IsNull() ? "<NULL>" : in_text.GetAsUTF8();
    }

    /// Runs the body in a process of its own whose product file holds the given elements,
    /// after the product initialisation.
    void WithProduct(const std::string& in_elements, const std::function<void()>& in_body)
    {
        // Captured by reference, so the elements and the body must stay alive until this call is
        // over. Inside, the order is fixed: the file must exist before InitializeProduct reads it,
        // and the body may ask for product values only after that. The file object stays in scope
        // until the body returns.
        KelvoTest::RunInOwnProcess([&] {
            const KelvoTest::ScopedProductFile file(
                KelvoTest::EncryptProductText("<?xml version=\"1.0\"?>\n<product>" + in_elements + "</product>"));
            TolvaUtils::InitializeProduct(file.Name());
            in_body();
        });
    }

    TEST(TolvaProductRulesTest, InitializeProductNamesTheIniFileAndTheEdition)
    {
        // An empty product is the baseline: not the OCI edition, and settings come from the named
        // ini file. For the OCI edition the name is empty rather than null.
        WithProduct("", [] {
            EXPECT_FALSE(TolvaUtils::IsOCIDriver());
            EXPECT_EQ("kelvo.quarventisodbc.ini", Text(KelvoSettingReader::GetSettingsFileName()));
        });
        WithProduct(OCI_DRIVER, [] {
            EXPECT_TRUE(TolvaUtils::IsOCIDriver());
            EXPECT_EQ("", Text(KelvoSettingReader::GetSettingsFileName()));
        });
        // " OCI " needs its blanks.
        WithProduct("<driver-name>Kelvo OCIX Driver</driver-name>", [] { EXPECT_FALSE(TolvaUtils::IsOCIDriver()); });
    }

    // One set of product elements with the port, mechanism and server type it must lead to. The
    // port and server type are text because the driver returns them as strings.
    struct DefaultCase
    {
        std::string m_elements;
        const char* m_port;
        std::uint32_t m_authMech;
        const char* m_serverType;
    };

    TEST(TolvaProductRulesTest, ProductDefaultsFallBackOnBadValues)
    {
        const std::string oci = OCI_DRIVER;
        const DefaultCase cases[] = {
            {"", "10000", 2, "3"},
            {"<dsn-port>9999x</dsn-port><dsn-auth-mech>14</dsn-auth-mech><dsn-hs-type>0</dsn-hs-type>", "10000", 2, "3"},
            {oci + "<dsn-port>9999x</dsn-port><dsn-auth-mech></dsn-auth-mech><dsn-hs-type>6</dsn-hs-type>", "443", 0, "4"},
            {oci, "443", 0, "4"},
            {"<dsn-port>443</dsn-port><dsn-auth-mech>11</dsn-auth-mech><dsn-hs-type>5</dsn-hs-type>", "443", 11, "5"},
            {"<dsn-port>70000</dsn-port><dsn-auth-mech>x</dsn-auth-mech><dsn-hs-type>2</dsn-hs-type>", "10000", 2, "2"},
        };
        // Each value falls back on its own, and to the default of its edition. In the last row
        // port 70000 is above 65535 and "x" is no number, so they become 10000 and 2, yet server
        // type 2 is kept. The same bad port "9999x" gives 10000 in the plain product but 443 in
        // the OCI edition, where the mechanism falls back to 0 and the server type to 4.
        for (const DefaultCase& entry : cases)
        {
            // A fresh process per row, so that no row sees the product values of the one before.
            WithProduct(entry.m_elements, [&entry] {
                EXPECT_EQ(entry.m_port, Text(TolvaUtils::GetDefaultPort())) << entry.m_elements;
                EXPECT_EQ(entry.m_authMech, TolvaUtils::GetDefaultAuthMech()) << entry.m_elements;
                EXPECT_EQ(entry.m_serverType, Text(TolvaUtils::GetDefaultServerType())) << entry.m_elements;
                kelvo_wstring text;
                TolvaUtils::GetDefaultAuthMechText(text);
                EXPECT_EQ(std::to_string(entry.m_authMech), Text(text));
                // A valid mechanism is kept; others give the product default.
                EXPECT_EQ(11u, TolvaUtils::ConvertStrToAuthMech(kelvo_wstring(u"11")));
                // The fallback is the product's own default and not a fixed number: "20" gives 2
                // for the empty product, 0 for OCI and 11 where the product file sets 11.
                EXPECT_EQ(entry.m_authMech, TolvaUtils::ConvertStrToAuthMech(kelvo_wstring(u"20")));
            });
        }
        // Text that is no number gives the built-in length of 255; a valid number replaces it.
        WithProduct("<default-string-column-length>abc</default-string-column-length>",
                    [] { EXPECT_EQ(255, TolvaUtils::GetDefaultStringColumnLength()); });
        WithProduct("<default-string-column-length>1024</default-string-column-length>",
                    [] { EXPECT_EQ(1024, TolvaUtils::GetDefaultStringColumnLength()); });
    }

    TEST(TolvaProductRulesTest, TheTrustedCertificatesDefaultToTheSystemBundle)
    {
        WithProduct("", [] { EXPECT_EQ("", Text(TolvaUtils::GetDefaultTrustedCertsFile())); });
        // This needs a process apart from the check above, since an answer once found is kept and
        // the bundle is only created here.
        WithProduct("", [] {
            // The file name is appended without a separator, so the folder path has to end with
            // one already.
            const std::string path = DirectoryUtil::GetDriverLibDirPath().GetAsUTF8() + "cacerts.pem";
            if (std::filesystem::exists(path))
            {
                // Leaves the body early so that a bundle which was there before is neither
                // overwritten nor deleted.
                GTEST_SKIP() << "a bundle already lies beside the test program";
            }
            {
                // The inner block closes the stream, so the bundle is complete on disk before the
                // driver looks for it.
                std::ofstream bundle(path);
                bundle << "-----BEGIN CERTIFICATE-----\n";
            }
            EXPECT_EQ(path, Text(TolvaUtils::GetDefaultTrustedCertsFile()));
            // Removed before the second call on purpose: a new look at the disk would no longer
            // find the bundle, so getting the same path proves that the first answer was stored.
            std::filesystem::remove(path);
            // Cached for the process.
            EXPECT_EQ(path, Text(TolvaUtils::GetDefaultTrustedCertsFile()));
        });
    }

    TEST(TolvaProductRulesTest, ProductFlags)
    {
        WithProduct("", [] {
            EXPECT_FALSE(TolvaUtils::IsMapRSaslSupported());
            EXPECT_TRUE(TolvaUtils::IsLocalFileSystemSupported());
            EXPECT_FALSE(TolvaUtils::IsAOSSSuppressed());
            EXPECT_FALSE(TolvaUtils::IsHDInsightSuppressed());
            EXPECT_TRUE(TolvaUtils::IsNativeParameterizedQueryEnabledByDefault());
            // Mechanism 13 is MapR SASL, which this product does not support, so it is replaced by
            // 2.
            std::int32_t mech = 13;
            TolvaUtils::ApplyProductAuthMechRestrictions(mech);
            EXPECT_EQ(2, mech);
            // Starts as true so that a write would show: for an element the product lacks, the
            // call returns false and leaves the variable as it was.
            bool value = true;
            EXPECT_FALSE(TolvaUtils::GetProductBoolSetting(kelvo_wstring(u"get-tbls-with-query"), value));
            EXPECT_TRUE(value);
        });
        WithProduct("<support-maprsasl>1</support-maprsasl><support-local-fs>0</support-local-fs>"
                    "<supress-hdinsight>1</supress-hdinsight><supress-service-discovery>1</supress-service-discovery>"
                    "<enable-native-parameterized-query-by-default>0</enable-native-parameterized-query-by-default>"
                    "<get-tbls-with-query>1</get-tbls-with-query>",
                    [] {
                        EXPECT_TRUE(TolvaUtils::IsMapRSaslSupported());
                        EXPECT_FALSE(TolvaUtils::IsLocalFileSystemSupported());
                        // No element here names AOSS, yet it counts as suppressed, along with
                        // service discovery as a whole.
                        EXPECT_TRUE(TolvaUtils::IsAOSSSuppressed());
                        EXPECT_TRUE(TolvaUtils::IsServiceDiscoverySuppressed());
                        EXPECT_FALSE(TolvaUtils::IsNativeParameterizedQueryEnabledByDefault());
                        // With HDInsight suppressed, its service mechanism 6 turns into 3, user
                        // name and password. Mechanism 13 passes unchanged this time because the
                        // product supports MapR SASL.
                        std::int32_t mech = 6;
                        TolvaUtils::ApplyProductAuthMechRestrictions(mech);
                        EXPECT_EQ(3, mech);
                        mech = 13;
                        TolvaUtils::ApplyProductAuthMechRestrictions(mech);
                        EXPECT_EQ(13, mech);
                        // Mode 2, AOSS, is forced to 0 once the product suppresses service
                        // discovery.
                        std::int32_t mode = 2;
                        TolvaUtils::ApplyServiceDiscoverySuppression(mode);
                        EXPECT_EQ(0, mode);
                        // Starts as the opposite of the product's value, so the check below passes
                        // only if the call really writes it.
                        bool value = false;
                        EXPECT_TRUE(TolvaUtils::GetProductBoolSetting(kelvo_wstring(u"get-tbls-with-query"), value));
                        EXPECT_TRUE(value);
                    });
    }

    TEST(TolvaProductRulesTest, ServiceDiscoveryModesFollowTheProduct)
    {
        // Without the list, AOSS alone, unless suppressed.
        WithProduct("", [] {
            EXPECT_TRUE(TolvaUtils::IsServiceDiscoveryModeSupported(0));
            EXPECT_FALSE(TolvaUtils::IsServiceDiscoveryModeSupported(1));
            EXPECT_TRUE(TolvaUtils::IsServiceDiscoveryModeSupported(2));
            // A mode name that is known but not supported by the product gives 0, the same as a
            // name nobody knows, such as "bogus" below. Callers can't tell the two apart from the
            // result.
            EXPECT_EQ(0, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"zookeeper"), nullptr, CASE_COMPARE_FOLDED));
            EXPECT_EQ(2, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"aoss"), nullptr, CASE_COMPARE_FOLDED));
            EXPECT_EQ(0, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"0"), nullptr, CASE_COMPARE_FOLDED));
            EXPECT_EQ(0, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"bogus"), nullptr, CASE_COMPARE_FOLDED));
        });
        WithProduct("<suppress-aoss>1</suppress-aoss>", [] {
            EXPECT_FALSE(TolvaUtils::IsServiceDiscoveryModeSupported(2));
            EXPECT_EQ(0, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"AOSS"), nullptr, CASE_COMPARE_FOLDED));
        });
        // With the list, exactly the listed names (case-sensitive, untrimmed).
        WithProduct("<supported-service-discovery-modes>ZooKeeper, AOSS</supported-service-discovery-modes>", [] {
            EXPECT_TRUE(TolvaUtils::IsServiceDiscoveryModeSupported(1));
            // The blank after the comma remains part of the second name, so the list holds "
            // AOSS", which does not match "AOSS".
            EXPECT_FALSE(TolvaUtils::IsServiceDiscoveryModeSupported(2));
            // The strict comparison applies to the product's list only. The text to convert is
            // compared as the last argument says, so lower-case "zookeeper" still gives mode 1.
            EXPECT_EQ(1, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"zookeeper"), nullptr, CASE_COMPARE_FOLDED));
            EXPECT_EQ(0, TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring(u"AOSS"), nullptr, CASE_COMPARE_FOLDED));
        });
    }

    TEST(TolvaProductRulesTest, HostsAreClassifiedByTheProductsSuffixes)
    {
        WithProduct("", [] {
            // Without suffixes in the product file, no host is taken for a service host.
            EXPECT_FALSE(TolvaUtils::IsServiceHost("a.example.net"));
            EXPECT_FALSE(TolvaUtils::IsAzureServiceHost("a.example.net"));
        });
        WithProduct("<azure-service-host-suffixes>.az.example,.cn.example</azure-service-host-suffixes>"
                    "<service-host-suffixes>.gc.example,.cloud.example</service-host-suffixes>",
                    [] {
                        EXPECT_TRUE(TolvaUtils::IsAzureServiceHost("w1.az.example"));
                        // This suffix stands only in the Azure list, so IsServiceHost looks
                        // through both lists. IsAzureServiceHost uses its own list alone, as the
                        // "w1.cloud.example" pair below shows.
                        EXPECT_TRUE(TolvaUtils::IsServiceHost("w1.cn.example"));
                        EXPECT_TRUE(TolvaUtils::IsServiceHost("w1.cloud.example"));
                        EXPECT_FALSE(TolvaUtils::IsAzureServiceHost("w1.cloud.example"));
                        // A host equal to a suffix does not match; neither does another case.
                        EXPECT_FALSE(TolvaUtils::IsServiceHost(".cloud.example"));
                        EXPECT_FALSE(TolvaUtils::IsServiceHost("w1.CLOUD.example"));
                        // The suffix has to end the host name; finding it in the middle is not
                        // enough.
                        EXPECT_FALSE(TolvaUtils::IsServiceHost("w1.cloud.example.org"));
                    });
    }

    // The first four fields go into the mapping; the last three are what mechanism, transport and
    // TLS flag must be afterwards. The server type is input only.
    struct LegacyCase
    {
        std::int32_t m_serverType;
        std::int32_t m_authMech;
        std::int32_t m_transport;
        bool m_ssl;
        std::int32_t m_expectedMech;
        std::int32_t m_expectedTransport;
        bool m_expectedSsl;
    };

    TEST(TolvaAuthRulesTest, MapLegacyAuthMech)
    {
        // Transports: 0 binary, 1 SASL, 2 HTTP.
        const LegacyCase cases[] = {
            {3, 8, 0, false, 3, 2, true},    // HTTPS: user and password over HTTP with TLS
            {3, 10, 1, false, 1, 2, true},   // Kerberos over HTTPS
            {3, 9, 0, true, 1, 2, false},    // Kerberos over HTTP
            {3, 7, 1, true, 3, 2, false},    // HTTP
            {3, 4, 0, false, 3, 1, true},    // user and password with TLS over SASL
            {3, 0, 1, false, 0, 0, false},   // no authentication: SASL becomes binary
            {3, 0, 2, true, 0, 2, true},     // ... HTTP stays
            {3, 1, 0, false, 1, 1, false},   // Kerberos: binary becomes SASL
            {3, 1, 2, false, 1, 2, false},
            {3, 2, 2, true, 2, 1, false},    // user name: SASL, no TLS
            {3, 3, 0, true, 3, 0, true},     // user and password: any transport, TLS kept
            {3, 3, 2, false, 3, 2, false},
            {3, 11, 0, false, 11, 2, false}, // OAuth: HTTP, TLS as given
            {3, 12, 1, true, 12, 2, true},
            {3, 13, 2, false, 13, 1, false}, // MapR SASL
            {3, 5, 1, true, 5, 2, false},    // HDInsight emulator: HTTP without TLS
            {3, 6, 0, false, 6, 2, true},    // HDInsight service: HTTP with TLS
            {3, 14, 1, false, 14, 1, false}, // unknown: untouched
            {4, 0, 0, false, 0, 2, true},    // the OCI servers force HTTP and TLS
            {5, 2, 1, false, 2, 2, true},
            {5, 8, 0, false, 3, 2, true},
        };
        for (const LegacyCase& entry : cases)
        {
            // MapLegacyAuthMech rewrites these three in place, so it works on copies and the table
            // row stays intact for the messages.
            std::int32_t mech = entry.m_authMech;
            std::int32_t transport = entry.m_transport;
            bool ssl = entry.m_ssl;
            // The server type can overrule what the mechanism alone would give. Mechanism 0 over
            // binary without TLS stays so on type 3, but on type 4 becomes HTTP with TLS. Both
            // rules can apply at once: on type 5, mechanism 8 turns into 3 and also gets HTTP and
            // TLS.
            TolvaUtils::MapLegacyAuthMech(entry.m_serverType, mech, transport, ssl);
            EXPECT_EQ(entry.m_expectedMech, mech) << entry.m_serverType << "/" << entry.m_authMech << "/" << entry.m_transport;
            EXPECT_EQ(entry.m_expectedTransport, transport) << entry.m_serverType << "/" << entry.m_authMech << "/" << entry.m_transport;
            EXPECT_EQ(entry.m_expectedSsl, ssl) << entry.m_serverType << "/" << entry.m_authMech << "/" << entry.m_transport;
        }
        // The mapping above leaves the HDInsight mechanism 5 as it is and settles only transport
        // and TLS. Turning it into 3, user name and password, is a separate step.
        std::int32_t mech = 5;
        TolvaUtils::MapHDInsightAuthMech(mech);
        EXPECT_EQ(3, mech);
    }

    TEST(TolvaAuthRulesTest, ServerTypesAndNames)
    {
        const std::pair<const char*, std::int32_t> cases[] = {
            {"sparkthriftserver", 3}, {"  SparkThriftServer\t", 3}, {"SHARKSERVER", 1}, {"SharkServer2", 2},
            {"zep", 4},               {"Peldrin", 5},               {"WUL", 5},         {"Spark", 99},
            {"SparkThriftServer2", 99}};
        for (const auto& [text, expected] : cases)
        {
            // 99 is no server type, so it shows whether the call wrote anything. Names match
            // without regard to case and with outer blanks and tabs trimmed, but only as a whole:
            // "Spark" and "SparkThriftServer2" leave the 99 in place.
            std::int32_t type = 99;
            TolvaUtils::ConvertStrToServerType(text, type);
            EXPECT_EQ(expected, type) << text;
        }
        // Probes both ends of the range: types 2 to 5 lie inside, while 1 and 6 are just outside.
        EXPECT_FALSE(TolvaUtils::IsHiveServer2Type(1));
        EXPECT_TRUE(TolvaUtils::IsHiveServer2Type(2));
        EXPECT_TRUE(TolvaUtils::IsHiveServer2Type(5));
        EXPECT_FALSE(TolvaUtils::IsHiveServer2Type(6));
        EXPECT_STREQ("User Name and Password (SSL)", TolvaUtils::GetAuthMechName(4));
        EXPECT_STREQ("MapR SASL", TolvaUtils::GetAuthMechName(13));
        // 14 is one past the last named mechanism; the call must still return readable text, as
        // must the unknown discovery mode below.
        EXPECT_STREQ("Unknown", TolvaUtils::GetAuthMechName(14));
        EXPECT_STREQ("AOSS", TolvaUtils::GetServiceDiscoveryModeName(2));
        EXPECT_STREQ("Unknown", TolvaUtils::GetServiceDiscoveryModeName(3));
    }

    TEST(TolvaAuthRulesTest, SystemDescription)
    {
        std::string os;
        TolvaUtils::GetOSVersion(os);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(0u, os.rfind("Linux (", 0));
        EXPECT_EQ(')', os.back());
        // Longer than the bare frame, so something must stand between the parentheses. The details
        // differ between machines and are not compared.
        EXPECT_GT(os.size(), std::string("Linux ()").size());
        std::string architecture;
        TolvaUtils::GetProcessorArchitecture(architecture);
#if defined(__x86_64__)
        // The exact name is fixed for x86-64 builds only; on other processors it is enough that
        // some name is given.
        EXPECT_EQ("x64", architecture);
#else
        EXPECT_FALSE(architecture.empty());
#endif
    }
}
