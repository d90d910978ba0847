#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "DSI/DSIRecordLogger.h"
#include "Support/ILogger.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The simple file log: every accepted record is appended to one text file, without
    /// rotation, or to the standard error stream when the file cannot be used. It keeps its
    /// own level, namespace filter, locale and file; the SQL engine's debug-dump logs derive
    /// from it and change the line layout through FormatLogLine.
    ///
    /// A record is written when its level is not OFF and not above the log's level, and its
    /// namespace begins with the log's namespace (an empty namespace admits every record).
    /// A line reads "Mar 03 09:05:07 INFO  1234 Kelvo::SQLEngine::Parser::Parse: text"; control
    /// characters of the text are written as escapes (AppendEscapedLogText), so one record is
    /// always one line.
    ///
    /// The file is created for the current user alone (0600); an existing file is appended
    /// to only when it is a regular file of the current user. Writing, opening, closing and
    /// renaming are serialised by the log's lock, so lines never interleave. The level may
    /// change while other threads log (a record racing a switch to OFF is dropped); the
    /// namespace and the locale must not be replaced while other threads log through the
    /// same log.
    class DSILog : public DSIRecordLogger
    {
    public:
        /// Level from LogLevel, file LogPath followed by the name (not empty: an assertion),
        /// namespace from LogNamespace, locale from DriverLocale. Opens the output at once
        /// unless the level is OFF.
        explicit DSILog(const kelvo_wstring& in_fileName);

        /// Flushes and closes the file the log opened; the standard error stream stays open.
        ~DSILog() override;

        DSILog(const DSILog&) = delete;
        DSILog& operator=(const DSILog&) = delete;

        const kelvo_string& GetLocale() override;

        /// "+++++ enter +++++" at TRACE, only when the log's level is TRACE.
        void LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                 const char* in_functionName) override;

        /// At the given level, which is also the record's level.
        void Log(Support::LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                 const char* in_functionName, const char* in_messageFormat, ...) override
            __attribute__((format(printf, 6, 7)));

        void SetLocale(const kelvo_string& in_locale) override;

        /// Opens the output for a level other than OFF; OFF closes an owned file.
        void SetLogLevel(Support::LogLevel in_logLevel) override;

        virtual void SetLogNamespace(const kelvo_string& in_namespace);

        /// Closes the current output and, unless the level is OFF, appends to the new file
        /// from now on.
        virtual void SetLogFileName(const kelvo_wstring& in_fileName);

    protected:
        /// Appends the line of a record to io_line: its fixed part (time, level, thread,
        /// names), which prints literally, then in_messageFormat and a newline. The whole
        /// line is printed as a format with one argument, the record's escaped message, for
        /// which in_messageFormat is "%s".
        virtual void FormatLogLine(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            kelvo_string& io_line);

    private:
        bool IsAccepted(Support::LogLevel in_logLevel, const char* in_namespace) const override;

        /// Builds the line and prints it under the lock (the record is dropped without a
        /// stream).
        void WriteMessage(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) override __attribute__((format(printf, 6, 0)));

        /// Prints a finished line with its arguments under the lock.
        void PrintLine(const char* in_line, ...) __attribute__((format(printf, 2, 3)));

        /// Opens the file, or else takes the standard error stream; an existing stream stays.
        /// The lock must be held and the level must not be OFF.
        void PrepareOStream();

        /// Flushes the stream and closes it when the log owns it. The lock must be held.
        void CloseOStream();

        std::FILE* m_stream = nullptr;
        kelvo_wstring m_fileName;
        kelvo_string m_namespace;
        Support::CriticalSection m_lock;
        bool m_ownsFile = false;
        kelvo_string m_locale;
    };
}
