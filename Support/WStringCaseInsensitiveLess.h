#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Order of maps whose keys ignore letter case (setting keys, principal names): ICU's
    /// case-insensitive comparison in the comparator's mode; a NULL key sorts first.
    class WStringCaseInsensitiveLess
    {
    public:
        explicit WStringCaseInsensitiveLess(CaseCompareMode in_mode = CASE_COMPARE_LOCALE) noexcept :
            m_mode(in_mode)
        {
        }

        bool operator()(const kelvo_wstring& in_left, const kelvo_wstring& in_right) const
        {
            return in_left.CaseInsensitiveCompare(in_right, m_mode) < 0;
        }

        CaseCompareMode GetMode() const noexcept
        {
            return m_mode;
        }

    private:
        CaseCompareMode m_mode;
    };
}
