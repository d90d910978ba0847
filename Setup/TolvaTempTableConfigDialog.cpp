#include "Setup/TolvaTempTableConfigDialog.h"

#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr std::uint32_t DEFAULT_WEBHDFS_PORT = 50070;
        constexpr std::uint32_t DEFAULT_TIME_TO_LIVE = 10;
        constexpr std::uint32_t LARGEST_PORT = 65535;

        using Support::DialogControlKind;
        namespace TempFlags = Support::DialogControlFlags;
        using TT = TolvaTempTableConfigDialog;

        constexpr Support::DialogItemTemplate TEMP_TABLE_ITEMS[] = {
            {TT::ENABLE, DialogControlKind::CHECK_BOX, u"Enable Temporary Table", 7, 7, 120, 10, TempFlags::NONE},
            {-1, DialogControlKind::LABEL, u"WebHDFS Host:", 7, 25, 70, 8, TempFlags::NONE},
            {TT::HOST, DialogControlKind::EDIT, u"", 90, 23, 140, 14, TempFlags::AUTO_SCROLL},
            {-1, DialogControlKind::LABEL, u"WebHDFS Port:", 7, 43, 70, 8, TempFlags::NONE},
            {TT::PORT, DialogControlKind::EDIT, u"", 90, 41, 60, 14, TempFlags::DIGITS_ONLY},
            {-1, DialogControlKind::LABEL, u"HDFS User:", 7, 61, 70, 8, TempFlags::NONE},
            {TT::USER, DialogControlKind::EDIT, u"", 90, 59, 140, 14, TempFlags::AUTO_SCROLL},
            {-1, DialogControlKind::LABEL, u"Data file HDFS dir:", 7, 79, 70, 8, TempFlags::NONE},
            {TT::DIRECTORY, DialogControlKind::EDIT, u"", 90, 77, 140, 14, TempFlags::AUTO_SCROLL},
            {-1, DialogControlKind::LABEL, u"Temp table TTL:", 7, 97, 70, 8, TempFlags::NONE},
            {TT::TIME_TO_LIVE, DialogControlKind::EDIT, u"", 90, 95, 60, 14, TempFlags::DIGITS_ONLY},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 124, 118, 50, 14, TempFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 180, 118, 50, 14, TempFlags::NONE},
        };

        constexpr Support::DialogTemplate TEMP_TABLE_TEMPLATE{TT::TEMPLATE_ID, u"Temporary Table Configuration", 238, 138,
                                                              TEMP_TABLE_ITEMS};

        constexpr std::int32_t TEMP_TABLE_FIELDS[] = {TT::HOST, TT::DIRECTORY, TT::USER, TT::PORT, TT::TIME_TO_LIVE};

        /// The stored number when it reads as one of the type, else the fallback.
        template <typename Number, typename Converter>
        std::uint32_t StoredNumber(const kelvo_wstring& in_value, std::uint32_t in_fallback, Converter in_convert)
        {
            try
            {
                return static_cast<std::uint32_t>(static_cast<Number>(in_convert(in_value, true)));
            }
            catch (const std::exception&)
            {
                return in_fallback;
            }
        }

        kelvo_wstring TextOr(const kelvo_wstring& in_value, const char16_t* in_fallback)
        {
            return (in_value.IsNull() || (0 == in_value.GetLength())) ? kelvo_wstring(in_fallback) : in_value;
        }
    }

    std::intptr_t TolvaTempTableConfigDialog::DoModal(void* in_owner)
    {
        return RunDialog(TEMP_TABLE_TEMPLATE, in_owner);
    }

    void TolvaTempTableConfigDialog::OnCommand(std::int32_t in_id, std::int32_t /* in_notification */)
    {
        if (ENABLE == in_id)
        {
            CheckEnableButtons();
        }
    }

    void TolvaTempTableConfigDialog::Initialize()
    {
        Support::Dialog& dialog = *m_dialog;
        if (!m_fieldsEditable)
        {
            dialog.EnableItem(ENABLE, false);
            for (const std::int32_t id : TEMP_TABLE_FIELDS)
            {
                dialog.EnableItem(id, false);
            }
            return;
        }
        dialog.CheckButton(ENABLE, DriverSupport::IsSwitchOn(m_configuration->GetEnableTempTable()));
        DriverSupport::SetDialogItemText(dialog, HOST, m_configuration->GetWebHDFSHost());
        SetDlgItemInt(dialog, PORT,
                      StoredNumber<std::uint16_t>(m_configuration->GetWebHDFSPort(), DEFAULT_WEBHDFS_PORT,
                                                  &Support::NumberConverter::ConvertWStringToUInt16));
        DriverSupport::SetDialogItemText(dialog, DIRECTORY, TextOr(m_configuration->GetHDFSTempTableDir(), u"/tmp/kelvo"));
        DriverSupport::SetDialogItemText(dialog, USER, TextOr(m_configuration->GetHDFSUser(), u"hdfs"));
        SetDlgItemInt(dialog, TIME_TO_LIVE,
                      StoredNumber<std::uint32_t>(m_configuration->GetTempTableTTL(), DEFAULT_TIME_TO_LIVE,
                                                  &Support::NumberConverter::ConvertWStringToUInt32));
        CheckEnableButtons();
    }

    void TolvaTempTableConfigDialog::CheckEnableButtons()
    {
        const bool enabled = m_fieldsEditable && m_dialog->IsButtonChecked(ENABLE);
        for (const std::int32_t id : TEMP_TABLE_FIELDS)
        {
            m_dialog->EnableItem(id, enabled);
        }
    }

    void TolvaTempTableConfigDialog::DoOkAction()
    {
        // Opened not editable the dialog showed nothing: storing its empty state would switch
        // the feature off behind the user's back.
        if (!m_fieldsEditable)
        {
            return;
        }
        Support::Dialog& dialog = *m_dialog;
        const bool enabled = dialog.IsButtonChecked(ENABLE);
        m_configuration->SetEnableTempTable(DriverSupport::SwitchText(enabled));
        if (!enabled)
        {
            return;
        }
        m_configuration->SetWebHDFSHost(ReadTrimmedControlText(dialog, HOST));
        m_configuration->SetHDFSTempTableDir(ReadTrimmedControlText(dialog, DIRECTORY));
        m_configuration->SetHDFSUser(ReadTrimmedControlText(dialog, USER));
        const std::uint32_t port = GetDlgItemInt(dialog, PORT);
        m_configuration->SetWebHDFSPort(
            Support::NumberConverter::ConvertUInt32ToWString((port <= LARGEST_PORT) ? port : DEFAULT_WEBHDFS_PORT));
        m_configuration->SetTempTableTTL(Support::NumberConverter::ConvertUInt32ToWString(GetDlgItemInt(dialog, TIME_TO_LIVE)));
    }
}
