#pragma once

// What the exports and the call frame share: the form of a call, and the frame installed
// for the exports to enter.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace Kelvo::ODBC
{
    /// Which form of an ODBC function the application called: text arguments and results
    /// are SQLCHAR in the application's ANSI encoding for API_ANSI, SQLWCHAR in the driver
    /// manager's encoding for API_WIDE.
    enum class ApiForm
    {
        API_ANSI,
        API_WIDE
    };

    class CallFrame;

    /// The frame the exports enter: the one installed with SetCallFrame, else CallFrame.
    CallFrame& GetCallFrame();

    /// Installs a frame (not owned) for every later call; null restores the default.
    /// Returns the previous one (null for the default).
    CallFrame* SetCallFrame(CallFrame* in_frame);
}
