/*
 * Opens the setup dialogs on a configuration filled in memory, plays the user's part in a scripted
 * handler and compares what was stored afterwards. SetupModel owns the configuration and must
 * outlive the dialog, which works on its address or a reference. A handler is registered with On
 * before the dialog is shown; its first checks see the opening state, then it types or clicks and
 * ends with OK or Cancel. Value() reads the stored text, with "<absent>" for a missing key, so a
 * test can see that a key was left alone.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Setup/TolvaAOSSDialog.h"
#include "Setup/TolvaAdvancedDialog.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaSSLDialog.h"
#include "Setup/TolvaTempTableConfigDialog.h"
#include "Setup/TolvaZkDialog.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSNConfigTestSupport.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLDialog.h"

namespace
{
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::Support::Dialog;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConfiguration;
    using KelvoTest::FrontEndFixture;
    namespace Codes = Kelvo::Support::DialogCodes;

    using KelvoTest::W;

    using SetupPairs = std::vector<std::pair<std::string, std::string>>;

    /// A configuration of a DSN being configured, with the keys given.
    struct SetupModel
    {
        // The values are set one by one and nothing is loaded, so a key that is not listed is
        // absent and a dialog has to supply its own fallback. in_editFlag false gives the locked
        // configuration of the AOSS test.
        explicit SetupModel(const SetupPairs& in_values = {}, bool in_editFlag = true) :
            m_configuration(W("Test Driver"), DSDSNConfiguration::REQUEST_CONFIG_DSN, nullptr, in_editFlag)
        {
            static std::once_flag s_product;
            // However many models are built in a process, the product is initialised once. No file
            // is named, so it is the standard one.
            std::call_once(s_product, [] { Kelvo::Tolva::TolvaUtils::InitializeProduct(); });
            for (const auto& [key, value] : in_values)
            {
                m_configuration.SetValue(W(key), W(value));
            }
        }

        /// The stored value, "<absent>" without the key.
        std::string Value(const std::string& in_key)
        {
            // Looks into the settings map and not through a getter such as GetZKNamespace, which
            // answers an absent key with an empty text.
            const auto found = m_configuration.GetSettings().find(W(in_key));
            return (m_configuration.GetSettings().end() == found) ? "<absent>" : found->second.GetAsUTF8();
        }

        TolvaConfiguration m_configuration;
    };

    // SSL ----------------------------------------------------------------------------------

    using SSL = Kelvo::Tolva::TolvaSSLDialog;

    // The states are checked as the dialog opens. The mechanism and the server type can force TLS
    // on or off whatever is stored, the boxes then open or close the fields that depend on them,
    // and the editable flag locks further fields.
    TEST(TolvaSetupDialogsTest, SslEnablingFollowsMechanismServerTypeAndBoxes)
    {
        struct Case
        {
            const char* m_name;
            std::int32_t m_authMech;
            std::int32_t m_serverType;
            const char* m_ssl;
            const char* m_systemStore;
            const char* m_twoWay;
            bool m_editable;
            bool m_fromConnection;
            // What the box shows, which can differ from m_ssl: mechanism 6 shows a stored "0" as
            // checked, mechanism 2 a stored "1" as unchecked.
            bool m_sslChecked;
            std::vector<std::int32_t> m_enabled;
            std::vector<std::int32_t> m_disabled;
        };
        // OK is among the controls checked: with two-way TLS on and no certificate or key stored
        // it is disabled, and with two-way TLS off it is enabled without them.
        const Case cases[] = {
            {"the HDInsight service always uses TLS", 6, 3, "0", "0", "0", true, false, true, {SSL::TRUSTED_CERTS},
             {SSL::ENABLE_SSL, SSL::ALLOW_SELF_SIGNED}},
            {"user name never does", 2, 3, "1", "0", "0", true, false, false, {},
             {SSL::ENABLE_SSL, SSL::TRUSTED_CERTS, SSL::MIN_TLS, SSL::TWO_WAY_SSL}},
            {"nor the HDInsight emulator", 5, 3, "1", "0", "0", true, false, false, {}, {SSL::ENABLE_SSL, SSL::MIN_TLS}},
            {"OCI types keep TLS and have no two-way TLS", 3, 4, "1", "0", "0", true, false, true,
             {SSL::TRUSTED_CERTS, SSL::MIN_TLS}, {SSL::ENABLE_SSL, SSL::TWO_WAY_SSL}},
            {"the fifth type too", 0, 5, "1", "0", "0", true, false, true, {SSL::MIN_TLS}, {SSL::ENABLE_SSL, SSL::TWO_WAY_SSL}},
            {"TLS off disables the rest", 3, 3, "0", "0", "0", true, false, false, {SSL::ENABLE_SSL},
             {SSL::CHECK_CERT_REVOCATION, SSL::ACCEPT_UNDETERMINED_REVOCATION, SSL::USE_SYSTEM_TRUST_STORE,
              SSL::BROWSE_TRUSTED_CERTS, SSL::TRUSTED_CERTS, SSL::ALLOW_HOST_NAME_CN_MISMATCH, SSL::ALLOW_SELF_SIGNED,
              SSL::TWO_WAY_SSL, SSL::MIN_TLS}},
            {"the system store replaces the file and offers revocation", 3, 3, "1", "1", "0", true, false, true,
             {SSL::CHECK_CERT_REVOCATION, SSL::ACCEPT_UNDETERMINED_REVOCATION},
             {SSL::TRUSTED_CERTS, SSL::BROWSE_TRUSTED_CERTS}},
            {"a file store has no revocation checks", 3, 3, "1", "0", "0", true, false, true,
             {SSL::TRUSTED_CERTS, SSL::BROWSE_TRUSTED_CERTS},
             {SSL::CHECK_CERT_REVOCATION, SSL::ACCEPT_UNDETERMINED_REVOCATION}},
            {"two-way TLS needs its files before OK", 3, 3, "1", "0", "1", true, false, true,
             {SSL::CLIENT_CERT, SSL::CLIENT_KEY, SSL::CLIENT_KEY_PASSWORD, SSL::PASSWORD_OPTIONS}, {Codes::IDOK}},
            {"without two-way TLS its fields are off", 3, 3, "1", "0", "0", true, false, true, {Codes::IDOK},
             {SSL::CLIENT_CERT, SSL::BROWSE_CLIENT_CERT, SSL::CLIENT_KEY, SSL::CLIENT_KEY_PASSWORD, SSL::PASSWORD_OPTIONS}},
            {"a prompt offers no password options", 3, 3, "1", "0", "1", true, true, true, {SSL::CLIENT_KEY_PASSWORD},
             {SSL::PASSWORD_OPTIONS}},
            {"not editable", 3, 3, "1", "0", "0", false, false, true, {SSL::ENABLE_SSL, SSL::MIN_TLS},
             {SSL::TRUSTED_CERTS, SSL::ALLOW_HOST_NAME_CN_MISMATCH, SSL::ALLOW_SELF_SIGNED, SSL::TWO_WAY_SSL}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SetupModel model({{"SSL", c.m_ssl}, {"UseSystemTrustStore", c.m_systemStore}, {"TwoWaySSL", c.m_twoWay}});
            FrontEndFixture frontEnd;
            frontEnd->On(SSL::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_sslChecked, d.IsButtonChecked(SSL::ENABLE_SSL));
                for (const std::int32_t id : c.m_enabled)
                {
                    EXPECT_TRUE(d.IsItemEnabled(id)) << id;
                }
                for (const std::int32_t id : c.m_disabled)
                {
                    EXPECT_FALSE(d.IsItemEnabled(id)) << id;
                }
                // Cancel ends each case, so the stored SSL must equal c.m_ssl even where the box
                // showed the opposite.
                d.UserClick(Codes::IDCANCEL);
            });
            // The server type comes before the mechanism here, the reverse of the order in Case;
            // both are plain numbers, so the compiler would not notice a swap.
            SSL dialog(&model.m_configuration, c.m_serverType, c.m_authMech, c.m_fromConnection);
            dialog.SetFieldsEditable(c.m_editable);
            dialog.DoModal(nullptr);
            // The state checks are in the handler. If the dialog never opened, none of them would
            // run and nothing would fail, so the list of shown dialogs is compared too.
            EXPECT_EQ(std::vector<std::int32_t>{SSL::TEMPLATE_ID}, frontEnd->Shown());
            EXPECT_EQ(c.m_ssl, model.Value("SSL")) << "Cancel stores nothing";
        }
    }

    // What OK stores depends on the mechanism. Mechanism 6 turns a stored "0" into "1"; mechanism
    // 2 writes "0" and leaves the other TLS keys alone; mechanism 3 writes what the fields show,
    // once they are complete.
    TEST(TolvaSetupDialogsTest, SslOkStoresByMechanismAndKeepsTls13)
    {
        {
            SCOPED_TRACE("the HDInsight service stores TLS on");
            SetupModel model({{"SSL", "0"}, {"Min_TLS", "1.3"}});
            FrontEndFixture frontEnd;
            frontEnd->On(SSL::TEMPLATE_ID, [](Dialog& d) {
                EXPECT_EQ("1.3", KelvoTest::Utf8(d.GetItemString(SSL::MIN_TLS, d.GetCurSel(SSL::MIN_TLS))));
                d.UserClick(Codes::IDOK);
            });
            SSL(&model.m_configuration, 3, 6, false).DoModal(nullptr);
            EXPECT_EQ("1", model.Value("SSL"));
            EXPECT_EQ("1.3", model.Value("Min_TLS")) << "a hardened DSN stays hardened";
        }
        {
            SCOPED_TRACE("user name stores only TLS off");
            SetupModel model({{"SSL", "1"}, {"Min_TLS", "1.3"}, {"AllowSelfSignedServerCert", "1"}});
            FrontEndFixture frontEnd;
            frontEnd->On(SSL::TEMPLATE_ID, [](Dialog& d) { d.UserClick(Codes::IDOK); });
            SSL(&model.m_configuration, 3, 2, false).DoModal(nullptr);
            EXPECT_EQ("0", model.Value("SSL"));
            // Only the switch is written for mechanism 2; the other keys keep their values for a
            // DSN that later changes its mechanism.
            EXPECT_EQ("1.3", model.Value("Min_TLS"));
            EXPECT_EQ("1", model.Value("AllowSelfSignedServerCert"));
        }
        {
            SCOPED_TRACE("two-way TLS stores its files once given");
            SetupModel model({{"SSL", "1"}, {"TwoWaySSL", "1"}});
            FrontEndFixture frontEnd;
            frontEnd->On(SSL::TEMPLATE_ID, [](Dialog& d) {
                EXPECT_EQ(2, d.GetCurSel(SSL::MIN_TLS)) << "TLS 1.2 when nothing is stored";
                // The click has no effect and returns false while OK is disabled, so the dialog
                // stays open for the typing that follows.
                EXPECT_FALSE(d.UserClick(Codes::IDOK));
                // The blanks are there to be trimmed: the path is stored as /c.pem. One file alone
                // does not enable OK; the key has to be given too.
                EXPECT_TRUE(d.UserType(SSL::CLIENT_CERT, u" /c.pem "));
                EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK));
                EXPECT_TRUE(d.UserType(SSL::CLIENT_KEY, u"/k.pem"));
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            SSL(&model.m_configuration, 3, 3, false).DoModal(nullptr);
            EXPECT_EQ("/c.pem", model.Value("ClientCert"));
            EXPECT_EQ("/k.pem", model.Value("ClientPrivateKey"));
            EXPECT_EQ("1.2", model.Value("Min_TLS"));
        }
    }

    // AOSS_SSL holds the word "yes", which shows as off, so the minimum version is locked at
    // first. After the click the stored 1.3 must still be selected, and OK writes the digit 1 in
    // place of the word.
    TEST(TolvaSetupDialogsTest, SharedSslDialogKeepsTls13AndWarnsOnWords)
    {
        SetupModel model({{"AOSS_SSL", "yes"}, {"AOSS_Min_TLS", "1.3"}});
        FrontEndFixture frontEnd;
        frontEnd->On(Kelvo::DriverSupport::DSSSLDialog::TEMPLATE_ID, [](Dialog& d) {
            using Shared = Kelvo::DriverSupport::DSSSLDialog;
            EXPECT_FALSE(d.IsButtonChecked(Shared::ENABLE_SSL)) << "a word is not a switch";
            EXPECT_FALSE(d.IsItemEnabled(Shared::MIN_TLS));
            EXPECT_TRUE(d.UserClick(Shared::ENABLE_SSL));
            EXPECT_TRUE(d.IsItemEnabled(Shared::MIN_TLS));
            EXPECT_EQ("1.3", KelvoTest::Utf8(d.GetItemString(Shared::MIN_TLS, d.GetCurSel(Shared::MIN_TLS))));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(Kelvo::DriverSupport::DSSSLDialog::Show(nullptr, model.m_configuration.GetAOSSSSLConfig(), true));
        EXPECT_EQ("1", model.Value("AOSS_SSL"));
        EXPECT_EQ("1.3", model.Value("AOSS_Min_TLS"));
    }

    // Service discovery and temporary tables ------------------------------------------------

    using AOSS = Kelvo::Tolva::TolvaAOSSDialog;

    // The selection and the stored value are different numbers: entry 0 is stored as "0" and entry
    // 1 as "3". Mechanism 3 needs a password of more than blanks before OK is enabled.
    TEST(TolvaSetupDialogsTest, AossCredentialsFollowTheMechanism)
    {
        SetupModel model({{"AOSS_AuthMech", "3"}, {"AOSS_UID", "u"}});
        FrontEndFixture frontEnd;
        frontEnd->On(AOSS::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_EQ(1, d.GetCurSel(AOSS::AUTH_MECH));
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "no password yet";
            EXPECT_TRUE(d.UserType(AOSS::PASSWORD, u"  "));
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "blanks are no password";
            EXPECT_TRUE(d.UserType(AOSS::PASSWORD, u" p "));
            EXPECT_TRUE(d.IsItemEnabled(Codes::IDOK));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(AOSS::Show(nullptr, model.m_configuration));
        EXPECT_EQ("3", model.Value("AOSS_AuthMech"));
        EXPECT_EQ("p", model.Value("AOSS_PWD"));

        // Registering the same id again sets the script for the next showing. The model is the
        // same, so the dialog opens with what the first showing stored.
        frontEnd->On(AOSS::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_TRUE(d.UserSelect(AOSS::AUTH_MECH, 0));
            EXPECT_FALSE(d.IsItemEnabled(AOSS::USER));
            EXPECT_EQ(u"u", d.GetItemText(AOSS::USER)) << "the text stays";
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(AOSS::Show(nullptr, model.m_configuration));
        EXPECT_EQ("0", model.Value("AOSS_AuthMech"));
        EXPECT_EQ("u", model.Value("AOSS_UID")) << "No Authentication leaves the credentials";

        // The lock comes from the configuration's edit flag here; the SSL, temporary table and
        // advanced tests set it on the dialog with SetFieldsEditable.
        SetupModel locked({{"AOSS_AuthMech", "x"}}, false);
        frontEnd->On(AOSS::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_EQ(0, d.GetCurSel(AOSS::AUTH_MECH)) << "anything but 3 is No Authentication";
            EXPECT_FALSE(d.IsItemEnabled(AOSS::AUTH_MECH));
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        EXPECT_FALSE(AOSS::Show(nullptr, locked.m_configuration));
    }

    // OK is judged by the trimmed text: three blanks count as empty and leave it disabled, while "
    // hs2 " enables it and is stored as hs2.
    TEST(TolvaSetupDialogsTest, ZooKeeperNamespaceIsTrimmedAndRequired)
    {
        using ZK = Kelvo::Tolva::TolvaZkDialog;
        SetupModel model;
        FrontEndFixture frontEnd;
        frontEnd->On(ZK::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK));
            EXPECT_TRUE(d.UserType(ZK::ZK_NAMESPACE, u"   "));
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK));
            EXPECT_TRUE(d.UserType(ZK::ZK_NAMESPACE, u" hs2 "));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(ZK::Show(nullptr, model.m_configuration));
        EXPECT_EQ("hs2", model.Value("ZKNamespace"));
    }

    TEST(TolvaSetupDialogsTest, TemporaryTableValues)
    {
        using TT = Kelvo::Tolva::TolvaTempTableConfigDialog;
        struct Case
        {
            const char* m_name;
            const char* m_storedPort;
            const char* m_shownPort;
            const char16_t* m_typedPort;
            const char* m_storedPortAfter;
        };
        // A port has 16 bits, so 70000 is above the limit of 65535 and is replaced by 50070, both
        // when it is stored and when it is typed. A stored word is replaced in the same way. An
        // emptied box is stored as 0 and not as 50070.
        const Case cases[] = {
            {"a port that fits", "8020", "8020", nullptr, "8020"},
            {"a stored port too large", "70000", "50070", nullptr, "50070"},
            {"a stored word", "http", "50070", nullptr, "50070"},
            {"a typed port too large", "1", "1", u"70000", "50070"},
            {"an emptied port", "1", "1", u"", "0"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SetupModel model({{"EnableTempTable", "1"}, {"WebHDFSPort", c.m_storedPort}});
            FrontEndFixture frontEnd;
            frontEnd->On(TT::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_shownPort, KelvoTest::Utf8(d.GetItemText(TT::PORT)));
                // The model holds no directory, user or time to live, so these are the dialog's
                // fallbacks. OK writes what is shown, which is why the directory is found in the
                // configuration afterwards.
                EXPECT_EQ(u"/tmp/kelvo", d.GetItemText(TT::DIRECTORY));
                EXPECT_EQ(u"hdfs", d.GetItemText(TT::USER));
                EXPECT_EQ(u"10", d.GetItemText(TT::TIME_TO_LIVE));
                if (nullptr != c.m_typedPort)
                {
                    EXPECT_TRUE(d.UserType(TT::PORT, c.m_typedPort));
                }
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            TT dialog(&model.m_configuration);
            dialog.DoModal(nullptr);
            EXPECT_EQ(c.m_storedPortAfter, model.Value("WebHDFSPort"));
            EXPECT_EQ("/tmp/kelvo", model.Value("HDFSTempTableDir"));
        }
    }

    // Unchecking writes only the switch. The host stays for the next time the feature is turned
    // on, and HDFSUser stays absent, so the fallback for the user is not written either.
    TEST(TolvaSetupDialogsTest, TemporaryTableUncheckedOrReadOnly)
    {
        using TT = Kelvo::Tolva::TolvaTempTableConfigDialog;
        SetupModel model({{"EnableTempTable", "1"}, {"WebHDFSHost", "h"}});
        FrontEndFixture frontEnd;
        frontEnd->On(TT::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_TRUE(d.UserClick(TT::ENABLE));
            EXPECT_FALSE(d.IsItemEnabled(TT::HOST));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        TT(&model.m_configuration).DoModal(nullptr);
        EXPECT_EQ("0", model.Value("EnableTempTable"));
        EXPECT_EQ("h", model.Value("WebHDFSHost"));
        EXPECT_EQ("<absent>", model.Value("HDFSUser"));

        // Read-only: nothing shown, and OK must not switch the feature off.
        SetupModel readOnly({{"EnableTempTable", "1"}, {"WebHDFSHost", "h"}});
        frontEnd->On(TT::TEMPLATE_ID, [](Dialog& d) {
            for (const std::int32_t id : {TT::ENABLE, TT::HOST, TT::PORT, TT::USER, TT::DIRECTORY, TT::TIME_TO_LIVE})
            {
                EXPECT_FALSE(d.IsItemEnabled(id)) << id;
            }
            // The box does not show the stored "1", so an OK that stored the box as it stands
            // would write "0".
            EXPECT_FALSE(d.IsButtonChecked(TT::ENABLE));
            EXPECT_EQ(u"", d.GetItemText(TT::HOST));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        TT dialog(&readOnly.m_configuration);
        dialog.SetFieldsEditable(false);
        dialog.DoModal(nullptr);
        EXPECT_EQ("1", readOnly.Value("EnableTempTable"));
        EXPECT_EQ("h", readOnly.Value("WebHDFSHost"));
    }

    // Advanced options ---------------------------------------------------------------------

    using AD = Kelvo::Tolva::TolvaAdvancedDialog;

    // Each number has its own rule for input it cannot take. The scale is capped, so 50 and 65535
    // both become 38, while 0 is accepted. An empty box falls back to 10000 rows and to a string
    // length of 255, but an empty socket timeout becomes 0, not the DSN default of 60.
    TEST(TolvaSetupDialogsTest, AdvancedStoresNumbersWithTheirRules)
    {
        struct Case
        {
            const char* m_name;
            std::int32_t m_box;
            const char16_t* m_typed;
            const char* m_key;
            const char* m_stored;
        };
        const Case cases[] = {
            {"scale above 38", AD::DECIMAL_COLUMN_SCALE, u"50", "DecimalColumnScale", "38"},
            {"scale far above 38", AD::DECIMAL_COLUMN_SCALE, u"65535", "DecimalColumnScale", "38"},
            {"scale 0", AD::DECIMAL_COLUMN_SCALE, u"0", "DecimalColumnScale", "0"},
            {"empty rows per block", AD::ROWS_FETCHED_PER_BLOCK, u"", "RowsFetchedPerBlock", "10000"},
            {"rows per block", AD::ROWS_FETCHED_PER_BLOCK, u"500", "RowsFetchedPerBlock", "500"},
            {"empty string length", AD::DEFAULT_STRING_COLUMN_LENGTH, u"", "DefaultStringColumnLength", "255"},
            {"binary length 0", AD::BINARY_COLUMN_LENGTH, u"0", "BinaryColumnLength", "0"},
            {"socket timeout", AD::SOCKET_TIMEOUT, u"", "SocketTimeout", "0"},
            {"poll interval as typed", AD::ASYNC_EXEC_POLL_INTERVAL, u"250", "AsyncExecPollInterval", "250"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SetupModel model(SetupPairs{{"SparkServerType", "3"}});
            FrontEndFixture frontEnd;
            frontEnd->On(AD::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_TRUE(d.UserType(c.m_box, c.m_typed));
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            AD(&model.m_configuration).DoModal(nullptr);
            EXPECT_EQ(c.m_stored, model.Value(c.m_key));
        }
    }

    // Server type 1 locks asynchronous execution and the table query and shows them unchecked,
    // though "1" is stored for both. OK must then skip them: storing the boxes would write "0".
    // UseNativeQuery stays usable, so its click from on to off is stored.
    TEST(TolvaSetupDialogsTest, AdvancedShowsFallbacksAndLeavesFirstGenerationSwitches)
    {
        // Three ways to need a fallback: an empty length shows 32767, the negative scale -3 shows
        // 10, and the missing rows per block shows 10000.
        SetupModel model({{"SparkServerType", "1"}, {"BinaryColumnLength", ""}, {"DecimalColumnScale", "-3"},
                     {"EnableAsyncExec", "1"}, {"GetTablesWithQuery", "1"}, {"UseNativeQuery", "1"}});
        FrontEndFixture frontEnd;
        frontEnd->On(AD::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_EQ(u"32767", d.GetItemText(AD::BINARY_COLUMN_LENGTH));
            EXPECT_EQ(u"10", d.GetItemText(AD::DECIMAL_COLUMN_SCALE));
            EXPECT_EQ(u"10000", d.GetItemText(AD::ROWS_FETCHED_PER_BLOCK));
            EXPECT_TRUE(d.IsButtonChecked(AD::USE_NATIVE_QUERY));
            EXPECT_FALSE(d.IsButtonChecked(AD::USE_ASYNC_EXEC));
            EXPECT_FALSE(d.IsButtonChecked(AD::GET_TABLES_WITH_QUERY));
            for (const std::int32_t id : {AD::USE_ASYNC_EXEC, AD::GET_TABLES_WITH_QUERY, AD::ASYNC_EXEC_POLL_INTERVAL})
            {
                EXPECT_FALSE(d.IsItemEnabled(id)) << id;
            }
            EXPECT_FALSE(d.IsItemVisible(AD::TEMP_TABLE_CONFIGURATION));
            EXPECT_TRUE(d.UserClick(AD::USE_NATIVE_QUERY));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        AD(&model.m_configuration).DoModal(nullptr);
        EXPECT_EQ("1", model.Value("EnableAsyncExec"));
        EXPECT_EQ("1", model.Value("GetTablesWithQuery"));
        EXPECT_EQ("0", model.Value("UseNativeQuery"));
        EXPECT_EQ("32767", model.Value("BinaryColumnLength"));
    }

    // Unlike the temporary table dialog, this one stores its locked fields with OK. The disabled
    // box therefore has to hold the 90, because an empty socket timeout would be stored as 0.
    TEST(TolvaSetupDialogsTest, AdvancedNotEditableStillStoresWhatItShows)
    {
        SetupModel model({{"SparkServerType", "3"}, {"SocketTimeout", "90"}, {"ShowSystemTable", "0"}});
        FrontEndFixture frontEnd;
        frontEnd->On(AD::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_FALSE(d.IsItemEnabled(AD::SOCKET_TIMEOUT));
            EXPECT_FALSE(d.IsItemEnabled(AD::CASE_INSENSITIVE_METADATA));
            EXPECT_FALSE(d.IsItemEnabled(AD::SERVER_SIDE_PROPERTIES));
            EXPECT_TRUE(d.UserClick(AD::SHOW_SYSTEM_TABLE)) << "stays usable";
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        AD dialog(&model.m_configuration);
        dialog.SetFieldsEditable(false);
        dialog.DoModal(nullptr);
        EXPECT_EQ("90", model.Value("SocketTimeout"));
        EXPECT_EQ("1", model.Value("ShowSystemTable"));
    }

    TEST(TolvaSetupDialogsTest, AdvancedOpensServerSidePropertiesForTheServerType)
    {
        using SSP = Kelvo::DriverSupport::DSServerSidePropertiesDialog;
        struct Case
        {
            const char* m_serverType;
            bool m_applyEnabled;
        };
        for (const Case& c : {Case{"1", false}, Case{"3", true}})
        {
            SCOPED_TRACE(c.m_serverType);
            SetupModel model(SetupPairs{{"SparkServerType", c.m_serverType}});
            model.m_configuration.GetServerSidePropertiesConfig().m_applySSPWithQueries = W("0");
            FrontEndFixture frontEnd;
            // The inner dialog opens from within this handler, so its own script must be
            // registered before DoModal. The outer dialog is cancelled after the inner one was
            // confirmed, so no OK of the outer one affects the value read at the end.
            frontEnd->On(AD::TEMPLATE_ID, [](Dialog& d) {
                EXPECT_TRUE(d.UserClick(AD::SERVER_SIDE_PROPERTIES));
                EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
            });
            frontEnd->On(SSP::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_applyEnabled, d.IsItemEnabled(SSP::APPLY_WITH_QUERIES));
                // For type 1 the box is disabled and shown checked despite the stored "0", and OK
                // must leave that "0" alone. For type 3 it is enabled and shows the stored state.
                EXPECT_EQ(!c.m_applyEnabled, d.IsButtonChecked(SSP::APPLY_WITH_QUERIES));
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            AD(&model.m_configuration).DoModal(nullptr);
            // The order matters: the properties dialog must come up second, and once, from the
            // button in the advanced one.
            EXPECT_EQ((std::vector<std::int32_t>{AD::TEMPLATE_ID, SSP::TEMPLATE_ID}), frontEnd->Shown());
            EXPECT_EQ("0", model.m_configuration.GetServerSidePropertiesConfig().m_applySSPWithQueries.GetAsUTF8())
                << "unchanged where it does not apply, and as shown where it does";
        }
    }
}
