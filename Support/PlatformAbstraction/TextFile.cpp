/*
 * Reads and writes CR LF text on top of a BinaryFile member, which holds the open state, the name,
 * the error mode and the stdio stream. The plain file operations pass straight through to it,
 * while the line reader and the formatted writer fetch its stream and call stdio on it directly,
 * after PrepareStream. The one piece of state kept here is a flag saying whether the whole-file
 * lock is held. Taking the lock, reopening and closing have to keep that flag in step with the
 * descriptor, so unlocking comes before the descriptor is closed.
 */
#include "Support/PlatformAbstraction/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/FileLog.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* TEXT_FILE_NAMESPACE_TEXT = "Kelvo::Support";
        constexpr const char* TEXT_FILE_CLASS_TEXT = "TextFile";

        // Bytes of one chunk of the line reader, its NUL included.
        constexpr int LINE_CHUNK_SIZE = 4096;

        // The text with backslash, double quote, LF and CR escaped, in that order.
        kelvo_string Escape(kelvo_string in_text)
        {
            // Backslash has to go first. A lone double quote becomes \" in the second step; if
            // backslashes were replaced after that, the one just added would be doubled and the
            // quote would stand unescaped again.
            ReplaceAll(in_text, "\\", "\\\\");
            ReplaceAll(in_text, "\"", "\\\"");
            ReplaceAll(in_text, "\n", "\\n");
            ReplaceAll(in_text, "\r", "\\r");
            return in_text;
        }
    }

    // Opening takes no lock, so the flag starts false whether or not the open succeeded.
    TextFile::TextFile(
        const kelvo_wstring& in_filename,
        OpenMode in_openMode,
        ILogger* in_log,
        bool in_throwOnError,
        bool in_restrictToCurrentUser) :
        m_file(in_filename, in_openMode, in_log, in_throwOnError, in_restrictToCurrentUser),
        m_isLocked(false)
    {
    }

    TextFile::~TextFile()
    {
        // Runs while m_file is still alive, since members are destroyed after this body; the
        // unlock inside needs the open descriptor.
        Close();
    }

    bool TextFile::IsOpen() const
    {
        return m_file.IsOpen();
    }

    void TextFile::Flush()
    {
        m_file.Flush();
    }

    ErrorMode TextFile::GetErrorMode() const
    {
        return m_file.GetErrorMode();
    }

    const kelvo_wstring& TextFile::GetName() const
    {
        return m_file.GetName();
    }

    std::int64_t TextFile::GetPosition()
    {
        return m_file.GetPosition();
    }

    std::int64_t TextFile::Read(ByteSpan in_readBuffer)
    {
        return m_file.Read(in_readBuffer);
    }

    bool TextFile::ReOpen(OpenMode in_mode)
    {
        // Read before the reopen, as a lock held on the old descriptor has to be carried over to
        // the new one.
        const bool wasLocked = m_isLocked;
        const bool reopened = m_file.ReOpen(in_mode);
        if (!wasLocked)
        {
            return reopened;
        }
        // The lock belonged to the descriptor that the reopen closed: take it again on the
        // new one, so that the flag keeps telling the truth.
        m_isLocked = false;
        // The flag must already be false here, because LockFile throws when it is set. The kind of
        // lock is chosen afresh from the new open mode, so a file reopened for writing comes back
        // with an exclusive lock, and the call may wait for another holder. After a refused reopen
        // the file simply counts as unlocked.
        if (reopened)
        {
            LockFile();
        }
        return reopened;
    }

    std::int64_t TextFile::Seek(std::int64_t in_offset, SeekDirection in_direction)
    {
        return m_file.Seek(in_offset, in_direction);
    }

    // The mode is stored in m_file alone, so the check in ReadLine and an ExceptionEnabler built
    // on this object act on the same setting that m_file uses for its own failures.
    void TextFile::SetErrorMode(ErrorMode in_mode)
    {
        m_file.SetErrorMode(in_mode);
    }

    std::int64_t TextFile::Write(ConstByteSpan in_writeBuffer)
    {
        return m_file.Write(in_writeBuffer);
    }

    // The requested size is ignored, and neither the content nor the position changes.
    std::int64_t TextFile::Extend(std::int64_t)
    {
        KELVO_FILE_LOG(m_file.GetLog(), LOG_ERROR, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "Extend",
                       "Cannot simply extend text file \"%s\" as it expects padding characters.",
                       GetName().GetAsUTF8().c_str());
        return -1;
    }

    void TextFile::Clear()
    {
        m_file.Clear();
    }

    void TextFile::Close()
    {
        if (m_file.IsOpen())
        {
            // Unlocking flushes and needs the descriptor, so it precedes the close; it also clears
            // the flag that is tested below.
            EnsureFileUnlocked();
            m_file.Close();
        }
        // Holds on both paths: a file that is not open must not be marked as locked. A second
        // Close finds the file closed and the flag false, and does nothing.
        if (m_isLocked)
        {
            kelvo_abort("Assertion Failed: %s", "!m_isLocked");
        }
    }

    // Collects chunks from fgets in out_line until an LF or the end of the file. In return mode,
    // false can also mean that the file is not open or that the stream could not be prepared, so
    // it does not prove that the end was reached.
    bool TextFile::ReadLine(kelvo_string& out_line)
    {
        out_line.clear();
        if (!m_file.IsOpen())
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                FileError::Throw(MessageKeys::BinaryFileNotOpen, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"TextFile"),
                                                        kelvo_wstring(u"ReadLine"), GetName()});
            }
            KELVO_FILE_LOG(m_file.GetLog(), LOG_ERROR, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "ReadLine",
                           "File \"%s\" is not open!",
                           GetName().GetAsUTF8().c_str());
            return false;
        }
        if (!m_file.PrepareStream(true))
        {
            return false;
        }
        std::FILE* stream = m_file.GetStream();
        ILogger* log = m_file.GetLog();
        char chunk[LINE_CHUNK_SIZE];
        for (;;)
        {
            chunk[0] = '\0';
            if (nullptr == std::fgets(chunk, LINE_CHUNK_SIZE, stream))
            {
                if (std::ferror(stream))
                {
                    // Saved at once, since the calls that follow may change errno.
                    const int error = errno;
                    // The error flag of a stdio stream is sticky; left set, it would make a later
                    // plain end of file look like a read error.
                    std::clearerr(stream);
                    KELVO_FILE_LOG(log, LOG_ERROR, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "ReadLine",
                                   "fgets() failed on \"%s\": %s",
                                   GetName().GetAsUTF8().c_str(), FileError::ErrorText(error).c_str());
                    FileError::Throw(MessageKeys::IOErrorWContext,
                                     {GetName(), kelvo_wstring(u"fgets"), FileError::WideErrorText(error)});
                }
                // Text may already have been gathered: a last line of exactly 4095 bytes without
                // LF fills the first chunk before the end is noticed, and the next fgets returns
                // null. The line is then still handed out, and the following call returns false.
                KELVO_FILE_LOG(log, LOG_DEBUG, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "ReadLine",
                               "Nothing was read on \"%s\", but no error.", GetName().GetAsUTF8().c_str());
                // Nothing read and no error: the end of the file.
                return !out_line.empty();
            }
            const std::size_t length = std::strlen(chunk);
            KELVO_FILE_LOG(log, LOG_DEBUG, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "ReadLine",
                           "Read %zu bytes on \"%s\", but no error.",
                           length, GetName().GetAsUTF8().c_str());
            out_line.append(chunk, length);
            // The end was met inside this chunk, so the last line has no LF and is returned
            // unstripped. A last line that does end in LF stops fgets before the end is seen and
            // takes the branch below.
            if (std::feof(stream))
            {
                return !out_line.empty();
            }
            // Tests the gathered line, not the chunk, so a CR LF pair split between two chunks is
            // still removed whole. With "ab\r\n" the size is 4, newLength goes to 3 and then to 2,
            // leaving "ab". For a lone "\n" newLength is 0, and the check against 0 avoids looking
            // before the start.
            if (!out_line.empty() && ('\n' == out_line.back()))
            {
                std::size_t newLength = out_line.size() - 1;
                if ((0 != newLength) && ('\r' == out_line[newLength - 1]))
                {
                    --newLength;
                }
                out_line.resize(newLength);
                return true;
            }
        }
    }

    void TextFile::WriteString(const char* in_string, std::size_t in_length)
    {
        if (0 == in_length)
        {
            // Nothing to write; an empty write would only log a bogus failure.
            return;
        }
        // Failures of the write are to arrive as exceptions here, whatever mode the caller has
        // set; a short count without an exception is caught below.
        const IFile::ExceptionEnabler enabler(*this);
        const std::int64_t length = static_cast<std::int64_t>(in_length);
        const std::int64_t written = IFile::Write(in_string, length);
        if (written != length)
        {
            FileError::Throw(MessageKeys::TextFileShortWrite,
                             {kelvo_wstring(u"WriteString"), GetName(), FileError::Decimal(length), FileError::Decimal(written)});
        }
    }

    // An empty line is allowed: WriteString returns at once for length 0, and just the CR LF is
    // written.
    void TextFile::WriteLine(const kelvo_string& in_line)
    {
        WriteString(in_line.data(), in_line.size());
        WriteLine();
    }

    void TextFile::WriteLine(const kelvo_wstring& in_line)
    {
        WriteLine(in_line.GetAsAnsiString());
    }

    void TextFile::WriteLine(const char* in_line)
    {
        // Null is treated like an empty string.
        if (nullptr != in_line)
        {
            WriteString(in_line, std::strlen(in_line));
        }
        WriteLine();
    }

    void TextFile::WriteLine()
    {
        WriteString("\r\n", 2);
    }

    // As with other functions taking a va_list, the caller must not read further arguments from
    // in_varArgs afterwards.
    std::int32_t TextFile::WriteFormattedString(const char* in_format, va_list& in_varArgs)
    {
        KELVO_ASSERT(in_format);
        if (!m_file.IsOpen())
        {
            FileError::Throw(MessageKeys::BinaryFileNotOpen, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"TextFile"),
                                                    kelvo_wstring(u"WriteFormattedString"), GetName()});
        }
        {
            // The result of PrepareStream is not looked at, because the enabler makes a failure
            // throw. The block ends the enabler's life before the formatted output starts.
            const IFile::ExceptionEnabler enabler(*this);
            m_file.PrepareStream(false);
        }
        std::FILE* stream = m_file.GetStream();
        const int result = kelvo_vfprintf(stream, in_format, in_varArgs);
        if (result >= 0)
        {
            return result;
        }
        // Taken before clearerr and the string building, which may overwrite it.
        const int error = errno;
        std::clearerr(stream);
        const kelvo_string name = Escape(GetName().GetAsUTF8());
        const kelvo_string errorText = Escape(FileError::ErrorText(error));
        KELVO_FILE_LOG(m_file.GetLog(), LOG_ERROR, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "WriteFormattedString",
                       "vfprintf(\"%s\", \"%s\", in_varArgs) failed: %s", name.c_str(), in_format, errorText.c_str());
        FileError::Throw(MessageKeys::VFPrintFError,
                         {kelvo_wstring::CreateFromUTF8(name), kelvo_wstring::CreateFromUTF8(errorText)});
    }

    void TextFile::LockFile()
    {
        if (m_isLocked)
        {
            KELVO_FILE_LOG(m_file.GetLog(), LOG_ERROR, TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT, "LockFile",
                           "\"%s\" already locked!",
                           GetName().GetAsUTF8().c_str());
            FileError::Throw(MessageKeys::IOErrorWContext, {GetName(), kelvo_wstring(u"Kelvo::Support::TextFile::LockFile"),
                                                  kelvo_wstring(u"Already locked!")});
        }
        // The flag is set after the call, so an exception from the lock leaves the file marked as
        // unlocked.
        m_file.LockEntireFile(m_file.IsOpenedForWrite());
        m_isLocked = true;
    }

    bool TextFile::TryLockFile()
    {
        if (m_isLocked)
        {
            FileError::Throw(MessageKeys::IOErrorWContext, {GetName(), kelvo_wstring(u"Kelvo::Support::TextFile::TryLockFile"),
                                                  kelvo_wstring(u"Already locked!")});
        }
        // A refused attempt stores false, so the caller may simply try again later.
        m_isLocked = m_file.TryLockEntireFile(m_file.IsOpenedForWrite());
        return m_isLocked;
    }

    std::size_t TextFile::GetSize()
    {
        return m_file.GetSize();
    }

    void TextFile::SetQuiet(bool in_quiet)
    {
        m_file.SetQuiet(in_quiet);
    }

    void TextFile::DoUnlockFile()
    {
        if (m_file.IsOpenedForWrite())
        {
            // Another process waiting for the lock must see the whole content.
            try
            {
                m_file.Flush();
            }
            catch (...)
            {
                // The lock is released whatever happens; a failed flush is logged.
                KELVO_LOG_CURRENT_EXCEPTION(m_file.GetLog(), TEXT_FILE_NAMESPACE_TEXT, TEXT_FILE_CLASS_TEXT);
            }
        }
        // The flag is cleared after the unlock has returned; if the unlock throws, the file still
        // counts as locked and EnsureFileUnlocked ends the process.
        m_file.UnlockEntireFile(true);
        m_isLocked = false;
    }

    // Called by Close, and does nothing without a lock. A failed unlock aborts, so Close never
    // goes on with a lock in an unknown state.
    void TextFile::EnsureFileUnlocked() noexcept
    {
        if (!m_isLocked)
        {
            return;
        }
        try
        {
            DoUnlockFile();
        }
        catch (...)
        {
            kelvo_abort("Failed to unlock file \"%s\": %s", GetName().GetAsUTF8().c_str(),
                        GetCurrentExceptionMessage().GetAsUTF8().c_str());
        }
    }
}
