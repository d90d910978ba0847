#pragma once

#include <chrono>

namespace Kelvo::DSI
{
    /// The application's call that executes a statement (SQLExecDirect, SQLExecute) on this
    /// thread, for as long as the marker lives: the work done for the statement inside the
    /// call (its prepare within SQLExecDirect, the execution, the opening of its result) counts
    /// its query time-out from the call's start, not from the start of each piece. A marker
    /// made inside another keeps the outer call's start.
    class DSIExecutingCall
    {
    public:
        explicit DSIExecutingCall(std::chrono::steady_clock::time_point in_start = std::chrono::steady_clock::now()) noexcept;
        ~DSIExecutingCall();

        DSIExecutingCall(const DSIExecutingCall&) = delete;
        DSIExecutingCall& operator=(const DSIExecutingCall&) = delete;

        /// The start of the executing call on this thread; false outside one.
        static bool GetStart(std::chrono::steady_clock::time_point& out_start) noexcept;

    private:
        bool m_isOuter;
    };
}
