#pragma once

#include <cstdarg>
#include <cstdint>

#include "DSI/DSILogger.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class FileHandler;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The logger writing the driver log and the connection logs into rolling text files
    /// (owner-only, rotated by size with a bounded number of older files). A line reads
    /// "Mar 03 09:05:07.042 INFO  1234 Kelvo::ODBC::Connection::SQLConnect: Connected": local
    /// time with milliseconds, level tag, thread id, namespace, class and function, message.
    /// Control characters of the message are written as escapes (AppendEscapedLogText), so
    /// one record is always one line.
    ///
    /// A call never fails because of the file: when the file cannot be written the line goes
    /// to the standard error stream instead. Lines are built on the calling thread and
    /// written under the file handler's lock, so they never interleave.
    class DSIFileLogger : public DSILogger
    {
    public:
        /// Files beginning with 20 MiB and 50 files unless the settings say otherwise.
        static constexpr std::uint64_t DEFAULT_MAX_FILE_SIZE = 20971520;
        static constexpr std::uint32_t DEFAULT_MAX_FILE_COUNT = 50;

        /// Level, namespace filter and locale from the driver-wide settings; the file is the
        /// LogPath setting followed by the name; size and count limits from LogFileSize and
        /// LogFileCount.
        explicit DSIFileLogger(const kelvo_wstring& in_logFileName);

        /// All given; no setting is read except the locale. A file count of 0 throws.
        DSIFileLogger(
            const kelvo_wstring& in_logFilePath,
            Support::LogLevel in_logLevel,
            const kelvo_string& in_namespace,
            std::uint64_t in_maxFileSize,
            std::uint32_t in_maxFileCount);

        ~DSIFileLogger() override;

        /// The number of bytes a size text gives: a decimal number (a fraction allowed, so
        /// "1.5K" is 1536), optional blanks, an optional K, M or G (1024-based) and an
        /// optional B, in any case, trailing blanks ignored; in_default for an empty,
        /// malformed, negative or NaN text; at most 4294967295 (so "inf" gives that).
        static std::uint64_t ParseByteSize(const kelvo_string& in_text, std::uint64_t in_default);

    protected:
        void WriteMessage(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) override __attribute__((format(printf, 6, 0)));

        /// Appends the line's fixed part (time, tag, thread, names; every '%' doubled) and then
        /// the caller's format, so that the whole line is a printf format.
        virtual void FormatLogLine(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            kelvo_string& io_line);

        /// Prints the line with the arguments to the file, or else to the standard error
        /// stream. The argument list is copied for each attempt.
        void WriteFormattedLine(const kelvo_string& in_line, va_list in_args);

    private:
        /// WriteFormattedLine with variable arguments.
        void WriteLine(const char* in_line, ...) __attribute__((format(printf, 2, 3)));

        Support::SharedPtr<Support::FileHandler> m_fileHandler;
    };
}
