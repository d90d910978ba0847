/*
 * Turns a log call into one line of text and writes it to a rolling file, with standard error as
 * the fallback. WriteMessage prints and escapes the message, has FormatLogLine build the heading,
 * and passes both to WriteLine, which wraps the message in an argument list for
 * WriteFormattedLine. The settings-based constructor takes the file's path and limits from the
 * driver-wide settings, with ParseByteSize reading the size text.
 */
#include "DSI/DSIFileLogger.h"

#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/VaListEnd.h"
#include "tools/LogText.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::KelvoSettingReader;

    namespace
    {
        // The two parts are joined as they are, so any separator must already stand at the end of
        // the log path.
        kelvo_wstring LogFilePath(const kelvo_wstring& in_logFileName)
        {
            return kelvo_wstring::CreateFromUTF8(KelvoSettingReader::GetLogPath()) + in_logFileName;
        }

        std::uint64_t ReadMaxFileSize()
        {
            return DSIFileLogger::ParseByteSize(KelvoSettingReader::GetLogFileSize(),
                                                DSIFileLogger::DEFAULT_MAX_FILE_SIZE);
        }

        std::uint32_t ReadMaxFileCount()
        {
            return Support::FileHandler::ConvertStringToMaxFileCount(KelvoSettingReader::GetLogFileCount(),
                                                                    DSIFileLogger::DEFAULT_MAX_FILE_COUNT);
        }
    }

    DSIFileLogger::DSIFileLogger(const kelvo_wstring& in_logFileName)
        : DSILogger(),
          m_fileHandler(new Support::FileHandler(LogFilePath(in_logFileName), ReadMaxFileSize(), ReadMaxFileCount()))
    {
    }

    DSIFileLogger::DSIFileLogger(
        const kelvo_wstring& in_logFilePath,
        Support::LogLevel in_logLevel,
        const kelvo_string& in_namespace,
        std::uint64_t in_maxFileSize,
        std::uint32_t in_maxFileCount)
        : DSILogger(in_logLevel, in_namespace),
          m_fileHandler(new Support::FileHandler(in_logFilePath, in_maxFileSize, in_maxFileCount))
    {
    }

    // Defined here because the header only forward-declares FileHandler, while this file has its
    // full type.
    DSIFileLogger::~DSIFileLogger() = default;

    // Works backwards from the end of the text: blanks, the B, the unit letter, blanks before it,
    // and what is left must be the number. "20MB" loses the B, takes 1048576 from the M and gives
    // 20971520.
    std::uint64_t DSIFileLogger::ParseByteSize(const kelvo_string& in_text, std::uint64_t in_default)
    {
        constexpr std::uint64_t LIMIT = 4294967295ULL;
        const auto isBlank = [](char in_char) {
            return (' ' == in_char) || ('\t' == in_char) || ('\n' == in_char) || ('\v' == in_char) ||
                   ('\f' == in_char) || ('\r' == in_char);
        };
        std::size_t length = in_text.size();
        while ((length > 0) && isBlank(in_text[length - 1]))
        {
            --length;
        }
        // The cast matters: toupper is undefined for a negative char other than EOF, which a
        // non-ASCII byte can be.
        if ((length > 0) && ('B' == std::toupper(static_cast<unsigned char>(in_text[length - 1]))))
        {
            --length;
        }
        if (0 == length)
        {
            return in_default;
        }
        std::uint64_t unit = 1;
        switch (std::toupper(static_cast<unsigned char>(in_text[length - 1])))
        {
            case 'K':
                unit = 1024ULL;
                break;
            case 'M':
                unit = 1024ULL * 1024ULL;
                break;
            case 'G':
                unit = 1024ULL * 1024ULL * 1024ULL;
                break;
            default:
                break;
        }
        // Only a recognised unit letter is cut off; otherwise the last character still belongs to
        // the number. A lone "K" leaves nothing and gives the default.
        if (1 != unit)
        {
            --length;
            while ((length > 0) && isBlank(in_text[length - 1]))
            {
                --length;
            }
            if (0 == length)
            {
                return in_default;
            }
        }

        bool failed = false;
        const double number = Support::NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(
            in_text.data(), length, false, &failed);
        // NaN needs its own test, since it compares false with everything and would otherwise
        // reach the integer cast at the end.
        if (failed || std::isnan(number) || (number < 0.0))
        {
            return in_default;
        }
        // Compared before multiplying, so a huge or infinite number never reaches the cast, which
        // is undefined out of range. For K the bound is 4194303, so "5000000K" gives the limit.
        if (number > static_cast<double>(LIMIT / unit))
        {
            return LIMIT;
        }
        // The cast drops the fraction of a byte: "0.3K" is 307.2 and gives 307.
        return static_cast<std::uint64_t>(number * static_cast<double>(unit));
    }

    void DSIFileLogger::WriteMessage(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        // The message is printed and escaped before it joins the line: what it quotes (a
        // setting, a statement, a server's text) must not end the record or start another.
        const kelvo_string message = EscapeLogText(FormatMessage(in_messageFormat, in_args));
        kelvo_string line;
        line.reserve(256);
        // The line is itself a printf format, so the message goes in as the argument of "%s" and a
        // '%' in it is not interpreted. An override of FormatLogLine must therefore keep exactly
        // one string conversion in the line.
        FormatLogLine(in_logLevel, in_namespace, in_className, in_functionName, "%s", line);
        WriteLine(line.c_str(), message.c_str());
    }

    void DSIFileLogger::WriteLine(const char* in_line, ...)
    {
        va_list args;
        va_start(args, in_line);
        const Support::VaListEnd end(args);
        WriteFormattedLine(in_line, args);
    }

    void DSIFileLogger::FormatLogLine(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        kelvo_string& io_line)
    {
        // Seconds and milliseconds come from this one reading; two readings could straddle a
        // second and print a time that never was.
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        const long long milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local = {};
        ::localtime_r(&seconds, &local);
        char stamp[32];
        const std::size_t length = std::strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S.000", &local);
        // strftime returns 0 when the text does not fit, and the index below would then wrap
        // around.
        if (length >= 3)
        {
            // Over the ".000": three digits, leading zeros kept.
            stamp[length - 3] = static_cast<char>('0' + (milliseconds / 100) % 10);
            stamp[length - 2] = static_cast<char>('0' + (milliseconds / 10) % 10);
            stamp[length - 1] = static_cast<char>('0' + milliseconds % 10);
        }

        io_line += FormatLineHeading(kelvo_string(stamp, length), in_logLevel, in_namespace, in_className, in_functionName);
        io_line += in_messageFormat;
    }

    // Three failures lead to standard error: CanWrite says no, the handler returns false, or
    // something throws. In each case in_args itself is left unread, because both attempts print
    // from copies.
    void DSIFileLogger::WriteFormattedLine(const kelvo_string& in_line, va_list in_args)
    {
        try
        {
            if (m_fileHandler->CanWrite())
            {
                va_list args;
                va_copy(args, in_args);
                const Support::VaListEnd end(args);
                if (m_fileHandler->WriteFormattedLine(in_line.c_str(), args, false))
                {
                    return;
                }
            }
        }
        catch (...)
        {
            // The line goes to standard error below instead.
            KELVO_ERROR_TRACE();
        }

        // The handler may have consumed its copy before failing: print from a fresh one.
        va_list args;
        va_copy(args, in_args);
        const Support::VaListEnd end(args);
        std::vfprintf(stderr, in_line.c_str(), args);
        // The newline is added separately, as the line built by WriteMessage has none.
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
}
