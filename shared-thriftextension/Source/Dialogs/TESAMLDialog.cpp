/*
 * Runs the modal "SAML Options" dialog, which edits switches in a DSN configuration owned by the
 * caller. Show builds the dialog object and blocks in RunModal; meanwhile OnMessage sends the
 * opening message to Initialize and CheckEnableButtons, and commands to the enable, OK or cancel
 * handler. The configuration is read when the dialog opens and is written only by DoOkAction, so
 * cancelling leaves it unchanged. The opening message sets m_dialog, and the handlers use it
 * without a null check, so they must not run earlier. Reading and storing share one default for
 * each switch.
 */
#include "shared-thriftextension/Source/Dialogs/TESAMLDialog.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SAML_DIALOG_CLASS = "TESAMLDialog";

        /// The SAML switches and how the connection reads each when it is absent.
        constexpr const char16_t* SSO_IGNORE_KEY = Keys::SSOIgnoreDriverNoPrompt.m_name;
        // An absent or empty value shows as a ticked box, and OK then writes "1" for it even if
        // the user touched nothing.
        constexpr bool SSO_IGNORE_DEFAULT = true;
        constexpr const char16_t* COOKIE_CACHING_KEY = Keys::EnableSamlCookieCaching.m_name;
        constexpr bool COOKIE_CACHING_DEFAULT = false;
        constexpr bool ROUTING_DEFAULT = false;

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        // The label has id -1 because no handler addresses it. The routing text here is the
        // fallback for a caller that passes a routing key but no caption.
        constexpr Support::DialogItemTemplate SAML_ITEMS[] = {
            {-1, DialogControlKind::LABEL, u"Authentication Flow:", 4, 6, 68, 8, Flags::NONE},
            {TESAMLDialog::AUTH_FLOW, DialogControlKind::DROP_DOWN_LIST, u"", 89, 3, 144, 30, Flags::NONE},
            {TESAMLDialog::IGNORE_NO_PROMPT, DialogControlKind::CHECK_BOX, u"Ignore SQL_DRIVER_NOPROMPT", 89, 20, 150, 18, Flags::NONE},
            {TESAMLDialog::COOKIE_CACHING, DialogControlKind::CHECK_BOX, u"Enable Auth Cookie Caching", 89, 34, 150, 18, Flags::NONE},
            {TESAMLDialog::ROUTING, DialogControlKind::CHECK_BOX, u"Enable Routing To Same Server Instance", 89, 48, 150, 18,
             Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 126, 70, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 182, 70, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate SAML_TEMPLATE{TESAMLDialog::TEMPLATE_ID, u"SAML Options", 241, 88, SAML_ITEMS};
    }

    bool ReadsAsTrue(const Support::kelvo_wstring& in_value, bool in_default)
    {
        // The conditional binds looser than ||, so null and empty values both take the default.
        // The null test comes first, so GetLength is not asked of a null string.
        return in_value.IsNull() || (0 == in_value.GetLength()) ? in_default
                                                                  : DriverSupport::DSConnectionUtils::IsTrueSettingText(in_value);
    }

    Support::kelvo_wstring SwitchValueToStore(const Support::kelvo_wstring& in_stored, bool in_default, bool in_checked)
    {
        // An absent value is written out even when the box shows its default, so the choice no
        // longer depends on that default. A stored "no" reads as false: it stays "no" while the
        // box is clear and becomes "1" once it is ticked.
        if (!in_stored.IsNull() && (0 != in_stored.GetLength()) && (ReadsAsTrue(in_stored, in_default) == in_checked))
        {
            return in_stored;
        }
        return Support::kelvo_wstring(in_checked ? u"1" : u"0");
    }

    // Keeps a reference to the configuration, which must outlive this object. The UTF-8 key and
    // caption are converted once, as the configuration and control calls take wide strings.
    TESAMLDialog::TESAMLDialog(DriverSupport::DSDSNConfiguration& io_configuration, const std::string& in_routingKey,
                               const std::string& in_routingCaption) :
        m_configuration(io_configuration),
        m_routingKey(Support::kelvo_wstring::CreateFromUTF8(in_routingKey)),
        m_routingCaption(Support::kelvo_wstring::CreateFromUTF8(in_routingCaption))
    {
    }

    bool TESAMLDialog::Show(void* in_owner, DriverSupport::DSDSNConfiguration* io_configuration, const std::string& in_routingKey,
                            const std::string& in_routingCaption)
    {
        // This test must stay ahead of the entrance log, which takes its logger from the
        // configuration.
        if (nullptr == io_configuration)
        {
            return false;
        }
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration->GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS);
        TESAMLDialog dialog(*io_configuration, in_routingKey, in_routingCaption);
        return Support::IsDialogAccepted(Support::Dialog::RunModal(SAML_TEMPLATE, in_owner, dialog));
    }

    bool TESAMLDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                 std::int32_t in_notification)
    {
        return DriverSupport::RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS,
            [&] {
                // m_dialog has to be set first because both calls use it. CheckEnableButtons comes
                // last because it reads the cookie box that Initialize has just set.
                m_dialog = &io_dialog;
                Initialize();
                CheckEnableButtons();
            },
            [&](std::int32_t in_command, std::int32_t /* in_commandNotification */) {
                switch (in_command)
                {
                    case COOKIE_CACHING: CheckEnableButtons(); break;
                    case Support::DialogCodes::IDOK: DoOkAction(); break;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); break;
                    // Other commands count as unhandled. That covers clicks on the remaining two
                    // boxes, whose state is not needed until OK.
                    default: return false;
                }
                return true;
            });
    }

    void TESAMLDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        DriverSupport::CenterDialog(dialog);
        dialog.ResetContent(AUTH_FLOW);
        dialog.AddString(AUTH_FLOW, u"browser");
        dialog.AddString(AUTH_FLOW, u"token");
        dialog.SetCurSel(AUTH_FLOW, 0);
        dialog.CheckButton(IGNORE_NO_PROMPT,
                           ReadsAsTrue(m_configuration.GetValue(Support::kelvo_wstring(SSO_IGNORE_KEY)), SSO_IGNORE_DEFAULT));
        dialog.CheckButton(COOKIE_CACHING,
                           ReadsAsTrue(m_configuration.GetValue(Support::kelvo_wstring(COOKIE_CACHING_KEY)), COOKIE_CACHING_DEFAULT));
        // Without a key there is no setting to show or store. CheckEnableButtons and DoOkAction
        // make the same length test, and the three must stay in step.
        if (0 == m_routingKey.GetLength())
        {
            dialog.ShowItem(ROUTING, false);
            return;
        }
        if (0 != m_routingCaption.GetLength())
        {
            DriverSupport::SetDialogItemText(dialog, ROUTING, m_routingCaption);
        }
        dialog.CheckButton(ROUTING, ReadsAsTrue(m_configuration.GetValue(m_routingKey), ROUTING_DEFAULT));
    }

    void TESAMLDialog::CheckEnableButtons()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS);
        // The flow list is display only: it stays disabled in every state, and DoOkAction does not
        // store it.
        m_dialog->EnableItem(AUTH_FLOW, false);
        if (0 != m_routingKey.GetLength())
        {
            // Routing can be changed only while cookie caching is ticked; clearing that box
            // disables this one but keeps its tick.
            m_dialog->EnableItem(ROUTING, m_dialog->IsButtonChecked(COOKIE_CACHING));
        }
    }

    void TESAMLDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        const auto store = [&](const Support::kelvo_wstring& in_key, bool in_default, std::int32_t in_box) {
            // The stored text is fetched again here so that SwitchValueToStore can keep its
            // spelling when the meaning has not changed.
            m_configuration.SetValue(in_key, SwitchValueToStore(m_configuration.GetValue(in_key), in_default, dialog.IsButtonChecked(in_box)));
        };
        store(Support::kelvo_wstring(SSO_IGNORE_KEY), SSO_IGNORE_DEFAULT, IGNORE_NO_PROMPT);
        store(Support::kelvo_wstring(COOKIE_CACHING_KEY), COOKIE_CACHING_DEFAULT, COOKIE_CACHING);
        if (0 != m_routingKey.GetLength())
        {
            // Stored even while the box is disabled.
            store(m_routingKey, ROUTING_DEFAULT, ROUTING);
        }
        // All values are written before the dialog ends, so they are in the configuration when
        // Show returns.
        dialog.EndDialog(1);
    }

    void TESAMLDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), TE_NAMESPACE, SAML_DIALOG_CLASS);
        m_dialog->EndDialog(0);
    }
}
