#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/ThreadSafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TextFile;

    /// Writes the lines of one log file and rotates it by size, keeping a bounded number of
    /// older files beside it: for /var/log/driver.log these are driver.1.log (the most
    /// recent), driver.2.log and so on; a name without extension gets ".1", ".2" appended.
    ///
    /// Log files are readable by their owner alone (mode 0600); an existing file is taken
    /// over only when it belongs to the current user, and set to 0600. Rotation shifts the
    /// numbered files up by one, dropping the oldest; a number missing from the sequence is
    /// passed over. A failed rotation leaves the handler without a file for good:
    /// CanWrite and WriteFormattedLine then answer false and the owner writes elsewhere.
    ///
    /// Every operation holds the handler's lock, so lines of several threads never mix and
    /// no line is written during a rotation. Files are closed only after the lock is left:
    /// closing logs through the global logger, whose sinks (the driver log among them) may
    /// be waiting for this lock while the global logger's sink list is held. A line that
    /// closing logs back into this handler is written without rotating again. Held by
    /// reference count.
    class FileHandler : public ThreadSafeSharedObject
    {
    public:
        /// Opens nothing yet. in_maxFileSize: rotate once the file has reached this many bytes
        /// (0: never). in_maxFileCount: files kept, the current one included; 0 throws
        /// InvalidArgumentException.
        FileHandler(const kelvo_wstring& in_filePath, std::uint64_t in_maxFileSize, std::uint32_t in_maxFileCount);

        FileHandler(const FileHandler&) = delete;
        FileHandler& operator=(const FileHandler&) = delete;

        /// Opens the file (for appending) when no open succeeded yet, and answers whether an
        /// open file is there. A handler whose opens keep failing tries again on every call.
        bool CanWrite();

        /// Writes the formatted text and CR LF, flushes, then rotates when the size limit is
        /// reached. False when there is no file to write to (an open failure throws instead
        /// with in_throwOnOpenFailure). Write failures throw and leave the file open.
        bool WriteFormattedLine(const char* in_format, va_list in_args, bool in_throwOnOpenFailure)
            __attribute__((format(printf, 2, 0)));

        /// The file count of a LogFileCount setting: in_default for an empty text, for 0 and
        /// for anything but a plain unsigned 32-bit number (traced).
        static std::uint32_t ConvertStringToMaxFileCount(const kelvo_string& in_value, std::uint32_t in_default);

    protected:
        /// Closes the file.
        ~FileHandler() override;

    private:
        /// Opens the current path for appending; false (or an exception with in_throwOnError)
        /// when it does not open. A file still held moves to out_closed.
        bool OpenFile(bool in_throwOnError, std::unique_ptr<TextFile>& out_closed);

        /// Gives up the file (into out_closed), shifts the numbered files and starts an
        /// empty file.
        void RotateLogFiles(std::unique_ptr<TextFile>& out_closed);

        /// The highest number of an older file of this log found in its folder; 0 when none.
        std::int64_t FindOldestExistingFile();

        /// The file of an index: the path itself for 0, the numbered file otherwise.
        kelvo_wstring GetFileName(std::int64_t in_index) const;

        /// A new text file on the path, in throwing and quiet mode.
        std::unique_ptr<TextFile> MakeTextFile(std::int32_t in_openMode, bool in_throwOnError) const;

        bool m_openCalled;
        const std::uint64_t m_maxFileSize;
        const std::uint32_t m_maxFileCount;
        /// Highest number of an older file that exists; -1 until the first rotation.
        std::int64_t m_rotationIndex;
        CriticalSection m_lock;
        const kelvo_wstring m_filePath;
        /// The path's folder with its '/' (NULL when it has none), base name and extension
        /// (NULL when it has none).
        kelvo_wstring m_directory;
        kelvo_wstring m_baseName;
        kelvo_wstring m_extension;
        std::unique_ptr<TextFile> m_textFile;
    };
}
