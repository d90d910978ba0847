#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    /// Helpers around the JSON parser.
    class DSJSONUtils
    {
    public:
        /// The message key of a JSON parse error code ("DSkParseErrorNone" for 0 and for any
        /// code not known).
        static Support::kelvo_wstring GetParseErrorMessageKey(int in_parseErrorCode);
    };
}
