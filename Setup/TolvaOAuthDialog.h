#pragma once

#include <cstdint>

#include "Setup/TolvaSetupDialogBase.h"

namespace Kelvo::Tolva
{
    /// "OAuth Options": one of the four OAuth flows and what it needs (access token, client
    /// credentials or a JWT assertion, scope, discovery endpoint, workspace resource). Only
    /// the chosen flow's fields are enabled; OK writes that flow's keys and leaves the others.
    class TolvaOAuthDialog : public TolvaSetupDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 146;

        static constexpr std::int32_t PASSWORD_OPTIONS = 1131;
        static constexpr std::int32_t CLIENT_ID = 1133;
        static constexpr std::int32_t CLIENT_SECRET = 1134;
        static constexpr std::int32_t SCOPE = 1135;
        static constexpr std::int32_t WORKSPACE_RESOURCE_ID = 1146;
        static constexpr std::int32_t FLOW = 1151;
        static constexpr std::int32_t ACCESS_TOKEN = 1152;
        static constexpr std::int32_t ACCESS_TOKEN_LABEL = 1154;
        static constexpr std::int32_t IGNORE_NO_PROMPT = 1166;
        static constexpr std::int32_t USE_JWT_ASSERTION = 1167;
        static constexpr std::int32_t JWT_KEY_ID = 1168;
        static constexpr std::int32_t JWT_KEY_PATH = 1169;
        static constexpr std::int32_t JWT_KEY_PASSWORD = 1170;
        static constexpr std::int32_t JWT_BROWSE = 1174;
        static constexpr std::int32_t OIDC_ENDPOINT = 1175;
        static constexpr std::int32_t USE_OIDC_DISCOVERY = 1176;
        static constexpr std::int32_t JWT_PASSWORD_OPTIONS = 1177;

        explicit TolvaOAuthDialog(TolvaConfiguration* in_configuration) : TolvaSetupDialogBase(in_configuration)
        {
        }

        /// Runs the dialog modally over the parent; the dialog's result.
        std::intptr_t DoModal(void* in_parentWindow);

    protected:
        const char* GetDialogClassName() const override
        {
            return "TolvaOAuthDialog";
        }

        void Initialize() override;
        void DoOkAction() override;
        void OnCommand(std::int32_t in_id, std::int32_t in_notification) override;

    private:
        void UpdateControlStates();

        void* m_parentWindow = nullptr;
        std::int32_t m_flow = 0;
    };
}
