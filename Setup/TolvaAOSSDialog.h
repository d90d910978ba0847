#pragma once

#include <cstdint>

#include "Setup/TolvaOptionsDialogBase.h"

namespace Kelvo::Tolva
{
    /// "AOSS Options": how the driver signs in to the status endpoints of AOSS service
    /// discovery (no authentication, or a user name and password), with the password's
    /// encryption options and the endpoint's TLS options. Writes the configuration on OK.
    class TolvaAOSSDialog : public TolvaOptionsDialogBase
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

    private:
        explicit TolvaAOSSDialog(TolvaConfiguration& io_configuration) :
            TolvaOptionsDialogBase(io_configuration, "TolvaAOSSDialog")
        {
        }

        void Initialize() override;
        void DoOkAction() override;
        bool OnCommand(std::int32_t in_id, std::int32_t in_notification) override;
        void CheckEnableButtons();
    };
}
