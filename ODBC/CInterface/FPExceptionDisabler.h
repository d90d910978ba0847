#pragma once

#include <atomic>

namespace Kelvo::ODBC
{
    /// Masks every floating-point exception for the length of an ODBC call, so that an
    /// application that unmasked some cannot have the driver's arithmetic trap; on leaving,
    /// clears the status flags the call raised and restores the application's mask. Nothing
    /// changes while the process-wide switch is off (driver-wide SkipFPExceptionDisable).
    class FPExceptionDisabler
    {
    public:
        FPExceptionDisabler();
        ~FPExceptionDisabler();

        FPExceptionDisabler(const FPExceptionDisabler&) = delete;
        FPExceptionDisabler& operator=(const FPExceptionDisabler&) = delete;

        /// On at load.
        static void SetEnabled(bool in_enabled);
        static bool IsEnabled();

    private:
        static std::atomic<bool> s_enabled;

        /// True when this guard masked the exceptions and must restore them.
        bool m_active = false;
        int m_savedExceptions = 0;
    };
}
