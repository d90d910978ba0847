#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// Fills a minimum-TLS list with "1.0" to "1.3" (and "unrestricted" when offered) and
    /// selects the stored version (over the product's, else TLS 1.2).
    void FillMinTlsList(Support::Dialog& io_dialog, std::int32_t in_listId, const kelvo_wstring& in_stored,
                        bool in_offerUnrestricted);

    /// Stores the selected minimum TLS version; with nothing selected the stored value stays
    /// (an empty text would lower the DSN to the product's minimum).
    void StoreMinTls(Support::Dialog& in_dialog, std::int32_t in_listId, DSSSLConfiguration& io_configuration);

    /// "SSL Options" for the TLS settings of an endpoint other than the DSN's own server (the
    /// AOSS status endpoint): TLS on or off, certificate checks, trusted certificates and the
    /// minimum version. Writes the configuration on its own OK.
    class DSSSLDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 19136;
        static constexpr std::int32_t ENABLE_SSL = 19131;
        static constexpr std::int32_t ALLOW_HOST_NAME_CN_MISMATCH = 19132;
        static constexpr std::int32_t ALLOW_SELF_SIGNED = 19133;
        static constexpr std::int32_t TRUSTED_CERTS = 19134;
        static constexpr std::int32_t BROWSE = 19135;
        static constexpr std::int32_t USE_SYSTEM_TRUST_STORE = 19137;
        static constexpr std::int32_t CHECK_CERT_REVOCATION = 19138;
        static constexpr std::int32_t MIN_TLS = 1005;
        static constexpr std::int32_t MIN_TLS_LABEL = 1006;

        /// True when the user confirmed with OK; in_sslChangeable: whether "Enable SSL" may be
        /// changed (a configuration that forces TLS never lets it).
        static bool Show(void* in_owner, DSSSLConfiguration& io_configuration, bool in_sslChangeable);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        DSSSLDialog(DSSSLConfiguration& io_configuration, bool in_sslChangeable) :
            m_configuration(io_configuration),
            m_sslChangeable(in_sslChangeable)
        {
        }

        void Initialize();
        void CheckEnableButtons();
        void DoOkAction();
        void DoCancelAction();

        DSSSLConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;
        bool m_sslChanged = false;
        bool m_sslChangeable;
    };
}
