#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The system's text of the calling thread's current errno value.
    kelvo_wstring GetLastErrorText();

    /// The system's text of an errno value, without a final line break; a value the system
    /// has no text for gives "Unknown errno error 0x%08lX" with the value.
    kelvo_wstring GetLastErrorText(int in_errorCode);
}
