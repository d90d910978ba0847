#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Where the driver library lies, found once per process, and path classification.
    /// Paths use '/'.
    class DirectoryUtil
    {
    public:
        /// The full path of the module file holding this code (its links resolved); the NULL
        /// string while it cannot be found (the next call looks again).
        static const kelvo_wstring& GetDriverLibPath();

        /// The directory of GetDriverLibPath, ending with '/'; NULL as GetDriverLibPath.
        static const kelvo_wstring& GetDriverLibDirPath();

        /// True for an empty path, a path starting with '.' and any path not starting with
        /// '/'. The narrow form is in the application ANSI encoding.
        static bool IsRelativePath(const kelvo_string& in_path);
        static bool IsRelativePath(const kelvo_wstring& in_path);

        /// Records the driver library's full path, directory and file name when the path
        /// holds a '/'; leaves them unset otherwise. The caller holds the driver-location
        /// lock (the getters take it).
        static void ExtractDriverLibDirPathAndLibFileName(const kelvo_wstring& in_path);
    };

    /// Splits a path at its last '/': the directory with the separator, and the rest. A path
    /// without separator gives a NULL directory and a copy of the path.
    void SplitFilePath(const kelvo_wstring& in_path, kelvo_wstring& out_directory, kelvo_wstring& out_file);
}
