#include "Setup/TolvaDialogHelpers.h"

#include <charconv>
#include <exception>
#include <string>

#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    bool ParseUInt16(const kelvo_wstring& in_text, std::uint16_t& out_value)
    {
        if (in_text.IsNull() || (0 == in_text.GetLength()))
        {
            return false;
        }
        try
        {
            out_value = Support::NumberConverter::ConvertWStringToUInt16(in_text, true);
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    std::int32_t FindNumberedText(std::span<const char16_t* const> in_table, const kelvo_wstring& in_text)
    {
        for (std::size_t index = 0; index < in_table.size(); ++index)
        {
            if (kelvo_wstring(in_table[index]) == in_text)
            {
                return static_cast<std::int32_t>(index);
            }
        }
        return -1;
    }

    kelvo_wstring ReadTrimmedControlText(Support::Dialog& in_dialog, std::int32_t in_controlId)
    {
        return DriverSupport::GetDialogItemText(in_dialog, in_controlId);
    }

    std::uint32_t GetDlgItemInt(Support::Dialog& in_dialog, std::int32_t in_controlId)
    {
        const std::string text = ReadTrimmedControlText(in_dialog, in_controlId).GetAsUTF8();
        std::uint32_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return ((std::errc() == result.ec) && (text.data() + text.size() == result.ptr)) ? value : 0;
    }

    void SetDlgItemInt(Support::Dialog& io_dialog, std::int32_t in_controlId, std::uint32_t in_value)
    {
        DriverSupport::SetDialogItemText(io_dialog, in_controlId, kelvo_wstring::CreateFromUTF8(std::to_string(in_value)));
    }

    void ChooseFile(Support::Dialog& in_dialog, std::int32_t in_controlId)
    {
        DriverSupport::BrowseForFile(in_dialog, in_controlId, nullptr);
    }

    std::int32_t GetSelectedServerTypeFromDlg(const Support::Dialog& in_dialog)
    {
        const bool oci = TolvaUtils::IsOCIDriver();
        const std::int32_t selected = in_dialog.GetCurSel(SERVER_TYPE_COMBO_ID);
        if (selected < 0)
        {
            // Shifting "no selection" for the OCI list would wrap round to a type that list
            // does not offer.
            return oci ? 4 : 1;
        }
        const std::int32_t index = oci ? selected + 3 : selected;
        switch (index)
        {
            case 1: return 2;
            case 2: return 3;
            case 3: return 4;
            case 4: return 5;
            default: return oci ? 4 : 1;
        }
    }
}
