#include "ODBC/CInterface/FPExceptionDisabler.h"

#include <cfenv>

namespace Kelvo::ODBC
{
    std::atomic<bool> FPExceptionDisabler::s_enabled{true};

    FPExceptionDisabler::FPExceptionDisabler()
    {
        if (!s_enabled.load(std::memory_order_acquire))
        {
            return;
        }
        m_active = true;
        m_savedExceptions = fegetexcept();
        if (0 != m_savedExceptions)
        {
            fedisableexcept(FE_ALL_EXCEPT);
        }
    }

    FPExceptionDisabler::~FPExceptionDisabler()
    {
        if (!m_active)
        {
            return;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        if (0 != m_savedExceptions)
        {
            feenableexcept(m_savedExceptions);
        }
    }

    void FPExceptionDisabler::SetEnabled(bool in_enabled)
    {
        s_enabled.store(in_enabled, std::memory_order_release);
    }

    bool FPExceptionDisabler::IsEnabled()
    {
        return s_enabled.load(std::memory_order_acquire);
    }
}
