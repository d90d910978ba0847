#pragma once

// Log lines of the file classes: one message goes to the file's logger (when its level
// admits it) and to the low-level trace (when the trace level admits it), formatted once and
// only when someone wants it. A failure while logging is reported through
// LogCurrentException and never leaves the file operation.

#include "Support/ILogger.h"

namespace Kelvo::Support::FileLog
{
    /// True when the logger's level or the trace level admits a message of the level.
    bool ShouldLog(ILogger* in_logger, LogLevel in_level) noexcept;

    /// Formats the message and hands it to the logger (when its level admits it) and to the
    /// trace (behind the logger's prefix, when the trace level admits it). Never throws.
    void Write(
        ILogger* in_logger,
        LogLevel in_level,
        const char* in_file,
        int in_line,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_format,
        ...) noexcept __attribute__((format(printf, 8, 9)));
}

/// A log line of a file operation; the arguments are evaluated only when it is wanted.
#define KELVO_FILE_LOG(in_logger, in_level, in_namespace, in_className, in_functionName, ...)           \
    do                                                                                                  \
    {                                                                                                   \
        if (::Kelvo::Support::FileLog::ShouldLog((in_logger), (in_level)))                              \
        {                                                                                               \
            ::Kelvo::Support::FileLog::Write(                                                           \
                (in_logger), (in_level), __FILE__, __LINE__, (in_namespace), (in_className),            \
                (in_functionName), __VA_ARGS__);                                                        \
        }                                                                                               \
    } while (0)
