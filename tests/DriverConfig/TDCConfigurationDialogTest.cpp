/*
 * Checks the TDC configuration dialog in two ways: a table of control ids put to its static
 * support query, and one run of the dialog against a scripted front end. In that run the handler
 * registered with the front end makes its checks while the dialog is open, and its click on OK
 * ends DoModal. The configuration is filled before the dialog is built and read again after it
 * closes, so a change made by the dialog would show.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "DriverConfig/TDCConfiguration.h"
#include "DriverConfig/TDCConfigurationDialog.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "Utils/TolvaUtils.h"

namespace
{
    using Kelvo::DriverConfig::TDCConfigurationDialog;
    using Kelvo::Support::kelvo_wstring;
    using Main = Kelvo::Tolva::TolvaConfigurationDialog;

    TEST(TDCConfigurationDialogTest, ControlsThatDoNotTakePart)
    {
        struct Case
        {
            std::int32_t m_id;
            bool m_supported;
        };
        const Case cases[] = {{Main::HOST, false},     {Main::PORT, false},         {Main::USER_NAME, false},
                              {Main::PASSWORD, false}, {Main::PASSWORD_OPTIONS, false}, {Main::MECHANISM, true},
                              {Main::DISCOVERY_MODE, true}, {1087, true},           {Main::SERVER_TYPE, true}};
        for (const Case& c : cases)
        {
            // The id is streamed because the rows share one assertion; a failure then names its
            // row.
            EXPECT_EQ(c.m_supported, TDCConfigurationDialog::IsControlSupported(c.m_id)) << c.m_id;
        }
    }

    TEST(TDCConfigurationDialogTest, OkWithoutHostOrPortAndTheirTextsAreEmpty)
    {
        static std::once_flag s_product;
        // Product setup runs once per process, even when the test is repeated in it.
        std::call_once(s_product, [] { Kelvo::Tolva::TolvaUtils::InitializeProduct(); });
        Kelvo::DriverConfig::TDCRegistryKey key;
        Kelvo::DriverConfig::TDCServerSidePropertiesConfiguration serverSide(&key);
        Kelvo::DriverConfig::TDCHTTPPropertiesConfiguration http(&key);
        Kelvo::DriverConfig::TDCConfiguration configuration(&key, &serverSide, &http, nullptr);
        configuration.SetValue(kelvo_wstring(u"Host"), kelvo_wstring(u"kept"));
        KelvoTest::FrontEndFixture frontEnd;
        TDCConfigurationDialog dialog(&configuration, nullptr);
        // The handler must be registered before DoModal, which runs it. It captures the dialog by
        // reference, so both have to stay in scope until DoModal returns.
        frontEnd->On(TDCConfigurationDialog::TEMPLATE_ID, [&](Kelvo::Support::Dialog& io_dialog) {
            EXPECT_TRUE(io_dialog.IsItemEnabled(Kelvo::Support::DialogCodes::IDOK));
            EXPECT_FALSE(io_dialog.HasItem(Main::DSN_NAME));
            // The passed default is ignored for host and port: the result is empty text, not
            // "default".
            EXPECT_EQ(kelvo_wstring(u""), dialog.GetControlText(Main::HOST, kelvo_wstring(u"default")));
            EXPECT_EQ(kelvo_wstring(u""), dialog.GetControlText(Main::PORT, kelvo_wstring(u"default")));
            EXPECT_NE(std::u16string::npos, io_dialog.GetCaption().find(u" Configuration"));
            io_dialog.UserClick(Kelvo::Support::DialogCodes::IDOK);
        });
        EXPECT_EQ(1, dialog.DoModal(nullptr));
        EXPECT_EQ(kelvo_wstring(u"kept"), configuration.GetHost()) << "the host is never read from this dialog";
    }
}
