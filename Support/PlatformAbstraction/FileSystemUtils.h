#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Small file-system services shared by the file classes and the settings code. Paths
    /// are handed to the system as UTF-8; the directory separator is '/'.
    class FileSystemUtils
    {
    public:
        /// Creates one directory: true when created, false when it already existed. Any other
        /// failure (a missing parent, say) throws "CannotOpenFile" with the path and the
        /// system's text.
        static bool CreateDirectoryW(const kelvo_wstring& in_path);

        /// Creates the directory (UTF-8 path) and its missing parents, each new one with the
        /// permission bits in_mode (the umask applies). 0 when the directory exists
        /// afterwards, else the errno value (ENOTDIR when a part is not a directory).
        static int CreateDirectories(const kelvo_string& in_path, unsigned in_mode) noexcept;

        /// Creates the directory part of a file's path (up to its last '/'), one level only;
        /// an existing directory is fine and a path without '/' creates nothing. Failures as
        /// CreateDirectoryW.
        static void CreateParentDirectory(const kelvo_wstring& in_path);

        /// The process's current directory; throws std::runtime_error when the system cannot
        /// tell it.
        static kelvo_wstring GetCurrentWorkingDirectory();

        /// The directory separator, "/".
        static const kelvo_wstring& GetDirectorySeparator();

        /// Deletes the file: true when deleted, false when it did not exist. Any other
        /// failure throws "RemoveFileError" with the name and the system's text.
        static bool RemoveFile(const kelvo_wstring& in_fileName);

        /// Moves the file, replacing an existing destination. Across file systems the file
        /// is copied (to the disk, with its permission bits) and the source removed. Failure
        /// throws "RenameFileError" with both names and the system's text.
        static void RenameFile(const kelvo_wstring& in_source, const kelvo_wstring& in_dest);

        /// Splits a base name at its last '.': "archive.tar.gz" gives "archive.tar" and
        /// ".gz". Without a dot, or with the last dot at index 0 or 1, the name is the whole
        /// base name and the extension is NULL. A base name holding the separator throws
        /// std::runtime_error.
        static void SplitFilenameExt(
            const kelvo_wstring& in_basename,
            kelvo_wstring& out_name,
            kelvo_wstring& out_extension);
    };
}
