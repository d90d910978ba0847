#include "Setup/TolvaOAuthDialog.h"

#include "DriverCommon/TolvaSettingKeys.h"

#include <exception>
#include <map>

#include "DriverCommon/TolvaSettingKeys.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConfiguration.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* OAUTH_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* OAUTH_CLASS = "TolvaOAuthDialog";

        constexpr std::int32_t FLOW_TOKEN_PASSTHROUGH = 0;
        constexpr std::int32_t FLOW_CLIENT_CREDENTIALS = 1;
        constexpr std::int32_t FLOW_BROWSER = 2;
        constexpr std::int32_t FLOW_AZURE_MANAGED_IDENTITY = 3;

        /// The flows in the order of the list.
        constexpr const char16_t* FLOW_TEXTS[] = {u"Token Passthrough", u"Client Credentials",
                                                  u"Browser Based Authorization Code", u"Azure Managed Identity"};

        using OAuthIds = TolvaOAuthDialog;
        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;
        constexpr std::uint32_t EDIT = Flags::AUTO_SCROLL;

        constexpr Support::DialogItemTemplate OAUTH_ITEMS[] = {
            {1153, DialogControlKind::LABEL, u"Authentication Flow:", 7, 9, 110, 8, Flags::NONE},
            {OAuthIds::FLOW, DialogControlKind::DROP_DOWN_LIST, u"", 120, 7, 150, 60, Flags::NONE},
            {OAuthIds::ACCESS_TOKEN_LABEL, DialogControlKind::LABEL, u"Access Token:", 7, 27, 110, 8, Flags::NONE},
            {OAuthIds::ACCESS_TOKEN, DialogControlKind::EDIT, u"", 120, 25, 150, 14, EDIT | Flags::PASSWORD},
            {OAuthIds::USE_JWT_ASSERTION, DialogControlKind::CHECK_BOX, u"Use JWT Assertion", 120, 43, 150, 10, Flags::NONE},
            {1139, DialogControlKind::LABEL, u"Client ID:", 7, 59, 110, 8, Flags::NONE},
            {OAuthIds::CLIENT_ID, DialogControlKind::EDIT, u"", 120, 57, 150, 14, EDIT},
            {1140, DialogControlKind::LABEL, u"Client Secret:", 7, 77, 110, 8, Flags::NONE},
            {OAuthIds::CLIENT_SECRET, DialogControlKind::EDIT, u"", 120, 75, 150, 14, EDIT | Flags::PASSWORD},
            {1141, DialogControlKind::LABEL, u"OAuth Scope:", 7, 95, 110, 8, Flags::NONE},
            {OAuthIds::SCOPE, DialogControlKind::EDIT, u"", 120, 93, 150, 14, EDIT},
            {1171, DialogControlKind::LABEL, u"JWT Key Identifier:", 7, 113, 110, 8, Flags::NONE},
            {OAuthIds::JWT_KEY_ID, DialogControlKind::EDIT, u"", 120, 111, 150, 14, EDIT},
            {1172, DialogControlKind::LABEL, u"JWT Private Key Path:", 7, 131, 110, 8, Flags::NONE},
            {OAuthIds::JWT_KEY_PATH, DialogControlKind::EDIT, u"", 120, 129, 110, 14, EDIT},
            {OAuthIds::JWT_BROWSE, DialogControlKind::PUSH_BUTTON, u"Browse...", 235, 129, 35, 14, Flags::NONE},
            {1173, DialogControlKind::LABEL, u"JWT Private Key Password (optional):", 7, 149, 110, 8, Flags::NONE},
            {OAuthIds::JWT_KEY_PASSWORD, DialogControlKind::EDIT, u"", 120, 147, 150, 14, EDIT | Flags::PASSWORD},
            {OAuthIds::USE_OIDC_DISCOVERY, DialogControlKind::CHECK_BOX, u"Use OIDC Discovery Endpoint:", 7, 167, 110, 10,
             Flags::NONE},
            {OAuthIds::OIDC_ENDPOINT, DialogControlKind::EDIT, u"", 120, 165, 150, 14, EDIT},
            {1147, DialogControlKind::LABEL, u"Azure Workspace Resource ID:", 7, 185, 110, 8, Flags::NONE},
            {OAuthIds::WORKSPACE_RESOURCE_ID, DialogControlKind::EDIT, u"", 120, 183, 150, 14, EDIT},
            {OAuthIds::JWT_PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"JWT Private Key Encryption Options...", 7, 203,
             130, 14, Flags::NONE},
            {OAuthIds::PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Client Secret Encryption Options...", 140, 203, 130,
             14, Flags::NONE},
            {OAuthIds::IGNORE_NO_PROMPT, DialogControlKind::CHECK_BOX, u"Ignore SQL_DRIVER_NOPROMPT", 7, 223, 150, 10,
             Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 164, 240, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 220, 240, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate OAUTH_TEMPLATE{OAuthIds::TEMPLATE_ID, u"OAuth Options", 278, 260, OAUTH_ITEMS};

        kelvo_wstring OAuthKey(const char16_t* in_key)
        {
            return kelvo_wstring(in_key);
        }

        bool IsEmptyControl(Support::Dialog& in_dialog, std::int32_t in_id)
        {
            return in_dialog.GetItemText(in_id).empty();
        }

        /// A text as it is stored: through the application's code page and back. Code pages
        /// here are UTF-8, so the text is kept as it is.
        kelvo_wstring StoredText(Support::Dialog& in_dialog, std::int32_t in_id)
        {
            return kelvo_wstring::CreateFromUTF8(ReadTrimmedControlText(in_dialog, in_id).GetAsUTF8());
        }
    }

    std::intptr_t TolvaOAuthDialog::DoModal(void* in_parentWindow)
    {
        m_parentWindow = in_parentWindow;
        return RunDialog(OAUTH_TEMPLATE, in_parentWindow);
    }

    void TolvaOAuthDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration->GetLog(), OAUTH_NAMESPACE, OAUTH_CLASS);
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        DriverOAuthSupport::OAuthConfiguration& oauth = configuration.GetOAuthConfig();
        CenterDialog(dialog);
        DriverSupport::SetDialogItemText(dialog, ACCESS_TOKEN, oauth.GetTokenConfig().GetPwd());
        for (const char16_t* text : FLOW_TEXTS)
        {
            dialog.AddString(FLOW, text);
        }
        DriverSupport::SetDialogItemText(dialog, CLIENT_ID, oauth.GetClientSecretConfig().GetUid());
        DriverSupport::SetDialogItemText(dialog, CLIENT_SECRET, oauth.GetClientSecretConfig().GetPwd());
        // The stored choice: a NOPROMPT application must not start opening browsers because
        // the dialog was opened and confirmed.
        dialog.CheckButton(IGNORE_NO_PROMPT,
                           DriverSupport::IsSwitchOn(
                               configuration.GetValue(OAuthKey(Keys::OAuthIgnoreDriverNoPrompt.m_name))));
        DriverSupport::SetDialogItemText(dialog, WORKSPACE_RESOURCE_ID,
                                         oauth.GetConfigurationValue(
                                             OAuthKey(Keys::azure_workspace_resource_id.m_name)));
        dialog.CheckButton(USE_JWT_ASSERTION, DriverSupport::IsSwitchOn(configuration.GetUseJWTAssertion()));
        DriverSupport::SetDialogItemText(dialog, JWT_KEY_ID, configuration.GetAuth_KID());
        DriverSupport::SetDialogItemText(dialog, JWT_KEY_PATH, configuration.GetJWTKeyConfig().GetUid());
        DriverSupport::SetDialogItemText(dialog, JWT_KEY_PASSWORD, configuration.GetJWTKeyConfig().GetPwd());
        dialog.CheckButton(USE_OIDC_DISCOVERY, DriverSupport::IsSwitchOn(configuration.GetEnableOIDCDiscovery()));
        DriverSupport::SetDialogItemText(dialog, OIDC_ENDPOINT, configuration.GetOIDCDiscoveryEndpoint());
        DriverSupport::SetDialogItemText(dialog, SCOPE, oauth.GetConfigurationValue(OAuthKey(Keys::Auth_Scope.m_name)));
        m_flow = FLOW_TOKEN_PASSTHROUGH;
        try
        {
            const std::uint16_t flow = Support::NumberConverter::ConvertWStringToUInt16(configuration.GetAuth_Flow(), true);
            if (flow <= FLOW_AZURE_MANAGED_IDENTITY)
            {
                dialog.SetCurSel(FLOW, dialog.FindStringExact(FLOW, -1, FLOW_TEXTS[flow]));
                m_flow = flow;
            }
        }
        catch (const std::exception&)
        {
            // No flow selected: the token passthrough rules apply.
        }
        UpdateControlStates();
    }

    void TolvaOAuthDialog::OnCommand(std::int32_t in_id, std::int32_t /* in_notification */)
    {
        Support::Dialog& dialog = *m_dialog;
        DriverOAuthSupport::OAuthConfiguration& oauth = m_configuration->GetOAuthConfig();
        switch (in_id)
        {
            case PASSWORD_OPTIONS:
                if (FLOW_CLIENT_CREDENTIALS == m_flow)
                {
                    DriverSupport::DSPwdOptionsDialog::Show(dialog.GetHandle(), oauth.GetClientSecretConfig());
                }
                else if (FLOW_TOKEN_PASSTHROUGH == m_flow)
                {
                    DriverSupport::DSPwdOptionsDialog::Show(dialog.GetHandle(), oauth.GetTokenConfig());
                }
                break;
            case FLOW:
            {
                const std::int32_t selected = dialog.GetCurSel(FLOW);
                if ((selected >= 0) && (selected <= FLOW_AZURE_MANAGED_IDENTITY))
                {
                    m_flow = selected;
                }
                break;
            }
            case JWT_BROWSE: ChooseFile(dialog, JWT_KEY_PATH); break;
            case JWT_PASSWORD_OPTIONS:
                DriverSupport::DSPwdOptionsDialog::Show(dialog.GetHandle(), m_configuration->GetJWTKeyConfig());
                break;
            default: break;
        }
        UpdateControlStates();
    }

    void TolvaOAuthDialog::UpdateControlStates()
    {
        Support::Dialog& dialog = *m_dialog;
        std::map<std::int32_t, bool> map;
        const auto set = [&map](std::initializer_list<std::int32_t> in_ids, bool in_enabled) {
            for (const std::int32_t id : in_ids)
            {
                map[id] = in_enabled;
            }
        };
        constexpr std::int32_t OK = Support::DialogCodes::IDOK;
        set({OK}, true);
        set({ACCESS_TOKEN, USE_JWT_ASSERTION, CLIENT_ID, CLIENT_SECRET, SCOPE, JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE,
             JWT_KEY_PASSWORD, PASSWORD_OPTIONS, USE_OIDC_DISCOVERY, OIDC_ENDPOINT},
            false);
        const bool oidc = dialog.IsButtonChecked(USE_OIDC_DISCOVERY);
        switch (m_flow)
        {
            case FLOW_CLIENT_CREDENTIALS:
                if (IsEmptyControl(dialog, CLIENT_ID))
                {
                    map[OK] = false;
                }
                if (dialog.IsButtonChecked(USE_JWT_ASSERTION))
                {
                    set({JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE, JWT_KEY_PASSWORD}, true);
                    map[IGNORE_NO_PROMPT] = false;
                    if (IsEmptyControl(dialog, JWT_KEY_ID) || IsEmptyControl(dialog, JWT_KEY_PATH))
                    {
                        map[OK] = false;
                    }
                }
                else
                {
                    set({JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE, JWT_KEY_PASSWORD}, false);
                    map[IGNORE_NO_PROMPT] = true;
                    if (IsEmptyControl(dialog, CLIENT_SECRET))
                    {
                        map[OK] = false;
                    }
                }
                set({USE_JWT_ASSERTION, CLIENT_ID, CLIENT_SECRET, SCOPE, PASSWORD_OPTIONS, USE_OIDC_DISCOVERY}, true);
                map[WORKSPACE_RESOURCE_ID] = false;
                map[OIDC_ENDPOINT] = oidc;
                break;
            case FLOW_BROWSER:
                set({USE_JWT_ASSERTION, ACCESS_TOKEN, PASSWORD_OPTIONS, ACCESS_TOKEN_LABEL, WORKSPACE_RESOURCE_ID}, false);
                map[IGNORE_NO_PROMPT] = true;
                set({JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE, JWT_KEY_PASSWORD}, false);
                set({CLIENT_ID, USE_OIDC_DISCOVERY, SCOPE}, true);
                map[OIDC_ENDPOINT] = oidc;
                break;
            case FLOW_AZURE_MANAGED_IDENTITY:
                set({USE_JWT_ASSERTION, ACCESS_TOKEN, PASSWORD_OPTIONS, ACCESS_TOKEN_LABEL, IGNORE_NO_PROMPT}, false);
                map[CLIENT_ID] = true;
                set({JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE, JWT_KEY_PASSWORD}, false);
                set({WORKSPACE_RESOURCE_ID, USE_OIDC_DISCOVERY}, true);
                map[OIDC_ENDPOINT] = oidc;
                break;
            default:
                if (IsEmptyControl(dialog, ACCESS_TOKEN))
                {
                    map[OK] = false;
                }
                map[USE_JWT_ASSERTION] = false;
                set({ACCESS_TOKEN, PASSWORD_OPTIONS, ACCESS_TOKEN_LABEL}, true);
                set({IGNORE_NO_PROMPT, JWT_KEY_ID, JWT_KEY_PATH, JWT_BROWSE, JWT_KEY_PASSWORD, WORKSPACE_RESOURCE_ID,
                     USE_OIDC_DISCOVERY, OIDC_ENDPOINT},
                    false);
                break;
        }
        for (const auto& [id, enabled] : map)
        {
            dialog.EnableItem(id, enabled);
        }
    }

    void TolvaOAuthDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration->GetLog(), OAUTH_NAMESPACE, OAUTH_CLASS);
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        DriverOAuthSupport::OAuthConfiguration& oauth = configuration.GetOAuthConfig();
        const auto store = [&](const TolvaSettingKey& in_key, std::int32_t in_id) {
            configuration.SetValue(OAuthKey(in_key.m_name), StoredText(dialog, in_id));
        };
        const auto storeCheck = [&](const TolvaSettingKey& in_key, std::int32_t in_id) {
            configuration.SetValue(OAuthKey(in_key.m_name), DriverSupport::SwitchText(dialog.IsButtonChecked(in_id)));
        };
        const auto storeDiscovery = [&] {
            storeCheck(Keys::EnableOIDCDiscovery, USE_OIDC_DISCOVERY);
            store(Keys::OIDCDiscoveryEndpoint, OIDC_ENDPOINT);
        };
        configuration.SetValue(OAuthKey(Keys::Auth_Flow.m_name),
                               Support::NumberConverter::ConvertInt32ToWString(m_flow));
        switch (m_flow)
        {
            case FLOW_CLIENT_CREDENTIALS:
                // The authorization URL has no box here: what is stored stays as it is.
                oauth.GetClientSecretConfig().SetUid(StoredText(dialog, CLIENT_ID));
                oauth.GetClientSecretConfig().SetPwd(StoredText(dialog, CLIENT_SECRET));
                storeCheck(Keys::UseJWTAssertion, USE_JWT_ASSERTION);
                if (dialog.IsButtonChecked(USE_JWT_ASSERTION))
                {
                    store(Keys::Auth_KID, JWT_KEY_ID);
                    configuration.GetJWTKeyConfig().SetUid(ReadTrimmedControlText(dialog, JWT_KEY_PATH));
                    configuration.GetJWTKeyConfig().SetPwd(ReadTrimmedControlText(dialog, JWT_KEY_PASSWORD));
                }
                else
                {
                    storeCheck(Keys::OAuthIgnoreDriverNoPrompt, IGNORE_NO_PROMPT);
                }
                storeDiscovery();
                store(Keys::Auth_Scope, SCOPE);
                break;
            case FLOW_BROWSER:
                storeCheck(Keys::OAuthIgnoreDriverNoPrompt, IGNORE_NO_PROMPT);
                oauth.GetClientSecretConfig().SetUid(StoredText(dialog, CLIENT_ID));
                // The scope and discovery boxes are offered for this flow: what is typed there
                // is kept too.
                store(Keys::Auth_Scope, SCOPE);
                storeDiscovery();
                break;
            case FLOW_AZURE_MANAGED_IDENTITY:
                oauth.GetClientSecretConfig().SetUid(StoredText(dialog, CLIENT_ID));
                store(Keys::azure_workspace_resource_id, WORKSPACE_RESOURCE_ID);
                storeDiscovery();
                break;
            default:
                oauth.GetTokenConfig().SetPwd(StoredText(dialog, ACCESS_TOKEN));
                storeDiscovery();
                break;
        }
    }
}
