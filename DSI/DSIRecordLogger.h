#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "Support/ILogger.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// What the DSI loggers share: the log level and the operations of one level each
    /// (LogFatal to LogTrace, an exception's record, the function entrance). Each operation
    /// asks IsAccepted whether a record of its level from its namespace is written, and hands
    /// an accepted one to WriteMessage; the loggers differ only in those two and in the text
    /// of an exception (ExceptionRecordText).
    ///
    /// The level is atomic and may change while other threads log.
    class DSIRecordLogger : public Support::ILogger
    {
    public:
        ~DSIRecordLogger() override;

        DSIRecordLogger(const DSIRecordLogger&) = delete;
        DSIRecordLogger& operator=(const DSIRecordLogger&) = delete;

        Support::LogLevel GetLogLevel() override;

        /// Stores the level as given, without a range check.
        void SetLogLevel(Support::LogLevel in_logLevel) override;

        void LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        /// The exception's record at ERROR, its text from ExceptionRecordText.
        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const Support::ErrorException& in_exception) override;

        void LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        /// "+++++ enter +++++" at TRACE.
        void LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                 const char* in_functionName) override;

        void LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                     const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                        const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

    protected:
        explicit DSIRecordLogger(std::int32_t in_logLevel);

        /// True when a record of the level from the namespace is written.
        virtual bool IsAccepted(Support::LogLevel in_logLevel, const char* in_namespace) const = 0;

        /// Writes one accepted record. in_args belongs to the caller: an implementation that
        /// uses the list more than once (several sinks, a fallback) must va_copy it for each
        /// use. Exceptions propagate to the caller of the logging operation.
        virtual void WriteMessage(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) __attribute__((format(printf, 6, 0))) = 0;

        /// The narrow text of an exception's record: ExceptionLogText in the logger's locale,
        /// as UTF-8.
        virtual kelvo_string ExceptionRecordText(const Support::ErrorException& in_exception);

        /// The level as stored, which may lie outside the LogLevel values.
        std::int32_t GetLogLevelValue() const;

        /// WriteMessage with variable arguments.
        void WriteAccepted(Support::LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                           const char* in_functionName, const char* in_messageFormat, ...)
            __attribute__((format(printf, 6, 7)));

    private:
        /// Signed, as given to SetLogLevel: a negative level admits nothing.
        std::atomic<std::int32_t> m_logLevel;
    };
}
