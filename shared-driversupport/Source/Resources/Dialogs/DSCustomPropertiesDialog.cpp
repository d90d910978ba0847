/*
 * Runs the modal dialogs that edit server-side properties and HTTP headers, plus the small editor
 * for one key and value. While a dialog is open, the list box of "key=value" items is the working
 * copy; the configuration's map is rebuilt from it on OK and left alone on Cancel. Adding and
 * editing pass through m_currentPair, which is filled from a list item or left blank, changed by
 * the editor, checked for a duplicate key and put back in the list. The two subclasses add their
 * own controls, setting them up after the base fills the list and reading them before the base
 * closes the dialog. Saving the configuration is left to the caller.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesDialog.h"

#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* PROPERTIES_DIALOG_CLASS = "DSCustomPropertiesDialog";

        using Support::DialogControlKind;
        namespace PropertyFlags = Support::DialogControlFlags;
        using Lists = DSCustomPropertiesDialog;

        // Uses the same ids for the list and its three buttons as HTTP_ITEMS, so the base class
        // can serve both dialogs. The list is SORTED, which means an added item lands at its
        // sorted place and not at the end.
        constexpr Support::DialogItemTemplate SERVER_SIDE_ITEMS[] = {
            {Lists::PROPERTY_LIST, DialogControlKind::LIST_BOX, u"", 7, 7, 180, 100, PropertyFlags::SORTED},
            {Lists::ADD, DialogControlKind::PUSH_BUTTON, u"Add...", 194, 7, 50, 14, PropertyFlags::NONE},
            {Lists::EDIT, DialogControlKind::PUSH_BUTTON, u"Edit", 194, 25, 50, 14, PropertyFlags::NONE},
            {Lists::REMOVE, DialogControlKind::PUSH_BUTTON, u"Remove", 194, 43, 50, 14, PropertyFlags::NONE},
            {DSServerSidePropertiesDialog::LOWER_CASE_KEYS, DialogControlKind::CHECK_BOX, u"Convert Key Name to Lower Case", 7,
             112, 150, 10, PropertyFlags::NONE},
            {DSServerSidePropertiesDialog::APPLY_WITH_QUERIES, DialogControlKind::CHECK_BOX, u"Apply properties with queries",
             7, 126, 150, 10, PropertyFlags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 138, 144, 50, 14, PropertyFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 194, 144, 50, 14, PropertyFlags::NONE},
        };

        constexpr Support::DialogTemplate SERVER_SIDE_TEMPLATE{DSServerSidePropertiesDialog::TEMPLATE_ID,
                                                               u"Server Side Properties", 252, 164, SERVER_SIDE_ITEMS};

        constexpr Support::DialogItemTemplate HTTP_ITEMS[] = {
            {1001, DialogControlKind::LABEL, u"HTTP Path:", 7, 9, 50, 8, PropertyFlags::NONE},
            {DSHTTPPropertiesDialog::HTTP_PATH, DialogControlKind::EDIT, u"", 60, 7, 184, 14, PropertyFlags::AUTO_SCROLL},
            {-1, DialogControlKind::GROUP_BOX, u"Custom HTTP Headers", 7, 28, 240, 112, PropertyFlags::NONE},
            {Lists::PROPERTY_LIST, DialogControlKind::LIST_BOX, u"", 12, 40, 175, 95, PropertyFlags::SORTED},
            {Lists::ADD, DialogControlKind::PUSH_BUTTON, u"Add...", 192, 40, 50, 14, PropertyFlags::NONE},
            {Lists::EDIT, DialogControlKind::PUSH_BUTTON, u"Edit", 192, 58, 50, 14, PropertyFlags::NONE},
            {Lists::REMOVE, DialogControlKind::PUSH_BUTTON, u"Remove", 192, 76, 50, 14, PropertyFlags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 138, 146, 50, 14, PropertyFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 194, 146, 50, 14, PropertyFlags::NONE},
        };

        constexpr Support::DialogTemplate HTTP_TEMPLATE{DSHTTPPropertiesDialog::TEMPLATE_ID, u"HTTP Properties", 252, 166,
                                                        HTTP_ITEMS};

        constexpr Support::DialogItemTemplate EDIT_ITEMS[] = {
            {1049, DialogControlKind::GROUP_BOX, u"Server Side Properties", 7, 7, 200, 52, PropertyFlags::NONE},
            {1047, DialogControlKind::LABEL, u"Key:", 14, 21, 30, 8, PropertyFlags::NONE},
            {Lists::EDIT_KEY, DialogControlKind::EDIT, u"", 50, 19, 150, 14, PropertyFlags::AUTO_SCROLL},
            {1048, DialogControlKind::LABEL, u"Value:", 14, 39, 30, 8, PropertyFlags::NONE},
            {Lists::EDIT_VALUE, DialogControlKind::EDIT, u"", 50, 37, 150, 14, PropertyFlags::AUTO_SCROLL},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 101, 66, 50, 14, PropertyFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 157, 66, 50, 14, PropertyFlags::NONE},
        };

        // Shared by Add and Edit in both property dialogs.
        constexpr Support::DialogTemplate EDIT_TEMPLATE{Lists::EDIT_TEMPLATE_ID, u"Edit Property", 214, 86, EDIT_ITEMS};

        // The text form that ParsePropertyItem takes apart again. A value may hold "=" because the
        // split is at the first one: "a" with "b=c" gives "a=b=c" and reads back as "a" and "b=c".
        kelvo_wstring ItemText(const DSPropertyPair& in_pair)
        {
            return in_pair.first + kelvo_wstring(u"=") + in_pair.second;
        }

        /// "Edit Property": one key and its value. A key must be given, and may not hold "=",
        /// which separates key and value in the list and in the stored settings.
        class EditPropertyProc : public Support::IDialogProcedure
        {
        public:
            // Keeps a reference to the caller's pair, which must outlive the modal run. The pair
            // is written in DoOk alone, so Cancel leaves it unchanged.
            EditPropertyProc(bool in_editable, DSPropertyPair& io_pair) : m_editable(in_editable), m_pair(io_pair)
            {
            }

            bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                           std::int32_t in_notification) override
            {
                switch (in_message)
                {
                    case Support::DialogMessage::INIT_DIALOG:
                        CenterDialog(io_dialog);
                        SetDialogItemText(io_dialog, Lists::EDIT_KEY, m_pair.first);
                        SetDialogItemText(io_dialog, Lists::EDIT_VALUE, m_pair.second);
                        io_dialog.EnableItem(Lists::EDIT_KEY, m_editable);
                        io_dialog.EnableItem(Lists::EDIT_VALUE, m_editable);
                        // Must follow the two SetDialogItemText calls, since it looks at the key
                        // field. A new property starts with an empty key and so with OK disabled.
                        UpdateEditOkButton(io_dialog);
                        return true;
                    case Support::DialogMessage::DESTROY:
                        return true;
                    case Support::DialogMessage::NC_DESTROY:
                        return false;
                    // Commands alone go on to the second switch, where in_id names the control.
                    case Support::DialogMessage::COMMAND:
                        break;
                }
                switch (in_id)
                {
                    case Support::DialogCodes::IDOK: DoOk(io_dialog); return true;
                    case Support::DialogCodes::IDCANCEL: io_dialog.EndDialog(0); return true;
                    case Lists::EDIT_KEY:
                    case Lists::EDIT_VALUE:
                        // Other notifications from the fields, such as focus changes, do not alter
                        // the text and need no update.
                        if (Support::DialogCodes::EN_CHANGE == in_notification)
                        {
                            UpdateEditOkButton(io_dialog);
                        }
                        return false;
                    default: return false;
                }
            }

        private:
            static void UpdateEditOkButton(Support::Dialog& io_dialog)
            {
                io_dialog.EnableItem(Support::DialogCodes::IDOK, 0 != GetDialogItemText(io_dialog, Lists::EDIT_KEY).GetLength());
            }

            void DoOk(Support::Dialog& io_dialog)
            {
                const kelvo_wstring key = GetDialogItemText(io_dialog, Lists::EDIT_KEY);
                // Position 0 counts as a match too, so "=x" is refused. If "a=b" were let through
                // with the value "c", the item "a=b=c" would read back as key "a" and value "b=c".
                if (key.Find(kelvo_wstring(u"=")) >= 0)
                {
                    Support::MessageBoxRequest request;
                    request.m_owner = io_dialog.GetHandle();
                    request.m_text = u"A property key cannot contain \"=\".";
                    request.m_caption = u"Invalid Key";
                    request.m_style = Support::DialogCodes::MB_OK | Support::DialogCodes::MB_ICONWARNING;
                    Support::ShowDialogMessageBox(request, nullptr);
                    // The editor stays open with the typed text, and the pair is not changed.
                    return;
                }
                m_pair.first = key;
                m_pair.second = GetDialogItemText(io_dialog, Lists::EDIT_VALUE);
                // Ends with 1 where Cancel ends with 0, which is how the caller tells the two
                // apart.
                io_dialog.EndDialog(1);
            }

            bool m_editable;
            DSPropertyPair& m_pair;
        };
    }

    bool DSCustomPropertiesDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message,
                                             std::int32_t in_id, std::int32_t in_notification)
    {
        // Set inside the step through the captured reference. It becomes true for INIT_DIALOG, OK
        // and Cancel; the list and its buttons are acted on but still reported as not handled.
        bool handled = false;
        RunDialogStep(io_dialog, nullptr, DS_NAMESPACE, PROPERTIES_DIALOG_CLASS, [&] {
            if (Support::DialogMessage::INIT_DIALOG == in_message)
            {
                // Stored before Initialize because UpdateButtons and the other helpers reach the
                // dialog through m_dialog.
                m_dialog = &io_dialog;
                Initialize(io_dialog);
                handled = true;
                return;
            }
            if (Support::DialogMessage::COMMAND != in_message)
            {
                return;
            }
            switch (in_id)
            {
                case Support::DialogCodes::IDOK:
                case Support::DialogCodes::IDCANCEL:
                    DoOkCancelAction(in_id);
                    handled = true;
                    break;
                case ADD:
                    // LB_ERR stands for "no item": a new property has no place in the list yet, so
                    // the duplicate check has none to leave out.
                    if (ShowEditPropertyDialog(Support::DialogCodes::LB_ERR, true))
                    {
                        AddCurrentPair();
                        UpdateButtons();
                    }
                    break;
                case REMOVE: RemoveSelectedProperty(); break;
                case EDIT: EditSelectedProperty(); break;
                case PROPERTY_LIST:
                    if (Support::DialogCodes::LBN_SELCHANGE == in_notification)
                    {
                        UpdateButtons();
                    }
                    else if (Support::DialogCodes::LBN_DBLCLK == in_notification)
                    {
                        // A double click does the same as the Edit button.
                        EditSelectedProperty();
                    }
                    break;
                default: break;
            }
        });
        return handled;
    }

    void DSCustomPropertiesDialog::Initialize(Support::Dialog& io_dialog)
    {
        m_dialog = &io_dialog;
        const DSCustomPropertyMap properties = m_properties.GetProperties();
        for (const auto& [key, value] : properties)
        {
            io_dialog.AddString(PROPERTY_LIST, ItemText({key, value}).GetAsPlatformWString());
        }
        // Selects the first item so that Edit and Remove can be used at once. UpdateButtons reads
        // the selection back, so both stay disabled when the list is empty.
        io_dialog.SetCurSel(PROPERTY_LIST, 0);
        UpdateButtons();
    }

    void DSCustomPropertiesDialog::UpdateButtons()
    {
        // Run after each change to the list or its selection, because Edit and Remove act on the
        // selected item.
        const bool selected = Support::DialogCodes::LB_ERR != m_dialog->GetCurSel(PROPERTY_LIST);
        m_dialog->EnableItem(EDIT, selected);
        m_dialog->EnableItem(REMOVE, selected);
    }

    void DSCustomPropertiesDialog::DoOkCancelAction(std::int32_t in_command)
    {
        // Cancel closes without touching the map, which drops the additions, edits and removals
        // made in the list.
        if (Support::DialogCodes::IDOK != in_command)
        {
            m_dialog->EndDialog(0);
            return;
        }
        DSCustomPropertyMap& properties = m_properties.GetProperties();
        // Emptied first so that properties removed from the list do not survive. The configuration
        // still has their names in m_loaded, and its next save uses those to delete the stored
        // keys.
        properties.clear();
        const std::int32_t count = m_dialog->GetCount(PROPERTY_LIST);
        for (std::int32_t index = 0; index < count; ++index)
        {
            // Replaces m_currentPair with the item's key and value on each pass.
            ParsePropertyItem(index);
            if (m_currentPair.has_value())
            {
                // A later item with the same key (in any case) replaces the value.
                properties[m_currentPair->first] = m_currentPair->second;
            }
        }
        m_dialog->EndDialog(1);
    }

    void DSCustomPropertiesDialog::ParsePropertyItem(std::int32_t in_index)
    {
        const kelvo_wstring item = GetListBoxItemText(*m_dialog, PROPERTY_LIST, in_index);
        // Starts from a fresh pair, so nothing is left over from an earlier edit.
        m_currentPair.emplace();
        const std::int32_t equals = item.Find(kelvo_wstring(u"="));
        // Text without "=" is taken as a key with an empty value.
        if (equals < 0)
        {
            m_currentPair->first = item;
            m_currentPair->second = kelvo_wstring(u"");
            return;
        }
        // Splits at the first "=": for "x=1=2" equals is 1, so the key is "x" and the value "1=2".
        m_currentPair->first = item.Substr(0, equals);
        m_currentPair->second = item.Substr(equals + 1);
    }

    void DSCustomPropertiesDialog::AddCurrentPair()
    {
        // m_currentPair must hold a value here. Both callers make sure of it by calling this only
        // after ShowEditPropertyDialog has returned true.
        m_dialog->AddString(PROPERTY_LIST, ItemText(*m_currentPair).GetAsPlatformWString());
    }

    void DSCustomPropertiesDialog::EditSelectedProperty()
    {
        const std::int32_t selected = m_dialog->GetCurSel(PROPERTY_LIST);
        if (Support::DialogCodes::LB_ERR == selected)
        {
            return;
        }
        // Loads the selected item into m_currentPair, which is what the editor shows and changes.
        ParsePropertyItem(selected);
        // The list has not been touched yet, so backing out leaves the old item in place.
        if (!ShowEditPropertyDialog(selected, false))
        {
            return;
        }
        // Deleted before the new text is added, because adding to a sorted list can shift the
        // index. With "b=1" and "c=2" and the second renamed to "a", adding first would give a, b,
        // c, and index 1 would then delete "b=1".
        m_dialog->DeleteString(PROPERTY_LIST, selected);
        AddCurrentPair();
        // One item went and one came, so the index is still within the list.
        m_dialog->SetCurSel(PROPERTY_LIST, selected);
        UpdateButtons();
    }

    void DSCustomPropertiesDialog::RemoveSelectedProperty()
    {
        const std::int32_t selected = m_dialog->GetCurSel(PROPERTY_LIST);
        if (Support::DialogCodes::LB_ERR == selected)
        {
            return;
        }
        Support::MessageBoxRequest request;
        request.m_owner = m_dialog->GetHandle();
        request.m_text = u"Are you sure you want to remove this property?";
        request.m_caption = u"Remove Property";
        request.m_style = Support::DialogCodes::MB_YESNO | Support::DialogCodes::MB_ICONQUESTION;
        // An answer other than Yes keeps the property.
        if (Support::DialogCodes::IDYES != Support::ShowDialogMessageBox(request, nullptr))
        {
            return;
        }
        m_dialog->DeleteString(PROPERTY_LIST, selected);
        // The deleted index may now be past the end, so the selection goes to the first item.
        // UpdateButtons disables Edit and Remove if that was the last one.
        m_dialog->SetCurSel(PROPERTY_LIST, 0);
        UpdateButtons();
    }

    bool DSCustomPropertiesDialog::ShowEditPropertyDialog(std::int32_t in_index, bool in_new)
    {
        // Add starts with a blank pair; Edit keeps the one ParsePropertyItem has just filled in.
        if (in_new || !m_currentPair.has_value())
        {
            m_currentPair.emplace(kelvo_wstring(u""), kelvo_wstring(u""));
        }
        // Repeats after a duplicate key if the user chooses Retry. The editor opens again with the
        // text just typed, since m_currentPair still holds it.
        for (;;)
        {
            EditPropertyProc procedure(true, *m_currentPair);
            if (!Support::IsDialogAccepted(Support::Dialog::RunModal(EDIT_TEMPLATE, m_dialog->GetHandle(), procedure)))
            {
                return false;
            }
            // The "=" is part of the search text so that the whole key has to match: "ab=" does
            // not find "abc=1", while "ab" would.
            const std::u16string prefix = (m_currentPair->first + kelvo_wstring(u"=")).GetAsPlatformWString();
            // As with the Win32 list box search, looking starts after the given index and wraps
            // round, so the item being edited is tried last and another item with the same key is
            // found first. LB_ERR searches from the top.
            const std::int32_t found =
                m_dialog->FindString(PROPERTY_LIST, in_new ? Support::DialogCodes::LB_ERR : in_index, prefix);
            // An edited item may match itself. With "a=1" at 0 and "b=2" at 1, editing item 0 and
            // keeping the key "a" finds 0 and is accepted; changing the key to "b" finds 1 and is
            // a duplicate.
            if ((Support::DialogCodes::LB_ERR == found) || (!in_new && (found == in_index)))
            {
                return true;
            }
            Support::MessageBoxRequest request;
            request.m_text = u"Duplicate key detected";
            request.m_caption = u"Duplicate Error";
            // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter gives up the edit and does
            // not reopen the editor.
            request.m_style = Support::DialogCodes::MB_RETRYCANCEL | Support::DialogCodes::MB_ICONWARNING |
                              Support::DialogCodes::MB_DEFBUTTON2;
            if (Support::DialogCodes::IDRETRY != Support::ShowDialogMessageBox(request, nullptr))
            {
                // The rejected text stays in m_currentPair but does no harm: Add blanks the pair,
                // and Edit and OK parse an item into it before using it.
                return false;
            }
        }
    }

    std::intptr_t DSServerSidePropertiesDialog::Show(void* in_owner, DSServerSidePropertiesConfiguration& io_properties,
                                                     bool in_applyAllowed)
    {
        // The dialog object lives on the stack and works on the caller's configuration by
        // reference; both last for the whole modal run.
        DSServerSidePropertiesDialog dialog(io_properties, in_applyAllowed);
        return Support::Dialog::RunModal(SERVER_SIDE_TEMPLATE, in_owner, dialog);
    }

    void DSServerSidePropertiesDialog::Initialize(Support::Dialog& io_dialog)
    {
        DSCustomPropertiesDialog::Initialize(io_dialog);
        // Any text other than "0" ticks the box, so "1" and other values count as on.
        io_dialog.CheckButton(LOWER_CASE_KEYS, m_serverSideProperties.m_lcaseSspKeyName != kelvo_wstring(u"0"));
        if (!m_serverSideProperties.m_applySSPWithQueriesSupported)
        {
            io_dialog.ShowItem(APPLY_WITH_QUERIES, false);
        }
        else if (m_applyAllowed)
        {
            io_dialog.CheckButton(APPLY_WITH_QUERIES, m_serverSideProperties.m_applySSPWithQueries != kelvo_wstring(u"0"));
        }
        else
        {
            // When the choice is not allowed the box is shown ticked and greyed, whatever the
            // stored value is. The stored value itself is not changed.
            io_dialog.CheckButton(APPLY_WITH_QUERIES, true);
            io_dialog.EnableItem(APPLY_WITH_QUERIES, false);
        }
    }

    void DSServerSidePropertiesDialog::DoOkCancelAction(std::int32_t in_command)
    {
        if (Support::DialogCodes::IDOK == in_command)
        {
            // The box is read only if it showed the stored value. Otherwise the forced tick would
            // turn a stored "0" into "on", or a hidden box would overwrite the setting.
            if (m_serverSideProperties.m_applySSPWithQueriesSupported && m_applyAllowed)
            {
                m_serverSideProperties.m_applySSPWithQueries = SwitchText(m_dialog->IsButtonChecked(APPLY_WITH_QUERIES));
            }
            m_serverSideProperties.m_lcaseSspKeyName = SwitchText(m_dialog->IsButtonChecked(LOWER_CASE_KEYS));
        }
        // Called last because it ends the dialog, and the check boxes have to be read before that.
        // On Cancel it is the only step, so the switches keep their values.
        DSCustomPropertiesDialog::DoOkCancelAction(in_command);
    }

    std::intptr_t DSHTTPPropertiesDialog::Show(void* in_owner, DSHTTPPropertiesConfiguration& io_properties,
                                               bool in_pathEditable)
    {
        DSHTTPPropertiesDialog dialog(io_properties, in_pathEditable);
        return Support::Dialog::RunModal(HTTP_TEMPLATE, in_owner, dialog);
    }

    void DSHTTPPropertiesDialog::Initialize(Support::Dialog& io_dialog)
    {
        // The base fills the list first; the path field is then set from the configuration.
        DSCustomPropertiesDialog::Initialize(io_dialog);
        SetDialogItemText(io_dialog, HTTP_PATH, m_httpProperties.m_httpPath);
        // A path that may not be edited is still shown, just greyed.
        io_dialog.EnableItem(HTTP_PATH, m_pathEditable);
    }

    void DSHTTPPropertiesDialog::DoOkCancelAction(std::int32_t in_command)
    {
        if (Support::DialogCodes::IDOK == in_command)
        {
            // Read even if the field is disabled, in which case it gives back the text set by
            // Initialize.
            m_httpProperties.m_httpPath = GetDialogItemText(*m_dialog, HTTP_PATH);
        }
        DSCustomPropertiesDialog::DoOkCancelAction(in_command);
    }
}
