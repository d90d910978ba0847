/*
 * Runs a small modal dialog in which the user chooses whether a configuration's secret is
 * encrypted for the current user or for the whole machine. DSPwdOptionsDialog only starts it;
 * DSEncryptionOptionsDialog handles its messages. The INIT_DIALOG message has to arrive first,
 * since it stores the dialog pointer used by the other handlers. The choice is held in two
 * configuration flags, one for encrypting at all and one for the scope, and both are written only
 * on OK.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* OPTIONS_CLASS = "DSEncryptionOptionsDialog";

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        // Neither radio button is selected by the template, so "no choice made" is a third state,
        // which Initialize can leave in place and DoOkAction handles.
        constexpr Support::DialogItemTemplate OPTIONS_ITEMS[] = {
            {DSEncryptionOptionsDialog::ENCRYPT_FOR_LABEL, DialogControlKind::LABEL, u"Encrypt For:", 7, 7, 100, 8, Flags::NONE},
            {DSEncryptionOptionsDialog::CURRENT_USER_ONLY, DialogControlKind::RADIO_BUTTON, u"Current User Only", 14, 20, 120, 10,
             Flags::NONE},
            {DSEncryptionOptionsDialog::ALL_USERS, DialogControlKind::RADIO_BUTTON, u"All Users of this Machine", 14, 34, 120,
             10, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 70, 52, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 126, 52, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate OPTIONS_TEMPLATE{DSEncryptionOptionsDialog::TEMPLATE_ID, u"Encryption Options", 184, 72, OPTIONS_ITEMS};
    }

    // Gives code outside this file access to the template, which is otherwise private to it. The
    // object is static, so the reference stays valid.
    const Support::DialogTemplate& DSEncryptionOptionsDialog::GetTemplate()
    {
        return OPTIONS_TEMPLATE;
    }

    // Accepts any DSEncryptedConfiguration, which is how the proxy dialog can pass its own
    // configuration. It logs an entry under both class names.
    bool DSPwdOptionsDialog::Show(void* in_owner, DSEncryptedConfiguration& io_configuration)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration.GetLog(), DS_NAMESPACE, "DSPwdOptionsDialog");
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration.GetLog(), DS_NAMESPACE, OPTIONS_CLASS);
        DSEncryptionOptionsDialog dialog(io_configuration);
        return Support::IsDialogAccepted(Support::Dialog::RunModal(OPTIONS_TEMPLATE, in_owner, dialog));
    }

    bool DSEncryptionOptionsDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message,
                                              std::int32_t in_id, std::int32_t /* in_notification */)
    {
        switch (in_message)
        {
            case Support::DialogMessage::INIT_DIALOG:
                m_dialog = &io_dialog;
                Initialize();
                return true;
            case Support::DialogMessage::DESTROY:
            case Support::DialogMessage::NC_DESTROY:
                return true;
            case Support::DialogMessage::COMMAND:
                // Commands leave the switch and are sorted by control identifier below; clicks on
                // the radio buttons end in the final false, as nothing has to be done until OK.
                break;
        }
        if (Support::DialogCodes::IDOK == in_id)
        {
            DoOkAction();
            return true;
        }
        if (Support::DialogCodes::IDCANCEL == in_id)
        {
            DoCancelAction();
            return true;
        }
        return false;
    }

    void DSEncryptionOptionsDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, OPTIONS_CLASS);
        // Replaces the template's title with the one the configuration supplies, so different
        // kinds of secret can share this dialog.
        m_dialog->SetCaption(m_configuration.GetEncryptionOptionsDialogTitle().GetAsPlatformWString());
        // If encryption is off, both buttons stay clear and the scope flag is not consulted.
        if (m_configuration.IsEncryptConfigVal())
        {
            const bool allUsers = m_configuration.IsDPAPIEncryptForAllUsers();
            // Both buttons are set from the same flag in opposite senses, so exactly one of them
            // is checked.
            m_dialog->CheckButton(ALL_USERS, allUsers);
            m_dialog->CheckButton(CURRENT_USER_ONLY, !allUsers);
        }
    }

    // Turns the buttons into the two flags: all users gives scope true and encryption on, current
    // user gives scope false and encryption on.
    void DSEncryptionOptionsDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, OPTIONS_CLASS);
        if (m_dialog->IsButtonChecked(ALL_USERS))
        {
            m_configuration.SetIsDPAPIEncryptForAllUsers(true);
            m_configuration.SetEncryptConfigVal(true);
        }
        else if (m_dialog->IsButtonChecked(CURRENT_USER_ONLY))
        {
            m_configuration.SetIsDPAPIEncryptForAllUsers(false);
            m_configuration.SetEncryptConfigVal(true);
        }
        else
        {
            // With neither button checked encryption is turned off, and the scope flag keeps its
            // earlier value.
            m_configuration.SetEncryptConfigVal(false);
        }
        m_dialog->EndDialog(Support::DialogCodes::IDOK);
    }

    void DSEncryptionOptionsDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, OPTIONS_CLASS);
        // No setter has run by this point, so the configuration keeps the choice it had when the
        // dialog opened.
        m_dialog->EndDialog(0);
    }
}
