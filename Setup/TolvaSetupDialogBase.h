#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Tolva
{
    class TolvaConfiguration;

    /// What the driver's setup dialogs share: their running window (set at WM_INITDIALOG)
    /// and the configuration they edit, which each dialog instance holds itself.
    class TolvaSetupDialogBase
    {
    public:
        /// in_configuration (not owned) must outlive the dialog.
        explicit TolvaSetupDialogBase(TolvaConfiguration* in_configuration) : m_configuration(in_configuration)
        {
        }

        virtual ~TolvaSetupDialogBase() = default;

        void SetFieldsEditable(bool in_editable)
        {
            m_fieldsEditable = in_editable;
        }

    protected:
        Support::Dialog* m_dialog = nullptr;
        TolvaConfiguration* m_configuration;
        bool m_fieldsEditable = true;
    };
}
