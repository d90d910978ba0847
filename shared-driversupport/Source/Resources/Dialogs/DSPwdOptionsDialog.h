#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// "Encryption Options": whether a secret setting is stored encrypted, and for whom (the
    /// current user only, or every user of the machine). Writes the setting on its own OK.
    class DSEncryptionOptionsDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 19145;
        static constexpr std::int32_t ENCRYPT_FOR_LABEL = 1002;
        static constexpr std::int32_t CURRENT_USER_ONLY = 1003;
        static constexpr std::int32_t ALL_USERS = 1004;

        explicit DSEncryptionOptionsDialog(DSEncryptedConfiguration& io_configuration) : m_configuration(io_configuration)
        {
        }

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

        static const Support::DialogTemplate& GetTemplate();

    private:
        void Initialize();
        void DoOkAction();
        void DoCancelAction();

        DSEncryptedConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;
    };

    /// What every "Password Options..." button opens.
    class DSPwdOptionsDialog
    {
    public:
        /// Runs the encryption options for the setting; true when the user confirmed with OK.
        static bool Show(void* in_owner, DSEncryptedConfiguration& io_configuration);
    };
}
