/*
 * Runs the modal proxy dialog: fills its controls from the configuration, keeps their state in
 * step with the user's choices, and copies them back on OK. OnMessage hands RunDialogProcedure one
 * callback for set-up and one for commands. The set-up callback stores the dialog pointer that the
 * other private methods rely on, so it has to run before them. The ignore list and the
 * authentication controls start hidden and appear only if the configuration supports them, the
 * latter also making the window taller. The typed values live in the controls until DoOkAction
 * writes them.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfigurationDialog.h"

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* PROXY_CLASS = "DSProxyConfigurationDialog";

        // These numbers link the template rows to the code: commands arrive with them and each
        // item call finds its control by them, so they must stay unique within the template.
        constexpr std::int32_t USE_PROXY = 37088;
        constexpr std::int32_t HOST_LABEL = 37089;
        constexpr std::int32_t HOST = 37090;
        constexpr std::int32_t PORT_LABEL = 37091;
        constexpr std::int32_t PORT = 37092;
        constexpr std::int32_t USER_LABEL = 37093;
        constexpr std::int32_t USER = 37094;
        constexpr std::int32_t PASSWORD_LABEL = 37095;
        constexpr std::int32_t PASSWORD = 37096;
        constexpr std::int32_t PASSWORD_OPTIONS = 37097;
        constexpr std::int32_t IGNORE_LIST_LABEL = 37098;
        constexpr std::int32_t IGNORE_LIST = 37099;
        constexpr std::int32_t AUTH_TYPE_LABEL = 41000;
        constexpr std::int32_t AUTH_TYPE = 41001;
        constexpr std::int32_t REALM_LABEL = 41002;
        constexpr std::int32_t REALM = 41003;
        constexpr std::int32_t FQDN_LABEL = 41004;
        constexpr std::int32_t FQDN = 41005;
        constexpr std::int32_t SERVICE_LABEL = 41006;
        constexpr std::int32_t SERVICE = 41007;
        constexpr std::int32_t AUTH_GROUP = 41008;

        /// How much taller the dialog grows, and how far the rows below the type list move,
        /// when the authentication type is offered.
        constexpr std::int32_t AUTH_ROW_HEIGHT = 32;

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        // The authentication type row has the same coordinates as the user name row (label at 7,
        // 60 and field at 80, 58). That works because it starts hidden and SetUpAuthTypeControls
        // moves the user name row down before both are in use. The realm, host FQDN and service
        // name fields stand in the right-hand column and stay hidden until Kerberos is selected.
        constexpr Support::DialogItemTemplate PROXY_ITEMS[] = {
            {USE_PROXY, DialogControlKind::CHECK_BOX, u"Use Pro&xy", 7, 7, 120, 10, Flags::NONE},
            {HOST_LABEL, DialogControlKind::LABEL, u"Proxy &Host:", 7, 24, 70, 8, Flags::NONE},
            {HOST, DialogControlKind::EDIT, u"", 80, 22, 150, 14, Flags::AUTO_SCROLL},
            {PORT_LABEL, DialogControlKind::LABEL, u"Proxy P&ort:", 7, 42, 70, 8, Flags::NONE},
            {PORT, DialogControlKind::EDIT, u"", 80, 40, 60, 14, Flags::DIGITS_ONLY},
            {USER_LABEL, DialogControlKind::LABEL, u"Proxy User&name:", 7, 60, 70, 8, Flags::NONE},
            {USER, DialogControlKind::EDIT, u"", 80, 58, 150, 14, Flags::AUTO_SCROLL},
            {PASSWORD_LABEL, DialogControlKind::LABEL, u"Proxy Pass&word:", 7, 78, 70, 8, Flags::NONE},
            {PASSWORD, DialogControlKind::EDIT, u"", 80, 76, 150, 14, Flags::PASSWORD | Flags::AUTO_SCROLL},
            {PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Password Options...", 150, 94, 80, 14, Flags::NONE},
            {IGNORE_LIST_LABEL, DialogControlKind::LABEL, u"Proxy Ignore List:", 7, 114, 70, 8, Flags::HIDDEN},
            {IGNORE_LIST, DialogControlKind::EDIT, u"", 80, 112, 150, 14, Flags::HIDDEN | Flags::AUTO_SCROLL},
            {AUTH_TYPE_LABEL, DialogControlKind::LABEL, u"Auth &Type:", 7, 60, 70, 8, Flags::HIDDEN},
            {AUTH_TYPE, DialogControlKind::DROP_DOWN_LIST, u"", 80, 58, 150, 40, Flags::HIDDEN},
            {AUTH_GROUP, DialogControlKind::GROUP_BOX, u"Auth Options", 240, 7, 150, 110, Flags::NONE},
            {REALM_LABEL, DialogControlKind::LABEL, u"Realm:", 246, 24, 50, 8, Flags::HIDDEN},
            {REALM, DialogControlKind::EDIT, u"", 300, 22, 85, 14, Flags::HIDDEN | Flags::AUTO_SCROLL},
            {FQDN_LABEL, DialogControlKind::LABEL, u"Host FQDN:", 246, 42, 50, 8, Flags::HIDDEN},
            {FQDN, DialogControlKind::EDIT, u"", 300, 40, 85, 14, Flags::HIDDEN | Flags::AUTO_SCROLL},
            {SERVICE_LABEL, DialogControlKind::LABEL, u"Service Name:", 246, 60, 50, 8, Flags::HIDDEN},
            {SERVICE, DialogControlKind::EDIT, u"", 300, 58, 85, 14, Flags::HIDDEN | Flags::AUTO_SCROLL},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 280, 130, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 340, 130, 50, 14, Flags::NONE},
        };

        // The height of 152 is for the dialog without the authentication row;
        // SetUpAuthTypeControls enlarges the window at run time.
        constexpr Support::DialogTemplate PROXY_TEMPLATE{DSProxyConfigurationDialog::TEMPLATE_ID, u"HTTP Proxy Options", 400, 152, PROXY_ITEMS};

        // Top and bottom move by the same amount, so the control keeps its height: a rectangle
        // from 58 to 72 becomes 90 to 104.
        void MoveDown(Support::Dialog& io_dialog, std::int32_t in_id)
        {
            Support::DialogRect rect = io_dialog.GetItemRect(in_id);
            rect.m_top += AUTH_ROW_HEIGHT;
            rect.m_bottom += AUTH_ROW_HEIGHT;
            io_dialog.MoveItem(in_id, rect);
        }

        // Sets both states together because UpdateAuthTypeControls disables controls in one case
        // and hides them in others. A control that comes back may be in either state, and showing
        // it alone could leave it greyed out.
        void EnableAndShow(Support::Dialog& io_dialog, std::initializer_list<std::int32_t> in_ids, bool in_on)
        {
            for (const std::int32_t id : in_ids)
            {
                io_dialog.EnableItem(id, in_on);
                io_dialog.ShowItem(id, in_on);
            }
        }
    }

    bool DSProxyConfigurationDialog::Show(void* in_owner, DSProxyConfiguration& io_configuration)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration.GetLog(), DS_NAMESPACE, PROXY_CLASS);
        DSProxyConfigurationDialog dialog(io_configuration);
        // The procedure object is a local, which is enough because the modal call returns only
        // after the dialog has ended. DoOkAction ends it with IDOK and DoCancelAction with 0,
        // which is how the two are told apart here.
        return Support::IsDialogAccepted(Support::Dialog::RunModal(PROXY_TEMPLATE, in_owner, dialog));
    }

    // The command callback ignores the notification code, so whatever notice HOST or PORT sends
    // causes a fresh check. It returns false for identifiers it does not handle and true for the
    // rest.
    bool DSProxyConfigurationDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message,
                                               std::int32_t in_id, std::int32_t in_notification)
    {
        return RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), DS_NAMESPACE, PROXY_CLASS,
            [&] {
                // Must come first: Initialize and the methods it calls dereference this pointer.
                m_dialog = &io_dialog;
                Initialize();
                // Runs after Initialize because it reads the check box, host and port back from
                // the controls, which have to be filled by then.
                CheckEnableButtons();
            },
            [&](std::int32_t in_command, std::int32_t /* in_commandNotification */) {
                switch (in_command)
                {
                    case Support::DialogCodes::IDOK: DoOkAction(); break;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); break;
                    // These three controls decide whether OK is available. User name and password
                    // do not, so their commands are not handled.
                    case USE_PROXY:
                    case HOST:
                    case PORT: CheckEnableButtons(); break;
                    // The options dialog works on the same configuration object and writes its
                    // choice there on its own OK, without waiting for this dialog's OK.
                    case PASSWORD_OPTIONS: DSPwdOptionsDialog::Show(io_dialog.GetHandle(), m_configuration); break;
                    case AUTH_TYPE: UpdateAuthTypeControls(); break;
                    default: return false;
                }
                return true;
            });
    }

    void DSProxyConfigurationDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, PROXY_CLASS);
        Support::Dialog& dialog = *m_dialog;
        CenterDialog(dialog);
        SetVendorDialogIcon(dialog);
        // Called before the first setting is read, so that the controls show the state it leaves
        // behind.
        m_configuration.InitializeAfterLoad();
        // Only an explicit "0" turns the proxy off: a missing value opens checked.
        dialog.CheckButton(USE_PROXY, kelvo_wstring(u"0") != m_configuration.GetUseProxy());
        SetDialogItemText(dialog, HOST, m_configuration.GetProxyHost());
        SetDialogItemText(dialog, PORT, m_configuration.GetProxyPort());
        SetDialogItemText(dialog, USER, m_configuration.GetUid());
        SetDialogItemText(dialog, PASSWORD, m_configuration.GetPwd());
        // Without support the field stays hidden as in the template, and DoOkAction does not write
        // the setting either.
        if (m_configuration.IsProxyIgnoreListSupported())
        {
            dialog.ShowItem(IGNORE_LIST, true);
            dialog.ShowItem(IGNORE_LIST_LABEL, true);
            SetDialogItemText(dialog, IGNORE_LIST, m_configuration.GetProxyIgnoreList());
        }
        SetUpAuthTypeControls();
    }

    // Makes room for the type list in the place of the user name row, fills it and loads the
    // Kerberos fields. If the configuration does not support authentication types, the template
    // layout is left as it is.
    void DSProxyConfigurationDialog::SetUpAuthTypeControls()
    {
        if (!m_configuration.IsProxyAuthTypeSupported())
        {
            return;
        }
        Support::Dialog& dialog = *m_dialog;
        Support::DialogRect rect = dialog.GetRect();
        // Only the bottom edge moves, so the window grows downwards and its upper left corner
        // stays where CenterDialog put it.
        rect.m_bottom += AUTH_ROW_HEIGHT;
        dialog.MoveWindow(rect);
        // The type row takes over the user name row's rectangles, so this must happen before the
        // loop below moves that row down. In the opposite order both rows would end up in the same
        // lowered place.
        dialog.MoveItem(AUTH_TYPE_LABEL, dialog.GetItemRect(USER_LABEL));
        dialog.MoveItem(AUTH_TYPE, dialog.GetItemRect(USER));
        dialog.ShowItem(AUTH_TYPE_LABEL, true);
        dialog.ShowItem(AUTH_TYPE, true);
        dialog.ResetContent(AUTH_TYPE);
        // The order is part of the stored format: the list index is the number that
        // GetProxyAuthType returns and DoOkAction saves, so 0 is no authentication, 1 basic and 2
        // Kerberos. Inserting or sorting entries would change the meaning of saved settings.
        for (const char16_t* text : {u"No Auth", u"Basic Auth", u"Kerberos"})
        {
            dialog.AddString(AUTH_TYPE, text);
        }
        const std::int32_t authType = m_configuration.GetProxyAuthType();
        // The value is held to 0, 1 or 2, so the index exists in the three-entry list.
        dialog.SetCurSel(AUTH_TYPE, ((1 == authType) || (2 == authType)) ? authType : 0);
        // Applies the loaded type at once, so that the matching fields are visible before the user
        // touches the list.
        UpdateAuthTypeControls();
        // Moves what lies below the new row. Host and port are above it and the Kerberos fields
        // are in the other column, so they stay. Hidden controls are moved too, so that they are
        // in the right place when shown later.
        for (const std::int32_t id : {USER_LABEL, USER, PASSWORD_LABEL, PASSWORD, PASSWORD_OPTIONS, IGNORE_LIST_LABEL,
                                      IGNORE_LIST, Support::DialogCodes::IDOK, Support::DialogCodes::IDCANCEL})
        {
            MoveDown(dialog, id);
        }
        // Loaded whatever the type is, even while the fields are hidden, because DoOkAction reads
        // all three back. Left unfilled, they would overwrite the stored values with blanks.
        SetDialogItemText(dialog, REALM, m_configuration.GetProxyKrbRealm());
        SetDialogItemText(dialog, FQDN, m_configuration.GetProxyKrbHostFQDN());
        SetDialogItemText(dialog, SERVICE, m_configuration.GetProxyKrbServiceName());
    }

    // Matches the credential and Kerberos fields to the selected type. Basic and Kerberos each
    // show their own set and hide the other; no authentication only disables both sets.
    void DSProxyConfigurationDialog::UpdateAuthTypeControls()
    {
        Support::Dialog& dialog = *m_dialog;
        switch (dialog.GetCurSel(AUTH_TYPE))
        {
            case 0:
                // Visibility is left alone here: after a change from Kerberos to no
                // authentication, the Kerberos fields remain on screen but cannot be edited.
                for (const std::int32_t id : {USER_LABEL, USER, PASSWORD_LABEL, PASSWORD, PASSWORD_OPTIONS, REALM_LABEL, REALM,
                                              FQDN_LABEL, FQDN, SERVICE_LABEL, SERVICE})
                {
                    dialog.EnableItem(id, false);
                }
                break;
            case 1:
                EnableAndShow(dialog, {USER_LABEL, USER, PASSWORD_LABEL, PASSWORD, PASSWORD_OPTIONS}, true);
                for (const std::int32_t id : {REALM_LABEL, REALM, FQDN_LABEL, FQDN, SERVICE_LABEL, SERVICE})
                {
                    dialog.ShowItem(id, false);
                }
                break;
            case 2:
                EnableAndShow(dialog, {REALM_LABEL, REALM, FQDN_LABEL, FQDN, SERVICE_LABEL, SERVICE}, true);
                for (const std::int32_t id : {USER_LABEL, USER, PASSWORD_LABEL, PASSWORD, PASSWORD_OPTIONS})
                {
                    dialog.ShowItem(id, false);
                }
                break;
            // Reached for a selection outside the three entries. The user gets a message and the
            // controls keep their previous state.
            default:
            {
                Support::MessageBoxRequest request;
                request.m_owner = dialog.GetHandle();
                request.m_text = u"Invalid authentication type selected.";
                request.m_caption = u"Error";
                request.m_style = Support::DialogCodes::MB_OK | Support::DialogCodes::MB_ICONERROR;
                Support::ShowDialogMessageBox(request, m_configuration.GetLog());
                break;
            }
        }
    }

    // Works out the enabled states afresh from what the controls hold now, so it can be called
    // after any change without tracking earlier states.
    void DSProxyConfigurationDialog::CheckEnableButtons()
    {
        Support::Dialog& dialog = *m_dialog;
        const bool useProxy = dialog.IsButtonChecked(USE_PROXY);
        for (const std::int32_t id : {HOST, PORT, USER, PASSWORD})
        {
            // Only the enabled state changes; text already typed stays in the fields and is there
            // again if the user turns the proxy back on.
            dialog.EnableItem(id, useProxy);
        }
        if (m_configuration.IsProxyIgnoreListSupported())
        {
            dialog.EnableItem(IGNORE_LIST, useProxy);
        }
        // Without a proxy neither host nor port is needed, so OK is available even with both
        // empty, and the checks below are skipped.
        if (!useProxy)
        {
            dialog.EnableItem(Support::DialogCodes::IDOK, true);
            dialog.EnableItem(PASSWORD_OPTIONS, false);
            return;
        }
        // Both texts must be non-empty: host "proxy1" with an empty port keeps OK disabled. Only
        // the length is tested here; that the port consists of digits is left to the DIGITS_ONLY
        // flag in the template.
        dialog.EnableItem(Support::DialogCodes::IDOK,
                          (0 != GetDialogItemText(dialog, HOST).GetLength()) && (0 != GetDialogItemText(dialog, PORT).GetLength()));
        // The connection dialog never stores the password, so it offers no way to encrypt it.
        const std::int32_t type = m_configuration.GetConfigType();
        dialog.EnableItem(PASSWORD_OPTIONS, (DSDSNConfiguration::REQUEST_ADD_DSN == type) ||
                                                (DSDSNConfiguration::REQUEST_CONFIG_DSN == type));
    }

    // Copies the controls into the configuration and then closes the dialog. With the proxy turned
    // off only that switch is written, so a stored host, port and credentials survive and reappear
    // the next time the dialog opens.
    void DSProxyConfigurationDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, PROXY_CLASS);
        Support::Dialog& dialog = *m_dialog;
        const bool useProxy = dialog.IsButtonChecked(USE_PROXY);
        m_configuration.SetUseProxy(kelvo_wstring(useProxy ? u"1" : u"0"));
        if (useProxy)
        {
            m_configuration.SetProxyHost(GetDialogItemText(dialog, HOST));
            m_configuration.SetProxyPort(GetDialogItemText(dialog, PORT));
            m_configuration.SetUid(GetDialogItemText(dialog, USER));
            m_configuration.SetPwd(GetDialogItemText(dialog, PASSWORD));
            if (m_configuration.IsProxyIgnoreListSupported())
            {
                m_configuration.SetProxyIgnoreList(GetDialogItemText(dialog, IGNORE_LIST));
            }
            if (m_configuration.IsProxyAuthTypeSupported())
            {
                // Saves the list index as text, for example "2" for Kerberos, which
                // GetProxyAuthType converts back.
                m_configuration.SetProxyAuthType(Support::NumberConverter::ConvertInt32ToWString(dialog.GetCurSel(AUTH_TYPE)));
                // Written for each type, not just Kerberos, so values the user entered before
                // switching to another type are kept.
                m_configuration.SetProxyKrbRealm(GetDialogItemText(dialog, REALM));
                m_configuration.SetProxyKrbHostFQDN(GetDialogItemText(dialog, FQDN));
                m_configuration.SetProxyKrbServiceName(GetDialogItemText(dialog, SERVICE));
            }
        }
        // Comes after the last setter, so the configuration is complete when Show returns true to
        // its caller.
        dialog.EndDialog(Support::DialogCodes::IDOK);
    }

    void DSProxyConfigurationDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, PROXY_CLASS);
        // Ends with 0 instead of IDOK and calls no setter, so what was typed into the fields is
        // dropped.
        m_dialog->EndDialog(0);
    }
}
