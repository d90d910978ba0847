#pragma once

// Log lines of the file classes: every line, failures included, goes to the file's logger
// and to the low-level trace (behind the logger's prefix), each when its level admits it. A
// failure while logging is reported through LogCurrentException and never leaves the file
// operation. The function name is given explicitly: the helpers log under the operation
// they serve.

#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Support::FileLog
{
    /// The message kind of the logging bridge for a level (LOG_FATAL to LOG_TRACE).
    constexpr int KindOf(LogLevel in_level)
    {
        return static_cast<int>(in_level) - 1;
    }
}

/// A log line of a file operation; the arguments are evaluated only when it is wanted.
#define KELVO_FILE_LOG(in_logger, in_level, in_namespace, in_className, in_functionName, ...)            \
    do                                                                                                  \
    {                                                                                                   \
        ::Kelvo::Support::ILogger* const kelvo_file_log_logger_ = (in_logger);                          \
        try                                                                                             \
        {                                                                                               \
            if (::Kelvo::Support::Impl::ShouldLogOrTr4ce(kelvo_file_log_logger_, (in_level)))           \
            {                                                                                           \
                ::Kelvo::Support::Impl::LogAndOrTr4ce(                                                  \
                    kelvo_file_log_logger_, ::Kelvo::Support::FileLog::KindOf(in_level), true, __FILE__, \
                    (in_namespace), (in_className), (in_functionName), __LINE__, __VA_ARGS__);          \
            }                                                                                           \
        }                                                                                               \
        catch (...)                                                                                     \
        {                                                                                               \
            /* A failing log must not stop the caller; what failed is logged instead. */                 \
            ::Kelvo::Support::LogCurrentException(kelvo_file_log_logger_, __FILE__, (in_namespace),     \
                                                  (in_className), (in_functionName), __LINE__);         \
        }                                                                                               \
    } while (0)
