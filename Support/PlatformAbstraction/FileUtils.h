#pragma once

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    /// Helpers of the file classes.
    class FileUtils
    {
    public:
        /// The C stream mode text of an open mode: "rb", "wb", "ab", "r+b", "w+b", "a+b", and
        /// "w+b" for OPENMODE_SWAP. Every stream is binary: the text file handles its own line
        /// ends. A mode outside 1 to 7 throws "UnrecognizedOpenMode".
        static const char* GetModeString(OpenMode in_openMode);
    };
}
