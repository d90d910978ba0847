/*
 * Appends accepted log records as text lines to a file, or to standard error when the file cannot
 * be opened. A record passes the level and namespace filter first, is then formatted without the
 * lock, and takes the lock only to be printed and flushed. The stream follows the level: it is
 * opened when the level leaves OFF and closed when it returns there. The level must therefore be
 * set before the stream is prepared, and both helpers that open and close it run with the lock
 * held.
 */
#include "DSI/DSILog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DSI/DSILogLine.h"
#include "DSI/DSILogger.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/SharedPtr.h"
#include "Support/VaListEnd.h"
#include "tools/CurrentUserFile.h"
#include "tools/ErrnoKeeper.h"
#include "tools/LogText.h"

namespace Kelvo::DSI
{
    using Support::CriticalSectionLock;
    using Support::KelvoSettingReader;
    using Support::LogLevel;

    namespace
    {
        // Opens the log file for appending; null with errno set when it cannot be used. The
        // file is the current user's alone (see OpenForCurrentUser).
        std::FILE* OpenLogFile(const kelvo_string& in_path)
        {
            // Opened for reading as well as writing because the "a+" mode given to fdopen below
            // must agree with the descriptor's access mode. O_APPEND puts each write at the
            // current end of the file.
            const int fd = OpenForCurrentUser(in_path.c_str(), O_RDWR | O_CREAT | O_APPEND);
            if (fd < 0)
            {
                return nullptr;
            }
            std::FILE* stream = ::fdopen(fd, "a+");
            if (nullptr == stream)
            {
                // A failed fdopen leaves the descriptor open, so it has to be closed here. The
                // keeper comes first so that close does not replace the errno the caller is to
                // see.
                const ErrnoKeeper keep;
                ::close(fd);
            }
            return stream;
        }
    }

    DSILog::DSILog(const kelvo_wstring& in_fileName) : DSIRecordLogger(Support::LOG_OFF)
    {
        KELVO_ASSERT(0 < in_fileName.GetLength());
        // Calls the base directly, as this class's SetLogLevel would prepare the stream while
        // m_fileName is still empty. That would select standard error, and the PrepareOStream call
        // below would then keep it.
        DSIRecordLogger::SetLogLevel(DSILogger::ConvertStringToLogLevel(KelvoSettingReader::GetLogLevel()));
        // Path and name are joined without adding a separator: "/tmp/" and "a.log" give
        // "/tmp/a.log".
        m_fileName = kelvo_wstring::CreateFromUTF8(KelvoSettingReader::GetLogPath()) + in_fileName;
        m_namespace = KelvoSettingReader::GetLogNamespace();
        m_locale = KelvoSettingReader::GetDriverLocale();
        if (Support::LOG_OFF != GetLogLevelValue())
        {
            CriticalSectionLock lock(m_lock);
            PrepareOStream();
        }
    }

    DSILog::~DSILog()
    {
        CriticalSectionLock lock(m_lock);
        CloseOStream();
    }

    const kelvo_string& DSILog::GetLocale()
    {
        // Refers to the member itself, so a later SetLocale changes the text a holder of this
        // reference sees.
        return m_locale;
    }

    void DSILog::LogFunctionEntrance(const char* in_namespace, const char* in_className, const char* in_functionName)
    {
        if (Support::LOG_TRACE == GetLogLevel())
        {
            DSIRecordLogger::LogFunctionEntrance(in_namespace, in_className, in_functionName);
        }
    }

    void DSILog::Log(LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                     const char* in_functionName, const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(in_logLevel, WriteMessage, in_logLevel);
    }


    void DSILog::SetLocale(const kelvo_string& in_locale)
    {
        m_locale = in_locale;
    }

    void DSILog::SetLogLevel(LogLevel in_logLevel)
    {
        CriticalSectionLock lock(m_lock);
        // Set before the stream is touched, since PrepareOStream asserts a level other than OFF. A
        // change from INFO to DEBUG keeps the open stream.
        DSIRecordLogger::SetLogLevel(in_logLevel);
        if (Support::LOG_OFF != in_logLevel)
        {
            PrepareOStream();
        }
        else
        {
            CloseOStream();
        }
    }

