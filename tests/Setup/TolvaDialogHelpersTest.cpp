/*
 * Runs the dialog helpers inside modal dialogs driven by scripts. A handler registered with On for
 * a template id is called with the dialog of that id, does its work there and hands results out
 * through captured variables, so it must be registered before RunModal. CentredChild() and
 * ServerTypeFor() wrap this for one input each. The desktop rectangle is static state, and the
 * test that changes it sets another one at its end.
 */
#include <gtest/gtest.h>

#include "Setup/TolvaDialogHelpers.h"
#include "Setup/TolvaSetupDialogBase.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::Tolva::CenterDialog;
    using Kelvo::Tolva::GetSelectedServerTypeFromDlg;
    using Kelvo::Tolva::ReadTrimmedControlText;
    using KelvoTest::FrontEndFixture;

    class NoProcedure : public IDialogProcedure
    {
    public:
        bool OnMessage(Dialog&, DialogMessage, std::int32_t, std::int32_t) override
        {
            return true;
        }
    };

    constexpr DialogItemTemplate ITEMS[] = {
        {Kelvo::Tolva::SERVER_TYPE_COMBO_ID, DialogControlKind::DROP_DOWN_LIST, u"", 0, 0, 10, 10, 0},
        {2000, DialogControlKind::EDIT, u"  text  ", 0, 0, 10, 10, 0},
    };
    // 200 by 160 dialog units: 300 by 260 pixels.
    constexpr DialogTemplate PARENT{1, u"Parent", 200, 160, ITEMS};
    constexpr DialogTemplate CHILD{2, u"Child", 100, 80, ITEMS};

    /// Runs the child over a parent placed at in_parent; the child's rectangle after centring.
    DialogRect CentredChild(const DialogRect& in_parent)
    {
        FrontEndFixture frontEnd;
        DialogRect result;
        frontEnd->On(PARENT.m_id, [&](Dialog& parent) {
            // The parent has to be moved before the child runs, because the child takes its place
            // from the parent's rectangle while the parent's handler is still active.
            parent.MoveWindow(in_parent);
            NoProcedure child;
            Dialog::RunModal(CHILD, parent.GetHandle(), child);
        });
        frontEnd->On(CHILD.m_id, [&](Dialog& child) {
            CenterDialog(child);
            result = child.GetRect();
        });
        NoProcedure parent;
        Dialog::RunModal(PARENT, nullptr, parent);
        return result;
    }

    TEST(TolvaDialogHelpersTest, CenterDialogStaysOnTheDesktop)
    {
        DialogFrontEnd::SetDesktopRect(DialogRect{0, 0, 1000, 800});
        // The child is 150 by 130 pixels.
        struct Case
        {
            const char* m_name;
            DialogRect m_parent;
            DialogRect m_expected;
        };
        // In the first row the parent's middle is (300, 250) and half the child is 75 by 65, so
        // its top left corner is (225, 185). In the second the left edge would be -175 and is
        // moved to 0. In the third the top would be 785 and becomes 670, so that the bottom is
        // 800.
        const Case cases[] = {
            {"centred", {100, 100, 500, 400}, {225, 185, 375, 315}},
            {"parent partly off the left", {-300, 100, 100, 400}, {0, 185, 150, 315}},
            {"parent passing the bottom", {100, 700, 500, 1000}, {225, 670, 375, 800}},
            {"parent off the right and top", {900, -200, 1300, 0}, {850, 0, 1000, 130}},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_expected, CentredChild(c.m_parent)) << c.m_name;
        }
        // An application's window is not followed: the desktop is the reference.
        int applicationWindow = 0;
        FrontEndFixture frontEnd;
        DialogRect result;
        frontEnd->On(CHILD.m_id, [&](Dialog& child) {
            CenterDialog(child);
            result = child.GetRect();
        });
        NoProcedure child;
        // Only the address is used, as the handle of a window that is no dialog. The result is the
        // middle of the desktop: 500 - 75 = 425 and 400 - 65 = 335.
        Dialog::RunModal(CHILD, &applicationWindow, child);
        EXPECT_EQ((DialogRect{425, 335, 575, 465}), result);
        DialogFrontEnd::SetDesktopRect(DialogRect{0, 0, 1920, 1080});
    }

    /// The server type for a selection (-1: none).
    std::int32_t ServerTypeFor(std::int32_t in_selection)
    {
        FrontEndFixture frontEnd;
        std::int32_t type = 0;
        frontEnd->On(PARENT.m_id, [&](Dialog& d) {
            // Five entries make the selections 0 to 4 valid in the box for both products; the
            // texts are equal because only the index counts.
            for (int item = 0; item < 5; ++item)
            {
                d.AddString(Kelvo::Tolva::SERVER_TYPE_COMBO_ID, u"type");
            }
            d.SetCurSel(Kelvo::Tolva::SERVER_TYPE_COMBO_ID, in_selection);
            type = GetSelectedServerTypeFromDlg(d);
            EXPECT_EQ("text", ReadTrimmedControlText(d, 2000).GetAsUTF8());
        });
        NoProcedure procedure;
        Dialog::RunModal(PARENT, nullptr, procedure);
        return type;
    }

    // The standard product counts the types from 1, so selection 4 is type 5. The OCI variant has
    // only types 4 and 5: selection 1 gives 5, and selection 2, though present in the box, falls
    // back to 4. No selection gives the first type of each.
    TEST(TolvaDialogHelpersTest, SelectedServerType)
    {
        KelvoTest::RunInOwnProcess([] {
            Kelvo::Tolva::TolvaUtils::InitializeProduct();
            ASSERT_FALSE(Kelvo::Tolva::TolvaUtils::IsOCIDriver());
            EXPECT_EQ(1, ServerTypeFor(-1));
            EXPECT_EQ(1, ServerTypeFor(0));
            EXPECT_EQ(2, ServerTypeFor(1));
            EXPECT_EQ(5, ServerTypeFor(4));
        });
        KelvoTest::RunInOwnProcess([] {
            const KelvoTest::ScopedProductFile file(KelvoTest::EncryptProductText(
                "<?xml version=\"1.0\"?>\n<product><driver-name>Kelvo Quarventis OCI ODBC Driver</driver-name></product>"));
            Kelvo::Tolva::TolvaUtils::InitializeProduct(file.Name());
            ASSERT_TRUE(Kelvo::Tolva::TolvaUtils::IsOCIDriver());
            EXPECT_EQ(4, ServerTypeFor(-1)) << "no selection is an OCI type too";
            EXPECT_EQ(4, ServerTypeFor(0));
            EXPECT_EQ(5, ServerTypeFor(1));
            EXPECT_EQ(4, ServerTypeFor(2)) << "past the OCI types";
        });
    }

    TEST(TolvaDialogHelpersTest, NumberingsAndBase)
    {
        EXPECT_EQ(12, Kelvo::Tolva::FindNumberedText(Kelvo::Tolva::AUTH_MECH_TEXTS, kelvo_wstring(u"SAML_2.0")));
        EXPECT_EQ(2, Kelvo::Tolva::FindNumberedText(Kelvo::Tolva::THRIFT_TRANSPORT_TEXTS, kelvo_wstring(u"HTTP")));
        EXPECT_EQ(-1, Kelvo::Tolva::FindNumberedText(Kelvo::Tolva::SERVICE_DISCOVERY_MODE_TEXTS, kelvo_wstring(u"aoss")));
        EXPECT_EQ(5, Kelvo::Tolva::SERVER_TYPES[4].m_value);
        // Makes the base's m_fieldsEditable readable for the test. A null configuration suffices,
        // as only the flag is touched.
        class Derived : public Kelvo::Tolva::TolvaSetupDialogBase
        {
        public:
            using TolvaSetupDialogBase::TolvaSetupDialogBase;
            bool Editable() const
            {
                return m_fieldsEditable;
            }
        };
        Derived base(nullptr);
        EXPECT_TRUE(base.Editable());
        base.SetFieldsEditable(false);
        EXPECT_FALSE(base.Editable());
    }
}
