#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "DSI/DSITestSupport.h"
#include "DialogTestSupport.h"
#include "Support/PlatformAbstraction/Dialogs/DialogScriptFrontEnd.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoTest::FrontEndFixture;
    using KelvoTest::ScopedFrontEnd;
    using KelvoTest::Utf16;
    using KelvoTest::Utf8;
    namespace Codes = DialogCodes;
    namespace Flags = DialogControlFlags;

    constexpr std::int32_t EDIT = 10;
    constexpr std::int32_t DIGITS = 11;
    constexpr std::int32_t CHECK = 12;
    constexpr std::int32_t COMBO = 13;
    constexpr std::int32_t LIST = 14;
    constexpr std::int32_t SORTED = 15;
    constexpr std::int32_t BUTTON = 16;
    constexpr std::int32_t RADIO_A = 17;
    constexpr std::int32_t RADIO_B = 18;
    constexpr std::int32_t DISABLED = 19;
    constexpr std::int32_t HIDDEN = 20;
    constexpr std::int32_t LABEL = 21;
    constexpr std::int32_t ABSENT = 99;

    constexpr DialogItemTemplate ITEMS[] = {
        {EDIT, DialogControlKind::EDIT, u"start", 0, 0, 10, 10, Flags::NONE},
        {DIGITS, DialogControlKind::EDIT, u"", 0, 0, 10, 10, Flags::DIGITS_ONLY},
        {CHECK, DialogControlKind::CHECK_BOX, u"Check", 0, 0, 10, 10, Flags::NONE},
        {COMBO, DialogControlKind::DROP_DOWN_LIST, u"", 0, 0, 10, 10, Flags::NONE},
        {LIST, DialogControlKind::LIST_BOX, u"", 0, 0, 10, 10, Flags::NONE},
        {SORTED, DialogControlKind::LIST_BOX, u"", 0, 0, 10, 10, Flags::SORTED},
        {BUTTON, DialogControlKind::PUSH_BUTTON, u"Go", 0, 0, 10, 10, Flags::NONE},
        {RADIO_A, DialogControlKind::RADIO_BUTTON, u"A", 0, 0, 10, 10, Flags::NONE},
        {RADIO_B, DialogControlKind::RADIO_BUTTON, u"B", 0, 0, 10, 10, Flags::NONE},
        {DISABLED, DialogControlKind::EDIT, u"", 0, 0, 10, 10, Flags::DISABLED},
        {HIDDEN, DialogControlKind::PUSH_BUTTON, u"", 0, 0, 10, 10, Flags::HIDDEN},
        {LABEL, DialogControlKind::LABEL, u"Label", 0, 0, 10, 10, Flags::NONE},
        {Codes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 0, 0, 10, 10, Flags::NONE},
    };

    constexpr DialogTemplate TEMPLATE{500, u"Test", 100, 80, ITEMS};

    using Event = std::tuple<DialogMessage, std::int32_t, std::int32_t>;

    /// Records every message; OK ends the dialog with 1.
    class RecordingProcedure : public IDialogProcedure
    {
    public:
        bool OnMessage(Dialog& io_dialog, DialogMessage in_message, std::int32_t in_id, std::int32_t in_notification) override
        {
            m_events.emplace_back(in_message, in_id, in_notification);
            if ((DialogMessage::COMMAND == in_message) && (Codes::IDOK == in_id))
            {
                io_dialog.EndDialog(1);
            }
            return true;
        }

        std::vector<Event> m_events;
    };

    /// Runs the template with the body as the user; the procedure's events after
    /// WM_INITDIALOG and before WM_DESTROY.
    std::vector<Event> Drive(const std::function<void(Dialog&)>& in_body, std::intptr_t* out_result = nullptr)
    {
        FrontEndFixture frontEnd;
        frontEnd->On(TEMPLATE.m_id, in_body);
        RecordingProcedure procedure;
        const std::intptr_t result = Dialog::RunModal(TEMPLATE, nullptr, procedure);
        if (nullptr != out_result)
        {
            *out_result = result;
        }
        EXPECT_GE(procedure.m_events.size(), 3u);
        EXPECT_EQ(DialogMessage::INIT_DIALOG, std::get<0>(procedure.m_events.front()));
        EXPECT_EQ(DialogMessage::NC_DESTROY, std::get<0>(procedure.m_events.back()));
        EXPECT_EQ(DialogMessage::DESTROY, std::get<0>(procedure.m_events[procedure.m_events.size() - 2]));
        return std::vector<Event>(procedure.m_events.begin() + 1, procedure.m_events.end() - 2);
    }

    Event Command(std::int32_t in_id, std::int32_t in_notification)
    {
        return Event(DialogMessage::COMMAND, in_id, in_notification);
    }

    TEST(DialogTest, ProgrammaticAndUserChangesSendWhatWin32Sends)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(Dialog&)> m_action;
            std::vector<Event> m_expected;
        };
        const Case cases[] = {
            {"program sets an edit", [](Dialog& d) { d.SetItemText(EDIT, u"x"); }, {Command(EDIT, Codes::EN_UPDATE), Command(EDIT, Codes::EN_CHANGE)}},
            {"user types", [](Dialog& d) { EXPECT_TRUE(d.UserType(EDIT, u"x")); }, {Command(EDIT, Codes::EN_UPDATE), Command(EDIT, Codes::EN_CHANGE)}},
            {"program sets a label", [](Dialog& d) { d.SetItemText(LABEL, u"x"); }, {}},
            {"program checks", [](Dialog& d) { d.CheckButton(CHECK, true); }, {}},
            {"program selects", [](Dialog& d) { d.AddString(COMBO, u"a"); d.SetCurSel(COMBO, 0); }, {}},
            {"user selects in a drop-down", [](Dialog& d) { d.AddString(COMBO, u"a"); EXPECT_TRUE(d.UserSelect(COMBO, 0)); },
             {Command(COMBO, Codes::CBN_SELCHANGE)}},
            {"user selects in a list", [](Dialog& d) { d.AddString(LIST, u"a"); EXPECT_TRUE(d.UserSelect(LIST, 0)); },
             {Command(LIST, Codes::LBN_SELCHANGE)}},
            {"user double-clicks", [](Dialog& d) { d.AddString(LIST, u"a"); EXPECT_TRUE(d.UserDoubleClick(LIST, 0)); },
             {Command(LIST, Codes::LBN_SELCHANGE), Command(LIST, Codes::LBN_DBLCLK)}},
            {"user clicks a check box", [](Dialog& d) { EXPECT_TRUE(d.UserClick(CHECK)); EXPECT_TRUE(d.IsButtonChecked(CHECK)); },
             {Command(CHECK, Codes::BN_CLICKED)}},
            {"user clicks a button", [](Dialog& d) { EXPECT_TRUE(d.UserClick(BUTTON)); }, {Command(BUTTON, Codes::BN_CLICKED)}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EXPECT_EQ(c.m_expected, Drive(c.m_action));
        }
    }

    TEST(DialogTest, RefusedUserActionsChangeAndSendNothing)
    {
        struct Case
        {
            const char* m_name;
            std::function<bool(Dialog&)> m_action;
        };
        const Case cases[] = {
            {"type into a disabled edit", [](Dialog& d) { return d.UserType(DISABLED, u"1"); }},
            {"type letters into a digits-only edit", [](Dialog& d) { return d.UserType(DIGITS, u"12a"); }},
            {"click a hidden button", [](Dialog& d) { return d.UserClick(HIDDEN); }},
            {"click a disabled check box", [](Dialog& d) { d.EnableItem(CHECK, false); return d.UserClick(CHECK); }},
            {"click a hidden check box", [](Dialog& d) { d.ShowItem(CHECK, false); return d.UserClick(CHECK); }},
            {"click a label", [](Dialog& d) { return d.UserClick(LABEL); }},
            {"type into a check box", [](Dialog& d) { return d.UserType(CHECK, u"x"); }},
            {"select past the end", [](Dialog& d) { d.AddString(COMBO, u"a"); return d.UserSelect(COMBO, 1); }},
            {"double-click a drop-down", [](Dialog& d) { d.AddString(COMBO, u"a"); return d.UserDoubleClick(COMBO, 0); }},
            {"click an absent id", [](Dialog& d) { return d.UserClick(ABSENT); }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            bool accepted = true;
            EXPECT_TRUE(Drive([&](Dialog& d) {
                            accepted = c.m_action(d);
                            EXPECT_FALSE(d.IsButtonChecked(CHECK));
                            EXPECT_EQ(u"", d.GetItemText(DIGITS));
                        }).empty());
            EXPECT_FALSE(accepted);
        }
    }

    TEST(DialogTest, TypingObeysDigitsAndLimits)
    {
        Drive([](Dialog& d) {
            EXPECT_TRUE(d.UserType(DIGITS, u"0123"));
            EXPECT_EQ(u"0123", d.GetItemText(DIGITS));
            d.SetLimitText(EDIT, 3);
            EXPECT_TRUE(d.UserType(EDIT, u"abcdef"));
            EXPECT_EQ(u"abc", d.GetItemText(EDIT));
            // The program is not held to the limit.
            d.SetItemText(EDIT, u"abcdef");
            EXPECT_EQ(u"abcdef", d.GetItemText(EDIT));
        });
    }

    TEST(DialogTest, RadioButtonsOfAGroupExcludeEachOther)
    {
        Drive([](Dialog& d) {
            EXPECT_TRUE(d.UserClick(RADIO_A));
            EXPECT_TRUE(d.IsButtonChecked(RADIO_A));
            EXPECT_TRUE(d.UserClick(RADIO_B));
            EXPECT_FALSE(d.IsButtonChecked(RADIO_A));
            EXPECT_TRUE(d.IsButtonChecked(RADIO_B));
        });
    }

    TEST(DialogTest, FindStringStartsAfterTheIndexAndWraps)
    {
        Drive([](Dialog& d) {
            for (const char16_t* item : {u"Alpha", u"beta", u"alps", u"Gamma"})
            {
                d.AddString(LIST, item);
            }
            struct Case
            {
                std::int32_t m_start;
                const char16_t* m_text;
                std::int32_t m_prefix;
                std::int32_t m_exact;
            };
            const Case cases[] = {
                {-1, u"al", 0, Codes::LB_ERR},  // from the first item
                {0, u"AL", 2, Codes::LB_ERR},   // after item 0, ignoring case
                {2, u"al", 0, Codes::LB_ERR},   // wraps round to the start
                {3, u"alpha", 0, 0},
                {0, u"alpha", 0, 0},            // the start item itself is searched last
                {-1, u"delta", Codes::LB_ERR, Codes::LB_ERR},
                {-1, u"", 0, Codes::LB_ERR},    // an empty prefix matches the first searched
                {17, u"gam", 3, Codes::LB_ERR}, // a start past the end searches everything
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(Utf8(c.m_text) + " after " + std::to_string(c.m_start));
                EXPECT_EQ(c.m_prefix, d.FindString(LIST, c.m_start, c.m_text));
                EXPECT_EQ(c.m_exact, d.FindStringExact(LIST, c.m_start, c.m_text));
            }
            EXPECT_EQ(Codes::LB_ERR, d.FindString(COMBO, -1, u"a"));  // an empty list
        });
    }

    TEST(DialogTest, SortedListsInsertInOrderAndKeepTheSelection)
    {
        Drive([](Dialog& d) {
            EXPECT_EQ(0, d.AddString(SORTED, u"m"));
            EXPECT_EQ(0, d.AddString(SORTED, u"B"));
            EXPECT_EQ(1, d.SetCurSel(SORTED, 1));
            EXPECT_EQ(2, d.AddString(SORTED, u"z"));
            EXPECT_EQ(1, d.AddString(SORTED, u"c"));
            EXPECT_EQ(0, d.AddString(SORTED, u"a"));
            std::vector<std::string> items;
            for (std::int32_t index = 0; index < d.GetCount(SORTED); ++index)
            {
                items.push_back(Utf8(d.GetItemString(SORTED, index)));
            }
            EXPECT_EQ((std::vector<std::string>{"a", "B", "c", "m", "z"}), items);
            EXPECT_EQ(u"m", d.GetItemString(SORTED, d.GetCurSel(SORTED)));
            // An unsorted list appends.
            d.AddString(LIST, u"z");
            EXPECT_EQ(1, d.AddString(LIST, u"a"));
            EXPECT_EQ(Codes::LB_ERR, d.GetItemStringLength(LIST, 2));
            EXPECT_EQ(Codes::LB_ERR, d.SetCurSel(LIST, 5));
            EXPECT_EQ(Codes::LB_ERR, d.GetCurSel(LIST));
        });
    }

    TEST(DialogTest, AbsentIdsDoNothingAndReadEmpty)
    {
        EXPECT_TRUE(Drive([](Dialog& d) {
                        d.SetItemText(ABSENT, u"x");
                        d.CheckButton(ABSENT, true);
                        d.EnableItem(ABSENT, true);
                        d.ShowItem(ABSENT, true);
                        EXPECT_EQ(Codes::LB_ERR, d.AddString(ABSENT, u"x"));
                        EXPECT_EQ(u"", d.GetItemText(ABSENT));
                        EXPECT_EQ(0, d.GetItemTextLength(ABSENT));
                        EXPECT_FALSE(d.IsButtonChecked(ABSENT));
                        EXPECT_FALSE(d.IsItemEnabled(ABSENT));
                        EXPECT_FALSE(d.IsItemVisible(ABSENT));
                        EXPECT_EQ(0, d.GetCount(ABSENT));
                        EXPECT_EQ(Codes::LB_ERR, d.GetCurSel(ABSENT));
                        EXPECT_EQ(u"", d.GetItemString(ABSENT, 0));
                        EXPECT_FALSE(d.HasItem(ABSENT));
                    }).empty());
    }

    TEST(DialogTest, RunsEndWithTheResultOrClosedOrNotShown)
    {
        std::intptr_t result = 0;
        Drive([](Dialog& d) { EXPECT_TRUE(d.UserClick(Codes::IDOK)); }, &result);
        EXPECT_EQ(1, result);
        EXPECT_TRUE(IsDialogAccepted(result));
        // A front end that stops driving closes the dialog: 0.
        Drive([](Dialog&) {}, &result);
        EXPECT_EQ(0, result);
        // No front end: nothing is sent and the answer is no OK.
        RecordingProcedure procedure;
        result = Dialog::RunModal(TEMPLATE, nullptr, procedure);
        EXPECT_EQ(DIALOG_NOT_SHOWN, result);
        EXPECT_NE(0, result);
        EXPECT_FALSE(IsDialogAccepted(result));
        EXPECT_TRUE(procedure.m_events.empty());
    }

    TEST(DialogTest, AnErrorEscapingTheProcedureClosesTheDialog)
    {
        class Throwing : public IDialogProcedure
        {
        public:
            bool OnMessage(Dialog&, DialogMessage in_message, std::int32_t in_id, std::int32_t) override
            {
                if ((DialogMessage::COMMAND == in_message) && (BUTTON == in_id))
                {
                    throw std::runtime_error("escaped");
                }
                return true;
            }
        };
        FrontEndFixture frontEnd;
        frontEnd->On(TEMPLATE.m_id, [](Dialog& d) {
            EXPECT_TRUE(d.UserClick(BUTTON));
            EXPECT_TRUE(d.IsEnded());
            EXPECT_FALSE(d.UserClick(Codes::IDOK));
        });
        Throwing procedure;
        EXPECT_EQ(0, Dialog::RunModal(TEMPLATE, nullptr, procedure));
    }

    TEST(DialogTest, HandlesAreKnownOnlyWhileTheirDialogRuns)
    {
        void* handle = nullptr;
        int applicationWindow = 0;
        Drive([&](Dialog& d) {
            handle = d.GetHandle();
            EXPECT_EQ(&d, Dialog::FromHandle(handle));
            EXPECT_EQ(nullptr, Dialog::FromHandle(&applicationWindow));
        });
        EXPECT_EQ(nullptr, Dialog::FromHandle(handle));
    }

    TEST(DialogTest, WithoutAFrontEndBoxesGiveTheirDefaultAndChoosersCancel)
    {
        struct Case
        {
            std::uint32_t m_style;
            std::int32_t m_answer;
        };
        const Case cases[] = {
            {Codes::MB_OK | Codes::MB_ICONWARNING, Codes::IDOK},
            {Codes::MB_OKCANCEL, Codes::IDOK},
            {Codes::MB_OKCANCEL | Codes::MB_DEFBUTTON2, Codes::IDCANCEL},
            {Codes::MB_YESNO, Codes::IDYES},
            {Codes::MB_YESNO | Codes::MB_DEFBUTTON2, Codes::IDNO},
        };
        for (const Case& c : cases)
        {
            MessageBoxRequest request;
            request.m_text = u"text";
            request.m_style = c.m_style;
            EXPECT_EQ(c.m_answer, ShowDialogMessageBox(request, nullptr)) << c.m_style;
        }
        EXPECT_FALSE(ChooseDialogFile(FileChooserRequest(), nullptr).has_value());
        EXPECT_FALSE(ChooseDialogFolder(nullptr, u"title").has_value());
    }

    TEST(DialogTest, ChoosersCheckTheAnswer)
    {
        KelvoTest::TempDir folder;
        const std::string existing = folder.Write("present.qvt", "x").string();
        FrontEndFixture frontEnd;
        struct Case
        {
            const char* m_name;
            std::uint32_t m_flags;
            std::string m_answer;
            std::optional<std::string> m_expected;
        };
        const std::string root = folder.Path().string();
        const Case cases[] = {
            {"existing file", FileChooserFlags::FILE_MUST_EXIST, existing, existing},
            {"missing file that must exist", FileChooserFlags::FILE_MUST_EXIST, root + "/absent.qvt", std::nullopt},
            {"a folder is no file", FileChooserFlags::FILE_MUST_EXIST, root, std::nullopt},
            {"new file in an existing folder", FileChooserFlags::PATH_MUST_EXIST, root + "/new", root + "/new.qvt"},
            {"new file in a missing folder", FileChooserFlags::PATH_MUST_EXIST, root + "/none/new.qvt", std::nullopt},
            {"extension kept", FileChooserFlags::PATH_MUST_EXIST, root + "/new.txt", root + "/new.txt"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            frontEnd->QueueChoice(c.m_answer);
            FileChooserRequest request;
            request.m_flags = c.m_flags;
            request.m_defaultExtension = u"qvt";
            const std::optional<std::u16string> chosen = ChooseDialogFile(request, nullptr);
            ASSERT_EQ(c.m_expected.has_value(), chosen.has_value());
            if (chosen.has_value())
            {
                EXPECT_EQ(*c.m_expected, Utf8(*chosen));
            }
        }
        frontEnd->QueueChoice(root);
        EXPECT_EQ(root, Utf8(ChooseDialogFolder(nullptr, u"t").value_or(u"")));
        frontEnd->QueueChoice(existing);
        EXPECT_FALSE(ChooseDialogFolder(nullptr, u"t").has_value());
    }

    TEST(DialogTest, DocumentsFolderFallsBackToHome)
    {
        KelvoTest::TempDir home;
        const char* const oldHome = std::getenv("HOME");
        const char* const oldPath = std::getenv("PATH");
        const std::string savedHome = (nullptr != oldHome) ? oldHome : "";
        const std::string savedPath = (nullptr != oldPath) ? oldPath : "";
        ::setenv("HOME", home.Path().c_str(), 1);
        ::setenv("PATH", home.Path().c_str(), 1);  // no xdg-user-dir to run
        EXPECT_EQ(home.Path().string(), GetDocumentsFolder());
        // The user-directory tool's answer when there is one.
        const std::filesystem::path tool = home.Write("xdg-user-dir", "#!/bin/sh\n[ \"$1\" = DOCUMENTS ] && echo /docs/here\n");
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        EXPECT_EQ("/docs/here", GetDocumentsFolder());
        ::setenv("PATH", savedPath.c_str(), 1);
        ::setenv("HOME", savedHome.c_str(), 1);
    }

    TEST(DialogTest, ScriptFrontEndActsAndPrints)
    {
        std::istringstream script("type 10 hello world\n"
                                  "type 11 abc\n"
                                  "click 12\n"
                                  "bogus\n"
                                  "state\n"
                                  "click 1\n");
        std::ostringstream output;
        ScopedFrontEnd scope(std::make_shared<DialogScriptFrontEnd>(script, output));
        RecordingProcedure procedure;
        EXPECT_EQ(1, Dialog::RunModal(TEMPLATE, nullptr, procedure));
        const std::string text = output.str();
        EXPECT_NE(std::string::npos, text.find("dialog 500 \"Test\"")) << text;
        EXPECT_NE(std::string::npos, text.find("10 edit \"hello world\"")) << text;
        EXPECT_NE(std::string::npos, text.find("refused: type 11 abc")) << text;
        EXPECT_NE(std::string::npos, text.find("refused: bogus")) << text;
        EXPECT_NE(std::string::npos, text.find("12 check-box checked")) << text;
        EXPECT_NE(std::string::npos, text.find("19 edit disabled")) << text;
    }

    TEST(DialogTest, ScriptFrontEndAnswersBoxesAndChoosers)
    {
        std::istringstream script("answer 2\n"
                                  "pick /tmp\n"
                                  "cancel\n");
        std::ostringstream output;
        ScopedFrontEnd scope(std::make_shared<DialogScriptFrontEnd>(script, output));
        MessageBoxRequest request;
        request.m_caption = u"Caption";
        request.m_text = u"Question?";
        request.m_style = Codes::MB_OKCANCEL;
        EXPECT_EQ(Codes::IDCANCEL, ShowDialogMessageBox(request, nullptr));
        EXPECT_EQ("/tmp", Utf8(ChooseDialogFolder(nullptr, u"Where").value_or(u"")));
        EXPECT_FALSE(ChooseDialogFolder(nullptr, u"Where").has_value());
        // The input is used up: the default button.
        EXPECT_EQ(Codes::IDOK, ShowDialogMessageBox(request, nullptr));
        EXPECT_NE(std::string::npos, output.str().find("message-box \"Caption\": Question?"));
        EXPECT_NE(std::string::npos, output.str().find("choose-folder \"Where\""));
    }

    TEST(DialogTest, PasswordEditsNeverPrintTheirText)
    {
        static constexpr DialogItemTemplate items[] = {
            {5, DialogControlKind::EDIT, u"", 0, 0, 1, 1, Flags::PASSWORD},
        };
        const DialogTemplate secretTemplate{501, u"", 10, 10, items};
        std::istringstream script("type 5 s3cret\nstate\nclose\n");
        std::ostringstream output;
        ScopedFrontEnd scope(std::make_shared<DialogScriptFrontEnd>(script, output));
        RecordingProcedure procedure;
        EXPECT_EQ(0, Dialog::RunModal(secretTemplate, nullptr, procedure));
        EXPECT_EQ(std::string::npos, output.str().find("s3cret"));
        EXPECT_NE(std::string::npos, output.str().find("\"*****\""));
    }
}
