#pragma once

#include <cstdint>

#include "Setup/TolvaSetupDialogBase.h"

namespace Kelvo::Tolva
{
    /// "Temporary Table Configuration": the WebHDFS settings of temporary-table emulation.
    /// Opened not editable it shows nothing and stores nothing.
    class TolvaTempTableConfigDialog : public TolvaSetupDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 142;
        static constexpr std::int32_t DIRECTORY = 1067;
        static constexpr std::int32_t TIME_TO_LIVE = 1068;
        static constexpr std::int32_t ENABLE = 1082;
        static constexpr std::int32_t HOST = 1100;
        static constexpr std::int32_t PORT = 1101;
        static constexpr std::int32_t USER = 1102;

        explicit TolvaTempTableConfigDialog(TolvaConfiguration* in_configuration) : TolvaSetupDialogBase(in_configuration)
        {
        }

        /// Runs the dialog modally over the owner; the dialog's result.
        std::intptr_t DoModal(void* in_owner);

    protected:
        const char* GetDialogClassName() const override
        {
            return "TolvaTempTableConfigDialog";
        }

        void Initialize() override;
        void DoOkAction() override;
        void OnCommand(std::int32_t in_id, std::int32_t in_notification) override;

    private:
        void CheckEnableButtons();
    };
}
