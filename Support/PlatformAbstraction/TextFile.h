#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Support/PlatformAbstraction/BinaryFile.h"

namespace Kelvo::Support
{
    /// A line-oriented file over a BinaryFile. It works on bytes: narrow strings are read
    /// and written as they are, no byte-order mark is written or skipped. Lines are written
    /// with CR LF; on reading a line ends at LF and one CR directly before it is dropped.
    ///
    /// A whole-file lock can be taken with LockFile (exclusive when the file is open for
    /// writing, shared otherwise); Close releases it, after writing out the buffer.
    class TextFile : public IFile
    {
    public:
        /// Opens the file as BinaryFile does with the same arguments; without
        /// in_throwOnError a failed open leaves a closed file.
        TextFile(
            const kelvo_wstring& in_filename,
            OpenMode in_openMode,
            ILogger* in_log,
            bool in_throwOnError,
            bool in_restrictToCurrentUser);

        /// Closes the file (releasing its lock).
        ~TextFile() override;

        TextFile(const TextFile&) = delete;
        TextFile& operator=(const TextFile&) = delete;

        using IFile::Read;
        using IFile::ReadFully;
        using IFile::Write;

        bool IsOpen() const override;
        void Flush() override;
        ErrorMode GetErrorMode() const override;
        const kelvo_wstring& GetName() const override;
        std::int64_t GetPosition() override;
        std::int64_t Read(ByteSpan in_readBuffer) override;
        bool ReOpen(OpenMode in_mode) override;
        std::int64_t Seek(std::int64_t in_offset, SeekDirection in_direction) override;
        void SetErrorMode(ErrorMode in_mode) override;
        std::int64_t Write(ConstByteSpan in_writeBuffer) override;

        /// A text file cannot be padded: logs and returns -1 in both error modes.
        std::int64_t Extend(std::int64_t in_size) override;

        void Clear() override;

        /// Releases the lock when held, then closes; nothing when not open.
        void Close() override;

        /// The next line without its terminator; false (with an empty string) when nothing
        /// more could be read. A line of any length comes back whole; a last line without
        /// LF comes back as it is (a CR at its end kept). A read error throws
        /// "IOErrorWContext" in either error mode.
        bool ReadLine(kelvo_string& out_line);

        /// Writes exactly in_length bytes or throws (in either error mode).
        void WriteString(const char* in_string, std::size_t in_length);

        /// The text, then CR LF. The wide form writes the text in the application ANSI
        /// encoding; the form without argument writes only CR LF.
        void WriteLine(const kelvo_string& in_line);
        void WriteLine(const kelvo_wstring& in_line);
        void WriteLine(const char* in_line);
        void WriteLine();

        /// printf-style output into the file; the number of bytes written. A failure throws
        /// "VFPrintFError" in either error mode.
        std::int32_t WriteFormattedString(const char* in_format, va_list& in_varArgs)
            __attribute__((format(printf, 2, 0)));

        /// Takes the whole-file lock, waiting until granted; taking it twice throws
        /// "IOErrorWContext".
        void LockFile();

        /// Takes the whole-file lock when it is free: true when granted, false at once when
        /// another open file holds it; taking it twice throws "IOErrorWContext".
        bool TryLockFile();

        /// The size on disk.
        std::size_t GetSize();

        /// Reads and writes skip their trace lines.
        void SetQuiet(bool in_quiet = true);

    private:
        void EnsureFileUnlocked() noexcept;
        void DoUnlockFile();

        BinaryFile m_file;
        bool m_isLocked;
    };
}
