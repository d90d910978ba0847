#include "shared-driversupport/Source/Resources/Dialogs/DSLoggingDialog.h"

#include "DSI/DSILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNDefinitionFile.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* LOGGING_CLASS = "DSLoggingDialog";

        constexpr std::int32_t LEVEL_LABEL = 8015;
        constexpr std::int32_t PATH_LABEL = 8016;
        constexpr std::int32_t COUNT_LABEL = 8017;
        constexpr std::int32_t SIZE_LABEL = 8018;
        constexpr std::int32_t ROTATION_GROUP = 8020;

        constexpr const char16_t* LEVEL_TEXTS[] = {u"LOG_OFF",  u"LOG_FATAL", u"LOG_ERROR", u"LOG_WARNING",
                                                   u"LOG_INFO", u"LOG_DEBUG", u"LOG_TRACE"};

        constexpr const char16_t* PERMISSION_WARNING =
            u"Logging options cannot be modified due to insufficient permission. Administrator access is required.";

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        constexpr Support::DialogItemTemplate LOGGING_ITEMS[] = {
            {LEVEL_LABEL, DialogControlKind::LABEL, u"", 7, 9, 60, 8, Flags::NONE},
            {DSLoggingDialog::LOG_LEVEL, DialogControlKind::DROP_DOWN_LIST, u"", 75, 7, 120, 80, Flags::NONE},
            {PATH_LABEL, DialogControlKind::LABEL, u"", 7, 27, 60, 8, Flags::NONE},
            {DSLoggingDialog::LOG_PATH, DialogControlKind::EDIT, u"", 75, 25, 150, 14, Flags::AUTO_SCROLL},
            {DSLoggingDialog::BROWSE, DialogControlKind::PUSH_BUTTON, u"", 230, 25, 50, 14, Flags::NONE},
            {ROTATION_GROUP, DialogControlKind::GROUP_BOX, u"", 7, 45, 273, 50, Flags::NONE},
            {COUNT_LABEL, DialogControlKind::LABEL, u"", 14, 59, 70, 8, Flags::NONE},
            {DSLoggingDialog::FILE_COUNT, DialogControlKind::EDIT, u"", 100, 57, 60, 14, Flags::DIGITS_ONLY},
            {SIZE_LABEL, DialogControlKind::LABEL, u"", 14, 77, 70, 8, Flags::NONE},
            {DSLoggingDialog::FILE_SIZE, DialogControlKind::EDIT, u"", 100, 75, 60, 14, Flags::DIGITS_ONLY},
            {DSLoggingDialog::THIS_DSN_ONLY, DialogControlKind::CHECK_BOX, u"", 7, 100, 120, 10, Flags::NONE},
            {DSLoggingDialog::IMPORT, DialogControlKind::PUSH_BUTTON, u"", 7, 116, 90, 14, Flags::NONE},
            {DSLoggingDialog::EXPORT, DialogControlKind::PUSH_BUTTON, u"", 100, 116, 90, 14, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"", 174, 136, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"", 230, 136, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate LOGGING_TEMPLATE{DSLoggingDialog::TEMPLATE_ID, u"", 287, 157, LOGGING_ITEMS};

        /// The logging controls a level of LOG_OFF, a prompt or a denied write disables.
        constexpr std::int32_t DETAIL_CONTROLS[] = {DSLoggingDialog::LOG_PATH, DSLoggingDialog::BROWSE,
                                                    DSLoggingDialog::FILE_COUNT, DSLoggingDialog::FILE_SIZE};

        kelvo_wstring LoggingText(std::uint32_t in_id)
        {
            kelvo_wstring text;
            DSStringResources::LoadStringById(in_id, text);
            return text;
        }

        Support::FileChooserRequest DefinitionFileRequest(Support::Dialog& in_dialog, bool in_forSaving)
        {
            Support::FileChooserRequest request;
            request.m_owner = in_dialog.GetHandle();
            request.m_forSaving = in_forSaving;
            request.m_title = LoggingText(in_forSaving ? 1098 : 1099).GetAsPlatformWString();
            request.m_filters.emplace_back(u"DSN Definition", u"*.qvt");
            request.m_defaultExtension = u"qvt";
            request.m_initialName = kelvo_wstring::CreateFromUTF8(DSLoggingDialog::GetDefaultDefinitionFileName()).GetAsPlatformWString();
            request.m_flags = in_forSaving ? (Support::FileChooserFlags::CREATE_PROMPT | Support::FileChooserFlags::PATH_MUST_EXIST)
                                           : (Support::FileChooserFlags::FILE_MUST_EXIST |
                                              Support::FileChooserFlags::PATH_MUST_EXIST | Support::FileChooserFlags::READ_ONLY);
            return request;
        }
    }

    bool DSLoggingDialog::Show(void* in_owner, DSDSNConfiguration& io_configuration, bool in_offerImportExport)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        DSLoggingDialog dialog(io_configuration, in_offerImportExport);
        return Support::IsDialogAccepted(Support::Dialog::RunModal(LOGGING_TEMPLATE, in_owner, dialog));
    }

    std::string DSLoggingDialog::GetDefaultDefinitionFileName()
    {
        const std::string folder = Support::GetDocumentsFolder();
        return folder.empty() ? std::string() : folder + "/backup.qvt";
    }

    bool DSLoggingDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                    std::int32_t in_notification)
    {
        return RunDialogProcedure(
            io_dialog, in_message, in_id, in_notification, m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS,
            [&] {
                m_dialog = &io_dialog;
                Initialize();
            },
            [&](std::int32_t in_command, std::int32_t in_commandNotification) {
                switch (in_command)
                {
                    case Support::DialogCodes::IDOK: DoOkAction(); break;
                    case Support::DialogCodes::IDCANCEL: DoCancelAction(); break;
                    case IMPORT: DoImportAction(); break;
                    case EXPORT: DoExportAction(); break;
                    case FILE_SIZE:
                    case FILE_COUNT:
                    case LOG_PATH:
                        if (Support::DialogCodes::EN_CHANGE == in_commandNotification)
                        {
                            CheckEnableOkButton();
                        }
                        break;
                    case LOG_LEVEL:
                        if (Support::DialogCodes::CBN_SELCHANGE == in_commandNotification)
                        {
                            CheckEnableLogControls();
                        }
                        break;
                    case BROWSE: BrowseForDir(LOG_PATH); break;
                    default: return false;
                }
                return true;
            });
    }

    void DSLoggingDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        Support::Dialog& dialog = *m_dialog;
        CenterDialog(dialog);
        SetControlTexts();
        SetVendorDialogIcon(dialog);
        dialog.ResetContent(LOG_LEVEL);
        for (const char16_t* level : LEVEL_TEXTS)
        {
            dialog.AddString(LOG_LEVEL, level);
        }
        SelectLevel(m_configuration.GetLogLevel());
        SetDialogItemText(dialog, LOG_PATH, m_configuration.GetLogPath());
        SetDialogItemText(dialog, FILE_COUNT, m_configuration.GetLogFileCount());
        SetDialogItemText(dialog, FILE_SIZE, m_configuration.GetLogFileSize());
        if (!m_offerImportExport)
        {
            for (const std::int32_t id : {EXPORT, IMPORT})
            {
                dialog.EnableItem(id, false);
                dialog.ShowItem(id, false);
            }
        }
        // Logging options always apply to the whole driver.
        dialog.CheckButton(THIS_DSN_ONLY, false);
        dialog.EnableItem(THIS_DSN_ONLY, false);
        dialog.ShowItem(THIS_DSN_ONLY, false);
        if (!m_configuration.IsDSNSetup())
        {
            dialog.EnableItem(LOG_LEVEL, false);
            for (const std::int32_t id : DETAIL_CONTROLS)
            {
                dialog.EnableItem(id, false);
            }
            return;
        }
        CheckPermissions();
    }

    void DSLoggingDialog::SetControlTexts()
    {
        Support::Dialog& dialog = *m_dialog;
        dialog.SetCaption(LoggingText(9124).GetAsPlatformWString());
        const std::pair<std::int32_t, std::uint32_t> texts[] = {
            {LEVEL_LABEL, 9125}, {PATH_LABEL, 9126}, {BROWSE, 9113},        {ROTATION_GROUP, 9118},
            {COUNT_LABEL, 9116}, {SIZE_LABEL, 9117}, {IMPORT, 1096},        {EXPORT, 1097},
            {THIS_DSN_ONLY, 9131}, {Support::DialogCodes::IDOK, 9114}, {Support::DialogCodes::IDCANCEL, 9115}};
        for (const auto& [id, textId] : texts)
        {
            SetDialogItemText(dialog, id, LoggingText(textId));
        }
    }

    void DSLoggingDialog::SelectLevel(const kelvo_wstring& in_level)
    {
        m_dialog->SetCurSel(LOG_LEVEL, static_cast<std::int32_t>(DSI::DSILogger::ConvertStringToLogLevel(in_level)));
    }

    void DSLoggingDialog::CheckPermissions()
    {
        Support::Dialog& dialog = *m_dialog;
        if (!m_configuration.IsDriverWideKeyWriteDenied())
        {
            dialog.EnableItem(LOG_LEVEL, true);
            CheckEnableLogControls();
            return;
        }
        kelvo_wstring level;
        kelvo_wstring path;
        kelvo_wstring count;
        kelvo_wstring size;
        m_configuration.GetLoggingPropertiesFromDriverWideRegistry(level, path, count, size);
        SelectLevel(level);
        SetDialogItemText(dialog, LOG_PATH, path);
        SetDialogItemText(dialog, FILE_COUNT, count);
        SetDialogItemText(dialog, FILE_SIZE, size);
        dialog.EnableItem(LOG_LEVEL, false);
        for (const std::int32_t id : DETAIL_CONTROLS)
        {
            dialog.EnableItem(id, false);
        }
        ShowDSNConfigurationWarning(dialog.GetHandle(), kelvo_wstring(PERMISSION_WARNING), m_configuration.GetLog());
    }

    void DSLoggingDialog::CheckEnableLogControls()
    {
        const bool on = 0 != m_dialog->GetCurSel(LOG_LEVEL);
        for (const std::int32_t id : DETAIL_CONTROLS)
        {
            m_dialog->EnableItem(id, on);
        }
        CheckEnableOkButton();
    }

    void DSLoggingDialog::CheckEnableOkButton()
    {
        Support::Dialog& dialog = *m_dialog;
        const bool enabled = (0 == dialog.GetCurSel(LOG_LEVEL)) ||
                             ((0 != GetDialogItemText(dialog, LOG_PATH).GetLength()) &&
                              (0 != GetDialogItemText(dialog, FILE_COUNT).GetLength()) &&
                              (0 != GetDialogItemText(dialog, FILE_SIZE).GetLength()));
        dialog.EnableItem(Support::DialogCodes::IDOK, enabled);
    }

    void DSLoggingDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        Support::Dialog& dialog = *m_dialog;
        m_configuration.SetLogLevel(Support::NumberConverter::ConvertInt32ToWString(dialog.GetCurSel(LOG_LEVEL)));
        m_configuration.SetLogPath(GetDialogItemText(dialog, LOG_PATH));
        m_configuration.SetLogFileCount(GetDialogItemText(dialog, FILE_COUNT));
        m_configuration.SetLogFileSize(GetDialogItemText(dialog, FILE_SIZE));
        dialog.EndDialog(Support::DialogCodes::IDOK);
    }

    void DSLoggingDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        m_dialog->EndDialog(0);
    }

    void DSLoggingDialog::DoExportAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        const std::optional<std::u16string> path =
            Support::ChooseDialogFile(DefinitionFileRequest(*m_dialog, true), m_configuration.GetLog());
        if (!path.has_value())
        {
            return;
        }
        Support::ConnectionSettingMap settings;
        m_configuration.SaveToConnectionSettings(settings);
        DSDSNDefinitionFile::Write(kelvo_wstring(*path).GetAsUTF8(), settings);
    }

    void DSLoggingDialog::DoImportAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        const std::optional<std::u16string> path =
            Support::ChooseDialogFile(DefinitionFileRequest(*m_dialog, false), m_configuration.GetLog());
        if (!path.has_value())
        {
            return;
        }
        const Support::ConnectionSettingMap settings =
            DSDSNDefinitionFile::Read(kelvo_wstring(*path).GetAsUTF8(), m_configuration.GetLog());
        m_configuration.Load(settings, false);
        m_dialog->EndDialog(0);
    }

    void DSLoggingDialog::BrowseForDir(std::int32_t in_controlId)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, LOGGING_CLASS);
        if (const std::optional<std::u16string> folder =
                Support::ChooseDialogFolder(m_dialog->GetHandle(), LoggingText(9119).GetAsPlatformWString()))
        {
            m_dialog->SetItemText(in_controlId, *folder);
        }
    }
}
