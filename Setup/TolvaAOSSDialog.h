#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Tolva
{
    class TolvaConfiguration;

    /// "AOSS Options": how the driver signs in to the status endpoints of AOSS service
    /// discovery (no authentication, or a user name and password), with the password's
    /// encryption options and the endpoint's TLS options. Writes the configuration on OK.
    class TolvaAOSSDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1137;
        static constexpr std::int32_t AUTH_MECH = 1040;
        static constexpr std::int32_t USER = 1044;
        static constexpr std::int32_t PASSWORD = 1054;
        static constexpr std::int32_t SSL_OPTIONS = 1095;
        static constexpr std::int32_t PASSWORD_OPTIONS = 1131;

        /// True when the user confirmed with OK.
        static bool Show(void* in_owner, TolvaConfiguration& io_configuration);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        explicit TolvaAOSSDialog(TolvaConfiguration& io_configuration) : m_configuration(io_configuration)
        {
        }

        void Initialize();
        void CheckEnableButtons();
        void DoOkAction();
        void DoCancelAction();

        TolvaConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;
    };
}
