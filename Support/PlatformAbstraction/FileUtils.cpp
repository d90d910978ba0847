/*
 * Translates an open mode into the mode text of the C stream functions.
 */
#include "Support/PlatformAbstraction/FileUtils.h"

#include "Support/Exceptions/ProductException.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    const char* FileUtils::GetModeString(OpenMode in_openMode)
    {
        switch (in_openMode)
        {
        case OPENMODE_READONLY:
            return "rb";
        case OPENMODE_WRITE_NEW:
            return "wb";
        case OPENMODE_APPEND:
            return "ab";
        case OPENMODE_READWRITE:
            return "r+b";
        case OPENMODE_READWRITE_NEW:
        // Both start from an empty file: "w+" truncates an existing one.
        case OPENMODE_SWAP:
            return "w+b";
        case OPENMODE_READAPPEND:
            return "a+b";
        }
        // Reached by values that match no case; the switch has no default.
        KELVO_THROW(ProductException(kelvo_wstring(MessageKeys::UnrecognizedOpenMode)));
    }
}
