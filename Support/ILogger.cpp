#include "Support/ILogger.h"

namespace Kelvo::Support
{
    const kelvo_string& ILogger::GetLogPrefix()
    {
        static const auto* s_empty = new kelvo_string();
        return *s_empty;
    }
}
