#include "Setup/TolvaZkDialog.h"

#include "DriverCommon/TolvaSettingKeys.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char16_t* ZK_NAMESPACE_KEY = Keys::ZKNamespace.m_name;

        using Support::DialogControlKind;
        namespace ZkFlags = Support::DialogControlFlags;

        constexpr Support::DialogItemTemplate ZK_ITEMS[] = {
            {1150, DialogControlKind::LABEL, u"ZooKeeper Namespace:", 7, 9, 80, 8, ZkFlags::NONE},
            {TolvaZkDialog::ZK_NAMESPACE, DialogControlKind::EDIT, u"", 90, 7, 140, 14, ZkFlags::AUTO_SCROLL},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 124, 30, 50, 14, ZkFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 180, 30, 50, 14, ZkFlags::NONE},
        };

        constexpr Support::DialogTemplate ZK_TEMPLATE{TolvaZkDialog::TEMPLATE_ID, u"ZooKeeper Options", 238, 50, ZK_ITEMS};
    }

    bool TolvaZkDialog::Show(void* in_owner, TolvaConfiguration& io_configuration)
    {
        TolvaZkDialog dialog(io_configuration);
        return dialog.RunModal(ZK_TEMPLATE, in_owner);
    }

    bool TolvaZkDialog::OnCommand(std::int32_t in_id, std::int32_t /* in_notification */)
    {
        if (ZK_NAMESPACE != in_id)
        {
            return false;
        }
        CheckEnableButtons();
        return true;
    }

    void TolvaZkDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        DriverSupport::SetDialogItemText(*m_dialog, ZK_NAMESPACE, m_configuration.GetZKNamespace());
        CheckEnableButtons();
    }

    void TolvaZkDialog::CheckEnableButtons()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        m_dialog->EnableItem(Support::DialogCodes::IDOK, 0 != ReadTrimmedControlText(*m_dialog, ZK_NAMESPACE).GetLength());
    }

    void TolvaZkDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DriverSupport::DS_NAMESPACE, GetDialogClassName());
        m_configuration.SetValue(kelvo_wstring(ZK_NAMESPACE_KEY), ReadTrimmedControlText(*m_dialog, ZK_NAMESPACE));
        m_dialog->EndDialog(Support::DialogCodes::IDOK);
    }
}
