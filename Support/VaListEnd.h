#pragma once

#include <cstdarg>

namespace Kelvo::Support
{
    /// Ends an argument list on every way out of a scope, also when a line writer throws:
    /// a list the function started (va_start) or a copy it made (va_copy) to use a caller's
    /// list once more.
    class VaListEnd
    {
    public:
        explicit VaListEnd(va_list& io_args) : m_args(io_args)
        {
        }

        ~VaListEnd()
        {
            va_end(m_args);
        }

        VaListEnd(const VaListEnd&) = delete;
        VaListEnd& operator=(const VaListEnd&) = delete;

    private:
        va_list& m_args;
    };
}
