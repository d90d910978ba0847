/*
 * Gives reads, writes, seeks, resizing, locking and deletion on one file through a C stream over a
 * POSIX descriptor. Opening turns the mode into open() flags, gets a descriptor and wraps it with
 * fdopen(); from then on m_file and m_fileHandle refer to the same open file and are cleared
 * together. m_lastIo remembers the direction of the last transfer, since a stream needs a
 * positioning call between reading and writing. Reads, writes and seeks follow m_errorMode, either
 * throwing or logging and returning a value, while Flush, GetSize and the lock methods throw in
 * both modes.
 */
#include "Support/PlatformAbstraction/BinaryFile.h"

#include <cerrno>
#include <climits>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/ILogger.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/FileLog.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/FileUtils.h"
#include "tools/CurrentUserFile.h"
#include "tools/PlatformProbes.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* NAMESPACE_TEXT = "Kelvo::Support";
        constexpr const char* CLASS_TEXT = "BinaryFile";
        constexpr const char* HELPER_NAMESPACE_TEXT = "<ANONYMOUS NAMESPACE BinaryFile>";
        constexpr const char* HELPER_CLASS_TEXT = "<NAMESPACE SCOPE>";

        // Permission bits of other new files; the process's umask applies.
        constexpr mode_t DEFAULT_PERMISSIONS = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

        int OpenFlags(OpenMode in_mode)
        {
            switch (in_mode)
            {
            case OPENMODE_READONLY:
                return O_RDONLY;
            case OPENMODE_WRITE_NEW:
                return O_WRONLY | O_CREAT | O_TRUNC;
            case OPENMODE_APPEND:
                // With O_APPEND the kernel puts each write at the current end of the file,
                // whatever position was set by a seek before it.
                return O_WRONLY | O_CREAT | O_APPEND;
            case OPENMODE_READWRITE:
                // Without O_CREAT a missing file is an error (ENOENT) and is not created.
                return O_RDWR;
            case OPENMODE_READWRITE_NEW:
                return O_RDWR | O_CREAT | O_TRUNC;
            case OPENMODE_READAPPEND:
                return O_RDWR | O_CREAT | O_APPEND;
            case OPENMODE_SWAP:
                // O_EXCL makes the open fail with EEXIST when the name is already taken, so a swap
                // file never reuses the contents of an existing file.
                return O_RDWR | O_CREAT | O_EXCL;
            }
            // Reached only with a value outside the cases above. Leaving out a default label lets
            // the compiler warn when a new mode is not handled.
            KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
        }

        // The result of opening a descriptor: the descriptor, or -1 with the errno value and
        // the reason ("<call> Failed: <text>").
        struct OpenResult
        {
            int m_fd = -1;
            int m_error = 0;
            kelvo_string m_reason;
        };

        // The errno value arrives as an argument, so it was read before the string building here
        // could change it.
        OpenResult Failed(const char* in_call, int in_error)
        {
            OpenResult result;
            result.m_error = in_error;
            result.m_reason = kelvo_string(in_call) + " Failed: " + FileError::ErrorText(in_error);
            return result;
        }

        // Takes over the descriptor. The caller passes errno by value, so close() cannot overwrite
        // the error being reported.
        OpenResult FailedAndClose(int in_fd, const char* in_call, int in_error)
        {
            ::close(in_fd);
            return Failed(in_call, in_error);
        }

        // Opens the descriptor of a file in a mode; for the current user alone, written files
        // are opened as OpenForCurrentUser describes.
        OpenResult OpenDescriptor(const kelvo_string& in_path, OpenMode in_mode, bool in_restrictToCurrentUser)
        {
            // O_CLOEXEC keeps the descriptor from being inherited by programs the process starts
            // with exec.
            const int flags = OpenFlags(in_mode) | O_CLOEXEC;
            int fd = -1;
            // The restriction has no effect on a read-only open, which takes the ordinary path
            // below.
            if (in_restrictToCurrentUser && (OPENMODE_READONLY != in_mode))
            {
                // Preset so that the reason names a call even if the helper leaves the pointer as
                // it is.
                const char* failedCall = "open()";
                fd = OpenForCurrentUser(in_path.c_str(), flags, &failedCall);
                if (fd < 0)
                {
                    return Failed(failedCall, errno);
                }
            }
            else
            {
                // A signal can interrupt open() before it has done anything; EINTR is therefore
                // retried and not reported.
                do
                {
                    fd = ::open(in_path.c_str(), flags, DEFAULT_PERMISSIONS);
                } while ((fd < 0) && (EINTR == errno));
                if (fd < 0)
                {
                    return Failed("open()", errno);
                }
                struct stat info{};
                if (0 != ::fstat(fd, &info))
                {
                    return FailedAndClose(fd, "fstat()", errno);
                }
                // POSIX lets a directory be opened read-only, and the failure would show up at the
                // first read. Reporting EISDIR here makes that mode fail at once, as the writing
                // modes do.
                if (S_ISDIR(info.st_mode))
                {
                    return FailedAndClose(fd, "open()", EISDIR);
                }
            }
            // A failed unlink fails the whole open, so a swap file that is handed out has no name
            // left. Delete and ReOpen depend on this through m_shouldDeleteOnClose.
            if ((OPENMODE_SWAP == in_mode) && (0 != ::unlink(in_path.c_str())))
            {
                // The name goes at once: the file disappears with its last descriptor.
                return FailedAndClose(fd, "unlink()", errno);
            }
            OpenResult result;
            result.m_fd = fd;
            return result;
        }

        void LogCWD(ILogger* in_log)
        {
            try
            {
                const kelvo_wstring cwd = FileSystemUtils::GetCurrentWorkingDirectory();
                KELVO_FILE_LOG(in_log, LOG_ERROR, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT, "LogCWD",
                               "Current working directory: %s", cwd.GetAsUTF8().c_str());
            }
            catch (...)
            {
                // Only a log line beside an error being reported: its own failure is logged.
                KELVO_LOG_CURRENT_EXCEPTION(in_log, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT);
            }
        }

        // Logs the failure in both cases and throws afterwards only if asked to; otherwise it
        // returns, and the caller has to signal the failure itself.
        void OnFileOpenError(
            const char* in_callingMethod,
            const kelvo_wstring& in_name,
            ILogger* in_log,
            bool in_throwOnError,
            const kelvo_string& in_message)
        {
            KELVO_FILE_LOG(in_log, LOG_ERROR, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT, in_callingMethod,
                           "Failed to open file \"%s\": %s", in_name.GetAsUTF8().c_str(), in_message.c_str());
            // A relative name is resolved against the working directory, so the log line above
            // says little without it.
            if (DirectoryUtil::IsRelativePath(in_name))
            {
                LogCWD(in_log);
            }
            if (in_throwOnError)
            {
                FileError::Throw(MessageKeys::CannotOpenFile, {in_name, kelvo_wstring::CreateFromUTF8(in_message)});
            }
        }

        // The descriptor of the file, or -1 (already logged) when the system refused it and
        // the caller does not want an exception.
        int OpenFileAsHandle(
            const kelvo_wstring& in_name,
            OpenMode in_mode,
            ILogger* in_log,
            bool in_throwOnError,
            bool in_restrictToCurrentUser)
        {
            // An empty name throws even if the caller asked for no exceptions; in_throwOnError
            // covers refusals by the system.
            if (in_name.GetLength() <= 0)
            {
                KELVO_THROW(ProductException(kelvo_wstring(MessageKeys::InvalidFileName)));
            }
            // Applies to each mode that can write, including OPENMODE_READWRITE, which does not
            // create the file itself.
            if (OPENMODE_READONLY != in_mode)
            {
                FileSystemUtils::CreateParentDirectory(in_name);
            }
            const OpenResult result = OpenDescriptor(in_name.GetAsUTF8(), in_mode, in_restrictToCurrentUser);
            if (result.m_fd >= 0)
            {
                return result.m_fd;
            }
            // A directory gets its own message key when throwing. Without throwing it takes the
            // general path below and is logged with the EISDIR reason.
            if ((EISDIR == result.m_error) && in_throwOnError)
            {
                FileError::Throw(MessageKeys::CannotOpenFileIsDir, {in_name});
            }
            OnFileOpenError("OpenFileAsHandle", in_name, in_log, in_throwOnError, result.m_reason);
            return -1;
        }

        // The stream over a descriptor; on failure the descriptor is closed and
        // "CannotOpenFile" thrown.
        std::FILE* HandleToFile(int in_fd, OpenMode in_mode, const kelvo_wstring& in_name, ILogger* in_log)
        {
            const char* modeText = FileUtils::GetModeString(in_mode);
            // The stream takes over the descriptor on success, and fclose() later closes both.
            // fdopen() does not truncate or create; the open() flags have already done that.
            std::FILE* stream = ::fdopen(in_fd, modeText);
            if (nullptr != stream)
            {
                return stream;
            }
            // Saved first, because logging and close() can both change errno.
            const int error = errno;
            KELVO_FILE_LOG(in_log, LOG_ERROR, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT, "HandleToFile",
                           "fdopen(%d, \"%s\") > NULL: %s", in_fd, modeText, FileError::ErrorText(error).c_str());
            ::close(in_fd);
            // Unlike a refused open, this throws whatever the caller chose, as the function has no
            // failure value.
            FileError::Throw(MessageKeys::CannotOpenFile, {in_name, kelvo_wstring(u"fdopen() failed.")});
        }

        const char* DirectionText(int in_whence)
        {
            switch (in_whence)
            {
            case SEEK_SET:
                return "SEEK_SET";
            case SEEK_CUR:
                return "SEEK_CUR";
            case SEEK_END:
                return "SEEK_END";
            default:
                KELVO_ASSERT_MSG(false, "Unexpected direction %d", in_whence);
            }
        }

        // Returns true on success. On failure it throws in ERRORMODE_THROW, otherwise it logs and
        // returns false, so callers must still test the result. It does not touch m_lastIo; that
        // is left to the calling method.
        bool DoFSeekO(
            std::FILE* in_file,
            const kelvo_wstring& in_name,
            std::int64_t in_offset,
            int in_whence,
            ILogger* in_log,
            const char* in_callingMethod,
            ErrorMode in_errorMode)
        {
            if (0 == ::fseeko(in_file, static_cast<off_t>(in_offset), in_whence))
            {
                return true;
            }
            const int error = errno;
            // An error flag left on the stream would make a later short read look like a failure
            // in Read, which tests ferror().
            std::clearerr(in_file);
            const char* direction = DirectionText(in_whence);
            if (ERRORMODE_THROW == in_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileSeekError,
                                 {kelvo_wstring(in_callingMethod), in_name, FileError::Decimal(in_offset),
                                  kelvo_wstring(direction), FileError::WideErrorText(error)});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, in_callingMethod,
                           "fseeko(%lld, %s) on \"%s\" failed: %s", static_cast<long long>(in_offset), direction,
                           in_name.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
            return false;
        }

        // Gives the offset from the start of the file, or -1 after logging when m_errorMode does
        // not ask for an exception.
        std::int64_t DoFTellO(std::FILE* in_file, const kelvo_wstring& in_name, ILogger* in_log, ErrorMode in_errorMode)
        {
            const off_t position = ::ftello(in_file);
            if (position >= 0)
            {
                return static_cast<std::int64_t>(position);
            }
            const int error = errno;
            std::clearerr(in_file);
            if (ERRORMODE_THROW == in_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileGetPosError, {in_name, FileError::WideErrorText(error)});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "GetPosition", "ftello() failed on \"%s\": %s",
                           in_name.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
            return -1;
        }

        // Sets the end of the file at in_size without moving any position.
        bool DoSetEndOfFile(
            int in_fd,
            const kelvo_wstring& in_name,
            std::int64_t in_size,
            ILogger* in_log,
            const char* in_callingMethod,
            ErrorMode in_errorMode)
        {
            int result = -1;
            do
            {
                // ftruncate() works in both directions: a smaller size cuts the file, a larger one
                // adds bytes that read as zero. It knows nothing of the stream's buffer, so the
                // callers flush first.
                result = ::ftruncate(in_fd, static_cast<off_t>(in_size));
            } while ((0 != result) && (EINTR == errno));
            if (0 == result)
            {
                return true;
            }
            const int error = errno;
            if (ERRORMODE_THROW == in_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileSetEndOfFileError,
                                 {in_name, kelvo_wstring(in_callingMethod), FileError::WideErrorText(error)});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, in_callingMethod,
                           "ftruncate(%lld) on \"%s\" failed: %s", static_cast<long long>(in_size),
                           in_name.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
            return false;
        }

        // A failure of a closed file: "BinaryFileNotOpen" in ERRORMODE_THROW, else logged.
        void ReportNotOpen(
            ErrorMode in_errorMode,
            ILogger* in_log,
            const kelvo_wstring& in_name,
            const char* in_nameSpace,
            const char* in_className,
            const char* in_operation)
        {
            // Returns only when not throwing, so each caller follows it with its own failure
            // value.
            if (ERRORMODE_THROW == in_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileNotOpen,
                                 {kelvo_wstring(in_nameSpace), kelvo_wstring(in_className), kelvo_wstring(in_operation),
                                  in_name});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, in_nameSpace, in_className, in_operation, "File \"%s\" is not open!",
                           in_name.GetAsUTF8().c_str());
        }
    }

    // in_throwOnError governs the opening alone. Later operations start in ERRORMODE_RETURN until
    // SetErrorMode changes that. When the open is refused without an exception, the object exists
    // but is closed, so callers need to test IsOpen().
    BinaryFile::BinaryFile(
        const kelvo_wstring& in_filename,
        OpenMode in_openMode,
        ILogger* in_log,
        bool in_throwOnError,
        bool in_restrictToCurrentUser) :
        m_isOpenedForWrite(IsOpenedForWrite(in_openMode)),
        m_fileName(in_filename),
        m_fileHandle(-1),
        m_file(nullptr),
        m_log(in_log),
        m_errorMode(ERRORMODE_RETURN),
        m_shouldDeleteOnClose(OPENMODE_SWAP == in_openMode),
        m_quiet(false),
        m_restrictToCurrentUser(in_restrictToCurrentUser),
        m_lastIo(LastIo::NONE)
    {
        m_fileHandle = OpenFileAsHandle(m_fileName, in_openMode, m_log, in_throwOnError, in_restrictToCurrentUser);
        if (m_fileHandle < 0)
        {
            return;
        }
        // If this throws, the destructor does not run for the unfinished object; nothing leaks, as
        // HandleToFile has closed the descriptor by then.
        m_file = HandleToFile(m_fileHandle, in_openMode, m_fileName, m_log);
        KELVO_FILE_LOG(m_log, LOG_DEBUG, NAMESPACE_TEXT, CLASS_TEXT, "BinaryFile", "Opened file \"%s\" with openmode=%s",
                       m_fileName.GetAsUTF8().c_str(), ToString(in_openMode));
    }

    BinaryFile::~BinaryFile()
    {
        Close();
    }

    bool BinaryFile::IsOpen() const
    {
        // The stream pointer is the test for an open file; m_fileHandle follows it.
        return nullptr != m_file;
    }

    ErrorMode BinaryFile::GetErrorMode() const
    {
        return m_errorMode;
    }

    const kelvo_wstring& BinaryFile::GetName() const
    {
        return m_fileName;
    }

    // True for each mode except read-only. The result is kept in m_isOpenedForWrite, where it
    // decides whether Flush has work to do.
    bool BinaryFile::IsOpenedForWrite(OpenMode in_mode)
    {
        switch (in_mode)
        {
        case OPENMODE_READONLY:
            return false;
        case OPENMODE_WRITE_NEW:
        case OPENMODE_APPEND:
        case OPENMODE_READWRITE:
        case OPENMODE_READWRITE_NEW:
        case OPENMODE_READAPPEND:
        case OPENMODE_SWAP:
            return true;
        }
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
    }

    // The result of fclose() is ignored, so a write error that surfaces while the buffer is
    // written out is not reported. A caller that needs to know calls Flush first.
    void BinaryFile::Close()
    {
        // Makes repeated calls harmless, for example the destructor running after Close or Delete.
        if (!IsOpen())
        {
            return;
        }
        // Through the global logger: the file's own logger may be the one closing it.
        KELVO_FILE_LOG(&ILogger::GetGlobalLogger(), LOG_DEBUG, NAMESPACE_TEXT, CLASS_TEXT, "Close", "Closing file \"%s\"",
                       m_fileName.GetAsUTF8().c_str());
        // A failed close has nothing left to retry; the stream is gone either way.
        std::fclose(m_file);
        // fclose() has closed the descriptor as well. Its number may soon belong to another file,
        // so the copy in m_fileHandle must go together with the stream.
        m_file = nullptr;
        m_fileHandle = -1;
        m_lastIo = LastIo::NONE;
    }

    void BinaryFile::Delete()
    {
        // The name of a swap file was removed at opening, and another file may have taken it
        // since, so unlinking it here could delete the wrong one. For other files the name is
        // removed even when this object is already closed.
        if (!m_shouldDeleteOnClose)
        {
            try
            {
                if (0 != ::unlink(m_fileName.GetAsUTF8().c_str()))
                {
                    const int error = errno;
                    KELVO_FILE_LOG(m_log, LOG_ERROR, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT, "DoDelete",
                                   "Failed to delete \"%s\", unlink() failed: %s", m_fileName.GetAsUTF8().c_str(),
                                   FileError::ErrorText(error).c_str());
                }
            }
            catch (...)
            {
                // Deleting is best-effort and logged; the file is closed below all the same.
                KELVO_LOG_CURRENT_EXCEPTION(m_log, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT);
            }
        }
        // The name goes before the stream does. POSIX keeps an unlinked file's data until its last
        // descriptor is closed, so closing afterwards is in order.
        Close();
    }

    // Opens the same name again in another mode. On success the object has a new stream and
    // descriptor, so a descriptor obtained earlier from GetFileDescriptor is no longer valid. The
    // error mode and the user restriction carry over.
    bool BinaryFile::ReOpen(OpenMode in_mode)
    {
        if (!IsOpen())
        {
            ReportNotOpen(m_errorMode, m_log, m_fileName, NAMESPACE_TEXT, CLASS_TEXT, "ReOpen");
            return false;
        }
        // A swap file has no name any more: closing it would lose its data, and opening the name
        // again could not bring it back. The refusal comes before anything is closed, so the file
        // stays usable.
        if (m_shouldDeleteOnClose)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileReOpenSwapFile, {m_fileName});
            }
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "ReOpen", "m_shouldDeleteOnClose on \"%s\"",
                           m_fileName.GetAsUTF8().c_str());
            return false;
        }
        const char* modeText = FileUtils::GetModeString(in_mode);

        // As a stream reopen does: the old stream goes first (its buffer written out), and
        // a failure to open again leaves the file closed.
        std::fclose(m_file);
        // Cleared before the new open, so an exception from there leaves a closed object and not a
        // pointer to a freed stream.
        m_file = nullptr;
        m_fileHandle = -1;
        m_lastIo = LastIo::NONE;

        const OpenResult result = OpenDescriptor(m_fileName.GetAsUTF8(), in_mode, m_restrictToCurrentUser);
        // Holds the open() error at first and is replaced below if the descriptor was fine but
        // fdopen() failed. It is read before close(), which could change errno.
        int error = result.m_error;
        if (result.m_fd >= 0)
        {
            m_file = ::fdopen(result.m_fd, modeText);
            if (nullptr == m_file)
            {
                error = errno;
                ::close(result.m_fd);
            }
        }
        if (nullptr == m_file)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::FreopenFailed,
                                 {m_fileName, kelvo_wstring(modeText), FileError::WideErrorText(error)});
            }
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "ReOpen", "reopen(\"%s\", \"%s\") failed: %s",
                           m_fileName.GetAsUTF8().c_str(), modeText, FileError::ErrorText(error).c_str());
            return false;
        }
        m_fileHandle = GetHandleFromFileDescriptor(::fileno(m_file), true, false);
        // Flush depends on this. After going from read-only to append, a stale false would make it
        // return without writing the buffer out.
        m_isOpenedForWrite = IsOpenedForWrite(in_mode);
        return true;
    }

    // Translates any std::exception from the locking helper into IOErrorWContext with the file
    // name and the helper's text. This happens in either error mode, so there is no return value
    // to test.
    void BinaryFile::LockEntireFile(bool in_exclusive)
    {
        try
        {
            LockFileHandle(m_fileHandle, in_exclusive, false);
        }
        catch (const std::exception& e)
        {
            FileError::Throw(MessageKeys::IOErrorWContext,
                             {m_fileName, kelvo_wstring(u"Kelvo::LockEntireFile"), kelvo_wstring::CreateFromUTF8(e.what())});
        }
    }

    bool BinaryFile::TryLockEntireFile(bool in_exclusive)
    {
        try
        {
            // The helper's answer is passed on as it is; just its exceptions are translated, as in
            // LockEntireFile.
            return TryLockFileHandle(m_fileHandle, in_exclusive);
        }
        catch (const std::exception& e)
        {
            FileError::Throw(MessageKeys::IOErrorWContext,
                             {m_fileName, kelvo_wstring(u"Kelvo::TryLockEntireFile"), kelvo_wstring::CreateFromUTF8(e.what())});
        }
    }

    void BinaryFile::UnlockEntireFile(bool in_inDestructor)
    {
        try
        {
            UnlockFileHandle(m_fileHandle, false);
        }
        catch (const std::exception& e)
        {
            // Destructors are noexcept by default, so throwing out of one would end the process
            // without saying why. Aborting here puts the file name and the cause into the message.
            if (in_inDestructor)
            {
                kelvo_abort("Kelvo::Support::BinaryFile::UnlockEntireFile() on \"%s\" failed in the context of a "
                            "destructor: %s",
                            m_fileName.GetAsUTF8().c_str(), e.what());
            }
            FileError::Throw(MessageKeys::IOErrorWContext, {m_fileName, kelvo_wstring(u"Kelvo::UnlockEntireFile"),
                                                  kelvo_wstring::CreateFromUTF8(e.what())});
        }
    }

    // The stream still owns the descriptor, so the caller must not close it. Using it directly
    // bypasses the stream's buffer, which makes a Flush beforehand necessary after writes. Failure
    // throws in either error mode.
    int BinaryFile::GetFileDescriptor()
    {
        const int fd = (nullptr != m_file) ? ::fileno(m_file) : -1;
        if (fd >= 0)
        {
            return fd;
        }
        // fileno() is not called on a missing stream, so errno would mean nothing there; EBADF
        // stands for the closed file.
        const int error = (nullptr != m_file) ? errno : EBADF;
        KELVO_FILE_LOG(m_log, LOG_ERROR, HELPER_NAMESPACE_TEXT, HELPER_CLASS_TEXT, "GetFD", "fileno() failed on \"%s\": %s",
                       m_fileName.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
        FileError::Throw(MessageKeys::IOErrorWContext, {m_fileName, kelvo_wstring(u"fileno"), FileError::WideErrorText(error)});
    }

    // Reads, writes and positioning ------------------------------------------------------

    bool BinaryFile::DoRWParamChecks(
        IFile& in_file,
        ILogger* in_log,
        const void* in_buffer,
        std::int64_t in_size,
        bool in_isForRead,
        bool in_quiet,
        const char* in_nameSpace,
        const char* in_className)
    {
        // Shared test before a transfer on an IFile; true means go on, false means the failure was
        // logged. The file's own error mode decides between throwing and false. The order counts:
        // the buffer is tested before the size, and the open state comes last.
        const char* operation = in_isForRead ? "Read" : "Write";
        const bool throwing = ERRORMODE_THROW == in_file.GetErrorMode();
        if (!in_quiet)
        {
            KELVO_TRACE(3, "Caller is %s::%s", in_nameSpace, in_className);
            // The format builds the parameter's name: "io_buffer" for a read and "in_buffer" for a
            // write.
            KELVO_FILE_LOG(in_log, LOG_TRACE, in_nameSpace, in_className, operation, "i%c_buffer=%p in_size=%lld on \"%s\"",
                           in_isForRead ? 'o' : 'n', in_buffer, static_cast<long long>(in_size),
                           in_file.GetName().GetAsUTF8().c_str());
        }
        // A null buffer is an error even with size 0, because this test runs before the one for an
        // empty transfer.
        if (nullptr == in_buffer)
        {
            if (throwing)
            {
                FileError::Throw(MessageKeys::BinaryFileRWNullBuffer, {kelvo_wstring(in_nameSpace), kelvo_wstring(in_className),
                                                             kelvo_wstring(operation), in_file.GetName()});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, in_nameSpace, in_className, operation, "!in_buffer on \"%s\"",
                           in_file.GetName().GetAsUTF8().c_str());
            return false;
        }
        // An empty transfer is logged but accepted, and it passes before the open test. Read and
        // Write therefore must not touch the stream when the size is 0, as it may be null.
        if (0 == in_size)
        {
            KELVO_FILE_LOG(in_log, LOG_ERROR, in_nameSpace, in_className, operation, "in_size(%lld) <= 0 on \"%s\"",
                           static_cast<long long>(in_size), in_file.GetName().GetAsUTF8().c_str());
            return true;
        }
        if (in_size < 0)
        {
            if (throwing)
            {
                FileError::Throw(MessageKeys::BinaryFileNegSize, {kelvo_wstring(in_nameSpace), kelvo_wstring(in_className),
                                                        kelvo_wstring(operation), in_file.GetName(),
                                                        FileError::Decimal(in_size)});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, in_nameSpace, in_className, operation, "in_size(%lld) <= 0 on \"%s\"",
                           static_cast<long long>(in_size), in_file.GetName().GetAsUTF8().c_str());
            return false;
        }
        // The largest transfer is 4294967295 bytes; 4294967296 is refused. Larger amounts have to
        // be split by the caller.
        if (in_size > static_cast<std::int64_t>(UINT32_MAX))
        {
            if (throwing)
            {
                FileError::Throw(MessageKeys::BinaryFileRWSizeTooLarge,
                                 {kelvo_wstring(in_nameSpace), kelvo_wstring(in_className), kelvo_wstring(operation),
                                  in_file.GetName(), FileError::Decimal(in_size), kelvo_wstring(u"4294967295")});
            }
            KELVO_FILE_LOG(in_log, LOG_ERROR, in_nameSpace, in_className, operation,
                           "in_size(%lld) > KELVO_SIZE_MAX on \"%s\"", static_cast<long long>(in_size),
                           in_file.GetName().GetAsUTF8().c_str());
            return false;
        }
        if (!in_file.IsOpen())
        {
            ReportNotOpen(in_file.GetErrorMode(), in_log, in_file.GetName(), in_nameSpace, in_className, operation);
            return false;
        }
        return true;
    }

    bool BinaryFile::DoRWParamChecks(
        const void* in_buffer,
        std::int64_t in_size,
        bool in_isForRead,
        const char* in_nameSpace,
        const char* in_className)
    {
        // Adds this file's logger and quiet flag to the shared checks above.
        return DoRWParamChecks(*this, m_log, in_buffer, in_size, in_isForRead, m_quiet, in_nameSpace, in_className);
    }

    bool BinaryFile::SwitchDirection(LastIo in_next)
    {
        // C requires a positioning call between a write and a following read on the same stream,
        // and in general between a read and a write. For Write, Write, Read the first two need
        // nothing and the third seeks. NONE means that the stream was just opened or positioned,
        // so either direction may start.
        const bool mustSeek = (LastIo::NONE != m_lastIo) && (in_next != m_lastIo);
        m_lastIo = in_next;
        if (!mustSeek)
        {
            return true;
        }
        // A move by 0 from the current place keeps the position and still satisfies the rule.
        // Seek() is not used because it would reset m_lastIo to NONE and lose the direction just
        // recorded.
        return DoFSeekO(m_file, m_fileName, 0, SEEK_CUR, m_log, (LastIo::READ == in_next) ? "Read" : "Write", m_errorMode);
    }

    bool BinaryFile::PrepareStream(bool in_forRead)
    {
        // On a closed file this returns true without touching the stream, since closing resets
        // m_lastIo to NONE and no seek is due.
        return SwitchDirection(in_forRead ? LastIo::READ : LastIo::WRITE);
    }

    // Returns the number of bytes read, 0 at the end of the file or for an empty buffer, and -1
    // when the checks or the change of direction fail. After a stream error in ERRORMODE_RETURN
    // the error is logged and the bytes that did arrive are still counted in the result.
    std::int64_t BinaryFile::Read(ByteSpan in_readBuffer)
    {
        if (!DoRWParamChecks(in_readBuffer.data(), in_readBuffer.size(), true, NAMESPACE_TEXT, CLASS_TEXT))
        {
            return -1;
        }
        const std::size_t size = in_readBuffer.size();
        if ((size > 0) && !SwitchDirection(LastIo::READ))
        {
            return -1;
        }
        // With an element size of 1 the result is a byte count: asking for 100 bytes with 40 left
        // gives 40.
        const std::size_t count = (size > 0) ? std::fread(in_readBuffer.data(), 1, size, m_file) : 0;
        if (count != size)
        {
            // A short count has two causes, an error or the end of the file; ferror() tells them
            // apart. errno is saved before the calls that follow can change it.
            if (std::ferror(m_file))
            {
                const int error = errno;
                std::clearerr(m_file);
                if (ERRORMODE_THROW == m_errorMode)
                {
                    FileError::Throw(MessageKeys::BinaryFileRWError, {kelvo_wstring(u"Read"),
                                                            FileError::Decimal(static_cast<std::uint64_t>(size)),
                                                            m_fileName, FileError::WideErrorText(error)});
                }
                KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Read", "fread(%zu) returned %zu on \"%s\": %s",
                               size, count, m_fileName.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
            }
            else
            {
                KELVO_ASSERT(std::feof(m_file));
                // Clearing the end-of-file state lets a later read see bytes appended meanwhile.
                std::clearerr(m_file);
                if (!m_quiet)
                {
                    KELVO_TRACE(4, "EOF on \"%s\"", m_fileName.GetAsUTF8().c_str());
                }
            }
        }
        if (!m_quiet)
        {
            KELVO_TRACE(3, "ret=%zu on \"%s\"", count, m_fileName.GetAsUTF8().c_str());
        }
        return static_cast<std::int64_t>(count);
    }

    // The returned count says what the stream accepted, not what has reached the file: bytes may
    // wait in its buffer until Flush, a seek or Close. An error while they are written out can
    // thus show up in a later call.
    std::int64_t BinaryFile::Write(ConstByteSpan in_writeBuffer)
    {
        if (!DoRWParamChecks(in_writeBuffer.data(), in_writeBuffer.size(), false, NAMESPACE_TEXT, CLASS_TEXT))
        {
            return -1;
        }
        const std::size_t size = in_writeBuffer.size();
        if ((size > 0) && !SwitchDirection(LastIo::WRITE))
        {
            return -1;
        }
        const std::size_t count = (size > 0) ? std::fwrite(in_writeBuffer.data(), 1, size, m_file) : 0;
        if (count != size)
        {
            // Unlike a read, a write has no end of file to meet, so a short count must come from
            // an error.
            KELVO_ASSERT(std::ferror(m_file));
            const int error = errno;
            std::clearerr(m_file);
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileRWError, {kelvo_wstring(u"Write"),
                                                        FileError::Decimal(static_cast<std::uint64_t>(size)), m_fileName,
                                                        FileError::WideErrorText(error)});
            }
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Write", "fwrite(%zu) returned %zu on \"%s\": %s",
                           size, count, m_fileName.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
        }
        if (!m_quiet)
        {
            KELVO_TRACE(3, "ret=%zu on \"%s\"", count, m_fileName.GetAsUTF8().c_str());
        }
        // After a logged error this is the partial count, not -1; callers compare it with the size
        // they passed.
        return static_cast<std::int64_t>(count);
    }

    // Returns the new offset from the start of the file, or -1 after a logged failure. The offset
    // is relative to the place that the direction names, and a backward move takes a positive
    // offset.
    std::int64_t BinaryFile::Seek(std::int64_t in_offset, SeekDirection in_direction)
    {
        if (!IsOpen())
        {
            ReportNotOpen(m_errorMode, m_log, m_fileName, NAMESPACE_TEXT, CLASS_TEXT, "Seek");
            return -1;
        }
        int whence = SEEK_SET;
        std::int64_t offset = in_offset;
        switch (in_direction)
        {
        case DIRECTION_FORWARD:
            whence = SEEK_CUR;
            break;
        case DIRECTION_BACKWARD:
            whence = SEEK_CUR;
            // The negation below would overflow for this one value: its positive counterpart,
            // 9223372036854775808, is one more than the largest 64-bit signed integer.
            if (INT64_MIN == in_offset)
            {
                if (ERRORMODE_THROW == m_errorMode)
                {
                    FileError::Throw(MessageKeys::BinaryFileSeekCannotNegateINT64MIN,
                                     {kelvo_wstring(u"Kelvo::Support::BinaryFile"), kelvo_wstring(u"-9223372036854775808")});
                }
                KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Seek",
                               "BinaryFile::Seek( %lld, DIRECTION_BACKWARD) (called on file \"%s\") is not supported, as "
                               "the negation of %lld is not a valid kelvo_int64",
                               static_cast<long long>(in_offset), m_fileName.GetAsUTF8().c_str(),
                               static_cast<long long>(in_offset));
                return -1;
            }
            // From position 100, a backward move by 30 becomes -30 relative to the current place
            // and ends at 70.
            offset = -in_offset;
            break;
        case DIRECTION_FROM_START:
            whence = SEEK_SET;
            break;
        case DIRECTION_FROM_END:
            // The offset keeps its sign here: -10 lands ten bytes before the end, while 10 lands
            // beyond it.
            whence = SEEK_END;
            break;
        default:
            KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_direction));
        }
        if (!DoFSeekO(m_file, m_fileName, offset, whence, m_log, "Seek", m_errorMode))
        {
            return -1;
        }
        // A seek separates reads from writes in both directions.
        m_lastIo = LastIo::NONE;
        return GetPosition();
    }

    std::int64_t BinaryFile::GetPosition()
    {
        if (!IsOpen())
        {
            ReportNotOpen(m_errorMode, m_log, m_fileName, NAMESPACE_TEXT, CLASS_TEXT, "GetPosition");
            return -1;
        }
        // The position includes bytes still in the stream's buffer: after writing 10 bytes to a
        // new file it is 10, flushed or not.
        return DoFTellO(m_file, m_fileName, m_log, m_errorMode);
    }

    // Asks the kernel for the size, so bytes still in the stream's buffer are not counted; flush
    // first when they matter. On a closed file the descriptor is -1, fstat() fails and this
    // throws, whatever the error mode.
    std::size_t BinaryFile::GetSize()
    {
        struct stat info{};
        if (0 != ::fstat(m_fileHandle, &info))
        {
            const int error = errno;
            FileError::Throw(MessageKeys::BinaryFileGetSizeError, {m_fileName, FileError::WideErrorText(error)});
        }
        return static_cast<std::size_t>(info.st_size);
    }

    // in_size is the new total length, not the amount to add. For a file of 100 bytes, 250 grows
    // it by 150 zero bytes, 100 changes nothing and 50 is refused. The result is the new length,
    // and the position ends up at the start of the file.
    std::int64_t BinaryFile::Extend(std::int64_t in_size)
    {
        if (in_size < 0)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileNegSize, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"BinaryFile"),
                                                        kelvo_wstring(u"Extend"), m_fileName, FileError::Decimal(in_size)});
            }
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Extend", "in_size = %lld < 0 on \"%s\"",
                           static_cast<long long>(in_size), m_fileName.GetAsUTF8().c_str());
            return -1;
        }
        if (!IsOpen())
        {
            ReportNotOpen(m_errorMode, m_log, m_fileName, NAMESPACE_TEXT, CLASS_TEXT, "Extend");
            return -1;
        }
        // Buffered bytes must be in the file before its length is measured and changed. This call
        // throws on failure even in ERRORMODE_RETURN.
        Flush();
        // Going to the end is how the current length is found: the position read below equals the
        // size.
        if (!DoFSeekO(m_file, m_fileName, 0, SEEK_END, m_log, "Extend", m_errorMode))
        {
            return -1;
        }
        // The seek above allows either a read or a write next; the later one to the start keeps
        // that true.
        m_lastIo = LastIo::NONE;
        const std::int64_t currentSize = GetPosition();
        if (currentSize < 0)
        {
            return -1;
        }
        // Extending never shortens a file; cutting is left to TruncateAtCurrent.
        if (in_size < currentSize)
        {
            if (ERRORMODE_THROW == m_errorMode)
            {
                FileError::Throw(MessageKeys::BinaryFileExtendTooSmall,
                                 {kelvo_wstring(u"Kelvo::Support::BinaryFile"), FileError::Decimal(in_size), m_fileName,
                                  FileError::Decimal(currentSize)});
            }
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Extend",
                           "in_size(%lld) < size(%lld) for file \"%s\"", static_cast<long long>(in_size),
                           static_cast<long long>(currentSize), m_fileName.GetAsUTF8().c_str());
            return -1;
        }
        if (!DoFSeekO(m_file, m_fileName, 0, SEEK_SET, m_log, "Extend", m_errorMode))
        {
            return -1;
        }
        // The stream stands at the start; the new end is set without moving it, so the
        // stream and the descriptor agree on the position.
        if ((in_size != currentSize) &&
            !DoSetEndOfFile(m_fileHandle, m_fileName, in_size, m_log, "Extend", m_errorMode))
        {
            return -1;
        }
        return in_size;
    }

    // Cuts the file at the stream's position and leaves the position where it is. A position
    // beyond the end grows the file instead, since ftruncate() works both ways.
    void BinaryFile::TruncateAtCurrent()
    {
        KELVO_ASSERT(IsOpen());
        // Pending bytes have to be written before the cut; otherwise they would be flushed later
        // and could lengthen the file again.
        Flush();
        // Stands before GetPosition because the -1 that ERRORMODE_RETURN gives for a failure must
        // not go to ftruncate() as a size.
        const IFile::ExceptionEnabler enabler(*this);
        const std::int64_t position = GetPosition();
        // Asks for a return value on purpose: the system's error goes to the log, and the caller
        // gets CannotClearFile in its place.
        if (!DoSetEndOfFile(m_fileHandle, m_fileName, position, m_log, "TruncateAtCurrent", ERRORMODE_RETURN))
        {
            KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, kelvo_wstring(MessageKeys::CannotClearFile)));
        }
    }

    void BinaryFile::Clear()
    {
        const IFile::ExceptionEnabler enabler(*this);
        // The cut happens at the current position, so the seek has to come first; at position 0 it
        // leaves an empty file, ready for reading or writing from the start.
        Seek(0, DIRECTION_FROM_START);
        TruncateAtCurrent();
    }

    // Passes the stream's buffer to the kernel and throws on failure in either error mode. It does
    // not call fsync(), so the data may not be on the disk yet when it returns.
    void BinaryFile::Flush()
    {
        if (!IsOpen())
        {
            FileError::Throw(MessageKeys::BinaryFileNotOpen, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"BinaryFile"),
                                                    kelvo_wstring(u"Flush"), m_fileName});
        }
        if (!m_isOpenedForWrite)
        {
            KELVO_TRACE(2, "%s", "No need to flush read-only file...");
            return;
        }
        if (0 != std::fflush(m_file))
        {
            const int error = errno;
            // Clears the error flag, so a later read or write is judged by its own outcome and not
            // by this failure.
            std::clearerr(m_file);
            KELVO_FILE_LOG(m_log, LOG_ERROR, NAMESPACE_TEXT, CLASS_TEXT, "Flush", "fflush failed on \"%s\": %s",
                           m_fileName.GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
            FileError::Throw(MessageKeys::IOErrorWContext, {m_fileName, kelvo_wstring(u"fflush"), FileError::WideErrorText(error)});
        }
    }

    void BinaryFile::SetErrorMode(ErrorMode in_mode)
    {
        // With other values refused, the methods can test for ERRORMODE_THROW alone and treat the
        // remaining case as log and return.
        if ((ERRORMODE_RETURN != in_mode) && (ERRORMODE_THROW != in_mode))
        {
            KELVO_THROW(InvalidArgumentException(
                SupportError(KV_ERR_INVALID_ARG),
                {LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 LocalizableString(FileError::Decimal(static_cast<std::int64_t>(__LINE__)))}));
        }
        m_errorMode = in_mode;
    }
}
