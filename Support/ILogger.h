#pragma once

#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ErrorException;

    /// Levels of a logger: a logger with level L writes a message of level M when
    /// 1 <= M <= L.
    enum LogLevel : std::int32_t
    {
        LOG_OFF = 0,
        LOG_FATAL = 1,
        LOG_ERROR = 2,
        LOG_WARNING = 3,
        LOG_INFO = 4,
        LOG_DEBUG = 5,
        LOG_TRACE = 6
    };

    /// The logging interface of the whole system. Namespace, class and function names are
    /// narrow C strings; messages are printf formats with their arguments.
    class ILogger
    {
    public:
        virtual ~ILogger() = default;

        virtual const kelvo_string& GetLocale() = 0;

        /// A prefix written before every message; empty by default.
        virtual const kelvo_string& GetLogPrefix();

        virtual LogLevel GetLogLevel() = 0;

        virtual void LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        virtual void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        virtual void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const ErrorException& in_exception) = 0;

        virtual void LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        virtual void LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                         const char* in_functionName) = 0;

        virtual void LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                             const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        virtual void LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        virtual void LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                                const char* in_messageFormat, ...) __attribute__((format(printf, 5, 6))) = 0;

        /// Writes through the operation of the level (LogFatal to LogTrace) when the level is
        /// not LOG_OFF and not above GetLogLevel(); the message is formatted once.
        virtual void Log(LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                         const char* in_functionName, const char* in_messageFormat, ...)
            __attribute__((format(printf, 6, 7)));

        virtual void SetLocale(const kelvo_string& in_locale) = 0;

        virtual void SetLogLevel(LogLevel in_logLevel) = 0;

        /// Adds a logger to the sinks of the global logger (not owned). Registering a logger
        /// twice raises an assertion exception.
        static void RegisterGlobalLoggerSink(ILogger* in_logger);

        /// Removes a sink; a logger that is not registered ends the process. Waits for running
        /// fan-outs, so a sink must never call it from inside its own operations.
        static void UnregisterGlobalLoggerSink(ILogger* in_logger) noexcept;

        /// The process-wide logger that fans every message out to the registered sinks.
        static ILogger& GetGlobalLogger();
    };
}
