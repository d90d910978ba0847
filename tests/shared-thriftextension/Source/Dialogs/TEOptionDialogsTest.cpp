#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSNConfigTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-thriftextension/Source/Dialogs/TEOCIDialog.h"
#include "shared-thriftextension/Source/Dialogs/TESAMLDialog.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::DriverSupport::DSNSettingsMap;
    using Kelvo::Support::Dialog;
    using KelvoTest::FrontEndFixture;
    using KelvoTest::RecordingLogger;
    using KelvoTest::U8;
    using KelvoTest::Utf8;
    using KelvoTest::W;
    namespace Codes = Kelvo::Support::DialogCodes;

    std::string Value(const DSNSettingsMap& in_settings, const char* in_key)
    {
        const auto found = in_settings.find(W(in_key));
        return (in_settings.end() == found) ? "<absent>" : U8(found->second);
    }

    struct OciPage
    {
        explicit OciPage(DSNSettingsMap in_settings) :
            m_settings(std::move(in_settings)),
            m_configuration(&m_settings, &m_logger, DSDSNConfiguration::REQUEST_CONFIG_DSN, TEOCIConfiguration::MakeKeySet())
        {
        }

        RecordingLogger m_logger;
        DSNSettingsMap m_settings;
        TEOCIConfiguration m_configuration;
    };

    TEST(TEOptionDialogsTest, OciShowsStoredValuesAndOkRewritesThem)
    {
        OciPage page({{W("OCIConfigFile"), W("/home/u/.oci/config")}, {W("OCIProfile"), W("DEFAULT")}});
        FrontEndFixture frontEnd;
        frontEnd->On(TEOCIDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_EQ("OCI Options", Utf8(d.GetCaption()));
            EXPECT_EQ("/home/u/.oci/config", Utf8(d.GetItemText(TEOCIDialog::CONFIG_FILE)));
            EXPECT_EQ("DEFAULT", Utf8(d.GetItemText(TEOCIDialog::PROFILE)));
            EXPECT_EQ("", Utf8(d.GetItemText(TEOCIDialog::KEY_FILE_PASSWORD)));
            EXPECT_FALSE(d.IsButtonChecked(TEOCIDialog::IGNORE_NO_PROMPT));
            EXPECT_TRUE(d.UserType(TEOCIDialog::PROFILE, u"  OTHER  "));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(TEOCIDialog::Show(nullptr, &page.m_configuration));
        EXPECT_EQ("/home/u/.oci/config", Value(page.m_settings, "OCIConfigFile"));
        EXPECT_EQ("OTHER", Value(page.m_settings, "OCIProfile"));
        EXPECT_EQ("", Value(page.m_settings, "keyFilePassword"));
        EXPECT_EQ("0", Value(page.m_settings, "OCIIgnoreDriverNoPrompt"));
    }

    TEST(TEOptionDialogsTest, OciSwitchIsCheckedExactlyWhenTheConnectionReadsItOn)
    {
        struct Case
        {
            const char* m_stored;
            bool m_checked;
            bool m_toggle;
            const char* m_afterOk;
        };
        const Case cases[] = {
            {"1", true, false, "1"},
            {"true", true, false, "true"},    // kept: the connection reads it as on
            {"TRUE", true, true, "0"},
            {"0", false, false, "0"},
            {"yes", false, false, "yes"},     // the connection reads it as off
            {"yes", false, true, "1"},
            {"", false, false, "0"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_stored) + (c.m_toggle ? " toggled" : ""));
            OciPage page(DSNSettingsMap{{W("OCIIgnoreDriverNoPrompt"), W(c.m_stored)}});
            FrontEndFixture frontEnd;
            frontEnd->On(TEOCIDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(c.m_checked, d.IsButtonChecked(TEOCIDialog::IGNORE_NO_PROMPT));
                if (c.m_toggle)
                {
                    EXPECT_TRUE(d.UserClick(TEOCIDialog::IGNORE_NO_PROMPT));
                }
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            EXPECT_TRUE(TEOCIDialog::Show(nullptr, &page.m_configuration));
            EXPECT_EQ(c.m_afterOk, Value(page.m_settings, "OCIIgnoreDriverNoPrompt"));
        }
    }

    TEST(TEOptionDialogsTest, OciCancelBrowseAndPasswordOptions)
    {
        KelvoTest::TempDir folder;
        const std::string config = folder.Write("config", "[DEFAULT]\n").string();
        OciPage page(DSNSettingsMap{{W("OCIProfile"), W("P")}});
        const DSNSettingsMap before = page.m_settings;
        FrontEndFixture frontEnd;
        frontEnd->QueueChoice(folder.Path().string() + "/absent");
        frontEnd->QueueChoice(config);
        frontEnd->On(TEOCIDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_TRUE(d.UserClick(TEOCIDialog::BROWSE));
            EXPECT_EQ("", Utf8(d.GetItemText(TEOCIDialog::CONFIG_FILE))) << "a missing file is refused";
            EXPECT_TRUE(d.UserClick(TEOCIDialog::BROWSE));
            EXPECT_EQ(config, Utf8(d.GetItemText(TEOCIDialog::CONFIG_FILE)));
            EXPECT_TRUE(d.UserClick(TEOCIDialog::PASSWORD_OPTIONS));
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        frontEnd->On(Kelvo::DriverSupport::DSEncryptionOptionsDialog::TEMPLATE_ID,
                     [&](Dialog& d) { EXPECT_TRUE(d.UserClick(Codes::IDCANCEL)); });
        EXPECT_FALSE(TEOCIDialog::Show(nullptr, &page.m_configuration));
        EXPECT_EQ(before, page.m_settings) << "Cancel stores nothing";
        EXPECT_EQ((std::vector<std::int32_t>{TEOCIDialog::TEMPLATE_ID, Kelvo::DriverSupport::DSEncryptionOptionsDialog::TEMPLATE_ID}),
                  frontEnd->Shown());
        EXPECT_EQ(2u, frontEnd->Choosers().size());
    }

    TEST(TEOptionDialogsTest, OciDefaults)
    {
        OciPage page(DSNSettingsMap{});
        Kelvo::DriverSupport::DSNPropertyList defaults;
        page.m_configuration.GetDefaultDriverProperties(defaults);
        ASSERT_EQ(1u, defaults.size());
        EXPECT_EQ("OCIIgnoreDriverNoPrompt", U8(defaults[0].first));
        EXPECT_EQ("0", U8(defaults[0].second));
        EXPECT_EQ("keyFilePassword", U8(page.m_configuration.GetPlainKey()));
        EXPECT_EQ("EncryptedKeyFilePassword", U8(page.m_configuration.GetEncryptedKey()));
    }

    TEST(TEOptionDialogsTest, SamlInitialStateAndOkKeepMeanings)
    {
        struct Case
        {
            const char* m_ignore;  // null: absent
            const char* m_caching;
            bool m_ignoreChecked;
            bool m_cachingChecked;
            const char* m_ignoreAfter;
            const char* m_cachingAfter;
        };
        const Case cases[] = {
            {nullptr, nullptr, true, false, "1", "0"},  // the connection's defaults
            {"true", "yes", true, false, "true", "yes"},
            {"0", "1", false, true, "0", "1"},
            {"no", "TRUE", false, true, "no", "TRUE"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_ignore ? c.m_ignore : "<absent>") + "/" + (c.m_caching ? c.m_caching : "<absent>"));
            RecordingLogger logger;
            KelvoTest::TestDSNConfiguration configuration(&logger);
            if (nullptr != c.m_ignore)
            {
                configuration.SetValue(W("SSOIgnoreDriverNoPrompt"), W(c.m_ignore));
            }
            if (nullptr != c.m_caching)
            {
                configuration.SetValue(W("EnableSamlCookieCaching"), W(c.m_caching));
            }
            FrontEndFixture frontEnd;
            frontEnd->On(TESAMLDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ("SAML Options", Utf8(d.GetCaption()));
                EXPECT_EQ(2, d.GetCount(TESAMLDialog::AUTH_FLOW));
                EXPECT_EQ("browser", Utf8(d.GetItemString(TESAMLDialog::AUTH_FLOW, d.GetCurSel(TESAMLDialog::AUTH_FLOW))));
                EXPECT_FALSE(d.IsItemEnabled(TESAMLDialog::AUTH_FLOW));
                EXPECT_FALSE(d.IsItemVisible(TESAMLDialog::ROUTING)) << "no routing key";
                EXPECT_EQ(c.m_ignoreChecked, d.IsButtonChecked(TESAMLDialog::IGNORE_NO_PROMPT));
                EXPECT_EQ(c.m_cachingChecked, d.IsButtonChecked(TESAMLDialog::COOKIE_CACHING));
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            EXPECT_TRUE(TESAMLDialog::Show(nullptr, &configuration, "", ""));
            EXPECT_EQ(c.m_ignoreAfter, U8(configuration.GetValue(W("SSOIgnoreDriverNoPrompt"))));
            EXPECT_EQ(c.m_cachingAfter, U8(configuration.GetValue(W("EnableSamlCookieCaching"))));
        }
    }

    TEST(TEOptionDialogsTest, SamlRoutingFollowsCookieCaching)
    {
        RecordingLogger logger;
        KelvoTest::TestDSNConfiguration configuration(&logger);
        configuration.SetValue(W("EnableSamlCookieCaching"), W("1"));
        configuration.SetValue(W("SameServer"), W("1"));
        FrontEndFixture frontEnd;
        frontEnd->On(TESAMLDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_TRUE(d.IsItemVisible(TESAMLDialog::ROUTING));
            EXPECT_EQ("Stick To One Server", Utf8(d.GetItemText(TESAMLDialog::ROUTING)));
            EXPECT_TRUE(d.IsButtonChecked(TESAMLDialog::ROUTING));
            EXPECT_TRUE(d.IsItemEnabled(TESAMLDialog::ROUTING));
            EXPECT_TRUE(d.UserClick(TESAMLDialog::COOKIE_CACHING));
            EXPECT_FALSE(d.IsItemEnabled(TESAMLDialog::ROUTING));
            EXPECT_TRUE(d.IsButtonChecked(TESAMLDialog::ROUTING)) << "the mark stays";
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        EXPECT_TRUE(TESAMLDialog::Show(nullptr, &configuration, "SameServer", "Stick To One Server"));
        EXPECT_EQ("0", U8(configuration.GetValue(W("EnableSamlCookieCaching"))));
        EXPECT_EQ("1", U8(configuration.GetValue(W("SameServer")))) << "stored while disabled";
    }

    TEST(TEOptionDialogsTest, SamlCancelAndNoRoutingKeyWriteNothing)
    {
        RecordingLogger logger;
        KelvoTest::TestDSNConfiguration configuration(&logger);
        const auto before = configuration.GetSettings();
        FrontEndFixture frontEnd;
        frontEnd->On(TESAMLDialog::TEMPLATE_ID, [&](Dialog& d) {
            EXPECT_TRUE(d.UserClick(TESAMLDialog::COOKIE_CACHING));
            EXPECT_FALSE(d.UserClick(TESAMLDialog::ROUTING)) << "hidden";
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        EXPECT_FALSE(TESAMLDialog::Show(nullptr, &configuration, "", ""));
        EXPECT_EQ(before, configuration.GetSettings());
        // Without a front end nothing is shown and nothing is taken for OK.
        Kelvo::Support::DialogFrontEnd::Set(nullptr);
        EXPECT_FALSE(TESAMLDialog::Show(nullptr, &configuration, "", ""));
        OciPage page(DSNSettingsMap{});
        EXPECT_FALSE(TEOCIDialog::Show(nullptr, &page.m_configuration));
        EXPECT_EQ("<absent>", Value(page.m_settings, "OCIIgnoreDriverNoPrompt"));
    }
}
