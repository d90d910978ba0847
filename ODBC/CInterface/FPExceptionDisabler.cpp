#include "ODBC/CInterface/FPExceptionDisabler.h"

#include <cfenv>
#include <cstdint>

#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    std::atomic<bool> FPExceptionDisabler::s_enabled{true};

    namespace
    {
        /// Whether the first masking was announced; at most once per process.
        std::atomic<bool> s_fpMaskingAnnounced{false};

        /// The unmasked exceptions, as fegetexcept gives them, read in line: every call
        /// enters a guard, and the library call costs more than the read.
        int UnmaskedExceptions() noexcept
        {
#if defined(__x86_64__) || defined(__i386__)
            std::uint16_t control = 0;
            __asm__ volatile("fstcw %0" : "=m"(control));
            return static_cast<int>(~control) & FE_ALL_EXCEPT;
#else
            return fegetexcept();
#endif
        }
    }

    FPExceptionDisabler::FPExceptionDisabler()
    {
        if (!s_enabled.load(std::memory_order_acquire))
        {
            return;
        }
        m_savedExceptions = UnmaskedExceptions();
        if (0 == m_savedExceptions)
        {
            // Everything is masked already: nothing to restore, flags left alone.
            return;
        }
        fedisableexcept(FE_ALL_EXCEPT);
        m_active = true;
        // The flag is set even while tracing is off, so the line is written at most once.
        if (!s_fpMaskingAnnounced.exchange(true, std::memory_order_acq_rel))
        {
            KELVO_TRACE(1, "%s", "FPExceptionDisabler enabled.");
        }
    }

    FPExceptionDisabler::~FPExceptionDisabler()
    {
        if (!m_active)
        {
            return;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(m_savedExceptions);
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
