#pragma once

#include <cstdint>

#include "Setup/TolvaOptionsDialogBase.h"

namespace Kelvo::Tolva
{
    /// "ZooKeeper Options": the namespace of ZooKeeper service discovery. Writes the
    /// configuration on OK, which needs a namespace.
    class TolvaZkDialog : public TolvaOptionsDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1051;
        static constexpr std::int32_t ZK_NAMESPACE = 1087;

        /// True when the user confirmed with OK.
        static bool Show(void* in_owner, TolvaConfiguration& io_configuration);

    private:
        explicit TolvaZkDialog(TolvaConfiguration& io_configuration) :
            TolvaOptionsDialogBase(io_configuration, "TolvaZkDialog")
        {
        }

        void Initialize() override;
        void DoOkAction() override;
        bool OnCommand(std::int32_t in_id, std::int32_t in_notification) override;
        void CheckEnableButtons();
    };
}
