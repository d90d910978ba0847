// The connection's prompt: the main setup dialog as "Connection Dialog" over the connection's
// settings, shown only when the process has a front end.

#include <gtest/gtest.h>

#include <string>

#include "Core/TolvaCoreTestSupport.h"
#include "Setup/TolvaConfigurationDialog.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"

namespace
{
    using Kelvo::Support::Dialog;
    using Kelvo::Support::kelvo_wstring;
    using Main = Kelvo::Tolva::TolvaConfigurationDialog;
    namespace Codes = Kelvo::Support::DialogCodes;

    /// A request whose settings are a plain map.
    class MapRequest : public Kelvo::DSI::ConnectionSettingsRequest
    {
    public:
        // Overwrites any value the key already has and accepts every key, so a request never
        // refuses a setting here.
        bool SetSetting(const kelvo_wstring& in_key, const Kelvo::Support::Variant& in_value) override
        {
            m_settings[in_key] = in_value;
            return true;
        }

        // Hands out the member map itself, so the reference is good only as long as the request
        // lives and shows later SetSetting calls.
        const Kelvo::DSI::DSIConnSettingRequestMap& GetSettings() const override
        {
            return m_settings;
        }

        // Public so that a test can hand the map itself to PromptDialog, which takes the map and
        // not the request.
        Kelvo::DSI::DSIConnSettingRequestMap m_settings;
    };

    // Gives a missing key a text of its own, so a failed check tells a key that is absent from one
    // that is present with an empty value.
    std::string Setting(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings, const char16_t* in_key)
    {
        const auto found = in_settings.find(kelvo_wstring(in_key));
        return (in_settings.end() == found) ? "<absent>" : found->second.GetWString().GetAsUTF8();
    }

    TEST(TolvaConnectionPromptTest, ShownOnlyWithAFrontEnd)
    {
        KelvoTest::DriverCoreFixture core;
        const auto connection = core.MakeConnection();
        MapRequest request;
        EXPECT_FALSE(connection->CanPromptDialog(request)) << "no front end: the ODBC layer must not wait for a dialog";
        // PromptDialog is called as well, although CanPromptDialog has just said no: a caller that
        // skips the question must get false back.
        Kelvo::DSI::DSIConnSettingResponseMap response;
        EXPECT_FALSE(connection->PromptDialog(response, request.m_settings, nullptr, Kelvo::DSI::PROMPT_COMPLETE));
        // Created only now, after the two refusals. The same connection then answers true, so the
        // front end is looked up at each call and not remembered from when the connection was
        // made.
        KelvoTest::FrontEndFixture frontEnd;
        EXPECT_TRUE(connection->CanPromptDialog(request));
    }

    TEST(TolvaConnectionPromptTest, OkCompletesTheSettingsAndCancelChangesNothing)
    {
        struct Case
        {
            const char* m_name;
            Kelvo::DSI::DSIPromptType m_type;
            bool m_ok;
            bool m_answer;
            const char* m_host;
        };
        const Case cases[] = {
            {"OK", Kelvo::DSI::PROMPT_COMPLETE, true, true, "typed"},
            {"Cancel", Kelvo::DSI::PROMPT_COMPLETE, false, false, "<absent>"},
            {"OK with only the required settings editable", Kelvo::DSI::PROMPT_COMPLETE_REQUIRED, true, true, "typed"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            KelvoTest::DriverCoreFixture core;
            const auto connection = core.MakeConnection();
            KelvoTest::FrontEndFixture frontEnd;
            // Plays the user: the handler runs while PromptDialog has the dialog open, so its
            // checks see the dialog as the user would. It captures the case by reference, which
            // works because the prompt ends within the same turn of the loop.
            frontEnd->On(Main::TEMPLATE_ID, [&](Dialog& io_dialog) {
                EXPECT_FALSE(io_dialog.IsItemEnabled(Main::DSN_NAME)) << "the name is neither asked for nor editable";
                // True for PROMPT_COMPLETE and false for PROMPT_COMPLETE_REQUIRED: the description
                // is not a required setting, so the third case finds it disabled while the host
                // can still be typed.
                EXPECT_EQ(Kelvo::DSI::PROMPT_COMPLETE == c.m_type, io_dialog.IsItemEnabled(Main::DESCRIPTION));
                EXPECT_NE(std::u16string::npos, io_dialog.GetCaption().find(u"Connection Dialog"));
                EXPECT_TRUE(io_dialog.UserType(Main::HOST, u"typed"));
                EXPECT_TRUE(io_dialog.UserClick(c.m_ok ? Codes::IDOK : Codes::IDCANCEL));
            });
            // Host is left out on purpose. A "typed" host afterwards can then only have come from
            // the dialog, and after Cancel the key must still be absent.
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            settings[kelvo_wstring(u"DSN")] = kelvo_wstring(u"d");
            settings[kelvo_wstring(u"Port")] = kelvo_wstring(u"10000");
            settings[kelvo_wstring(u"AuthMech")] = kelvo_wstring(u"0");
            Kelvo::DSI::DSIConnSettingResponseMap response;
            EXPECT_EQ(c.m_answer, connection->PromptDialog(response, settings, nullptr, c.m_type));
            // The answer is read from the map that was passed in, since PromptDialog completes
            // that one in place.
            EXPECT_EQ(c.m_host, Setting(settings, u"Host"));
            EXPECT_EQ("d", Setting(settings, u"DSN"));
            if (c.m_answer)
            {
                EXPECT_EQ("<absent>", Setting(settings, u"SocketTimeout")) << "defaults are left out of the answer";
            }
        }
    }
}
