/*
 * Drives the server-side and HTTP property dialogs through a front end in the user's place and
 * checks both what the lists show and what is left in the set afterwards. A handler is registered
 * per template id and runs when a dialog of that template opens, so a click on Add in the list
 * handler runs the edit handler nested inside that click. Answers to message boxes are queued
 * before Show, because the boxes come up in the middle of those clicks. Rows and stored properties
 * are compared as ordered "key=value" texts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/Dialogs/DialogScriptFrontEnd.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesDialog.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::Dialog;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::FrontEndFixture;
    using KelvoTest::Utf8;
    using ::testing::ElementsAre;
    namespace Codes = Kelvo::Support::DialogCodes;
    using Lists = DSCustomPropertiesDialog;

    kelvo_wstring Text(const std::string& in_text)
    {
        return kelvo_wstring::CreateFromUTF8(in_text);
    }

    using PropertyPairs = std::vector<std::pair<std::string, std::string>>;

    /// A server-side set holding the properties given.
    struct ServerSideSet
    {
        // Entries go in through operator[], so a key the set regards as equal to an earlier one
        // overwrites its value instead of adding a second entry.
        explicit ServerSideSet(const PropertyPairs& in_properties)
        {
            for (const auto& [key, value] : in_properties)
            {
                m_set.GetProperties()[Text(key)] = Text(value);
            }
        }

        // Keeps the set's own iteration order, which the checks depend on: "retries" is added
        // after "timeout" but expected before it.
        std::vector<std::string> Properties()
        {
            std::vector<std::string> properties;
            for (const auto& [key, value] : m_set.GetProperties())
            {
                properties.push_back(key.GetAsUTF8() + "=" + value.GetAsUTF8());
            }
            return properties;
        }

        DSServerSidePropertiesConfiguration m_set;
    };

    // Reads the rows while the dialog is still open, so the result shows pending changes that OK
    // has not stored in the set yet.
    std::vector<std::string> Items(const Dialog& in_dialog)
    {
        std::vector<std::string> items;
        for (std::int32_t index = 0; index < in_dialog.GetCount(Lists::PROPERTY_LIST); ++index)
        {
            items.push_back(Utf8(in_dialog.GetItemString(Lists::PROPERTY_LIST, index)));
        }
        return items;
    }

    /// Types a pair into the "Edit Property" dialog and confirms it.
    void EnterPair(Dialog& io_dialog, const std::u16string& in_key, const std::u16string& in_value)
    {
        EXPECT_TRUE(io_dialog.UserType(Lists::EDIT_KEY, in_key));
        EXPECT_TRUE(io_dialog.UserType(Lists::EDIT_VALUE, in_value));
        // A true result means only that the button took the click. For the key "x=y" the click
        // succeeds too, and the dialog then stays open.
        EXPECT_TRUE(io_dialog.UserClick(Codes::IDOK));
    }

    TEST(DSPropertyListDialogsTest, DuplicateKeysIgnoreCaseAndRetryReopensWithWhatWasTyped)
    {
        ServerSideSet set(PropertyPairs{{"timeout", "30"}});
        FrontEndFixture frontEnd;
        int openings = 0;
        frontEnd->On(Lists::EDIT_TEMPLATE_ID, [&](Dialog& d) {
            // Runs once per opening: the first pass types a key that collides, the second is the
            // reopening after Retry.
            ++openings;
            if (1 == openings)
            {
                // "Timeout" differs from the stored "timeout" in case alone, which is enough to
                // collide.
                EnterPair(d, u"Timeout", u"5");
                return;
            }
            EXPECT_EQ(u"Timeout", d.GetItemText(Lists::EDIT_KEY)) << "Retry shows what was typed";
            EXPECT_EQ(u"5", d.GetItemText(Lists::EDIT_VALUE));
            // The blanks around the key are dropped, so the row reads "retries=a=b".
            EnterPair(d, u"  retries ", u"a=b");
        });
        frontEnd->QueueAnswer(Codes::IDRETRY);
        frontEnd->On(DSServerSidePropertiesDialog::TEMPLATE_ID, [](Dialog& d) {
            // This one click covers both openings of the edit dialog and the box between them; it
            // returns when the second pair has been accepted, so the rows can be checked at once.
            EXPECT_TRUE(d.UserClick(Lists::ADD));
            EXPECT_THAT(Items(d), ElementsAre("retries=a=b", "timeout=30"));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        // Show gives 1 after OK and 0 after Cancel.
        EXPECT_EQ(1, DSServerSidePropertiesDialog::Show(nullptr, set.m_set, true));
        EXPECT_EQ(2, openings);
        ASSERT_EQ(1u, frontEnd->Boxes().size());
        EXPECT_EQ("Duplicate Error", frontEnd->Boxes()[0].m_caption);
        EXPECT_EQ("Duplicate key detected", frontEnd->Boxes()[0].m_text);
        EXPECT_EQ(Codes::MB_RETRYCANCEL | Codes::MB_ICONWARNING | Codes::MB_DEFBUTTON2, frontEnd->Boxes()[0].m_style);
        // The value's own "=" stays: only the first one separates key and value.
        EXPECT_THAT(set.Properties(), ElementsAre("retries=a=b", "timeout=30"));
    }

    TEST(DSPropertyListDialogsTest, CancelOfTheDuplicateBoxIsItsDefaultAndEndsTheLoop)
    {
        // MB_DEFBUTTON2 makes the second button the default: Cancel of Retry/Cancel, No of Yes/No.
        // Without the flag it is the first one, Retry.
        EXPECT_EQ(Codes::IDCANCEL, Kelvo::Support::GetDefaultMessageBoxAnswer(Codes::MB_RETRYCANCEL | Codes::MB_DEFBUTTON2));
        EXPECT_EQ(Codes::IDRETRY, Kelvo::Support::GetDefaultMessageBoxAnswer(Codes::MB_RETRYCANCEL));
        EXPECT_EQ(Codes::IDNO, Kelvo::Support::GetDefaultMessageBoxAnswer(Codes::MB_YESNO | Codes::MB_DEFBUTTON2));

        // A script that answers nothing gets the box's default button.
        ServerSideSet set({{"a", "1"}, {"timeout", "30"}});
        // TIMEOUT collides with "timeout" and brings up the box. No line of the script answers it,
        // so Cancel is taken, the new pair is dropped and the last click goes to the list dialog.
        std::istringstream script("click 1080\ntype 1050 TIMEOUT\ntype 1052 9\nclick 1\nclick 1\n");
        std::ostringstream output;
        // The front end writes to output during the run. Both streams are declared before the
        // scope and so are destroyed after it.
        const KelvoTest::ScopedFrontEnd scope(std::make_shared<Kelvo::Support::DialogScriptFrontEnd>(script, output));
        EXPECT_EQ(1, DSServerSidePropertiesDialog::Show(nullptr, set.m_set, true)) << output.str();
        EXPECT_NE(std::string::npos, output.str().find("message-box \"Duplicate Error\"")) << output.str();
        // The 9 typed for TIMEOUT must not reach the stored 30, although the list dialog itself
        // ended with OK.
        EXPECT_THAT(set.Properties(), ElementsAre("a=1", "timeout=30"));
    }

    TEST(DSPropertyListDialogsTest, KeysWithEqualsAreRefused)
    {
        ServerSideSet set(PropertyPairs{});
        FrontEndFixture frontEnd;
        frontEnd->On(Lists::EDIT_TEMPLATE_ID, [](Dialog& d) {
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "no key yet";
            EXPECT_TRUE(d.UserType(Lists::EDIT_KEY, u"   "));
            EXPECT_FALSE(d.IsItemEnabled(Codes::IDOK)) << "blanks are no key";
            EnterPair(d, u"x=y", u"1");
            EXPECT_FALSE(d.IsEnded()) << "the key is refused and the dialog stays";
            // The refusal leaves the edit dialog open, so the handler ends it with Cancel; the Add
            // that opened it then adds no row.
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        frontEnd->On(DSServerSidePropertiesDialog::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_FALSE(d.IsItemEnabled(Lists::EDIT)) << "an empty list has nothing to edit";
            EXPECT_FALSE(d.IsItemEnabled(Lists::REMOVE));
            EXPECT_TRUE(d.UserClick(Lists::ADD));
            EXPECT_EQ(0, d.GetCount(Lists::PROPERTY_LIST));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        DSServerSidePropertiesDialog::Show(nullptr, set.m_set, true);
        // The one box belongs to "x=y". A blank key brings up none, as it just keeps OK disabled.
        ASSERT_EQ(1u, frontEnd->Boxes().size());
        EXPECT_EQ("Invalid Key", frontEnd->Boxes()[0].m_caption);
        EXPECT_TRUE(set.Properties().empty());
    }

    TEST(DSPropertyListDialogsTest, EditKeepsItsKeyAndRemoveAsks)
    {
        ServerSideSet set({{"a", "1"}, {"b", "2"}, {"c", "3"}});
        FrontEndFixture frontEnd;
        frontEnd->On(Lists::EDIT_TEMPLATE_ID, [](Dialog& d) {
            // The edit dialog opens filled with the row that was double-clicked.
            EXPECT_EQ(u"b", d.GetItemText(Lists::EDIT_KEY));
            // "B" equals "b" apart from case. It is accepted because the duplicate check leaves
            // out the entry being edited, and the new spelling replaces the old one.
            EnterPair(d, u"B", u"20");
        });
        // Answers are used up in the order queued: No for the first Remove, Yes for the second.
        frontEnd->QueueAnswer(Codes::IDNO);
        frontEnd->QueueAnswer(Codes::IDYES);
        frontEnd->On(DSServerSidePropertiesDialog::TEMPLATE_ID, [](Dialog& d) {
            // Rows count from 0, so row 1 is "b" and row 2, selected below, is "c".
            EXPECT_TRUE(d.UserDoubleClick(Lists::PROPERTY_LIST, 1));
            EXPECT_THAT(Items(d), ElementsAre("a=1", "B=20", "c=3")) << "its own key is no duplicate";
            EXPECT_TRUE(d.UserSelect(Lists::PROPERTY_LIST, 2));
            EXPECT_TRUE(d.UserClick(Lists::REMOVE));
            EXPECT_EQ(3, d.GetCount(Lists::PROPERTY_LIST)) << "No keeps it";
            EXPECT_TRUE(d.UserClick(Lists::REMOVE));
            EXPECT_THAT(Items(d), ElementsAre("a=1", "B=20"));
            // Row 2 was the last row; after its removal the selection is on row 0.
            EXPECT_EQ(0, d.GetCurSel(Lists::PROPERTY_LIST));
            EXPECT_TRUE(d.UserClick(Codes::IDOK));
        });
        DSServerSidePropertiesDialog::Show(nullptr, set.m_set, true);
        ASSERT_EQ(2u, frontEnd->Boxes().size());
        EXPECT_EQ("Remove Property", frontEnd->Boxes()[0].m_caption);
        EXPECT_THAT(set.Properties(), ElementsAre("a=1", "B=20"));
    }

    TEST(DSPropertyListDialogsTest, CancelLeavesTheSetAndItsSwitches)
    {
        ServerSideSet set(PropertyPairs{{"a", "1"}});
        set.m_set.m_lcaseSspKeyName = Text("0");
        FrontEndFixture frontEnd;
        frontEnd->On(Lists::EDIT_TEMPLATE_ID, [](Dialog& d) { EnterPair(d, u"b", u"2"); });
        frontEnd->On(DSServerSidePropertiesDialog::TEMPLATE_ID, [](Dialog& d) {
            EXPECT_FALSE(d.IsButtonChecked(DSServerSidePropertiesDialog::LOWER_CASE_KEYS));
            // The switch and the list are both changed before Cancel, so the checks after Show
            // cover both kinds of pending edit.
            EXPECT_TRUE(d.UserClick(DSServerSidePropertiesDialog::LOWER_CASE_KEYS));
            EXPECT_TRUE(d.UserClick(Lists::ADD));
            EXPECT_TRUE(d.UserClick(Codes::IDCANCEL));
        });
        EXPECT_EQ(0, DSServerSidePropertiesDialog::Show(nullptr, set.m_set, true));
        EXPECT_THAT(set.Properties(), ElementsAre("a=1"));
        EXPECT_EQ("0", set.m_set.m_lcaseSspKeyName.GetAsUTF8());
    }

    TEST(DSPropertyListDialogsTest, HttpPathFollowsItsEditability)
    {
        for (const bool editable : {true, false})
        {
            SCOPED_TRACE(editable);
            // A new set for each pass, since OK rewrites the path.
            DSHTTPPropertiesConfiguration set;
            set.m_httpPath = Text(" cliservice ");
            set.GetProperties()[Text("X-Trace")] = Text("on");
            FrontEndFixture frontEnd;
            frontEnd->On(DSHTTPPropertiesDialog::TEMPLATE_ID, [&](Dialog& d) {
                EXPECT_EQ(editable, d.IsItemEnabled(DSHTTPPropertiesDialog::HTTP_PATH));
                EXPECT_THAT(Items(d), ElementsAre("X-Trace=on"));
                // A disabled box takes no typing, so the text is entered in the editable pass
                // only.
                if (editable)
                {
                    EXPECT_TRUE(d.UserType(DSHTTPPropertiesDialog::HTTP_PATH, u" /sql/1 "));
                }
                EXPECT_TRUE(d.UserClick(Codes::IDOK));
            });
            EXPECT_EQ(1, DSHTTPPropertiesDialog::Show(nullptr, set, editable));
            // OK trims the path in both passes: the typed " /sql/1 " becomes "/sql/1", and the
            // untouched " cliservice " becomes "cliservice" even though its box was disabled.
            EXPECT_EQ(editable ? "/sql/1" : "cliservice", set.m_httpPath.GetAsUTF8());
        }
    }
}
