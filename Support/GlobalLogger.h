#pragma once

#include "Support/ILogger.h"

namespace Kelvo::Support
{
    /// The process-wide logger (ILogger::GetGlobalLogger): every message goes to each
    /// registered sink, in registration order, formatted once. Code without a logger of its
    /// own at hand logs through it.
    ///
    /// A fan-out holds the sink list for the whole call of every sink, so a sink cannot be
    /// unregistered while it runs. A sink may log through the global logger again from
    /// inside its operations on the same thread; it must not register or unregister sinks
    /// there.
    class GlobalLogger final : public ILogger
    {
    public:
        GlobalLogger() = default;

        /// The first sink's locale, "en-US" without sinks. The text is a copy kept for the
        /// calling thread, valid until the thread asks again.
        const kelvo_string& GetLocale() override;

        /// The highest level among the sinks; LOG_OFF without sinks.
        LogLevel GetLogLevel() override;

        void LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const ErrorException& in_exception) override;

        void LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                 const char* in_functionName) override;

        void LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                     const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        void LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                        const char* in_messageFormat, ...) override __attribute__((format(printf, 5, 6)));

        /// No effect: the sinks keep their own settings.
        void SetLocale(const kelvo_string& in_locale) override;
        void SetLogLevel(LogLevel in_logLevel) override;
    };
}
