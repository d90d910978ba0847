#include "Setup/TolvaSetupDialogBase.h"

#include "Setup/TolvaConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    std::intptr_t TolvaSetupDialogBase::RunDialog(const Support::DialogTemplate& in_template, void* in_owner)
    {
        return Support::Dialog::RunModal(in_template, in_owner, *this);
    }

    bool TolvaSetupDialogBase::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                         std::int32_t in_notification)
    {
        bool handled = false;
        Support::ILogger* const logger = (nullptr != m_configuration) ? m_configuration->GetLog() : nullptr;
        DriverSupport::RunDialogStep(io_dialog, logger, "Kelvo::QuarventisODBC", GetDialogClassName(), [&] {
            if (Support::DialogMessage::INIT_DIALOG == in_message)
            {
                m_dialog = &io_dialog;
                Initialize();
                handled = true;
                return;
            }
            if (Support::DialogMessage::COMMAND != in_message)
            {
                return;
            }
            switch (in_id)
            {
                case Support::DialogCodes::IDOK:
                    OnOk();
                    handled = true;
                    break;
                case Support::DialogCodes::IDCANCEL:
                    io_dialog.EndDialog(0);
                    handled = true;
                    break;
                default: OnCommand(in_id, in_notification); break;
            }
        });
        return handled;
    }
}
