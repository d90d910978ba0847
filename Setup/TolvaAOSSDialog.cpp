/*
 * Lays out and runs a modal dialog that edits the sign-in settings of the AOSS status endpoints in
 * the caller's TolvaConfiguration. Opening it copies the stored mechanism and credentials into the
 * controls, a change to one of them re-runs the routine that decides which controls are usable,
 * and OK copies the controls back. The chosen mechanism is recognised by its list text, so the
 * text that fills the list and the text compared later must come from the same function. The two
 * option buttons open further dialogs on parts of the same configuration, and the OK step does not
 * handle what those edit.
 */
#include "Setup/TolvaAOSSDialog.h"

#include "DriverCommon/TolvaSettingKeys.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLDialog.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char16_t* AOSS_AUTH_MECH_KEY = Keys::AOSS_AuthMech.m_name;
        /// The two mechanisms the status endpoints take, by their numbers.
        constexpr std::int32_t AOSS_NO_AUTH = 0;
        constexpr std::int32_t AOSS_USER_PASSWORD = 3;

        using Support::DialogControlKind;
        namespace AossFlags = Support::DialogControlFlags;

        constexpr Support::DialogItemTemplate AOSS_ITEMS[] = {
            {1142, DialogControlKind::LABEL, u"Status Endpoint Authentication:", 7, 9, 110, 8, AossFlags::NONE},
            {TolvaAOSSDialog::AUTH_MECH, DialogControlKind::DROP_DOWN_LIST, u"", 120, 7, 120, 60, AossFlags::NONE},
            {1143, DialogControlKind::LABEL, u"User Name:", 7, 29, 60, 8, AossFlags::NONE},
            {TolvaAOSSDialog::USER, DialogControlKind::EDIT, u"", 120, 27, 120, 14, AossFlags::AUTO_SCROLL},
            {1145, DialogControlKind::LABEL, u"Password:", 7, 49, 60, 8, AossFlags::NONE},
            {TolvaAOSSDialog::PASSWORD, DialogControlKind::EDIT, u"", 120, 47, 120, 14,
             AossFlags::PASSWORD | AossFlags::AUTO_SCROLL},
            {TolvaAOSSDialog::PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Password Options...", 160, 65, 80, 14,
             AossFlags::NONE},
            {TolvaAOSSDialog::SSL_OPTIONS, DialogControlKind::PUSH_BUTTON, u"SSL Options...", 7, 90, 80, 14, AossFlags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 134, 90, 50, 14, AossFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 190, 90, 50, 14, AossFlags::NONE},
        };

        constexpr Support::DialogTemplate AOSS_TEMPLATE{TolvaAOSSDialog::TEMPLATE_ID, u"AOSS Options", 248, 110, AOSS_ITEMS};

        // The number indexes AUTH_MECH_TEXTS without a range check, so it must have an entry
        // there. The callers here pass 0 and 3.
        kelvo_wstring AossMechanismText(std::int32_t in_mechanism)
        {
            return kelvo_wstring(AUTH_MECH_TEXTS[in_mechanism]);
        }
    }

    bool TolvaAOSSDialog::Show(void* in_owner, TolvaConfiguration& io_configuration)
    {
        TolvaAOSSDialog dialog(io_configuration);
        return dialog.RunModal(AOSS_TEMPLATE, in_owner);
    }

    bool TolvaAOSSDialog::OnCommand(std::int32_t in_id, std::int32_t in_notification)
    {
        switch (in_id)
        {
            case AUTH_MECH:
            case USER:
            case PASSWORD:
                // Covers a new list selection and changed edit text in one test, without pairing
                // the code with the control. Other notifications from these three controls still
                // count as handled but change nothing.
                if ((Support::DialogCodes::CBN_SELCHANGE == in_notification) ||
                    (Support::DialogCodes::EN_UPDATE == in_notification))
                {
                    CheckEnableButtons();
                }
                return true;
            case SSL_OPTIONS:
                DriverSupport::DSSSLDialog::Show(m_dialog->GetHandle(), m_configuration.GetAOSSSSLConfig(), true);
                return true;
            case PASSWORD_OPTIONS:
                DriverSupport::DSPwdOptionsDialog::Show(m_dialog->GetHandle(), m_configuration.GetAOSSUidPwdConfig());
                return true;
            default: return false;
        }
    }

    void TolvaAOSSDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        Support::Dialog& dialog = *m_dialog;
        DriverSupport::DSUidPwdConfiguration& credentials = m_configuration.GetAOSSUidPwdConfig();
        DriverSupport::SetDialogItemText(dialog, USER, credentials.GetUid());
        DriverSupport::SetDialogItemText(dialog, PASSWORD, credentials.GetPwd());
        // The order of the two calls fixes the list positions that SetCurSel uses below: no
        // authentication at 0, user name and password at 1. These positions are not the mechanism
        // numbers, which are 0 and 3.
        dialog.AddString(AUTH_MECH, AossMechanismText(AOSS_NO_AUTH).GetAsPlatformWString());
        dialog.AddString(AUTH_MECH, AossMechanismText(AOSS_USER_PASSWORD).GetAsPlatformWString());
        // Exactly "3" selects the password mechanism. Another stored text, such as "1", shows as
        // no authentication, and OK then stores "0".
        const bool userPassword = m_configuration.GetValue(kelvo_wstring(AOSS_AUTH_MECH_KEY)) == kelvo_wstring(u"3");
        dialog.SetCurSel(AUTH_MECH, userPassword ? 1 : 0);
        // Must come last, because it works from the selection and the text now in the controls,
        // not from the configuration.
        CheckEnableButtons();
    }

    void TolvaAOSSDialog::CheckEnableButtons()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        Support::Dialog& dialog = *m_dialog;
        dialog.EnableItem(AUTH_MECH, m_configuration.GetEditFlag());
        const bool userPassword = DriverSupport::GetSelectedListText(dialog, AUTH_MECH) == AossMechanismText(AOSS_USER_PASSWORD);
        for (const std::int32_t id : {USER, PASSWORD, PASSWORD_OPTIONS})
        {
            dialog.EnableItem(id, userPassword);
        }
        const bool complete = (0 != ReadTrimmedControlText(dialog, USER).GetLength()) &&
                              (0 != ReadTrimmedControlText(dialog, PASSWORD).GetLength());
        // Without authentication OK is available whatever the fields hold. With user name and
        // password both trimmed texts must be non-empty: user "ann" with an empty password gives
        // complete = false, so OK stays disabled until a password is typed.
        dialog.EnableItem(Support::DialogCodes::IDOK, !userPassword || complete);
        dialog.EnableItem(SSL_OPTIONS, true);
    }

    void TolvaAOSSDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        Support::Dialog& dialog = *m_dialog;
        const kelvo_wstring selected = DriverSupport::GetSelectedListText(dialog, AUTH_MECH);
        // Only the mechanism is written here. The user name and password already in the
        // configuration stay, so they show again when the dialog is next opened on it.
        if (selected == AossMechanismText(AOSS_NO_AUTH))
        {
            m_configuration.SetValue(kelvo_wstring(AOSS_AUTH_MECH_KEY), kelvo_wstring(u"0"));
        }
        else if (selected == AossMechanismText(AOSS_USER_PASSWORD))
        {
            m_configuration.SetValue(kelvo_wstring(AOSS_AUTH_MECH_KEY), kelvo_wstring(u"3"));
            DriverSupport::DSUidPwdConfiguration& credentials = m_configuration.GetAOSSUidPwdConfig();
            credentials.SetUid(ReadTrimmedControlText(dialog, USER));
            credentials.SetPwd(ReadTrimmedControlText(dialog, PASSWORD));
        }
        dialog.EndDialog(Support::DialogCodes::IDOK);
    }
}
