#pragma once

// Keeps errno across a scope: tracing, formatting and logging run between a failing
// system call and the code that reports its errno, and must not change it.

#include <cerrno>

namespace Kelvo
{
    // Restores errno, as it was at construction, when it leaves the scope (also while an
    // exception passes).
    class ErrnoKeeper
    {
    public:
        ErrnoKeeper() noexcept : m_saved(errno) {}
        ~ErrnoKeeper() { errno = m_saved; }

        ErrnoKeeper(const ErrnoKeeper&) = delete;
        ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

        // The value errno had at construction.
        int Saved() const noexcept { return m_saved; }

    private:
        int m_saved;
    };
}
