#pragma once

#include "DriverConfig/TDCConfiguration.h"
#include "Setup/TolvaConfigurationDialog.h"

namespace Kelvo::DriverConfig
{
    /// The main setup dialog over the driver-wide settings: no DSN name, description, host,
    /// port or database; no user name or password either, since driver-wide values fill every
    /// user's connection.
    class TDCConfigurationDialog : public Tolva::TolvaConfigurationDialog
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1092;
        static constexpr std::int32_t OCI_TEMPLATE_ID = 1139;

        TDCConfigurationDialog(TDCConfiguration* in_configuration, Support::ILogger* in_logger);

        std::intptr_t DoModal(void* in_parentWindow) override;

        kelvo_wstring GetControlText(std::int32_t in_controlId, const kelvo_wstring& in_default) override;
        void SetControlText(std::int32_t in_controlId, const kelvo_wstring& in_text) override;
        void EnableControl(std::int32_t in_controlId) override;
        bool IsControlRequired(std::int32_t in_controlId) override
        {
            return IsControlSupported(in_controlId);
        }
        void SetControlTextLimit(std::int32_t in_controlId, std::int32_t in_limit) override;
        bool ValidateHost() override
        {
            return true;
        }
        bool ValidatePort(std::int32_t /* in_authMech */) override
        {
            return true;
        }

        /// False for the host and port, the user name, password and their options, and, when
        /// service discovery is suppressed, the discovery mode and namespace.
        static bool IsControlSupported(std::int32_t in_controlId);
    };
}
