#include "Support/Security/SecurityErrorFormatter.h"

#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    kelvo_wstring SecurityErrorFormatter::GetErrorMessage(const SecurityStatus& in_status) const
    {
        const kelvo_string text = m_platform.GetStatusText(in_status);
        if (!text.empty())
        {
            return kelvo_wstring::CreateFromUTF8(text);
        }
        return kelvo_wstring(u"Status Code: ") + NumberConverter::ConvertUInt32ToWString(in_status.m_major);
    }
}
