#pragma once

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// "Logging Options": the driver-wide log level, folder and rotation, edited in the DSN
    /// model (its save writes them); optionally the export and import of the DSN's settings
    /// as a DSN definition file.
    class DSLoggingDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 9109;
        static constexpr std::int32_t LOG_LEVEL = 8014;
        static constexpr std::int32_t LOG_PATH = 8013;
        static constexpr std::int32_t BROWSE = 8019;
        static constexpr std::int32_t FILE_COUNT = 8012;
        static constexpr std::int32_t FILE_SIZE = 8011;
        static constexpr std::int32_t IMPORT = 1003;
        static constexpr std::int32_t EXPORT = 1004;
        static constexpr std::int32_t THIS_DSN_ONLY = 8021;

        /// True when the user confirmed with OK (an import closes the dialog without it).
        static bool Show(void* in_owner, DSDSNConfiguration& io_configuration, bool in_offerImportExport);

        /// The export's and import's default file: "backup.qvt" in the documents folder.
        static std::string GetDefaultDefinitionFileName();

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        DSLoggingDialog(DSDSNConfiguration& io_configuration, bool in_offerImportExport) :
            m_configuration(io_configuration), m_offerImportExport(in_offerImportExport)
        {
        }

        void Initialize();
        void SetControlTexts();
        void CheckPermissions();
        void CheckEnableLogControls();
        void CheckEnableOkButton();
        void SelectLevel(const kelvo_wstring& in_level);
        void DoOkAction();
        void DoCancelAction();
        void DoExportAction();
        void DoImportAction();
        void BrowseForDir(std::int32_t in_controlId);

        DSDSNConfiguration& m_configuration;
        bool m_offerImportExport;
        Support::Dialog* m_dialog = nullptr;
    };
}
