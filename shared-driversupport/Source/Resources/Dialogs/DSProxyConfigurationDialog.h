#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// "HTTP Proxy Options": whether a proxy is used, where, as whom, what it skips and how
    /// the driver signs in to it. Writes the proxy configuration on its own OK.
    class DSProxyConfigurationDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 37086;

        /// True when the user confirmed with OK.
        static bool Show(void* in_owner, DSProxyConfiguration& io_configuration);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        explicit DSProxyConfigurationDialog(DSProxyConfiguration& io_configuration) : m_configuration(io_configuration)
        {
        }

        void Initialize();
        void CheckEnableButtons();
        void SetUpAuthTypeControls();
        void UpdateAuthTypeControls();
        void DoOkAction();
        void DoCancelAction();

        DSProxyConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;
    };
}
