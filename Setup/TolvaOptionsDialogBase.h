#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Tolva
{
    class TolvaConfiguration;

    /// The frame the option dialogs of service discovery share: every message runs as a step
    /// of the driver-support dialogs, logged under the dialog's class; WM_INITDIALOG keeps the
    /// window and runs Initialize, OK runs DoOkAction (which ends the dialog itself), Cancel
    /// ends it with 0 storing nothing, and every other command goes to OnCommand.
    class TolvaOptionsDialogBase : public Support::IDialogProcedure
    {
    public:
        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) final;

    protected:
        /// io_configuration must outlive the dialog; in_className names it in the log.
        TolvaOptionsDialogBase(TolvaConfiguration& io_configuration, const char* in_className) :
            m_configuration(io_configuration),
            m_className(in_className)
        {
        }

        /// Runs the template modally with this dialog as its procedure: true when the user
        /// confirmed with OK.
        bool RunModal(const Support::DialogTemplate& in_template, void* in_owner);

        virtual void Initialize() = 0;

        virtual void DoOkAction() = 0;

        /// A command other than OK and Cancel: false when the dialog does not handle it.
        virtual bool OnCommand(std::int32_t in_id, std::int32_t in_notification) = 0;

        const char* GetDialogClassName() const
        {
            return m_className;
        }

        TolvaConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;

    private:
        void DoCancelAction();

        const char* m_className;
    };
}
