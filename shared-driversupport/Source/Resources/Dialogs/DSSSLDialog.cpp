/*
 * Runs the modal "SSL Options" dialog over a DSSSLConfiguration and supplies two helpers that fill
 * and read a minimum-TLS list. On initialization the stored settings are copied into the controls,
 * with defaults where nothing usable is stored. Clicks after that change only the controls and
 * which of them are enabled. OK writes the control states back through the configuration's setters
 * and closes the dialog; Cancel closes it without writing.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLDialog.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* SSL_DIALOG_CLASS = "DSSSLDialog";
        constexpr std::int32_t UNRESTRICTED = 4;
        /// TLS 1.2 when neither the product nor the DSN says otherwise.
        constexpr std::int32_t DEFAULT_MIN_TLS = 2;

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;
        using D = DSSSLDialog;

        // The ids tie these rows to the handlers below; the label with -1 is not addressed by
        // them. The revocation box is indented further (27 against 17) because it depends on the
        // system trust store. The lowest row ends at 134 + 14 = 148, inside the template height of
        // 154, so another row needs a taller template.
        constexpr Support::DialogItemTemplate SSL_ITEMS[] = {
            {D::ENABLE_SSL, DialogControlKind::CHECK_BOX, u"Enable SSL", 7, 7, 150, 10, Flags::NONE},
            {D::ALLOW_SELF_SIGNED, DialogControlKind::CHECK_BOX, u"Allow Self-signed Server Certificate", 17, 21, 150, 10,
             Flags::NONE},
            {D::ALLOW_HOST_NAME_CN_MISMATCH, DialogControlKind::CHECK_BOX, u"Allow Common Name Host Name Mismatch", 17, 35,
             160, 10, Flags::NONE},
            {D::USE_SYSTEM_TRUST_STORE, DialogControlKind::CHECK_BOX, u"Use System Trust Store", 17, 49, 150, 10, Flags::NONE},
            {D::CHECK_CERT_REVOCATION, DialogControlKind::CHECK_BOX, u"Check Certificate Revocation", 27, 63, 150, 10,
             Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Trusted Certificates:", 17, 80, 80, 8, Flags::NONE},
            {D::TRUSTED_CERTS, DialogControlKind::EDIT, u"", 17, 91, 170, 14, Flags::AUTO_SCROLL},
            {D::BROWSE, DialogControlKind::PUSH_BUTTON, u"Browse...", 192, 91, 50, 14, Flags::NONE},
            {D::MIN_TLS_LABEL, DialogControlKind::LABEL, u"Minimum TLS Version:", 17, 113, 80, 8, Flags::NONE},
            {D::MIN_TLS, DialogControlKind::DROP_DOWN_LIST, u"", 100, 111, 60, 60, Flags::SORTED},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 136, 134, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 192, 134, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate SSL_TEMPLATE{D::TEMPLATE_ID, u"SSL Options", 250, 154, SSL_ITEMS};

        // The text must equal an entry added by FillMinTlsList, because the selection is made by
        // text. Code 4 is turned into text here, without GetMinTlsText.
        kelvo_wstring VersionText(std::int32_t in_code)
        {
            return (UNRESTRICTED == in_code) ? kelvo_wstring(u"unrestricted")
                                             : kelvo_wstring::CreateFromUTF8(DSSSLHelperMethods::GetMinTlsText(in_code));
        }
    }

    void FillMinTlsList(Support::Dialog& io_dialog, std::int32_t in_listId, const kelvo_wstring& in_stored,
                        bool in_offerUnrestricted)
    {
        io_dialog.ResetContent(in_listId);
        // OpenSSL 3 speaks TLS 1.3: a DSN that asks for it is shown as it is.
        for (const char16_t* version : {u"1.0", u"1.1", u"1.2", u"1.3"})
        {
            io_dialog.AddString(in_listId, version);
        }
        if (in_offerUnrestricted)
        {
            io_dialog.AddString(in_listId, u"unrestricted");
        }
        // The version is settled in steps, each starting from the result of the one before: the
        // built-in default, then the product's setting, then the stored text.
        std::int32_t productVersion = DEFAULT_MIN_TLS;
        DSSSLHelperMethods::GetProductMinTls(productVersion);
        std::int32_t version = productVersion;
        DSSSLHelperMethods::ParseMinTls(in_stored, version);
        // Code 4 would name an entry that this list lacks, so the product's version is selected in
        // its place: with product version 2, a stored 4 is shown as TLS 1.2.
        if ((UNRESTRICTED == version) && !in_offerUnrestricted)
        {
            version = productVersion;
        }
        SelectListText(io_dialog, in_listId, VersionText(version));
    }

    void StoreMinTls(Support::Dialog& in_dialog, std::int32_t in_listId, DSSSLConfiguration& io_configuration)
    {
        // What gets stored is the entry's text, such as "1.2" or "unrestricted", not its code;
        // FillMinTlsList parses that text the next time.
        const kelvo_wstring selected = GetSelectedListText(in_dialog, in_listId);
        if (0 != selected.GetLength())
        {
            io_configuration.SetMinTlsVer(selected);
        }
    }

    bool DSSSLDialog::Show(void* in_owner, DSSSLConfiguration& io_configuration, bool in_sslChangeable)
    {
        DSSSLDialog dialog(io_configuration, in_sslChangeable);
        return Support::IsDialogAccepted(Support::Dialog::RunModal(SSL_TEMPLATE, in_owner, dialog));
    }

    bool DSSSLDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                std::int32_t in_notification)
    {
        return RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), DS_NAMESPACE, SSL_DIALOG_CLASS,
            [&] {
                // m_dialog has to be set first, as the two methods called next dereference it.
                // CheckEnableButtons follows Initialize because it works from the check marks set
                // there.
                m_dialog = &io_dialog;
                Initialize();
                CheckEnableButtons();
            },
            [&](std::int32_t in_command, std::int32_t /* in_commandNotification */) {
                switch (in_command)
                {
                    case Support::DialogCodes::IDOK: DoOkAction(); break;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); break;
                    case ENABLE_SSL:
                        // Set on every "Enable SSL" command and not reset, so clicking twice, back
                        // to the original state, still counts as an explicit choice.
                        m_sslChanged = true;
                        CheckEnableButtons();
                        break;
                    // These two boxes and "Enable SSL" decide what is enabled. The remaining check
                    // boxes fall to the default case and are reported as not handled; their state
                    // is read on OK.
                    case ALLOW_SELF_SIGNED:
                    case USE_SYSTEM_TRUST_STORE: CheckEnableButtons(); break;
                    case BROWSE: BrowseForFile(io_dialog, TRUSTED_CERTS, nullptr, m_configuration.GetLog()); break;
                    default: return false;
                }
                return true;
            });
    }

    void DSSSLDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, SSL_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        CenterDialog(dialog);
        struct Box
        {
            std::int32_t m_id;
            const char* m_name;
            const kelvo_wstring& m_stored;
            bool m_default;
        };
        // The system store and revocation boxes take their defaults from the product, the same
        // source that GetDefaultDriverProperties uses, so keep the two places in step.
        const Box boxes[] = {
            {ENABLE_SSL, "SSL", m_configuration.GetSsl(), false},
            {ALLOW_HOST_NAME_CN_MISMATCH, "AllowHostNameCNMismatch", m_configuration.GetAllowHostNameCNMismatch(), false},
            {ALLOW_SELF_SIGNED, "AllowSelfSignedServerCert", m_configuration.GetAllowSelfSignedServerCert(), false},
            {USE_SYSTEM_TRUST_STORE, "UseSystemTrustStore", m_configuration.GetUseSystemTrustStore(),
             DSProductSettings::UseSystemTrustStore()},
            {CHECK_CERT_REVOCATION, "CheckCertRevocation", m_configuration.GetCheckCertRevocation(),
             DSProductSettings::IsCheckCertRevocationEnabled()},
        };
        for (const Box& box : boxes)
        {
            // The default stands unless the stored text is exactly "1" or "0". With a default of
            // true, "0" clears the box, an empty value leaves it checked, and "yes" leaves it
            // checked but logs a warning.
            bool checked = box.m_default;
            if (box.m_stored == kelvo_wstring(u"1") || box.m_stored == kelvo_wstring(u"0"))
            {
                checked = box.m_stored == kelvo_wstring(u"1");
            }
            else if (!box.m_stored.IsNull() && (0 != box.m_stored.GetLength()))
            {
                KELVO_LOG_WARNING(m_configuration.GetLog(), DS_NAMESPACE, SSL_DIALOG_CLASS,
                                  "Connection string contains invalid data type: %s.", box.m_name);
            }
            dialog.CheckButton(box.m_id, checked);
        }
        dialog.EnableItem(ENABLE_SSL, m_sslChangeable);
        // Comes after the loop and the EnableItem call above so that it overrides both. With a
        // stored "0" the box is still shown checked, and OK then stores the switch as on.
        if (m_configuration.IsForcedSSL())
        {
            dialog.CheckButton(ENABLE_SSL, true);
            dialog.EnableItem(ENABLE_SSL, false);
        }

        kelvo_wstring trusted = m_configuration.GetTrustedCerts();
        if (trusted.IsNull() || (0 == trusted.GetLength()))
        {
            // The bundle beside the driver when there is one; otherwise the box stays empty,
            // which means the system bundle (no path to a missing file enters the DSN).
            trusted = DSProductSettings::GetBundledTrustedCertsFile();
        }
        SetDialogItemText(dialog, TRUSTED_CERTS, trusted);

        // DoOkAction repeats this test, so the hidden, unfilled list is not read there.
        if (m_configuration.IsEnableMinTlsDlgElement())
        {
            FillMinTlsList(dialog, MIN_TLS, m_configuration.GetMinTlsVer(), DSSSLHelperMethods::IsSsl2AndSsl3Allowed());
        }
        else
        {
            dialog.ShowItem(MIN_TLS_LABEL, false);
            dialog.ShowItem(MIN_TLS, false);
        }
    }

    // Changes only what is enabled, not check marks or text. "Enable SSL" is left out because
    // Initialize decides once whether it may be changed.
    void DSSSLDialog::CheckEnableButtons()
    {
        Support::Dialog& dialog = *m_dialog;
        const bool ssl = dialog.IsButtonChecked(ENABLE_SSL);
        const bool systemStore = dialog.IsButtonChecked(USE_SYSTEM_TRUST_STORE);
        for (const std::int32_t id : {ALLOW_HOST_NAME_CN_MISMATCH, ALLOW_SELF_SIGNED, USE_SYSTEM_TRUST_STORE, MIN_TLS})
        {
            dialog.EnableItem(id, ssl);
        }
        dialog.EnableItem(TRUSTED_CERTS, ssl && !systemStore);
        dialog.EnableItem(BROWSE, ssl && !systemStore);
        // Revocation checking is offered only with TLS on, the system store in use and self-signed
        // certificates refused. With all three boxes checked it is disabled; clearing "Allow
        // Self-signed Server Certificate" enables it.
        dialog.EnableItem(CHECK_CERT_REVOCATION, ssl && !dialog.IsButtonChecked(ALLOW_SELF_SIGNED) && systemStore);
    }

    // Disabled controls are stored as well, so turning TLS off keeps the other choices. Each
    // setter writes under the endpoint's own prefix, so values that were inherited through the
    // alias or shown as defaults become the endpoint's own entries after OK.
    void DSSSLDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, SSL_DIALOG_CLASS);
        Support::Dialog& dialog = *m_dialog;
        m_configuration.SetSsl(SwitchText(dialog.IsButtonChecked(ENABLE_SSL)), m_sslChanged);
        m_configuration.SetAllowHostNameCNMismatch(SwitchText(dialog.IsButtonChecked(ALLOW_HOST_NAME_CN_MISMATCH)));
        m_configuration.SetAllowSelfSignedServerCert(SwitchText(dialog.IsButtonChecked(ALLOW_SELF_SIGNED)));
        m_configuration.SetUseSystemTrustStore(SwitchText(dialog.IsButtonChecked(USE_SYSTEM_TRUST_STORE)));
        m_configuration.SetCheckCertRevocation(SwitchText(dialog.IsButtonChecked(CHECK_CERT_REVOCATION)));
        m_configuration.SetTrustedCerts(GetDialogItemText(dialog, TRUSTED_CERTS));
        if (m_configuration.IsEnableMinTlsDlgElement())
        {
            StoreMinTls(dialog, MIN_TLS, m_configuration);
        }
        dialog.EndDialog(Support::DialogCodes::IDOK);
    }

    void DSSSLDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, SSL_DIALOG_CLASS);
        // No setter has run by this point, so the configuration is as it was before Show.
        m_dialog->EndDialog(0);
    }
}
