#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <set>

#include "DSI/DSIRecordLogger.h"
#include "Support/ILogger.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The lowest and the highest log level a logger can be built with.
    inline constexpr std::int32_t LOG_MIN = Support::LOG_OFF;
    inline constexpr std::int32_t LOG_MAX = Support::LOG_TRACE;

    /// Base of the loggers the driver hands out: it keeps the log level, a namespace filter
    /// and the locale of log messages, decides for every call whether a line is written, and
    /// passes accepted lines to WriteMessage, which subclasses implement.
    ///
    /// A call is accepted when its level is not OFF and not above the logger's level, and its
    /// namespace begins with the namespace filter (byte-wise; an empty filter accepts all).
    ///
    /// Level and locale may change while other threads log: the level is atomic, and every
    /// locale the logger ever held stays alive with it, so a reference returned by GetLocale
    /// remains valid for the logger's life. The namespace filter is fixed at construction.
    class DSILogger : public DSIRecordLogger
    {
    public:
        /// Level from the driver-wide LogLevel setting, namespace filter from LogNamespace,
        /// locale from DriverLocale.
        DSILogger();

        /// A level from LOG_MIN to LOG_MAX (anything else is an assertion failure) and a
        /// namespace filter; the locale from the driver-wide DriverLocale setting.
        DSILogger(Support::LogLevel in_logLevel, const kelvo_string& in_namespace);

        ~DSILogger() override;

        DSILogger(const DSILogger&) = delete;
        DSILogger& operator=(const DSILogger&) = delete;

        const kelvo_string& GetLocale() override;

        const kelvo_string& GetNamespace() const
        {
            return m_namespace;
        }

        /// At the given level; level OFF writes nothing.
        void Log(Support::LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                 const char* in_functionName, const char* in_messageFormat, ...) override
            __attribute__((format(printf, 6, 7)));

        void SetLocale(const kelvo_string& in_locale) override;

        /// The level of a level text: an optional "LOG_" prefix (any case, only when more
        /// follows), then "Off", "Fatal", "Error", "Warning", "Info", "Debug", "Trace" (any
        /// case) or the digits 0 to 6; other numbers are clamped to 0 to 6; anything else
        /// (and an empty text) is LOG_OFF. Never throws.
        static Support::LogLevel ConvertStringToLogLevel(const kelvo_string& in_text);

        /// The same for a wide text, converted to the application encoding first.
        static Support::LogLevel ConvertStringToLogLevel(const kelvo_wstring& in_text);

        /// The five-character tag of a level heading every line: "OFF  ", "FATAL", "ERROR",
        /// "WARN ", "INFO ", "DEBUG", "TRACE"; "UNKWN" for any other value.
        static const char* GetLogLevelTag(std::int32_t in_logLevel);

        /// The part of a log line ahead of the message: the time stamp, the level's tag, the
        /// thread and "<namespace>::<class>::<function>: " (a null name prints empty), one
        /// space apart. Every '%' is doubled, so the message format can follow and the whole
        /// line be printed as one format.
        static kelvo_string FormatLineHeading(
            const kelvo_string& in_stamp,
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName);

        /// Prints a format with its arguments into a string. The caller's argument list is
        /// copied first and stays usable, so one list can be handed to several sinks.
        static kelvo_string FormatMessage(const char* in_messageFormat, va_list in_args)
            __attribute__((format(printf, 1, 0)));

    protected:
        /// A line of the level from the namespace passes the filter.
        bool IsAccepted(Support::LogLevel in_logLevel, const char* in_namespace) const override;

        /// Localized in this logger's locale as the application encoding, followed by where
        /// an internal error was raised, which its text leaves out.
        kelvo_string ExceptionRecordText(const Support::ErrorException& in_exception) override;

    private:
        const kelvo_string m_namespace;

        /// Every locale set so far (nodes never move); m_locale points at the current one.
        std::mutex m_localeLock;
        std::set<kelvo_string> m_locales;
        std::atomic<const kelvo_string*> m_locale;
    };
}
