#pragma once

// What the exports and the call frame share: the form of a call, and the frame installed
// for the exports to enter.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "ODBC/Common/ApiForm.h"

namespace Kelvo::ODBC
{
    class CallFrame;

    /// The frame the exports enter: the one installed with SetCallFrame, else CallFrame.
    CallFrame& GetCallFrame();

    /// Installs a frame (not owned) for every later call; null restores the default.
    /// Returns the previous one (null for the default).
    CallFrame* SetCallFrame(CallFrame* in_frame);
}
