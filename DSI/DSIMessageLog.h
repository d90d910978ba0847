#pragma once

#include "Support/ILogger.h"

namespace Kelvo::DSI
{
    /// How the message files and the message manager report trouble: each report goes to the
    /// low-level trace (behind the logger's prefix) and to the logger's error log, so that a
    /// broken message file shows up whether a log is configured or only the trace is on.
    /// Reporting never throws: a report that fails leaves one trace line naming the step.
    class DSIMessageLog
    {
    public:
        DSIMessageLog() = delete;

        /// Traces the message at level 1 and writes it to the logger when it admits ERROR.
        /// A null logger means the global logger.
        static void TraceAndLogError(
            Support::ILogger* in_logger,
            const char* in_className,
            const char* in_functionName,
            const char* in_format,
            ...) noexcept __attribute__((format(printf, 4, 5)));

        /// Writes the message at DEBUG to the global logger (and to the trace at level 3).
        static void LogDebug(const char* in_className, const char* in_functionName, const char* in_format, ...) noexcept
            __attribute__((format(printf, 3, 4)));

        /// The namespace of every report.
        static constexpr const char* LOG_NAMESPACE = "Kelvo::DSI";
    };
}
