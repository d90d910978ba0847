#pragma once

#include <string>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace Kelvo::ThriftExtension
{
    /// "SAML Options": the SAML sign-in switches of a DSN, edited in its model; the routing
    /// check box only when the caller names its key.
    class TESAMLDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 8101;
        static constexpr std::int32_t AUTH_FLOW = 81002;
        static constexpr std::int32_t IGNORE_NO_PROMPT = 8102;
        static constexpr std::int32_t COOKIE_CACHING = 1000;
        static constexpr std::int32_t ROUTING = 1001;

        /// True when the user confirmed with OK. An empty routing key hides the routing box.
        static bool Show(void* in_owner, DriverSupport::DSDSNConfiguration* io_configuration, const std::string& in_routingKey,
                         const std::string& in_routingCaption);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        TESAMLDialog(DriverSupport::DSDSNConfiguration& io_configuration, const std::string& in_routingKey,
                     const std::string& in_routingCaption);

        void Initialize();
        void CheckEnableButtons();
        void DoOkAction();
        void DoCancelAction();

        DriverSupport::DSDSNConfiguration& m_configuration;
        Support::kelvo_wstring m_routingKey;
        Support::kelvo_wstring m_routingCaption;
        Support::Dialog* m_dialog = nullptr;
    };

    /// How the connection reads a switch of these dialogs: its own default when the value is
    /// absent or empty, else true for "1" or "true" only.
    bool ReadsAsTrue(const Support::kelvo_wstring& in_value, bool in_default);

    /// The value OK stores for a check box: the stored one when it already reads as the box
    /// shows (so "true" stays "true"), else "1" or "0".
    Support::kelvo_wstring SwitchValueToStore(const Support::kelvo_wstring& in_stored, bool in_default, bool in_checked);
}
