/*
 * Runs the setup dialogs for proxy, password options, connection test and logging, with export and
 * import of settings, against real configuration objects. A handler registered for a template id
 * plays the user while the dialog is open; afterwards the test checks the result of Show, the
 * recorded boxes and choosers and the stored settings. Tests that load a DSN by name create a
 * DsnStore first, inside a process of their own, whereas connection-prompt configurations load
 * from a map and need no files. The connection test runs through a tester object or, when given
 * none, through the registered driver.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DSI/ConnectionTestSupport.h"
#include "DSNConfigTestSupport.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNDefinitionFile.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSLoggingDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfigurationDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSTestResultDialog.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::Dialog;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Attributes;
    using KelvoTest::DsnStore;
    using KelvoTest::FrontEndFixture;
    using KelvoTest::RecordingLogger;
    using KelvoTest::RunInOwnProcess;
    using KelvoTest::TestDSNConfiguration;
    using KelvoTest::U8;
    using KelvoTest::Utf8;
    using KelvoTest::W;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;
    namespace Codes = Kelvo::Support::DialogCodes;

    // Proxy -----------------------------------------------------------------------------

    constexpr std::int32_t USE_PROXY = 37088;
    constexpr std::int32_t HOST = 37090;
    constexpr std::int32_t PORT = 37092;
    constexpr std::int32_t USER = 37094;
    constexpr std::int32_t PASSWORD = 37096;
    constexpr std::int32_t PASSWORD_OPTIONS = 37097;
    constexpr std::int32_t AUTH_TYPE = 41001;
    constexpr std::int32_t REALM = 41003;

    // The flag decides whether the page offers the list of authentication types. Only the Kerberos
    // test turns it on; the others see the plain user and password rows.
    DSProxySettingKeys ProxyKeys(bool in_offerAuthType)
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
        keys.m_authTypeOffered = in_offerAuthType;
        return keys;
    }

    /// A proxy page over a map; the request type decides the dialog type.
    struct ProxyPage
    {
        // The map is taken by value and moved in, so the caller's map does not follow later
        // changes. Read results through Value.
        explicit ProxyPage(DSNSettingsMap in_settings, std::int32_t in_requestType = DSDSNConfiguration::REQUEST_CONFIG_DSN,
                           bool in_offerAuthType = false) :
            m_settings(std::move(in_settings)),
            m_keys(ProxyKeys(in_offerAuthType)),
            m_configuration(&m_settings, &m_logger, in_requestType, m_keys)
        {
        }

        std::string Value(const char* in_key) const
        {
            // find leaves the map as it is, where operator[] would add the key. A missing key
            // gives "<absent>", which stays distinct from "<null>" for a NULL value.
            const auto found = m_settings.find(W(in_key));
            return (m_settings.end() == found) ? "<absent>" : U8(found->second);
        }

        // Members are initialised in the order declared. m_configuration is built from the
        // addresses of the logger and the map and from the keys, so it has to stay last.
        RecordingLogger m_logger;
        DSNSettingsMap m_settings;
        DSProxySettingKeys m_keys;
        DSProxyConfiguration m_configuration;
    };

    TEST(DSSetupDialogsTest, ProxyIsOffOnlyForAnExplicitZero)
    {
        struct Case
        {
            const char* m_stored;
            bool m_checked;
        };
        // Only "0" switches the proxy off. A missing entry, an empty one and even "false" leave
        // the box checked.
        for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"1", true}, Case{"0", false}, Case{"false", true}})
        {
            SCOPED_TRACE(c.m_stored ? c.m_stored : "<absent>");
            DSNSettingsMap settings;
            // Keeps a missing entry apart from an empty one, as both are cases of their own.
            if (nullptr != c.m_stored)
            {
                settings[W("UseProxy")] = W(c.m_stored);
            }
            ProxyPage page(settings);
            FrontEndFixture frontEnd;
            frontEnd->On(DSProxyConfigurationDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_checked, d.IsButtonChecked(USE_PROXY));
                // Unchecked: OK at once; checked with no host: no OK.
                EXPECT_EQ(!c.m_checked, d.IsItemEnabled(Codes::IDOK));
                EXPECT_EQ(c.m_checked, d.IsItemEnabled(HOST));
                d.UserClick(Codes::IDCANCEL);
            });
            EXPECT_FALSE(DSProxyConfigurationDialog::Show(nullptr, page.m_configuration));
            // The box opens checked for a missing entry, yet after Cancel the entry must still be
            // missing and not have become "1".
            EXPECT_EQ(c.m_stored ? c.m_stored : "<absent>", page.Value("UseProxy")) << "Cancel stores nothing";
        }
    }

    TEST(DSSetupDialogsTest, ProxyOkNeedsHostAndPortAndStoresTrimmedValues)
    {
        // With no entry at all the page opens checked, so OK depends on host and port from the
        // start.
        ProxyPage page({});
        FrontEndFixture frontEnd;
        frontEnd->On(DSProxyConfigurationDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK));
            EXPECT_TRUE(d.UserType(HOST, u"  proxy.example  "));
            // The host is there but the port is still empty.
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK));
            // The port box refuses text with a letter in it, and UserType reports that as false.
            EXPECT_FALSE(d.UserType(PORT, u"80a"));
            EXPECT_TRUE(d.UserType(PORT, u"8080"));
            EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
            // Blanking the host takes OK away again although the port is still filled in.
            EXPECT_TRUE(d.UserType(HOST, u"   "));
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "blanks are no host";
            EXPECT_TRUE(d.UserType(HOST, u" proxy.example "));
            EXPECT_TRUE(d.UserType(USER, u" me "));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(DSProxyConfigurationDialog::Show(nullptr, page.m_configuration));
        EXPECT_EQ("1", page.Value("UseProxy"));
        EXPECT_EQ("proxy.example", page.Value("ProxyHost"));
        EXPECT_EQ("8080", page.Value("ProxyPort"));
        EXPECT_EQ("me", page.Value("ProxyUID"));

        // Unchecking stores "0" and leaves the rest.
        frontEnd->On(DSProxyConfigurationDialog::TEMPLATE_ID, [&](Dialog& d) {
            // The page still holds what the first run stored, so the box opens checked and a
            // single click switches the proxy off.
            EXPECT_TRUE(d.UserClick(USE_PROXY));
            EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
            EXPECT_FALSE(d.IsItemEnabled(HOST));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(DSProxyConfigurationDialog::Show(nullptr, page.m_configuration));
        EXPECT_EQ("0", page.Value("UseProxy"));
        // The host survives, so switching the proxy on again later finds the old values.
        EXPECT_EQ("proxy.example", page.Value("ProxyHost"));
    }

    TEST(DSSetupDialogsTest, ProxyKerberosHidesUserAndPassword)
    {
        // "7" matches no entry of the type list; the page then starts at entry 0 instead of
        // failing.
        ProxyPage page({{W("UseProxy"), W("1")}, {W("ProxyAuthType"), W("7")}}, DSDSNConfiguration::REQUEST_CONFIG_DSN, true);
        FrontEndFixture frontEnd;
        frontEnd->On(DSProxyConfigurationDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_EQ(0, d.GetCurSel(AUTH_TYPE)) << "an unknown stored type is No Auth";
            EXPECT_TRUE(d.IsItemVisible(AUTH_TYPE));
            EXPECT_TRUE(d.IsItemVisible(USER));
            // The type list takes the user row's place; that row moved down.
            EXPECT_EQ(d.GetItemRect(AUTH_TYPE).m_top + 32, d.GetItemRect(USER).m_top);
            // Entry 2 swaps the user and password controls for the realm. Entry 1 swaps them back,
            // and the second choice of 2 leaves that type in place for OK.
            EXPECT_TRUE(d.UserSelect(AUTH_TYPE, 2));
            for (const std::int32_t id : {USER, PASSWORD, PASSWORD_OPTIONS})
            {
                EXPECT_FALSE(d.IsItemVisible(id)) << id;
            }
            EXPECT_TRUE(d.IsItemVisible(REALM));
            EXPECT_TRUE(d.IsItemEnabled(REALM));
            EXPECT_TRUE(d.UserSelect(AUTH_TYPE, 1));
            EXPECT_TRUE(d.IsItemVisible(USER));
            EXPECT_FALSE(d.IsItemVisible(REALM));
            EXPECT_TRUE(d.UserSelect(AUTH_TYPE, 2));
            // OK needs a host and a port here as well, so they are filled in although the test is
            // about the type.
            EXPECT_TRUE(d.UserType(HOST, u"h"));
            EXPECT_TRUE(d.UserType(PORT, u"1"));
            EXPECT_TRUE(d.UserType(REALM, u" EXAMPLE.COM "));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(DSProxyConfigurationDialog::Show(nullptr, page.m_configuration));
        // The index of the selected entry is what gets stored, as text.
        EXPECT_EQ("2", page.Value("ProxyAuthType"));
        EXPECT_EQ("EXAMPLE.COM", page.Value("ProxyKrbRealm"));
    }

    TEST(DSSetupDialogsTest, ProxyPasswordOptionsOnlyInDsnSetup)
    {
        struct Case
        {
            std::int32_t m_requestType;
            bool m_offered;
        };
        // The button for password options is offered when a DSN is added or changed, and disabled
        // in a connection prompt.
        for (const Case& c : {Case{DSDSNConfiguration::REQUEST_CONNECTION_PROMPT, false},
                              Case{DSDSNConfiguration::REQUEST_ADD_DSN, true}, Case{DSDSNConfiguration::REQUEST_CONFIG_DSN, true}})
        {
            ProxyPage page({{W("ProxyHost"), W("h")}, {W("ProxyPort"), W("1")}}, c.m_requestType);
            FrontEndFixture frontEnd;
            frontEnd->On(DSProxyConfigurationDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_offered, d.IsItemEnabled(PASSWORD_OPTIONS)) << c.m_requestType;
                // A click on a disabled button returns false and opens nothing, so the same flag
                // is expected for both lines.
                EXPECT_EQ(c.m_offered, d.UserClick(PASSWORD_OPTIONS));
                d.UserClick(Codes::IDCANCEL);
            });
            DSProxyConfigurationDialog::Show(nullptr, page.m_configuration);
            // Shown lists dialogs in the order they opened: the proxy page first, then the options
            // dialog opened from inside it.
            const std::vector<std::int32_t> expected = c.m_offered
                                                           ? std::vector<std::int32_t>{DSProxyConfigurationDialog::TEMPLATE_ID,
                                                                                       DSEncryptionOptionsDialog::TEMPLATE_ID}
                                                           : std::vector<std::int32_t>{DSProxyConfigurationDialog::TEMPLATE_ID};
            EXPECT_EQ(expected, frontEnd->Shown());
        }
    }

    // Encryption options ----------------------------------------------------------------

    TEST(DSSetupDialogsTest, EncryptionOptionsFollowTheButtons)
    {
        struct Case
        {
            const char* m_name;
            bool m_encrypted;
            bool m_forAllUsers;
            std::int32_t m_click;  // 0: none
            bool m_expectEncrypted;
            bool m_expectAllUsers;
        };
        // The flag for all users is independent of encryption: the first row starts with
        // encryption off and the flag on, and OK alone keeps both. Choosing either button switches
        // encryption on, so the second row goes from false/false to true/true.
        const Case cases[] = {
            {"unencrypted, OK untouched", false, true, 0, false, true},
            {"unencrypted, all users chosen", false, false, DSEncryptionOptionsDialog::ALL_USERS, true, true},
            {"all users, current user chosen", true, true, DSEncryptionOptionsDialog::CURRENT_USER_ONLY, true, false},
            {"current user, OK untouched", true, false, 0, true, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ProxyPage page({});
            page.m_configuration.SetEncryptConfigVal(c.m_encrypted);
            page.m_configuration.SetIsDPAPIEncryptForAllUsers(c.m_forAllUsers);
            FrontEndFixture frontEnd;
            frontEnd->On(DSEncryptionOptionsDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ("Password Options", Utf8(d.GetCaption()));
                // While encryption is off neither button is checked, whatever the flag for all
                // users says.
                EXPECT_EQ(c.m_encrypted && c.m_forAllUsers, d.IsButtonChecked(DSEncryptionOptionsDialog::ALL_USERS));
                EXPECT_EQ(c.m_encrypted && !c.m_forAllUsers, d.IsButtonChecked(DSEncryptionOptionsDialog::CURRENT_USER_ONLY));
                if (0 != c.m_click)
                {
                    EXPECT_TRUE(d.UserClick(c.m_click));
                }
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            // Show belongs to DSPwdOptionsDialog, but the dialog it opens has the template of
            // DSEncryptionOptionsDialog, for which the handler is registered.
            EXPECT_TRUE(DSPwdOptionsDialog::Show(nullptr, page.m_configuration));
            EXPECT_EQ(c.m_expectEncrypted, page.m_configuration.IsEncryptConfigVal());
            EXPECT_EQ(c.m_expectAllUsers, page.m_configuration.IsDPAPIEncryptForAllUsers());
        }
    }

    // Test result -----------------------------------------------------------------------

    class ScriptedTester : public IDSConnectionTester
    {
    public:
        // Stores the settings before it may throw, so a test can look at what the dialog passed in
        // after a failure too.
        kelvo_wstring RunConnectionTest(const Kelvo::Support::ConnectionSettingMap& in_settings) override
        {
            m_settings = in_settings;
            if (m_fail)
            {
                // The parameter "42" turns up in the localized text, "The string resource 42 could
                // not be loaded.", which shows that the message was looked up and filled in.
                ThrowDSError(kelvo_wstring(u"DSStringResourceError"), {kelvo_wstring(u"42")});
            }
            return kelvo_wstring(u"\r\nPRODUCT LINES");
        }

        Kelvo::Support::ConnectionSettingMap m_settings;
        bool m_fail = false;
    };

    /// Runs the test-result dialog; its report.
    std::string TestReport(DSDSNConfiguration& io_configuration, IDSConnectionTester* in_tester)
    {
        // Each call has its own front end, so repeated calls share no handlers or recorded boxes.
        FrontEndFixture frontEnd;
        std::string report;
        frontEnd->On(DSTestResultDialog::TEMPLATE_ID, [&](Dialog& d) {
            // The report is copied out while the dialog is open, because its controls can be read
            // only through the handler's Dialog.
            report = Utf8(d.GetItemText(DSTestResultDialog::REPORT));
            EXPECT_EQ("Test Results", Utf8(d.GetCaption()));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        // The result is true after OK whether the connection test itself succeeded or failed; the
        // outcome is in the report text alone.
        EXPECT_TRUE(DSTestResultDialog::Show(nullptr, io_configuration, in_tester));
        return report;
    }

    TEST(DSSetupDialogsTest, TestResultReportsSuccessOrTheLocalizedFailure)
    {
        // Points the message lookup at the message files in the source tree. Without them the
        // failure report could not contain the localized text checked below.
        KelvoTest::ScopedDriverSettings settings(
            {{"ERRORMESSAGESPATH", (std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport" / "Resources" / "Messages").string() + "/"}});
        KelvoTest::TestDriver driver;
        // Declared after the driver, so the registration ends before the driver is destroyed.
        KelvoTest::ScopedDriverRegistration registration(&driver);
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
        configuration.Load(Kelvo::Support::ConnectionSettingMap{{W("Host"), Kelvo::Support::Variant(W("db"))}}, true);

        ScriptedTester tester;
        // The tester's text is appended as it is: the line break before PRODUCT LINES is the
        // "\r\n" that the tester returns.
        EXPECT_EQ("SUCCESS! \r\n\r\nSuccessfully connected to data source!\r\nPRODUCT LINES", TestReport(configuration, &tester));
        // The tester receives the loaded settings, here the host "db" and not the default
        // "localhost".
        EXPECT_EQ("db", U8(tester.m_settings[W("Host")].GetWString()));
        bool logged = false;
        for (const auto& entry : logger.Entries())
        {
            logged = logged || ((entry.m_operation == "LogInfo") && (entry.m_message == "Test connected successfully."));
        }
        EXPECT_TRUE(logged);

        // Twice: the second registration of the messages is refused and ignored.
        tester.m_fail = true;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const std::string report = TestReport(configuration, &tester);
            EXPECT_THAT(report, StartsWith("FAILED!\r\n\r\n"));
            EXPECT_THAT(report, HasSubstr("The string resource 42 could not be loaded."));
            // The version lines belong to a successful report and must not follow a failure.
            EXPECT_THAT(report, Not(HasSubstr("ODBC Version")));
        }
    }

    /// A DSI connection that connects only to the host "good".
    class ProbeConnection : public KelvoTest::TestConnection
    {
    public:
        explicit ProbeConnection(Kelvo::DSI::IEnvironment* in_environment) : TestConnection(in_environment, true)
        {
        }

        using TestConnection::Connect;
        using TestConnection::UpdateConnectionSettings;

        // Leaves the response map as it is; whether the connection works is decided in Connect
        // alone.
        void UpdateConnectionSettings(const Kelvo::DSI::DSIConnSettingRequestMap&, Kelvo::DSI::DSIConnSettingResponseMap&) override
        {
        }

        void Connect(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings) override
        {
            const auto host = in_settings.find(W("Host"));
            // The test for end comes first, so a missing host is refused like a wrong one and the
            // iterator is never dereferenced past the end.
            if ((in_settings.end() == host) || (W("good") != host->second.GetWString()))
            {
                ThrowDSError(kelvo_wstring(u"DSStringResourceError"), {kelvo_wstring(u"7")});
            }
            // Reached only for the host "good", since the refusal above throws. A failed attempt
            // is therefore not counted.
            ++s_connects;
        }

        void Disconnect() override
        {
            ++s_disconnects;
        }

        // Static because the connection is created inside the driver's environment and the test
        // never holds the object. The counts run on for the life of the process, so a further test
        // that connects has to allow for that.
        static inline int s_connects = 0;
        static inline int s_disconnects = 0;
    };

    // The middle link of a chain: ProbeDriver makes this environment, which makes a
    // ProbeConnection. The using line keeps other CreateConnection overloads of the base visible,
    // which the override would otherwise hide.
    class ProbeEnvironment : public Kelvo::DSI::DSIEnvironment
    {
    public:
        using DSIEnvironment::DSIEnvironment;
        using DSIEnvironment::CreateConnection;

        std::unique_ptr<Kelvo::DSI::IConnection> CreateConnection() override
        {
            return std::make_unique<ProbeConnection>(this);
        }
    };

    class ProbeDriver : public KelvoTest::TestDriver
    {
    public:
        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override
        {
            return std::make_unique<ProbeEnvironment>(this);
        }
    };

    TEST(DSSetupDialogsTest, TestResultThroughTheDriver)
    {
        KelvoTest::ScopedDriverSettings settings(
            {{"ERRORMESSAGESPATH", (std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport" / "Resources" / "Messages").string() + "/"}});
        ProbeDriver driver;
        KelvoTest::ScopedDriverRegistration registration(&driver);
        RecordingLogger logger;
        for (const char* host : {"good", "wrong"})
        {
            SCOPED_TRACE(host);
            TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
            configuration.Load(Kelvo::Support::ConnectionSettingMap{{W("Host"), Kelvo::Support::Variant(W(host))}}, true);
            // With a null tester the dialog connects through the registered driver, so the whole
            // chain from ProbeDriver to ProbeConnection::Connect is used.
            const std::string report = TestReport(configuration, nullptr);
            if (std::string("good") == host)
            {
                // Here the product lines come from the real connection and start with a line break
                // and "ODBC Version"; version and locale vary, so only the fixed parts are
                // compared.
                EXPECT_THAT(report, StartsWith("SUCCESS! \r\n\r\nSuccessfully connected to data source!\r\n\r\nODBC Version: "));
                EXPECT_THAT(report, HasSubstr("\r\nBitness: 64-bit\r\nLocale: "));
                // One connect matched by one disconnect shows that the dialog closes the
                // connection it opened. "good" runs first, and the later "wrong" adds to neither
                // count on its way to a failure.
                EXPECT_EQ(1, ProbeConnection::s_connects);
                EXPECT_EQ(1, ProbeConnection::s_disconnects);
            }
            else
            {
                // "FAILED!" has 7 characters and the two line breaks 4, hence the 11.
                EXPECT_EQ("FAILED!\r\n\r\n", report.substr(0, 11));
                // The 7 is the parameter thrown by ProbeConnection::Connect, so the driver's own
                // error reached the report.
                EXPECT_THAT(report, HasSubstr("The string resource 7 could not be loaded."));
            }
        }
    }

    // Logging ---------------------------------------------------------------------------

    constexpr std::int32_t LEVEL = DSLoggingDialog::LOG_LEVEL;
    constexpr std::int32_t PATH = DSLoggingDialog::LOG_PATH;
    constexpr std::int32_t COUNT = DSLoggingDialog::FILE_COUNT;
    constexpr std::int32_t SIZE = DSLoggingDialog::FILE_SIZE;

    TEST(DSSetupDialogsTest, LoggingOffNeedsNoDetails)
    {
        RunInOwnProcess([] {
            // Comes first in the process, since the folders have to be set before the installer is
            // called by Load.
            DsnStore store;
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Logs"}));
            FrontEndFixture frontEnd;
            frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ("Logging Options", Utf8(d.GetCaption()));
                // Seven entries, so the levels run from 0, which is off, to 6.
                EXPECT_EQ(7, d.GetCount(LEVEL));
                EXPECT_EQ(0, d.GetCurSel(LEVEL));
                EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
                EXPECT_FALSE(d.IsItemVisible(DSLoggingDialog::THIS_DSN_ONLY));
                EXPECT_FALSE(d.IsItemVisible(DSLoggingDialog::EXPORT)) << "not offered";
                // With logging off the details are locked, and OK is available although the folder
                // is empty.
                for (const std::int32_t id : {PATH, COUNT, SIZE, DSLoggingDialog::BROWSE})
                {
                    EXPECT_FALSE(d.IsItemEnabled(id)) << id;
                }
                // Any level above 0 would do; it unlocks the details, and from here on OK requires
                // them to be filled.
                EXPECT_TRUE(d.UserSelect(LEVEL, 4));
                EXPECT_TRUE(d.IsItemEnabled(PATH));
                EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "empty folder";
                // The size is emptied before folder and count are filled in, so that the missing
                // size is the only thing left that can hold OK back.
                EXPECT_TRUE(d.UserType(SIZE, u""));
                EXPECT_TRUE(d.UserType(PATH, u"/tmp/logs"));
                EXPECT_TRUE(d.UserType(COUNT, u"5"));
                EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "empty size";
                EXPECT_TRUE(d.UserType(SIZE, u"20"));
                EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
                // Going back to off locks the boxes again, which is why typing a size fails, and
                // frees OK from the details.
                EXPECT_TRUE(d.UserSelect(LEVEL, 0));
                EXPECT_FALSE(d.UserType(SIZE, u"1"));
                EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            EXPECT_TRUE(DSLoggingDialog::Show(nullptr, configuration, false));
            // The folder typed while a level was chosen is stored even though logging ends up off,
            // so it is there when logging is switched on again.
            EXPECT_EQ("0", U8(configuration.GetLogLevel()));
            EXPECT_EQ("/tmp/logs", U8(configuration.GetLogPath()));
        });
    }

    TEST(DSSetupDialogsTest, LoggingInvalidRotationKeepsTheDialogOpen)
    {
        struct Case
        {
            const char* m_count;
            const char* m_size;
            const char* m_text;
            const char* m_storedCount;  // null: the count as it was
        };
        // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number can hold, and
        // is refused as a count. In the second row the count 7 is accepted and the size 4097 is
        // refused.
        const Case cases[] = {
            {"4294967296", "10", "Invalid value for the maximum number of log files", nullptr},
            {"7", "4097", "Invalid value for the maximum size of each log file", "7"},
        };
        for (const Case& c : cases)
        {
            // A process per case, so that the second does not see the first one's installer state
            // or files.
            RunInOwnProcess([&] {
                DsnStore store;
                RecordingLogger logger;
                TestDSNConfiguration configuration(&logger);
                configuration.Load(Attributes({"DSN=Logs"}));
                // Taken before the dialog opens, so the first case can check for an unchanged
                // count without knowing the default.
                const std::string countBefore = U8(configuration.GetLogFileCount());
                FrontEndFixture frontEnd;
                frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
                    EXPECT_TRUE(d.UserSelect(LEVEL, 6));
                    EXPECT_TRUE(d.UserType(PATH, u" /var/log/q "));
                    EXPECT_TRUE(d.UserType(COUNT, KelvoTest::Utf16(c.m_count)));
                    EXPECT_TRUE(d.UserType(SIZE, KelvoTest::Utf16(c.m_size)));
                    EXPECT_TRUE(d.UserClick(Codes::IDOK));
                    EXPECT_FALSE(d.IsEnded()) << "stays open";
                    // The number of boxes must be right before the first is read. A failed ASSERT
                    // leaves only this handler, not the test body around it.
                    ASSERT_EQ(1u, frontEnd->Boxes().size());
                    EXPECT_EQ("DSN Configuration Error", frontEnd->Boxes()[0].m_caption);
                    EXPECT_THAT(frontEnd->Boxes()[0].m_text, HasSubstr(c.m_text));
                    // OK stores level, folder, count and size one after another and stops at the
                    // value that is refused. Level and folder are therefore already in the model,
                    // while the count is new only when the size was the culprit.
                    EXPECT_EQ("6", U8(configuration.GetLogLevel()));
                    EXPECT_EQ("/var/log/q", U8(configuration.GetLogPath()));
                    EXPECT_EQ(c.m_storedCount ? c.m_storedCount : countBefore, U8(configuration.GetLogFileCount()));
                    // The dialog is still open after the refusal and has to be ended here; Show
                    // then returns false.
                    EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
                });
                EXPECT_FALSE(DSLoggingDialog::Show(nullptr, configuration, false));
            });
        }
    }

    TEST(DSSetupDialogsTest, LoggingDeniedWriteShowsDriverWideValuesDisabled)
    {
        RunInOwnProcess([] {
            DsnStore store;
            // The driver-wide level and folder are written while the folder can still be written
            // to; the next step takes that away.
            ASSERT_TRUE(Kelvo::Support::Registry::SetValue(
                            Kelvo::Support::HIVE_LOCAL_MACHINE, DSDSNConfiguration::GetDriverWideKeyPath(),
                            Kelvo::Support::RegistryValue::MakeString(W("LogLevel"), W("4")))
                            .IsSuccess());
            ASSERT_TRUE(Kelvo::Support::Registry::SetValue(
                            Kelvo::Support::HIVE_LOCAL_MACHINE, DSDSNConfiguration::GetDriverWideKeyPath(),
                            Kelvo::Support::RegistryValue::MakeString(W("LogPath"), W("/machine/logs")))
                            .IsSuccess());
            // Must follow the two SetValue calls, which would fail on a read-only folder, and come
            // before Load, after which the model is expected to report the denied write.
            if (!KelvoTest::MakeReadOnly(store.Hives().MachineFolder()))
            {
                // Skips instead of failing, because without rights to change permissions or mounts
                // the situation cannot be set up.
                GTEST_SKIP() << "no read-only folder can be made here";
            }
            DsnStore::SetConfigMode(2);
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Logs"}));
            // Everything below rests on this state, so the test stops here if the model did not
            // notice the denied write.
            ASSERT_TRUE(configuration.IsDriverWideKeyWriteDenied());
            // A folder different from the driver-wide one, so the checks can tell which of the two
            // the dialog shows.
            configuration.SetLogPath(W("/dsn/logs"));
            FrontEndFixture frontEnd;
            frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(4, d.GetCurSel(LEVEL));
                EXPECT_EQ("/machine/logs", Utf8(d.GetItemText(PATH)));
                // The level list is locked as well, unlike the off state, in which it stays usable
                // so that logging can be switched on.
                for (const std::int32_t id : {LEVEL, PATH, COUNT, SIZE, DSLoggingDialog::BROWSE})
                {
                    EXPECT_FALSE(d.IsItemEnabled(id)) << id;
                }
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            EXPECT_TRUE(DSLoggingDialog::Show(nullptr, configuration, false));
            // One warning in the whole run, although OK was clicked and accepted.
            ASSERT_EQ(1u, frontEnd->Boxes().size());
            EXPECT_EQ("DSN Configuration Warning", frontEnd->Boxes()[0].m_caption);
            EXPECT_THAT(frontEnd->Boxes()[0].m_text, HasSubstr("insufficient permission"));
            // The model's own "/dsn/logs" has given way to the driver-wide folder by the end.
            EXPECT_EQ("/machine/logs", U8(configuration.GetLogPath()));
        });
    }

    TEST(DSSetupDialogsTest, LoggingInAConnectionPromptIsReadOnlyWithoutWarning)
    {
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
        // Loaded with true as second argument the page is locked. The browse test below passes
        // false and can choose a level.
        configuration.Load(Kelvo::Support::ConnectionSettingMap{}, true);
        FrontEndFixture frontEnd;
        frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
            for (const std::int32_t id : {LEVEL, PATH, COUNT, SIZE, DSLoggingDialog::BROWSE})
            {
                EXPECT_FALSE(d.IsItemEnabled(id)) << id;
            }
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        EXPECT_FALSE(DSLoggingDialog::Show(nullptr, configuration, false));
        // Unlike a denied write, a locked page is normal in a connection prompt, so no box
        // explains it.
        EXPECT_TRUE(frontEnd->Boxes().empty());
    }

    TEST(DSSetupDialogsTest, LoggingBrowseForDir)
    {
        KelvoTest::TempDir folder;
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
        configuration.Load(Kelvo::Support::ConnectionSettingMap{}, false);
        FrontEndFixture frontEnd;
        // Choices are used up in this order: an existing folder, a cancelled chooser, and a folder
        // that does not exist.
        frontEnd->QueueChoice(folder.Path().string());
        frontEnd->QueueChoice(std::nullopt);
        frontEnd->QueueChoice(folder.Path().string() + "/not-there");
        frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
            // A level has to be chosen first, since the browse button is disabled while logging is
            // off.
            EXPECT_TRUE(d.UserSelect(LEVEL, 3));
            for (int pick = 0; pick < 3; ++pick)
            {
                EXPECT_TRUE(d.UserClick(DSLoggingDialog::BROWSE));
                // The first pick fills the box. The cancelled one and the missing folder must both
                // leave that text alone, so the same value is expected three times.
                EXPECT_EQ(folder.Path().string(), Utf8(d.GetItemText(PATH))) << pick;
            }
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        DSLoggingDialog::Show(nullptr, configuration, false);
        // Each click opened a chooser, including the two that changed nothing.
        ASSERT_EQ(3u, frontEnd->Choosers().size());
        EXPECT_EQ("Choose log file target directory.", frontEnd->Choosers()[0].m_title);
    }

    // DSN definition file -----------------------------------------------------------------

    std::string ReadAll(const std::string& in_path)
    {
        // Binary mode keeps "\r\n" as it stands in the file, which the checks compare. A file that
        // cannot be opened gives an empty text.
        std::ifstream file(in_path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    TEST(DSSetupDialogsTest, ExportWritesSortedLinesWithoutExcludedKeysForTheOwnerOnly)
    {
        KelvoTest::TempDir folder;
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
        // The keys differ in case and are given out of order, and DSN, Driver and PWD are there to
        // be left out of the export.
        configuration.Load(Kelvo::Support::ConnectionSettingMap{{W("bKey"), Kelvo::Support::Variant(W("two"))},
                                                                {W("AKey"), Kelvo::Support::Variant(W("a=b"))},
                                                                {W("DSN"), Kelvo::Support::Variant(W("name"))},
                                                                {W("Driver"), Kelvo::Support::Variant(W("/lib/x.so"))},
                                                                {W("PWD"), Kelvo::Support::Variant(W("secret"))}},
                           false);
        // Has no extension on purpose: the export adds ".qvt" itself, and the file is read back
        // under that name.
        const std::string path = folder.Path().string() + "/out";
        FrontEndFixture frontEnd;
        frontEnd->QueueChoice(path);
        frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_TRUE(d.UserClick(DSLoggingDialog::EXPORT));
            // An export leaves the dialog open, in contrast to a successful import, which ends it.
            EXPECT_FALSE(d.IsEnded());
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        // The last argument makes the export and import buttons available; with false they are
        // hidden.
        DSLoggingDialog::Show(nullptr, configuration, true);
        ASSERT_EQ(1u, frontEnd->Choosers().size());
        EXPECT_TRUE(frontEnd->Choosers()[0].m_forSaving);
        EXPECT_EQ("Choose Export Target File", frontEnd->Choosers()[0].m_title);
        EXPECT_THAT(frontEnd->Choosers()[0].m_initialName, ::testing::EndsWith("/backup.qvt"));
        const std::string written = ReadAll(path + ".qvt");
        // Sorted without regard to case: by character codes "Host" would come before "bKey". Host
        // and Port were not in the loaded map and come from the model's defaults. The value "a=b"
        // is written without any escaping.
        EXPECT_EQ("AKey=a=b\r\nbKey=two\r\nHost=localhost\r\nPort=10000\r\n", written);
        struct stat status{};
        ASSERT_EQ(0, ::stat((path + ".qvt").c_str(), &status));
        // The mask keeps the permission bits and drops the file type. 0600 is read and write for
        // the owner and nothing for anyone else.
        EXPECT_EQ(0600u, status.st_mode & 07777u);
    }

    TEST(DSSetupDialogsTest, ExportReplacesAFileAndRefusesALink)
    {
        KelvoTest::TempDir folder;
        const std::string target = folder.Write("target", "keep").string();
        const std::string link = (folder.Path() / "link.qvt").string();
        std::filesystem::create_symlink(target, link);
        // A symbolic link as target is refused with an exception, and the file behind it keeps its
        // content.
        EXPECT_THROW(DSDSNDefinitionFile::Write(link, {}), Kelvo::Support::ErrorException);
        EXPECT_EQ("keep", ReadAll(target));
        // Longer than the new content, so that any rest of the old text after "K=v" would show.
        // Its mode is 0644 before the write.
        const std::string loose = folder.Write("loose.qvt", "old content that is longer").string();
        ::chmod(loose.c_str(), 0644);
        DSDSNDefinitionFile::Write(loose, {{W("K"), Kelvo::Support::Variant(W("v"))}});
        EXPECT_EQ("K=v\r\n", ReadAll(loose));
        struct stat status{};
        ASSERT_EQ(0, ::stat(loose.c_str(), &status));
        // The mode is tightened for a file that already existed, not just for a new one.
        EXPECT_EQ(0600u, status.st_mode & 07777u);
    }

    TEST(DSSetupDialogsTest, ImportReadsFirstOccurrencesAndRefusesDriverKeys)
    {
        KelvoTest::TempDir folder;
        // The lines mix "\r\n", "\n" and a last line without an ending. "HOST" repeats "Host" in
        // another case, one line has no equals sign, one is blank and one has an empty key; four
        // name keys that an import refuses.
        const std::string path = folder.Write("in.qvt",
                                              "Host=first\r\n"
                                              "HOST=second\n"
                                              "no equals sign\r\n"
                                              "\r\n"
                                              " Spaced = v=w \r\n"
                                              "=empty key\n"
                                              "Driver=/tmp/evil.so\r\n"
                                              "dsn=Other\r\n"
                                              "Setup=/tmp/evil-setup.so\r\n"
                                              "EnableTestHooks=1\r\n"
                                              "Port=443")
                                     .string();
        RecordingLogger logger;
        const Kelvo::Support::ConnectionSettingMap read = DSDSNDefinitionFile::Read(path, &logger);
        std::vector<std::string> entries;
        for (const auto& [key, value] : read)
        {
            entries.push_back(U8(key) + "|" + U8(value.GetWString()));
        }
        // The first "Host" wins over the later "HOST", blanks around key and value are kept, and
        // an empty key is kept too. Lines without an equals sign vanish. The result is ordered by
        // key, not by place in the file.
        EXPECT_EQ((std::vector<std::string>{"|empty key", " Spaced | v=w ", "Host|first", "Port|443"}), entries);
        std::string warnings;
        for (const auto& entry : logger.Entries())
        {
            if (entry.m_operation == "LogWarning")
            {
                warnings += entry.m_message + "\n";
            }
        }
        for (const char* key : {"Driver", "dsn", "Setup", "EnableTestHooks"})
        {
            // The warning repeats the key as spelled in the file, hence "dsn" in lower case.
            EXPECT_THAT(warnings, HasSubstr(std::string("The key ") + key + " of")) << key;
        }
        // "evil" occurs only in the values of refused lines, so its absence shows that warnings
        // name the key but not the value.
        EXPECT_THAT(warnings, Not(HasSubstr("evil")));
    }

    TEST(DSSetupDialogsTest, ImportThroughTheDialogReloadsTheModelAndCloses)
    {
        RunInOwnProcess([] {
            DsnStore store;
            KelvoTest::TempDir folder;
            const std::string path = folder.Write("in.qvt", "Host=imported\r\nDriver=/tmp/evil.so\r\n").string();
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Imp"}));
            // Remembered before the import, so the check afterwards holds whatever driver value
            // the DSN started with.
            const std::string driverBefore = U8(configuration.GetValue(W("Driver")));
            FrontEndFixture frontEnd;
            // The first chooser is cancelled and the second returns the file, matching the two
            // clicks on Import below.
            frontEnd->QueueChoice(std::nullopt);
            frontEnd->QueueChoice(path);
            frontEnd->On(DSLoggingDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_TRUE(d.UserClick(DSLoggingDialog::IMPORT));
                EXPECT_FALSE(d.IsEnded()) << "a cancelled chooser keeps the dialog";
                EXPECT_TRUE(d.UserClick(DSLoggingDialog::IMPORT));
                // The import ends the dialog by itself; the handler clicks neither OK nor Cancel.
                EXPECT_TRUE(d.IsEnded());
            });
            // False although the model has changed: after an import the result of Show does not
            // tell whether settings were replaced.
            EXPECT_FALSE(DSLoggingDialog::Show(nullptr, configuration, true));
            EXPECT_EQ("imported", U8(configuration.GetValue(W("Host"))));
            // The Driver line of the file must not have touched the model, while Host from the
            // same file was taken over.
            EXPECT_EQ(driverBefore, U8(configuration.GetValue(W("Driver"))));
            EXPECT_NE("/tmp/evil.so", U8(configuration.GetValue(W("Driver"))));
            // Index 1 is the second chooser; at throws if there were fewer than two.
            EXPECT_EQ("Choose Import Target File", frontEnd->Choosers().at(1).m_title);
        });
    }

    TEST(DSSetupDialogsTest, ValuesWithEqualsSurviveARoundTrip)
    {
        KelvoTest::TempDir folder;
        const std::string path = (folder.Path() / "round.qvt").string();
        DSDSNDefinitionFile::Write(path, {{W("Query"), Kelvo::Support::Variant(W("a=b=c"))},
                                          {W("Trail"), Kelvo::Support::Variant(W(" x "))}});
        // Reading works without a logger as well.
        const Kelvo::Support::ConnectionSettingMap read = DSDSNDefinitionFile::Read(path, nullptr);
        // Checked with ASSERT, because at would throw for a missing key.
        ASSERT_EQ(2u, read.size());
        // Only the first equals sign splits a line, so "Query=a=b=c" gives the value "a=b=c".
        EXPECT_EQ("a=b=c", U8(read.at(W("Query")).GetWString()));
        // Neither writing nor reading trims, so the blanks around "x" survive.
        EXPECT_EQ(" x ", U8(read.at(W("Trail")).GetWString()));
        // A missing file is an error and is not read as an empty set of settings.
        EXPECT_THROW(DSDSNDefinitionFile::Read(path + ".absent", nullptr), Kelvo::Support::ErrorException);
    }

    // Utilities -------------------------------------------------------------------------

    TEST(DSSetupDialogsTest, UtilitiesReadTrimmedTextsAndShowTwoCaptions)
    {
        // Two edit boxes, one with a padded word and one with blanks alone, and an empty list box.
        // No control has the id 99 used below.
        static constexpr Kelvo::Support::DialogItemTemplate items[] = {
            {1, Kelvo::Support::DialogControlKind::EDIT, u"  word  ", 0, 0, 1, 1, 0},
            {2, Kelvo::Support::DialogControlKind::EDIT, u"   ", 0, 0, 1, 1, 0},
            {3, Kelvo::Support::DialogControlKind::LIST_BOX, u"", 0, 0, 1, 1, 0},
        };
        const Kelvo::Support::DialogTemplate dialogTemplate{1, u"", 10, 10, items};
        class Procedure : public Kelvo::Support::IDialogProcedure
        {
        public:
            // Answers true to every message and does nothing else, so what the handler sees comes
            // from the utilities and not from a dialog's own logic.
            bool OnMessage(Dialog&, Kelvo::Support::DialogMessage, std::int32_t, std::int32_t) override
            {
                return true;
            }
        } procedure;
        FrontEndFixture frontEnd;
        // Makes the file chooser opened by BrowseForFile below come back as cancelled.
        frontEnd->QueueChoice(std::nullopt);
        frontEnd->On(1, [&](Dialog& d) {
            EXPECT_EQ("word", U8(GetDialogItemText(d, 1)));
            EXPECT_EQ("", U8(GetDialogItemText(d, 2)));
            // An unknown control gives an empty text and no exception.
            EXPECT_EQ("", U8(GetDialogItemText(d, 99)));
            d.AddString(3, u" item ");
            // List texts keep their blanks, unlike the texts of edit boxes, which are trimmed.
            EXPECT_EQ(" item ", U8(GetListBoxItemText(d, 3, 0)));
            // The list has one row, so index 1 is past its end; the result is an empty text here
            // too.
            EXPECT_EQ("", U8(GetListBoxItemText(d, 3, 1)));
            BrowseForFile(d, 1, nullptr);
            // Reads the control directly, so the blanks are still there; GetDialogItemText trims
            // its result and leaves the box as it is.
            EXPECT_EQ("  word  ", Utf8(d.GetItemText(1))) << "a cancel leaves the text";
            ShowDSNConfigurationError(d.GetHandle(), W("e"));
            ShowDSNConfigurationWarning(d.GetHandle(), W("w"));
        });
        // The handler does all its work during this call, so both boxes are recorded when it
        // returns.
        Dialog::RunModal(dialogTemplate, nullptr, procedure);
        ASSERT_EQ(2u, frontEnd->Boxes().size());
        EXPECT_EQ("DSN Configuration Error", frontEnd->Boxes()[0].m_caption);
        EXPECT_EQ("DSN Configuration Warning", frontEnd->Boxes()[1].m_caption);
        for (const auto& box : frontEnd->Boxes())
        {
            // The error and the warning share one style, an OK button with the warning icon, and
            // differ only in their caption.
            EXPECT_EQ(Codes::MB_OK | Codes::MB_ICONWARNING, box.m_style);
        }
    }
}
