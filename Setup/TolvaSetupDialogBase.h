#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Tolva
{
    class TolvaConfiguration;

    /// What the driver's setup dialogs share: their running window (set at WM_INITDIALOG),
    /// the configuration they edit, which each dialog instance holds itself, and the frame of
    /// their procedure: OK runs DoOkAction and ends the dialog with 1, Cancel ends it with 0
    /// storing nothing, every other command goes to OnCommand.
    class TolvaSetupDialogBase : public Support::IDialogProcedure
    {
    public:
        /// in_configuration (not owned) must outlive the dialog.
        explicit TolvaSetupDialogBase(TolvaConfiguration* in_configuration) : m_configuration(in_configuration)
        {
        }

        ~TolvaSetupDialogBase() override = default;

        void SetFieldsEditable(bool in_editable)
        {
            m_fieldsEditable = in_editable;
        }

        /// Errors of a step are shown and logged under the class's name; the dialog stays open.
        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) final;

    protected:
        /// Runs the template modally over the owner with this object as its procedure.
        std::intptr_t RunDialog(const Support::DialogTemplate& in_template, void* in_owner);

        /// The class named in the log lines of the dialog's steps.
        virtual const char* GetDialogClassName() const
        {
            return "TolvaSetupDialogBase";
        }

        virtual void Initialize()
        {
        }

        virtual void DoOkAction()
        {
        }

        /// OK: DoOkAction, then the dialog ends with 1. A dialog whose OK may refuse (and stay
        /// open) replaces this and ends the dialog itself.
        virtual void OnOk()
        {
            DoOkAction();
            m_dialog->EndDialog(1);
        }

        /// A command other than OK and Cancel.
        virtual void OnCommand(std::int32_t /* in_id */, std::int32_t /* in_notification */)
        {
        }

        Support::Dialog* m_dialog = nullptr;
        TolvaConfiguration* m_configuration;
        bool m_fieldsEditable = true;
    };
}
