#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    class ILogger;

    /// A file on disk behind a C stream: reads, writes, seeks and flushes go through the
    /// stream, the descriptor under it serves the size, truncation and whole-file locks.
    ///
    /// Opening: descriptors are close-on-exec; OPENMODE_SWAP creates the file exclusively
    /// and removes its name at once, so the file is gone when it is closed (or the process
    /// ends). A file "for the current user alone" is created with mode 0600; an existing one
    /// is opened without following a symbolic link, must belong to the current user and is
    /// set to mode 0600 before it is emptied or used. A directory is never opened as a file.
    ///
    /// Failures are reported as the error mode says (IFile); the messages are Support message
    /// keys with the file's name.
    class BinaryFile : public IFile
    {
    public:
        /// Opens the file. With in_throwOnError every open failure throws "CannotOpenFile"
        /// (or "CannotOpenFileIsDir"); without it a failure of the system leaves a closed,
        /// logged file. Whatever in_throwOnError says, an empty name throws
        /// "InvalidFileName", a failure to create the file's directory throws
        /// "CannotOpenFile", and a mode outside 1 to 7 fails an assertion. The directory of
        /// the file (one level) is created for every mode but OPENMODE_READONLY.
        BinaryFile(
            const kelvo_wstring& in_filename,
            OpenMode in_openMode,
            ILogger* in_log,
            bool in_throwOnError,
            bool in_restrictToCurrentUser);

        /// Closes the file.
        ~BinaryFile() override;

        BinaryFile(const BinaryFile&) = delete;
        BinaryFile& operator=(const BinaryFile&) = delete;

        using IFile::Read;
        using IFile::ReadFully;
        using IFile::Write;

        bool IsOpen() const override;

        /// Hands buffered writes to the system. A closed file throws "BinaryFileNotOpen" and a
        /// failure "IOErrorWContext", in either error mode; a read-only file does nothing.
        void Flush() override;

        ErrorMode GetErrorMode() const override;
        const kelvo_wstring& GetName() const override;
        std::int64_t GetPosition() override;

        /// A short read at the end of the file is no failure; the end-of-file state is
        /// cleared each time, so a later read sees bytes written meanwhile.
        std::int64_t Read(ByteSpan in_readBuffer) override;

        /// Reopens the file by name in another mode, with the same restriction to the current
        /// user. Refused for a closed file and for an OPENMODE_SWAP file; a mode outside 1 to
        /// 7 throws "UnrecognizedOpenMode" in either error mode. A failure to open leaves the
        /// file closed.
        bool ReOpen(OpenMode in_mode) override;

        std::int64_t Seek(std::int64_t in_offset, SeekDirection in_direction) override;

        /// ERRORMODE_RETURN or ERRORMODE_THROW; any other value throws
        /// InvalidArgumentException and leaves the mode as it was.
        void SetErrorMode(ErrorMode in_mode) override;

        /// A file opened with OPENMODE_APPEND or OPENMODE_READAPPEND writes at the end
        /// whatever the position.
        std::int64_t Write(ConstByteSpan in_writeBuffer) override;

        /// Grows the file to in_size bytes (never shrinks it); afterwards the position is
        /// 0. The current size returns at once without touching the file.
        std::int64_t Extend(std::int64_t in_size) override;

        /// Empties the file; throws on every failure ("CannotClearFile" when the truncation
        /// fails).
        void Clear() override;

        /// Closes the file; nothing when it is not open.
        void Close() override;

        /// Removes the file by name, then closes it. A failed removal is logged, not
        /// reported. An OPENMODE_SWAP file is only closed.
        virtual void Delete();

        /// Locks the whole file against other open descriptions (other processes, other
        /// file objects), waiting until granted. Failure throws "IOErrorWContext".
        void LockEntireFile(bool in_exclusive);

        /// Takes the whole-file lock only when it is free: true when granted, false when
        /// another open description holds it. Other failures throw "IOErrorWContext".
        bool TryLockEntireFile(bool in_exclusive);

        /// Releases the whole-file lock. Failure throws "IOErrorWContext", or ends the
        /// process when the caller runs in a destructor.
        void UnlockEntireFile(bool in_inDestructor);

        /// The descriptor under the stream; failure throws "IOErrorWContext".
        int GetFileDescriptor();

        /// The size on disk (bytes still in the stream's buffer are not counted). Failure
        /// throws "BinaryFileGetSizeError" in either error mode.
        std::size_t GetSize();

        /// False for OPENMODE_READONLY, true for the modes 2 to 7; another value fails the
        /// assertion "Invalid enum value %lld".
        static bool IsOpenedForWrite(OpenMode in_mode);

        /// Whether the mode the file was last opened with writes.
        bool IsOpenedForWrite() const
        {
            return m_isOpenedForWrite;
        }

        /// Reads and writes skip their trace lines (for log files, which would otherwise
        /// trace every line they write).
        void SetQuiet(bool in_quiet = true)
        {
            m_quiet = in_quiet;
        }

        /// The C stream; null while the file is not open. For the text file's line reader and
        /// formatted writes, which must run through the same buffer: call PrepareStream
        /// before each use.
        std::FILE* GetStream() const
        {
            return m_file;
        }

        /// Readies the open stream for reading or for writing through GetStream (the stream
        /// is repositioned where the direction of transfer changes); false when that fails,
        /// reported as the error mode says.
        bool PrepareStream(bool in_forRead);

        /// The request check every file runs before a read or a write: false (or an exception
        /// in ERRORMODE_THROW) for a null buffer, a negative size, a size above 4294967295
        /// or a closed file; a size of 0 is logged and allowed.
        static bool DoRWParamChecks(
            IFile& in_file,
            ILogger* in_log,
            const void* in_buffer,
            std::int64_t in_size,
            bool in_isForRead,
            bool in_quiet,
            const char* in_nameSpace,
            const char* in_className);

        /// The logger given at construction; may be null.
        ILogger* GetLog() const
        {
            return m_log;
        }

    protected:
        /// The request check for this file with its logger and quiet flag.
        bool DoRWParamChecks(
            const void* in_buffer,
            std::int64_t in_size,
            bool in_isForRead,
            const char* in_nameSpace,
            const char* in_className);

    private:
        /// The last transfer through the stream: a C stream needs a seek between a read and a
        /// following write (and the other way round).
        enum class LastIo
        {
            NONE,
            READ,
            WRITE
        };

        /// Repositions the stream where it stands when the direction of transfer changes.
        bool SwitchDirection(LastIo in_next);

        /// Empties the file from the current position on.
        void TruncateAtCurrent();

        bool m_isOpenedForWrite;
        kelvo_wstring m_fileName;
        int m_fileHandle;
        std::FILE* m_file;
        ILogger* m_log;
        ErrorMode m_errorMode;
        bool m_shouldDeleteOnClose;
        bool m_quiet;
        bool m_restrictToCurrentUser;
        LastIo m_lastIo;
    };
}