    void DSILog::SetLogNamespace(const kelvo_string& in_namespace)
    {
        m_namespace = in_namespace;
    }

    void DSILog::SetLogFileName(const kelvo_wstring& in_fileName)
    {
        CriticalSectionLock lock(m_lock);
        const bool on = (Support::LOG_OFF != GetLogLevelValue());
        if (on)
        {
            // Needed before the new name can take effect: PrepareOStream returns at once while a
            // stream is set. With the level OFF only the name is stored, and the file is opened
            // when the level is raised.
            CloseOStream();
        }
        // Taken as given; the LogPath setting is not put in front as it is in the constructor.
        m_fileName = in_fileName;
        if (on)
        {
            PrepareOStream();
        }
    }

    void DSILog::FormatLogLine(
        LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        kelvo_string& io_line)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char stamp[32];
        // strftime returns 0 when the text does not fit and leaves the buffer undefined; passing
        // the length on makes the stamp empty in that case.
        const std::size_t stampLength = std::strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S", &local);

        io_line += DSILogger::FormatLineHeading(
            kelvo_string(stamp, stampLength), in_logLevel, in_namespace, in_className, in_functionName);
        io_line += in_messageFormat;
        io_line += '\n';
    }

    bool DSILog::IsAccepted(LogLevel in_logLevel, const char* in_namespace) const
    {
        // Read once, so both tests below see the same level even if another thread changes it
        // meanwhile. The explicit test of the record's own level is needed because OFF is the
        // lowest value and would pass the comparison.
        const std::int32_t level = GetLogLevelValue();
        if ((Support::LOG_OFF == level) || (Support::LOG_OFF == in_logLevel) || (in_logLevel > level))
        {
            return false;
        }
        return NamespaceBeginsWith(in_namespace, m_namespace);
    }

    void DSILog::WriteMessage(
        LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        // The message is printed and escaped first: what it quotes must not end the record
        // or start another (AppendEscapedLogText). A layout of a subclass receives "%s" for it.
        const kelvo_string message = EscapeLogText(DSILogger::FormatMessage(in_messageFormat, in_args));
        kelvo_string line;
        line.reserve(256);
        FormatLogLine(in_logLevel, in_namespace, in_className, in_functionName, "%s", line);
        // The line serves as the format and the message as its argument, so a message such as "50%
        // done" is printed literally.
        PrintLine(line.c_str(), message.c_str());
    }

    void DSILog::PrintLine(const char* in_line, ...)
    {
        va_list args;
        va_start(args, in_line);
        const Support::VaListEnd end(args);
        CriticalSectionLock lock(m_lock);
        // The level may have gone to OFF after the record was accepted, which leaves no stream;
        // the record is then dropped.
        if (nullptr != m_stream)
        {
            // Write errors of the C library are not reported: logging goes on.
            std::vfprintf(m_stream, in_line, args);
            // Flushed per record, so a line does not stay in the stdio buffer if the process ends
            // abruptly.
            std::fflush(m_stream);
        }
    }

    void DSILog::PrepareOStream()
    {
        KELVO_ASSERT(Support::LOG_OFF != GetLogLevelValue());
        if (nullptr != m_stream)
        {
            return;
        }
        if (0 < m_fileName.GetLength())
        {
            // File names are UTF-8 bytes on this platform.
            m_stream = OpenLogFile(m_fileName.GetAsUTF8());
            m_ownsFile = (nullptr != m_stream);
        }
        if (nullptr == m_stream)
        {
            // This fallback stays until the stream is closed: the file is tried again only after a
            // switch to OFF and back or a new file name.
            m_stream = stderr;
            m_ownsFile = false;
        }
    }

    void DSILog::CloseOStream()
    {
        if (nullptr == m_stream)
        {
            return;
        }
        std::fflush(m_stream);
        if (m_ownsFile)
        {
            std::fclose(m_stream);
        }
        // Reset so that a second close does nothing and the next PrepareOStream opens afresh.
        m_stream = nullptr;
        m_ownsFile = false;
    }
}
