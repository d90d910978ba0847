/*
 * Drives the Tolva setup dialogs through a scripted front end and checks which controls are
 * enabled, what the lists show and what ends up in the configuration. Key and value pairs fill a
 * Model, a dialog gets a pointer to the Model's configuration, and DoModal hands the running
 * dialog to the action registered under its template id. That action types, selects, clicks and
 * checks the controls; once DoModal has returned, the test reads the stored values back from the
 * Model. An action therefore has to be registered before DoModal. Table rows build their own front
 * end and Model, so no row sees another row's boxes or settings.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaConfigurationDialog.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Setup/TolvaOAuthDialog.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSNConfigTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSTestResultDialog.h"

namespace
{
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::Support::Dialog;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConfiguration;
    using Kelvo::Tolva::TolvaConfigurationDialog;
    using Kelvo::Tolva::TolvaOAuthDialog;
    using KelvoTest::FrontEndFixture;
    using KelvoTest::W;
    namespace Codes = Kelvo::Support::DialogCodes;
    using Main = TolvaConfigurationDialog;

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Owns the configuration that a dialog edits through a raw pointer, so it has to outlive the
    // dialog. Tests read it both while the dialog runs and after it has ended.
    struct Model
    {
        explicit Model(const Pairs& in_values = {}, std::int32_t in_request = DSDSNConfiguration::REQUEST_CONFIG_DSN) :
            m_configuration(W("Test Driver"), in_request, nullptr, true)
        {
            static std::once_flag s_product;
            // Product initialization is process-wide, while a Model is built for each table row,
            // hence the once flag. It runs before the first SetValue but after m_configuration has
            // been constructed, because members are initialized before the constructor body.
            std::call_once(s_product, [] { Kelvo::Tolva::TolvaUtils::InitializeProduct(); });
            // Pairs are applied in order, so a later pair with the same key has to replace the
            // earlier one. Tables rely on this: a base Host of "h" followed by Host "" leaves an
            // empty host.
            for (const auto& [key, value] : in_values)
            {
                m_configuration.SetValue(W(key), W(value));
            }
        }

        std::string Value(const std::string& in_key)
        {
            // The marker keeps a key that was never stored apart from one stored with an empty
            // value, which matters where a test expects a key to have been removed again.
            const auto found = m_configuration.GetSettings().find(W(in_key));
            return (m_configuration.GetSettings().end() == found) ? "<absent>" : found->second.GetAsUTF8();
        }

        TolvaConfiguration m_configuration;
    };

    std::string Selected(Dialog& in_dialog, std::int32_t in_id)
    {
        // The index goes on unchecked even when nothing is selected; the row for stored mechanism
        // 12 expects an empty string in that case.
        return KelvoTest::Utf8(in_dialog.GetItemString(in_id, in_dialog.GetCurSel(in_id)));
    }

    /// Runs the main dialog with the actions; the result.
    std::intptr_t RunMain(Model& io_model, FrontEndFixture& io_frontEnd, const std::function<void(Dialog&)>& in_actions,
                          bool in_nameRequired = true, bool in_fieldsEditable = true)
    {
        // The action and both setters have to be in place before DoModal, which runs the whole
        // script before it returns. The result is 1 when OK was accepted and 0 when the script
        // finished with the dialog still open.
        io_frontEnd->On(Main::TEMPLATE_ID, in_actions);
        Main dialog(&io_model.m_configuration, W("DSN Setup"), nullptr);
        dialog.SetDsnNameRequired(in_nameRequired);
        dialog.SetFieldsEditable(in_fieldsEditable);
        return dialog.DoModal(nullptr);
    }

    // Checks the enabled state as the dialog first shows it: the action changes nothing and does
    // not click OK, so the state comes from the stored values and the two flags alone.
    TEST(TolvaConfigurationDialogTest, EnableTable)
    {
        struct Case
        {
            const char* m_name;
            Pairs m_values;
            bool m_nameRequired;
            bool m_editable;
            // Both lists are partial. A control named in neither is not checked for that row, so a
            // new dependency between controls needs an entry here to be covered.
            std::vector<std::int32_t> m_enabled;
            std::vector<std::int32_t> m_disabled;
        };
        const Pairs base = {{"DSN", "d"}, {"Host", "h"}, {"Port", "10000"}};
        // Appends instead of merging, so a row can override a base value. With {"DSN", ""} the
        // pairs are d, h, 10000 and then an empty DSN, and the last one wins in Model.
        const auto with = [&](Pairs in_more) {
            Pairs all = base;
            all.insert(all.end(), in_more.begin(), in_more.end());
            return all;
        };
        // The last three rows pin down how the editable flag combines with the other rules.
        // Read-only mode turns off the name, type and mechanism but leaves the user name enabled
        // for mechanism 3, where the user still has to sign in. With server type 1 the user name
        // stays off even for mechanism 3, so read-only mode may only take controls away and never
        // give back one that the type disabled.
        const Case cases[] = {
            {"type 1 disables authentication, discovery, SSL and HTTP",
             with({{"SparkServerType", "1"}, {"AuthMech", "3"}}), true, true, {Codes::IDOK, Main::TEST, Main::PORT},
             {Main::MECHANISM, Main::DISCOVERY_MODE, Main::USER_NAME, Main::PASSWORD, Main::DELEGATION_UID, Main::SSL_OPTIONS,
              Main::HTTP_OPTIONS, Main::PASSWORD_OPTIONS}},
            {"type 4 disables port, mechanism and user fields",
             with({{"SparkServerType", "4"}}), true, true, {Codes::IDOK, Main::SSL_OPTIONS, Main::DELEGATION_UID},
             {Main::PORT, Main::MECHANISM, Main::USER_NAME, Main::PASSWORD, Main::OAUTH_OPTIONS, Main::DISCOVERY_MODE}},
            {"user and password over binary", with({{"AuthMech", "3"}, {"ThriftTransport", "0"}}), true, true,
             {Main::USER_NAME, Main::PASSWORD, Main::PASSWORD_OPTIONS, Main::DELEGATION_UID},
             {Main::REALM, Main::OAUTH_OPTIONS, Main::HTTP_OPTIONS, Main::OCI_OPTIONS, Main::DISCOVERY_OPTIONS}},
            {"Kerberos without a service name refuses OK and Test",
             with({{"AuthMech", "1"}, {"KrbHostFQDN", "f"}, {"KrbServiceName", ""}}), true, true,
             {Main::REALM, Main::HOST_FQDN}, {Codes::IDOK, Main::TEST, Main::USER_NAME, Main::PASSWORD}},
            {"OAuth over HTTP", with({{"AuthMech", "11"}, {"ThriftTransport", "2"}}), true, true,
             {Main::OAUTH_OPTIONS, Main::HTTP_OPTIONS}, {Main::USER_NAME, Main::PASSWORD}},
            {"service discovery frees the port", with({{"ServiceDiscoveryMode", "AOSS"}, {"Port", ""}}), true,
             true, {Codes::IDOK, Main::DISCOVERY_OPTIONS}, {Main::PORT}},
            {"an empty port without discovery refuses OK and Test", with({{"Port", "x"}, {"AuthMech", "0"}}), true,
             true, {Codes::IDOK}, {}},
            {"an empty host refuses OK and Test", with({{"Host", ""}}), true, true, {}, {Codes::IDOK, Main::TEST}},
            {"a required empty name refuses OK only", with({{"DSN", ""}}), true, true, {Main::TEST}, {Codes::IDOK}},
            {"a name not required", with({{"DSN", ""}}), false, true, {Codes::IDOK, Main::TEST}, {}},
            {"not editable", with({{"AuthMech", "2"}}), true, false, {Codes::IDOK},
             {Main::DSN_NAME, Main::DESCRIPTION, Main::DATABASE, Main::SERVER_TYPE, Main::MECHANISM, Main::USER_NAME,
              Main::DELEGATION_UID, Main::PROXY_OPTIONS, Main::HTTP_OPTIONS}},
            {"not editable keeps the user for user and password", with({{"AuthMech", "3"}}), true, false,
             {Main::USER_NAME}, {Main::MECHANISM}},
            {"not editable never enables what the type disabled", with({{"SparkServerType", "1"}, {"AuthMech", "3"}}),
             true, false, {Codes::IDOK}, {Main::USER_NAME, Main::PASSWORD}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            FrontEndFixture frontEnd;
            Model model(c.m_values);
            // The checks sit inside the action because the dialog is a local of RunMain and is
            // gone once the call returns. The result is ignored, as nothing in the script ends the
            // dialog.
            RunMain(model, frontEnd,
                    [&](Dialog& io_dialog) {
                        for (const std::int32_t id : c.m_enabled)
                        {
                            EXPECT_TRUE(io_dialog.IsItemEnabled(id)) << id;
                        }
                        for (const std::int32_t id : c.m_disabled)
                        {
                            EXPECT_FALSE(io_dialog.IsItemEnabled(id)) << id;
                        }
                    },
                    c.m_nameRequired, c.m_editable);
        }
    }

    // Server type 4 forces its own mechanism, transport, discovery mode, port, SSL and HTTP path.
    // The dialog has to remember the choices it overrode, because going back to type 2 must bring
    // them back and OK must store them.
    TEST(TolvaConfigurationDialogTest, ServerTypeFourAndBackRestoresTheChoices)
    {
        FrontEndFixture frontEnd;
        // Port is left out on purpose of the script: with discovery mode AOSS, OK does not depend
        // on one, as the discovery row of EnableTable shows.
        Model model({{"DSN", "d"}, {"Host", "h"}, {"SparkServerType", "2"}, {"AuthMech", "1"}, {"KrbHostFQDN", "f"},
                     {"KrbServiceName", "s"}, {"ThriftTransport", "1"}, {"ServiceDiscoveryMode", "AOSS"}});
        const std::intptr_t result = RunMain(model, frontEnd, [&](Dialog& io_dialog) {
            EXPECT_EQ("Kerberos", Selected(io_dialog, Main::MECHANISM));
            // List positions count from zero, so position 3 is server type 4 and position 1
            // further down is type 2. A failing ASSERT leaves only this lambda, not the test; OK
            // is then never clicked and the check of the result fails as well.
            ASSERT_TRUE(io_dialog.UserSelect(Main::SERVER_TYPE, 3));
            EXPECT_EQ("User Name and Password", Selected(io_dialog, Main::MECHANISM));
            EXPECT_EQ("HTTP", Selected(io_dialog, Main::TRANSPORT));
            EXPECT_EQ(1, io_dialog.GetCount(Main::TRANSPORT)) << "type 4 offers HTTP only";
            EXPECT_EQ("No Service Discovery", Selected(io_dialog, Main::DISCOVERY_MODE));
            EXPECT_EQ(u"443", io_dialog.GetItemText(Main::PORT));
            // SSL and the HTTP path are read from the configuration before OK is clicked, so
            // selecting type 4 has to write them at once and not just change what is shown.
            EXPECT_EQ("1", model.Value("SSL"));
            EXPECT_EQ("cliservice", KelvoTest::U8(model.m_configuration.GetHTTPPropertiesConfig().m_httpPath));
            ASSERT_TRUE(io_dialog.UserSelect(Main::SERVER_TYPE, 1));
            EXPECT_EQ("Kerberos", Selected(io_dialog, Main::MECHANISM));
            EXPECT_EQ("SASL", Selected(io_dialog, Main::TRANSPORT));
            EXPECT_EQ("AOSS", Selected(io_dialog, Main::DISCOVERY_MODE));
            io_dialog.UserClick(Codes::IDOK);
        });
        EXPECT_EQ(1, result);
        // These equal the values the Model started with, which proves that OK saved the restored
        // choices and not those forced by type 4.
        EXPECT_EQ("1", model.Value("AuthMech"));
        EXPECT_EQ("1", model.Value("ThriftTransport"));
        EXPECT_EQ("AOSS", model.Value("ServiceDiscoveryMode"));
    }

    // Opens the dialog on legacy or unknown values and clicks OK without editing, to show how such
    // values are displayed and what a plain save turns them into. Mechanism 8, for instance,
    // appears as user name and password over HTTP and is stored as mechanism 3 with SSL 1.
    TEST(TolvaConfigurationDialogTest, StoredValuesAsShown)
    {
        struct Case
        {
            const char* m_name;
            Pairs m_values;
            const char* m_mechanism;
            const char* m_transport;
            // A null pointer means that the row makes no statement about SSL.
            const char* m_ssl;
            // Rows that give no server type expect 3 here too, the same value that the unknown
            // type 7 falls back to.
            const char* m_storedType;
            const char* m_storedMechanism;
        };
        const Case cases[] = {
            {"legacy HTTPS shows user and password over HTTP with SSL", {{"AuthMech", "8"}}, "User Name and Password", "HTTP",
             "1", "3", "3"},
            {"an unknown server type shows and stores 3", {{"SparkServerType", "7"}, {"AuthMech", "0"}},
             "No Authentication", "Binary", nullptr, "3", "0"},
            // The list never offers SAML: nothing is selected and the stored value stays.
            {"a stored mechanism 12 is kept", {{"AuthMech", "12"}, {"ThriftTransport", "2"}}, "", "HTTP", nullptr, "3",
             "12"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            FrontEndFixture frontEnd;
            Pairs values = {{"DSN", "d"}, {"Host", "h"}, {"Port", "10000"}};
            values.insert(values.end(), c.m_values.begin(), c.m_values.end());
            Model model(values);
            const std::intptr_t result = RunMain(model, frontEnd, [&](Dialog& io_dialog) {
                // One side is a std::string, so the text is compared and not the pointers.
                EXPECT_EQ(c.m_mechanism, Selected(io_dialog, Main::MECHANISM));
                EXPECT_EQ(c.m_transport, Selected(io_dialog, Main::TRANSPORT));
                io_dialog.UserClick(Codes::IDOK);
            });
            EXPECT_EQ(1, result);
            // Comparing a std::string with a null character pointer is undefined behaviour, so
            // rows without an SSL value have to be skipped here.
            if (nullptr != c.m_ssl)
            {
                EXPECT_EQ(c.m_ssl, model.Value("SSL"));
            }
            EXPECT_EQ(c.m_storedType, model.Value("SparkServerType"));
            EXPECT_EQ(c.m_storedMechanism, model.Value("AuthMech"));
        }
    }

    // OK must check all values before it writes the first one. Each row makes two valid edits and
    // one refused one, then expects a message box, an open dialog and a configuration that still
    // holds the old host, description and port.
    TEST(TolvaConfigurationDialogTest, RefusedValuesKeepTheDialogOpenAndWriteNothing)
    {
        struct Case
        {
            const char* m_name;
            Pairs m_values;
            std::function<void(Dialog&)> m_edit;
            const char* m_box;
            // The port box after the refusal. A bad port is replaced by the default for the
            // current choices: 70000 exceeds the largest port, 65535, and becomes 10000 with
            // mechanism 3 but 443 with mechanism 6 over HTTP. Rows refused for another reason keep
            // the 10000 they started with.
            const char* m_portShown;
        };
        const Case cases[] = {
            {"port 70000", {{"AuthMech", "3"}}, [](Dialog& io_dialog) { io_dialog.UserType(Main::PORT, u"70000"); },
             "Port number is not valid! Setting it to default port.", "10000"},
            {"port 70000 with the HDInsight service", {{"AuthMech", "6"}, {"ThriftTransport", "2"}},
             [](Dialog& io_dialog) { io_dialog.UserType(Main::PORT, u"70000"); },
             "Port number is not valid! Setting it to default port.", "443"},
            {"a name with =", {{"AuthMech", "3"}}, [](Dialog& io_dialog) { io_dialog.UserType(Main::DSN_NAME, u"a=b"); },
             "Data Source Name value cannot contain any of the following characters: []{}(),;?*=!@\\", "10000"},
            {"a line break in the host", {{"AuthMech", "3"}},
             [](Dialog& io_dialog) { io_dialog.UserType(Main::HOST, u"h\n[evil]\nDriver=/tmp/any.so"); },
             "Data source names, keys and values cannot contain a line break (CR or LF) or a NUL character, and a key "
             "cannot begin with [, ; or #. Key: \"Host\".",
             "10000"},
            // Eleven letters fit the box but take 33 bytes of UTF-8.
            {"a name of 33 bytes", {{"AuthMech", "3"}},
             [](Dialog& io_dialog) { io_dialog.UserType(Main::DSN_NAME, std::u16string(11, u'\u4E2D')); },
             "The data source name is longer than 32 bytes.", "10000"},
            {"OAuth without a flow", {{"AuthMech", "11"}, {"ThriftTransport", "2"}}, [](Dialog&) {},
             "Authentication Flow is missing. Please select \"OAuth Options...\" and select a value for \"Authentication "
             "Flow\"",
             "10000"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            FrontEndFixture frontEnd;
            Pairs values = {{"DSN", "d"}, {"Host", "old"}, {"Port", "10000"}, {"Description", "before"}};
            values.insert(values.end(), c.m_values.begin(), c.m_values.end());
            Model model(values);
            const auto before = model.m_configuration.GetSettings();
            // Starts as false so that the check after the run also fails if the action was never
            // called.
            bool stayedOpen = false;
            const std::intptr_t result = RunMain(model, frontEnd, [&](Dialog& io_dialog) {
                // These two edits are valid and serve as probes: had OK written fields one by one
                // until it met the bad one, "new" or "after" could show up in the configuration.
                // The row's own edit comes last so that it can overwrite the host typed here.
                io_dialog.UserType(Main::HOST, u"new");
                io_dialog.UserType(Main::DESCRIPTION, u"after");
                c.m_edit(io_dialog);
                io_dialog.UserClick(Codes::IDOK);
                // Has to be read inside the action, straight after the click, because the dialog
                // no longer exists when RunMain returns.
                stayedOpen = !io_dialog.IsEnded();
                EXPECT_EQ(KelvoTest::Utf16(c.m_portShown), io_dialog.GetItemText(Main::PORT));
            });
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(0, result);
            // Must be fatal, since the next check takes the last box and back() on an empty
            // container is undefined. It ends the whole test, so the remaining rows do not run.
            ASSERT_FALSE(frontEnd->Boxes().empty());
            EXPECT_EQ(c.m_box, frontEnd->Boxes().back().m_text);
            EXPECT_EQ("old", model.Value("Host"));
            EXPECT_EQ("before", model.Value("Description"));
            // The default port put into the box is display only. In the row that shows 443, the
            // stored value is still 10000.
            EXPECT_EQ("10000", model.Value("Port"));
        }
    }

    /// A tester that records what it was given.
    class RecordingTester : public Kelvo::DriverSupport::IDSConnectionTester
    {
    public:
        // Copies the three values during the call, because the dialog changes them for the test
        // and puts them back afterwards. A missing key is recorded as "<absent>", the same marker
        // that Model::Value uses.
        kelvo_wstring RunConnectionTest(const Kelvo::Support::ConnectionSettingMap& in_settings) override
        {
            for (const char* key : {"SSOIgnoreDriverNoPrompt", "OAuthIgnoreDriverNoPrompt", "PWD"})
            {
                const auto found = in_settings.find(W(key));
                m_seen[key] = (in_settings.end() == found) ? "<absent>" : found->second.GetWString().GetAsUTF8();
            }
            return W("");
        }

        // Read with operator[], which yields an empty string for a key never recorded. If the
        // tester was not called, the comparisons with "1" and "secret" therefore fail.
        std::map<std::string, std::string> m_seen;
    };

    // Test temporarily switches the no-prompt keys and passes the password in clear. Both changes
    // have to be undone however the test ends, so the rows leave it normally, with a driver error,
    // with a standard exception and with a thrown int that only a catch-all handler can stop.
    TEST(TolvaConfigurationDialogTest, TestRestoresTheNoPromptKeysAndThePlainSecretChoice)
    {
        struct Case
        {
            const char* m_name;
            std::function<void()> m_throw;
        };
        const Case cases[] = {
            {"a test that ends normally", nullptr},
            {"an error of the driver",
             [] {
                 throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100, W("TolvaHiveError"));
             }},
            {"a standard exception", [] { throw std::runtime_error("broken"); }},
            {"anything else", [] { throw 7; }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            FrontEndFixture frontEnd;
            RecordingTester tester;
            // One no-prompt key is stored as "0" and the other two are left out. This covers both
            // kinds of restoring: putting an old value back, and removing a key that did not exist
            // before.
            Model model({{"DSN", "d"}, {"Host", "h"}, {"Port", "10000"}, {"AuthMech", "3"}, {"UID", "u"}, {"PWD", "secret"},
                         {"SSOIgnoreDriverNoPrompt", "0"}});
            // An empty std::function converts to false, so the normal row registers no action for
            // the result dialog.
            if (c.m_throw)
            {
                // The exception starts in the action of the result dialog, not in the tester. An
                // exception that Test does not catch would pass through DoModal and leave the test
                // body.
                frontEnd->On(Kelvo::DriverSupport::DSTestResultDialog::TEMPLATE_ID, [&](Dialog&) { c.m_throw(); });
            }
            frontEnd->On(Main::TEMPLATE_ID, [&](Dialog& io_dialog) { io_dialog.UserClick(Main::TEST); });
            // Built here and not through RunMain because the tester has to be set before DoModal.
            // The dialog gets its address, and the tester is declared earlier in the loop body, so
            // it is destroyed after the dialog.
            Main dialog(&model.m_configuration, W("DSN Setup"), nullptr);
            dialog.SetConnectionTester(&tester);
            dialog.DoModal(nullptr);
            if (!c.m_throw)
            {
                EXPECT_EQ("1", tester.m_seen["SSOIgnoreDriverNoPrompt"]) << "sign-in dialogs may appear during the test";
                EXPECT_EQ("secret", tester.m_seen["PWD"]) << "the test connects with the password as typed";
            }
            // Checked for every row, thrown or not. "0" is the value from before the test, and the
            // absent keys must not remain as empty or "0" entries.
            EXPECT_EQ("0", model.Value("SSOIgnoreDriverNoPrompt"));
            EXPECT_EQ("<absent>", model.Value("OAuthIgnoreDriverNoPrompt"));
            EXPECT_EQ("<absent>", model.Value("OCIIgnoreDriverNoPrompt"));
            // A later save of the DSN never keeps the password in clear.
            Kelvo::Support::ConnectionSettingMap saved;
            model.m_configuration.SaveToConnectionSettings(saved);
            EXPECT_EQ(0u, saved.count(W("PWD")));
        }
    }

    // Runs the OAuth dialog on its own. Each row acts first, then checks the controls, then clicks
    // OK, and finally compares the stored keys.
    TEST(TolvaConfigurationDialogTest, OAuthFlows)
    {
        using O = TolvaOAuthDialog;
        struct Case
        {
            const char* m_name;
            Pairs m_values;
            std::function<void(Dialog&)> m_actions;
            // Describes the state after the row's actions. In the browser flow row, the discovery
            // endpoint is checked after discovery has been clicked on and an endpoint typed.
            std::vector<std::int32_t> m_enabled;
            std::vector<std::int32_t> m_disabled;
            // Holds what OK must have stored, including defaults the row never supplied: the plain
            // client credentials row expects UseJWTAssertion "0", and flow "x" comes back as "0".
            // Rows where OK is disabled leave it empty, so nothing is compared after their click.
            Pairs m_stored;
        };
        const Case cases[] = {
            {"an unknown flow is token passthrough and stores 0", {{"Auth_Flow", "x"}, {"Auth_AccessToken", "t"}},
             [](Dialog&) {}, {O::ACCESS_TOKEN, Codes::IDOK}, {O::CLIENT_ID, O::IGNORE_NO_PROMPT, O::OIDC_ENDPOINT},
             {{"Auth_Flow", "0"}, {"Auth_AccessToken", "t"}}},
            {"token passthrough without a token refuses OK", {{"Auth_Flow", "0"}}, [](Dialog&) {}, {O::ACCESS_TOKEN},
             {Codes::IDOK}, {}},
            {"client credentials leave the authorization URL alone",
             {{"Auth_Flow", "1"}, {"Auth_Client_ID", "c"}, {"Auth_Client_Secret", "s"}, {"AuthorizationUrl", "https://a"}},
             [](Dialog&) {}, {O::CLIENT_ID, O::CLIENT_SECRET, O::SCOPE, O::IGNORE_NO_PROMPT, Codes::IDOK},
             {O::WORKSPACE_RESOURCE_ID, O::JWT_KEY_ID},
             {{"Auth_Flow", "1"}, {"AuthorizationUrl", "https://a"}, {"Auth_Client_ID", "c"}, {"UseJWTAssertion", "0"}}},
            {"client credentials with JWT need the key id and path",
             {{"Auth_Flow", "1"}, {"Auth_Client_ID", "c"}, {"UseJWTAssertion", "1"}}, [](Dialog&) {},
             {O::JWT_KEY_ID, O::JWT_KEY_PATH}, {Codes::IDOK, O::IGNORE_NO_PROMPT}, {}},
            {"the browser flow stores its scope and discovery",
             {{"Auth_Flow", "2"}, {"Auth_Client_ID", "c"}},
             [](Dialog& io_dialog) {
                 io_dialog.UserType(O::SCOPE, u"sql offline_access");
                 io_dialog.UserClick(O::USE_OIDC_DISCOVERY);
                 io_dialog.UserType(O::OIDC_ENDPOINT, u"https://idp/.well-known");
             },
             {O::SCOPE, O::USE_OIDC_DISCOVERY, O::OIDC_ENDPOINT, O::IGNORE_NO_PROMPT}, {O::ACCESS_TOKEN, O::CLIENT_SECRET},
             {{"Auth_Scope", "sql offline_access"}, {"EnableOIDCDiscovery", "1"},
              {"OIDCDiscoveryEndpoint", "https://idp/.well-known"}, {"OAuthIgnoreDriverNoPrompt", "0"}}},
            {"the stored no-prompt choice is shown and kept", {{"Auth_Flow", "2"}, {"OAuthIgnoreDriverNoPrompt", "1"}},
             [](Dialog& io_dialog) { EXPECT_TRUE(io_dialog.IsButtonChecked(O::IGNORE_NO_PROMPT)); }, {}, {},
             {{"OAuthIgnoreDriverNoPrompt", "1"}}},
            {"Azure managed identity", {{"Auth_Flow", "3"}},
             [](Dialog& io_dialog) { io_dialog.UserType(O::WORKSPACE_RESOURCE_ID, u"ws"); },
             {O::WORKSPACE_RESOURCE_ID, O::CLIENT_ID}, {O::IGNORE_NO_PROMPT, O::ACCESS_TOKEN},
             {{"azure_workspace_resource_id", "ws"}}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            FrontEndFixture frontEnd;
            Model model(c.m_values);
            frontEnd->On(O::TEMPLATE_ID, [&](Dialog& io_dialog) {
                // The name is part of the condition: the check can fail only for rows whose name
                // begins with a lower-case "a", so renaming a row can switch it on or off.
                EXPECT_FALSE(io_dialog.IsButtonChecked(O::IGNORE_NO_PROMPT) && (c.m_name[0] == 'a'))
                    << "not checked unless stored";
                c.m_actions(io_dialog);
                for (const std::int32_t id : c.m_enabled)
                {
                    EXPECT_TRUE(io_dialog.IsItemEnabled(id)) << id;
                }
                for (const std::int32_t id : c.m_disabled)
                {
                    EXPECT_FALSE(io_dialog.IsItemEnabled(id)) << id;
                }
                io_dialog.UserClick(Codes::IDOK);
            });
            O dialog(&model.m_configuration);
            dialog.DoModal(nullptr);
            for (const auto& [key, value] : c.m_stored)
            {
                EXPECT_EQ(value, model.Value(key)) << key;
            }
        }
    }
}
