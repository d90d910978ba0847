/*
 * Keeps a start time and an in-call flag per thread; the outermost marker sets both and its
 * destructor clears the flag.
 */
#include "DSI/DSIExecutingCall.h"

namespace Kelvo::DSI
{
    namespace
    {
        thread_local std::chrono::steady_clock::time_point t_callStart;
        thread_local bool t_isInCall = false;
    }

    DSIExecutingCall::DSIExecutingCall(std::chrono::steady_clock::time_point in_start) noexcept : m_isOuter(!t_isInCall)
    {
        if (m_isOuter)
        {
            t_callStart = in_start;
            t_isInCall = true;
        }
    }

    DSIExecutingCall::~DSIExecutingCall()
    {
        // An inner marker must leave the flag alone, or GetStart would report no call while the
        // outer one still runs.
        if (m_isOuter)
        {
            t_isInCall = false;
        }
    }

    bool DSIExecutingCall::GetStart(std::chrono::steady_clock::time_point& out_start) noexcept
    {
        if (t_isInCall)
        {
            out_start = t_callStart;
        }
        return t_isInCall;
    }
}
