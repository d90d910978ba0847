#include "Setup/TolvaOptionsDialogBase.h"

#include "Setup/TolvaConfiguration.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    bool TolvaOptionsDialogBase::RunModal(const Support::DialogTemplate& in_template, void* in_owner)
    {
        return Support::IsDialogAccepted(Support::Dialog::RunModal(in_template, in_owner, *this));
    }

    bool TolvaOptionsDialogBase::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message,
                                           std::int32_t in_id, std::int32_t in_notification)
    {
        return DriverSupport::RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), DriverSupport::DS_NAMESPACE,
            m_className,
            [&] {
                m_dialog = &io_dialog;
                Initialize();
            },
            [&](std::int32_t in_command, std::int32_t in_commandNotification) {
                switch (in_command)
                {
                    case Support::DialogCodes::IDOK: DoOkAction(); return true;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); return true;
                    default: return OnCommand(in_command, in_commandNotification);
                }
            });
    }

    void TolvaOptionsDialogBase::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, m_className);
        m_dialog->EndDialog(0);
    }
}
