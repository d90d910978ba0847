#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-thriftextension/Source/Dialogs/TEOCIConfiguration.h"

namespace Kelvo::ThriftExtension
{
    /// "OCI Options": the OCI configuration file, profile, key-file pass phrase and the
    /// SQL_DRIVER_NOPROMPT switch of a DSN, edited in its in-memory map.
    class TEOCIDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 8102;
        static constexpr std::int32_t CONFIG_FILE = 1001;
        static constexpr std::int32_t BROWSE = 1002;
        static constexpr std::int32_t PROFILE = 1004;
        static constexpr std::int32_t KEY_FILE_PASSWORD = 1006;
        static constexpr std::int32_t PASSWORD_OPTIONS = 1007;
        static constexpr std::int32_t IGNORE_NO_PROMPT = 1008;

        /// True when the user confirmed with OK.
        static bool Show(void* in_owner, TEOCIConfiguration* io_configuration);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        explicit TEOCIDialog(TEOCIConfiguration& io_configuration) : m_configuration(io_configuration)
        {
        }

        void Initialize();
        void DoOkAction();
        void DoCancelAction();

        TEOCIConfiguration& m_configuration;
        Support::Dialog* m_dialog = nullptr;
    };
}
