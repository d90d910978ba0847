#include "DSI/DSIFileLogger.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/VaListEnd.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::KelvoSettingReader;

    namespace
    {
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

    DSIFileLogger::~DSIFileLogger() = default;

    std::uint64_t DSIFileLogger::ParseByteSize(const kelvo_string& in_text, std::uint64_t in_default)
    {
        constexpr std::uint64_t LIMIT = 4294967295ULL;
        kelvo_string text = in_text;
        Support::TrimLeft(text);
        Support::TrimRight(text);

        std::size_t position = 0;
        std::uint64_t value = 0;
        bool overflow = false;
        while ((position < text.size()) && std::isdigit(static_cast<unsigned char>(text[position])))
        {
            value = value * 10 + static_cast<std::uint64_t>(text[position] - '0');
            overflow = overflow || (value > LIMIT);
            if (overflow)
            {
                value = LIMIT + 1;
            }
            ++position;
        }
        if (0 == position)
        {
            return in_default;
        }
        while ((position < text.size()) && (' ' == text[position]))
        {
            ++position;
        }

        std::uint64_t unit = 1;
        if (position < text.size())
        {
            switch (std::toupper(static_cast<unsigned char>(text[position])))
            {
                case 'K':
                    unit = 1024ULL;
                    ++position;
                    break;
                case 'M':
                    unit = 1024ULL * 1024ULL;
                    ++position;
                    break;
                case 'G':
                    unit = 1024ULL * 1024ULL * 1024ULL;
                    ++position;
                    break;
                default:
                    break;
            }
        }
        if ((position < text.size()) && ('B' == std::toupper(static_cast<unsigned char>(text[position]))))
        {
            ++position;
        }
        if (position != text.size())
        {
            return in_default;
        }
        if (overflow || (value > LIMIT / unit))
        {
            return LIMIT;
        }
        return value * unit;
    }

    void DSIFileLogger::WriteMessage(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        kelvo_string line;
        line.reserve(256);
        FormatLogLine(in_logLevel, in_namespace, in_className, in_functionName, in_messageFormat, line);
        WriteFormattedLine(line, in_args);
    }

    void DSIFileLogger::FormatLogLine(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        kelvo_string& io_line)
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        const long long milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local = {};
        ::localtime_r(&seconds, &local);
        char stamp[32];
        const std::size_t length = std::strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S.000", &local);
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
            KELVO_ERROR_TRACE();
        }

        // The handler may have consumed its copy before failing: print from a fresh one.
        va_list args;
        va_copy(args, in_args);
        const Support::VaListEnd end(args);
        std::vfprintf(stderr, in_line.c_str(), args);
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
}
