#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Tolva
{
    class TolvaConfiguration;

    /// "ZooKeeper Options": the namespace of ZooKeeper service discovery. Writes the
    /// configuration on OK, which needs a namespace.
    class TolvaZkDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1051;
        static constexpr std::int32_t ZK_NAMESPACE = 1087;

        /// True when the user confirmed with OK.
        static bool Show(void* in_owner, TolvaConfiguration& io_configuration);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        explicit TolvaZkDialog(TolvaConfiguration& io_configuration) : m_configuration(io_configuration)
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
