#include "Setup/TolvaSSLDialog.h"

#include <map>

#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLDialog.h"

namespace Kelvo::Tolva
{
    namespace
    {
        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;
        using D = TolvaSSLDialog;

        constexpr Support::DialogItemTemplate SSL_ITEMS[] = {
            {D::ENABLE_SSL, DialogControlKind::CHECK_BOX, u"Enable SSL", 7, 7, 150, 10, Flags::NONE},
            {D::ALLOW_HOST_NAME_CN_MISMATCH, DialogControlKind::CHECK_BOX, u"Allow Common Name Host Name Mismatch", 17, 21,
             160, 10, Flags::NONE},
            {D::ALLOW_SELF_SIGNED, DialogControlKind::CHECK_BOX, u"Allow Self-signed Server Certificate", 17, 35, 160, 10,
             Flags::NONE},
            {D::USE_SYSTEM_TRUST_STORE, DialogControlKind::CHECK_BOX, u"Use System Trust Store", 17, 49, 150, 10, Flags::NONE},
            {D::CHECK_CERT_REVOCATION, DialogControlKind::CHECK_BOX, u"Check Certificate Revocation", 27, 63, 150, 10,
             Flags::NONE},
            {D::ACCEPT_UNDETERMINED_REVOCATION, DialogControlKind::CHECK_BOX, u"Accept Undetermined Revocation", 27, 77, 150,
             10, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Trusted Certificates", 17, 94, 80, 8, Flags::NONE},
            {D::TRUSTED_CERTS, DialogControlKind::EDIT, u"", 17, 105, 190, 14, Flags::AUTO_SCROLL},
            {D::BROWSE_TRUSTED_CERTS, DialogControlKind::PUSH_BUTTON, u"Browse...", 212, 105, 50, 14, Flags::NONE},
            {D::MIN_TLS_LABEL, DialogControlKind::LABEL, u"Minimum TLS Version:", 17, 127, 80, 8, Flags::NONE},
            {D::MIN_TLS, DialogControlKind::DROP_DOWN_LIST, u"", 100, 125, 60, 60, Flags::SORTED},
            {D::TWO_WAY_SSL, DialogControlKind::CHECK_BOX, u"Two-way SSL", 7, 147, 150, 10, Flags::NONE},
            {D::CLIENT_CERT_LABEL, DialogControlKind::LABEL, u"Client Certificate File", 17, 161, 90, 8, Flags::NONE},
            {D::CLIENT_CERT, DialogControlKind::EDIT, u"", 17, 172, 190, 14, Flags::AUTO_SCROLL},
            {D::BROWSE_CLIENT_CERT, DialogControlKind::PUSH_BUTTON, u"Browse...", 212, 172, 50, 14, Flags::NONE},
            {D::CLIENT_KEY_LABEL, DialogControlKind::LABEL, u"Client Private Key File", 17, 190, 90, 8, Flags::NONE},
            {D::CLIENT_KEY, DialogControlKind::EDIT, u"", 17, 201, 190, 14, Flags::AUTO_SCROLL},
            {D::BROWSE_CLIENT_KEY, DialogControlKind::PUSH_BUTTON, u"Browse...", 212, 201, 50, 14, Flags::NONE},
            {D::CLIENT_KEY_PASSWORD_LABEL, DialogControlKind::LABEL, u"Client Private Key Password", 17, 219, 100, 8,
             Flags::NONE},
            {D::CLIENT_KEY_PASSWORD, DialogControlKind::EDIT, u"", 17, 230, 130, 14, Flags::PASSWORD | Flags::AUTO_SCROLL},
            {D::PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Password Options...", 152, 230, 80, 14, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 156, 252, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 212, 252, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate SSL_TEMPLATE{D::TEMPLATE_ID, u"SSL Options", 270, 272, SSL_ITEMS};

        /// Mechanisms that decide TLS themselves: user name only and the HDInsight emulator
        /// never use it, the HDInsight service always does.
        constexpr std::int32_t AUTH_USER_NAME = 2;
        constexpr std::int32_t AUTH_HDINSIGHT_EMULATOR = 5;
        constexpr std::int32_t AUTH_HDINSIGHT_SERVICE = 6;

        bool IsOCIServerType(std::int32_t in_serverType)
        {
            return (4 == in_serverType) || (5 == in_serverType);
        }
    }

    TolvaSSLDialog::TolvaSSLDialog(TolvaConfiguration* in_configuration, std::int32_t in_serverType,
                                   std::int32_t in_authMech, bool in_fromConnectionDialog) :
        TolvaSetupDialogBase(in_configuration),
        m_serverType(in_serverType),
        m_authMech(in_authMech),
        m_fromConnectionDialog(in_fromConnectionDialog)
    {
    }

    std::intptr_t TolvaSSLDialog::DoModal(void* in_owner)
    {
        m_owner = in_owner;
        return RunDialog(SSL_TEMPLATE, in_owner);
    }

    void TolvaSSLDialog::OnCommand(std::int32_t in_id, std::int32_t /* in_notification */)
    {
        Support::Dialog& dialog = *m_dialog;
        switch (in_id)
        {
            case BROWSE_TRUSTED_CERTS: ChooseFile(dialog, TRUSTED_CERTS); break;
            case BROWSE_CLIENT_CERT: ChooseFile(dialog, CLIENT_CERT); break;
            case BROWSE_CLIENT_KEY: ChooseFile(dialog, CLIENT_KEY); break;
            case PASSWORD_OPTIONS:
                if (DriverSupport::DSUidPwdConfiguration* const passPhrase =
                        m_configuration->GetSSLConfig().GetClientKeyPwdConfiguration())
                {
                    DriverSupport::DSPwdOptionsDialog::Show(dialog.GetHandle(), *passPhrase);
                }
                break;
            default: break;
        }
        CheckEnableButtons();
    }

    void TolvaSSLDialog::Initialize()
    {
        Support::Dialog& dialog = *m_dialog;
        DriverSupport::DSSSLConfiguration& ssl = m_configuration->GetSSLConfig();
        bool enabled = DriverSupport::IsSwitchOn(ssl.GetSsl());
        if ((AUTH_USER_NAME == m_authMech) || (AUTH_HDINSIGHT_EMULATOR == m_authMech))
        {
            enabled = false;
        }
        else if (AUTH_HDINSIGHT_SERVICE == m_authMech)
        {
            enabled = true;
        }
        dialog.CheckButton(ENABLE_SSL, enabled);
        dialog.CheckButton(ALLOW_SELF_SIGNED,
                           (AUTH_HDINSIGHT_SERVICE != m_authMech) && DriverSupport::IsSwitchOn(ssl.GetAllowSelfSignedServerCert()));
        dialog.CheckButton(CHECK_CERT_REVOCATION, DriverSupport::IsSwitchOn(ssl.GetCheckCertRevocation()));
        dialog.CheckButton(ACCEPT_UNDETERMINED_REVOCATION, DriverSupport::IsSwitchOn(ssl.GetAcceptUndeterminedRevocation()));
        dialog.CheckButton(ALLOW_HOST_NAME_CN_MISMATCH, DriverSupport::IsSwitchOn(ssl.GetAllowHostNameCNMismatch()));
        dialog.CheckButton(USE_SYSTEM_TRUST_STORE, DriverSupport::IsSwitchOn(ssl.GetUseSystemTrustStore()));
        dialog.CheckButton(TWO_WAY_SSL, DriverSupport::IsSwitchOn(ssl.GetTwoWaySSL()));
        const kelvo_wstring& trusted = ssl.GetTrustedCerts();
        DriverSupport::SetDialogItemText(dialog, TRUSTED_CERTS,
                                         (0 == trusted.GetLength()) ? TolvaUtils::GetDefaultTrustedCertsFile() : trusted);
        DriverSupport::SetDialogItemText(dialog, CLIENT_CERT, ssl.GetClientCert());
        DriverSupport::SetDialogItemText(dialog, CLIENT_KEY, ssl.GetClientPrivateKeyFile());
        DriverSupport::SetDialogItemText(dialog, CLIENT_KEY_PASSWORD, ssl.GetClientPrivateKeyPassword());
        DriverSupport::FillMinTlsList(dialog, MIN_TLS, ssl.GetMinTlsVer(), false);
        CheckEnableButtons();
    }

    void TolvaSSLDialog::CheckEnableButtons()
    {
        Support::Dialog& dialog = *m_dialog;
        std::map<std::int32_t, bool> enabled;
        for (const std::int32_t id : {ENABLE_SSL, USE_SYSTEM_TRUST_STORE, BROWSE_TRUSTED_CERTS, TRUSTED_CERTS,
                                      ALLOW_HOST_NAME_CN_MISMATCH, ALLOW_SELF_SIGNED, TWO_WAY_SSL, CLIENT_CERT,
                                      BROWSE_CLIENT_CERT, CLIENT_KEY, BROWSE_CLIENT_KEY, CLIENT_KEY_PASSWORD, PASSWORD_OPTIONS,
                                      CHECK_CERT_REVOCATION, ACCEPT_UNDETERMINED_REVOCATION, MIN_TLS,
                                      Support::DialogCodes::IDOK})
        {
            enabled[id] = true;
        }
        const auto disable = [&enabled](std::initializer_list<std::int32_t> in_ids) {
            for (const std::int32_t id : in_ids)
            {
                enabled[id] = false;
            }
        };
        const bool ssl = dialog.IsButtonChecked(ENABLE_SSL);
        if (IsOCIServerType(m_serverType) || (AUTH_USER_NAME == m_authMech) || (AUTH_HDINSIGHT_EMULATOR == m_authMech) ||
            (AUTH_HDINSIGHT_SERVICE == m_authMech))
        {
            disable({ENABLE_SSL});
        }
        if (AUTH_HDINSIGHT_SERVICE == m_authMech)
        {
            disable({ALLOW_SELF_SIGNED});
        }
        if (m_fromConnectionDialog)
        {
            disable({PASSWORD_OPTIONS});
        }
        if (!ssl)
        {
            disable({CHECK_CERT_REVOCATION, ACCEPT_UNDETERMINED_REVOCATION, USE_SYSTEM_TRUST_STORE, BROWSE_TRUSTED_CERTS,
                     TRUSTED_CERTS, ALLOW_HOST_NAME_CN_MISMATCH, ALLOW_SELF_SIGNED, TWO_WAY_SSL, MIN_TLS});
        }
        if (IsOCIServerType(m_serverType))
        {
            disable({TWO_WAY_SSL});
        }
        if (dialog.IsButtonChecked(USE_SYSTEM_TRUST_STORE))
        {
            disable({BROWSE_TRUSTED_CERTS, TRUSTED_CERTS});
        }
        else
        {
            disable({CHECK_CERT_REVOCATION, ACCEPT_UNDETERMINED_REVOCATION});
        }
        if (ssl && dialog.IsButtonChecked(TWO_WAY_SSL))
        {
            if (dialog.GetItemText(CLIENT_CERT).empty() || dialog.GetItemText(CLIENT_KEY).empty())
            {
                disable({Support::DialogCodes::IDOK});
            }
        }
        else
        {
            disable({CLIENT_CERT, BROWSE_CLIENT_CERT, CLIENT_KEY, BROWSE_CLIENT_KEY, CLIENT_KEY_PASSWORD, PASSWORD_OPTIONS});
        }
        if (!m_fieldsEditable)
        {
            disable({CHECK_CERT_REVOCATION, ACCEPT_UNDETERMINED_REVOCATION, BROWSE_TRUSTED_CERTS, TRUSTED_CERTS,
                     ALLOW_HOST_NAME_CN_MISMATCH, ALLOW_SELF_SIGNED, TWO_WAY_SSL, CLIENT_KEY_PASSWORD, PASSWORD_OPTIONS});
        }
        for (const auto& [id, on] : enabled)
        {
            dialog.EnableItem(id, on);
        }
    }

    void TolvaSSLDialog::DoOkAction()
    {
        Support::Dialog& dialog = *m_dialog;
        DriverSupport::DSSSLConfiguration& ssl = m_configuration->GetSSLConfig();
        const bool enabled = dialog.IsButtonChecked(ENABLE_SSL);
        ssl.SetSsl(DriverSupport::SwitchText(enabled), false);
        if (!enabled)
        {
            return;
        }
        ssl.SetTrustedCerts(ReadTrimmedControlText(dialog, TRUSTED_CERTS));
        ssl.SetAllowHostNameCNMismatch(DriverSupport::SwitchText(dialog.IsButtonChecked(ALLOW_HOST_NAME_CN_MISMATCH)));
        ssl.SetAllowSelfSignedServerCert(DriverSupport::SwitchText(dialog.IsButtonChecked(ALLOW_SELF_SIGNED)));
        ssl.SetUseSystemTrustStore(DriverSupport::SwitchText(dialog.IsButtonChecked(USE_SYSTEM_TRUST_STORE)));
        ssl.SetCheckCertRevocation(DriverSupport::SwitchText(dialog.IsButtonChecked(CHECK_CERT_REVOCATION)));
        ssl.SetAcceptUndeterminedRevocation(DriverSupport::SwitchText(dialog.IsButtonChecked(ACCEPT_UNDETERMINED_REVOCATION)));
        DriverSupport::StoreMinTls(dialog, MIN_TLS, ssl);
        const bool twoWay = dialog.IsButtonChecked(TWO_WAY_SSL);
        ssl.SetTwoWaySSL(DriverSupport::SwitchText(twoWay));
        if (twoWay)
        {
            ssl.SetClientCert(ReadTrimmedControlText(dialog, CLIENT_CERT));
            ssl.SetClientPrivateKeyFile(ReadTrimmedControlText(dialog, CLIENT_KEY));
            ssl.SetClientPrivateKeyPassword(ReadTrimmedControlText(dialog, CLIENT_KEY_PASSWORD));
        }
    }
}
