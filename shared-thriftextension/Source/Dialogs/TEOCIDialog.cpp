/*
 * Shows the modal OCI options dialog and moves values between its controls and a
 * TEOCIConfiguration. Show runs the dialog, OnMessage routes start-up and button commands,
 * Initialize fills the controls, and only the OK action writes them back. The configuration is
 * held by reference throughout, so accepted edits are in the caller's object when Show returns.
 */
#include "shared-thriftextension/Source/Dialogs/TEOCIDialog.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-thriftextension/Source/Dialogs/TESAMLDialog.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* OCI_DIALOG_CLASS = "TEOCIDialog";
        // Initialize and DoOkAction share this key and the default below. They must agree, or the
        // box could show one state and be stored as another.
        constexpr const char16_t* OCI_IGNORE_KEY = Keys::OCIIgnoreDriverNoPrompt.m_name;
        /// The connection's reading when the key is absent.
        constexpr bool OCI_IGNORE_DEFAULT = false;

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        // Each row gives id, kind, text, left, top, width, height and flags. The configuration
        // file field starts at 79 and is 135 wide, so it ends at 214, 5 units before the Browse
        // button at 219. Labels have bare numbers as ids because no code addresses them.
        constexpr Support::DialogItemTemplate OCI_ITEMS[] = {
            {1000, DialogControlKind::LABEL, u"OCI Config File:", 9, 12, 52, 8, Flags::NONE},
            {TEOCIDialog::CONFIG_FILE, DialogControlKind::EDIT, u"", 79, 9, 135, 14, Flags::AUTO_SCROLL},
            {TEOCIDialog::BROWSE, DialogControlKind::PUSH_BUTTON, u"Browse", 219, 9, 72, 14, Flags::NONE},
            {1003, DialogControlKind::LABEL, u"OCI Profile:", 9, 35, 38, 8, Flags::NONE},
            {TEOCIDialog::PROFILE, DialogControlKind::EDIT, u"", 79, 32, 135, 14, Flags::AUTO_SCROLL},
            {1005, DialogControlKind::LABEL, u"Key File Password:", 9, 58, 61, 8, Flags::NONE},
            {TEOCIDialog::KEY_FILE_PASSWORD, DialogControlKind::EDIT, u"", 79, 55, 135, 14, Flags::PASSWORD | Flags::AUTO_SCROLL},
            {TEOCIDialog::PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Password Options...", 219, 55, 72, 14, Flags::NONE},
            {TEOCIDialog::IGNORE_NO_PROMPT, DialogControlKind::CHECK_BOX, u"Ignore SQL_DRIVER_NOPROMPT", 79, 76, 122, 10, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 193, 100, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 250, 100, 50, 14, Flags::NONE},
        };

        // The size must contain the rows above: Cancel ends at 250 + 50 = 300 of 303 across and at
        // 100 + 14 = 114 of 118 down.
        constexpr Support::DialogTemplate OCI_TEMPLATE{TEOCIDialog::TEMPLATE_ID, u"OCI Options", 303, 118, OCI_ITEMS};
    }

    // Without a configuration there is nothing to edit, so no dialog appears and the result is the
    // same as for Cancel. The null check must come first, since the log is taken from the
    // configuration.
    bool TEOCIDialog::Show(void* in_owner, TEOCIConfiguration* io_configuration)
    {
        if (nullptr == io_configuration)
        {
            return false;
        }
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration->GetLog(), TE_NAMESPACE, OCI_DIALOG_CLASS);
        // A local object is enough because RunModal returns only after the dialog has closed.
        TEOCIDialog dialog(*io_configuration);
        return Support::IsDialogAccepted(Support::Dialog::RunModal(OCI_TEMPLATE, in_owner, dialog));
    }

    bool TEOCIDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                std::int32_t in_notification)
    {
        // The first callable handles start-up and the second handles commands. Both capture by
        // reference, including io_dialog, so they are usable only during this call.
        return DriverSupport::RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), TE_NAMESPACE, OCI_DIALOG_CLASS,
            [&] {
                // Must be set before Initialize, which dereferences it, as the OK and Cancel
                // actions do later.
                m_dialog = &io_dialog;
                Initialize();
            },
            [&](std::int32_t in_command, std::int32_t /* in_commandNotification */) {
                switch (in_command)
                {
                    case BROWSE: DriverSupport::BrowseForFile(io_dialog, CONFIG_FILE, nullptr, m_configuration.GetLog()); break;
                    // Works on the same configuration object as this dialog, not on a copy.
                    case PASSWORD_OPTIONS: DriverSupport::DSPwdOptionsDialog::Show(io_dialog.GetHandle(), m_configuration); break;
                    case Support::DialogCodes::IDOK: DoOkAction(); break;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); break;
                    // Commands from other controls, such as the edit fields, are reported as not
                    // handled.
                    default: return false;
                }
                return true;
            });
    }

    void TEOCIDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, OCI_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        DriverSupport::CenterDialog(dialog);
        // A key missing from the settings reads as empty text, so its field starts blank and the
        // map gains no entry.
        DriverSupport::SetDialogItemText(dialog, CONFIG_FILE, m_configuration.GetValue(Keys::OCIConfigFile.Name()));
        DriverSupport::SetDialogItemText(dialog, PROFILE, m_configuration.GetValue(Keys::OCIProfile.Name()));
        DriverSupport::SetDialogItemText(dialog, KEY_FILE_PASSWORD, m_configuration.GetValue(Keys::keyFilePassword.Name()));
        // An absent key reads as empty, and the default then stands for it: the box starts
        // unchecked.
        dialog.CheckButton(IGNORE_NO_PROMPT,
                           ReadsAsTrue(m_configuration.GetValue(kelvo_wstring(OCI_IGNORE_KEY)), OCI_IGNORE_DEFAULT));
    }

    void TEOCIDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, OCI_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        // All four values are stored before the dialog ends, because the caller may use the
        // configuration as soon as Show returns. Fields the user left blank are stored as empty
        // values.
        m_configuration.SetOCIConfigFile(DriverSupport::GetDialogItemText(dialog, CONFIG_FILE));
        m_configuration.SetOCIProfile(DriverSupport::GetDialogItemText(dialog, PROFILE));
        m_configuration.SetOCIKeyFilePassword(DriverSupport::GetDialogItemText(dialog, KEY_FILE_PASSWORD));
        // The value already stored is passed along with the default and the state of the box, so
        // the text to store can depend on what was there before. It is read before the setter
        // overwrites it.
        m_configuration.SetIgnoreSQLDriverNoPrompt(SwitchValueToStore(m_configuration.GetValue(kelvo_wstring(OCI_IGNORE_KEY)),
                                                                      OCI_IGNORE_DEFAULT,
                                                                      dialog.IsButtonChecked(IGNORE_NO_PROMPT)));
        // The result 1 marks acceptance, against 0 from Cancel; Show derives its return value from
        // it.
        dialog.EndDialog(1);
    }

    // Writes nothing back, so whatever was typed into this dialog's fields is dropped.
    void TEOCIDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, OCI_DIALOG_CLASS);
        m_dialog->EndDialog(0);
    }
}
