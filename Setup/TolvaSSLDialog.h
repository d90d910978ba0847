#pragma once

#include <cstdint>

#include "Setup/TolvaSetupDialogBase.h"

namespace Kelvo::Tolva
{
    /// "SSL Options" of the DSN's own server: TLS on or off, certificate checks, trusted
    /// certificates, the minimum version and two-way TLS with the client certificate, key and
    /// key pass phrase. What the main dialog chose (server type, mechanism) decides what may
    /// change. Writes the configuration's TLS page on its own OK.
    class TolvaSSLDialog : public TolvaSetupDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1091;
        static constexpr std::int32_t ALLOW_HOST_NAME_CN_MISMATCH = 1056;
        static constexpr std::int32_t TRUSTED_CERTS = 1057;
        static constexpr std::int32_t BROWSE_TRUSTED_CERTS = 1058;
        static constexpr std::int32_t TWO_WAY_SSL = 1103;
        static constexpr std::int32_t CLIENT_CERT = 1105;
        static constexpr std::int32_t CLIENT_CERT_LABEL = 1106;
        static constexpr std::int32_t ENABLE_SSL = 1107;
        static constexpr std::int32_t BROWSE_CLIENT_CERT = 1108;
        static constexpr std::int32_t CLIENT_KEY_LABEL = 1109;
        static constexpr std::int32_t CLIENT_KEY = 1110;
        static constexpr std::int32_t BROWSE_CLIENT_KEY = 1111;
        static constexpr std::int32_t CLIENT_KEY_PASSWORD_LABEL = 1112;
        static constexpr std::int32_t CLIENT_KEY_PASSWORD = 1113;
        static constexpr std::int32_t ALLOW_SELF_SIGNED = 1116;
        static constexpr std::int32_t CHECK_CERT_REVOCATION = 1117;
        static constexpr std::int32_t ACCEPT_UNDETERMINED_REVOCATION = 1119;
        static constexpr std::int32_t USE_SYSTEM_TRUST_STORE = 1125;
        static constexpr std::int32_t MIN_TLS_LABEL = 1127;
        static constexpr std::int32_t MIN_TLS = 1129;
        static constexpr std::int32_t PASSWORD_OPTIONS = 1131;

        /// in_serverType and in_authMech: what the main dialog has selected;
        /// in_fromConnectionDialog: opened from a connection's prompt.
        TolvaSSLDialog(TolvaConfiguration* in_configuration, std::int32_t in_serverType, std::int32_t in_authMech,
                       bool in_fromConnectionDialog);

        /// Runs the dialog modally over the owner; the dialog's result.
        std::intptr_t DoModal(void* in_owner);

    protected:
        const char* GetDialogClassName() const override
        {
            return "TolvaSSLDialog";
        }

        void Initialize() override;
        void DoOkAction() override;
        /// The choosers and the password options; then the enabling rules again.
        void OnCommand(std::int32_t in_id, std::int32_t in_notification) override;

    private:
        void CheckEnableButtons();

        std::int32_t m_serverType;
        std::int32_t m_authMech;
        bool m_fromConnectionDialog;
        void* m_owner = nullptr;
    };
}
