#pragma once

// The logging macros of every layer and the bridge they call: one message goes to a logger
// (when its level admits it) and to the low-level trace (when the trace level admits it),
// formatted once, and not at all when neither wants it.

#include "Support/ILogger.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    class ErrorException;

    /// Kinds of messages the logging macros write; each has a logger level, a logger
    /// operation and a trace level.
    enum LogMessageKind : int
    {
        LOG_KIND_FATAL = 0,             ///< LOG_FATAL, LogFatal, trace level 1
        LOG_KIND_ERROR = 1,             ///< LOG_ERROR, LogError, trace level 1
        LOG_KIND_WARNING = 2,           ///< LOG_WARNING, LogWarning, trace level 2
        LOG_KIND_INFO = 3,              ///< LOG_INFO, LogInfo, trace level 3
        LOG_KIND_DEBUG = 4,             ///< LOG_DEBUG, LogDebug, trace level 3
        LOG_KIND_TRACE = 5,             ///< LOG_TRACE, LogTrace, trace level 4
        LOG_KIND_FUNCTION_ENTRANCE = 6  ///< LOG_TRACE, LogFunctionEntrance, trace level 4
    };

    /// Passes the exception to the logger's LogError when there is a logger.
    void LogErrorException(ILogger* in_logger, const char* in_namespace, const char* in_className,
                           const char* in_functionName, ErrorException in_exception);

    namespace Impl
    {
        /// The logger level a message kind needs; an assertion exception for a kind outside
        /// 0 to 6.
        LogLevel ToLogLevel(int in_kind);

        /// The trace level of a logger level (0 to 6); an assertion exception otherwise.
        int ToTR4CELevel(LogLevel in_level);

        /// The guard every logging macro evaluates before formatting: true when the logger
        /// (may be null) admits the level, or else when the trace admits it.
        bool ShouldLogOrTr4ce(ILogger* in_logger, LogLevel in_level);

        /// Writes a message of a kind to the logger (may be null) and, with in_alsoTrace, to
        /// the trace, each when its level admits it. Names and format must not be null. For
        /// a function entrance the logger gets no message text; the trace does.
        void LogAndOrTr4ce(ILogger* in_logger, int in_kind, bool in_alsoTrace, const char* in_file,
                           const char* in_namespace, const char* in_className, const char* in_functionName,
                           int in_line, const char* in_messageFormat, ...) __attribute__((format(printf, 9, 10)));
    }
}

// Writes a message of a kind with the caller's file, function and line; the arguments are
// evaluated only when the logger or the trace wants the message.
#define KELVO_LOG_KIND(in_logger, in_kind, in_alsoTrace, in_namespace, in_className, ...)                        \
    do                                                                                                          \
    {                                                                                                           \
        ::Kelvo::Support::ILogger* const kelvo_log_logger_ = (in_logger);                                       \
        if (::Kelvo::Support::Impl::ShouldLogOrTr4ce(kelvo_log_logger_, ::Kelvo::Support::Impl::ToLogLevel(in_kind))) \
        {                                                                                                       \
            ::Kelvo::Support::Impl::LogAndOrTr4ce(kelvo_log_logger_, (in_kind), (in_alsoTrace), __FILE__,       \
                                                  (in_namespace), (in_className), __func__, __LINE__, __VA_ARGS__); \
        }                                                                                                       \
    } while (0)

// The logging macros: logger (may be null), namespace, class name, printf format and its
// arguments. Errors go to the logger only; every other kind also to the trace.
#define KELVO_LOG_FATAL(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_FATAL, true, (in_namespace), (in_className), __VA_ARGS__)
#define KELVO_LOG_ERROR(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_ERROR, false, (in_namespace), (in_className), __VA_ARGS__)
#define KELVO_LOG_WARNING(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_WARNING, true, (in_namespace), (in_className), __VA_ARGS__)
#define KELVO_LOG_INFO(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_INFO, true, (in_namespace), (in_className), __VA_ARGS__)
#define KELVO_LOG_DEBUG(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_DEBUG, true, (in_namespace), (in_className), __VA_ARGS__)
#define KELVO_LOG_TRACE(in_logger, in_namespace, in_className, ...) \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_TRACE, true, (in_namespace), (in_className), __VA_ARGS__)
// The entrance of the calling function; the trace line reads "unused".
#define KELVO_LOG_FUNCTION_ENTRANCE(in_logger, in_namespace, in_className)                            \
    KELVO_LOG_KIND((in_logger), ::Kelvo::Support::LOG_KIND_FUNCTION_ENTRANCE, true, (in_namespace), \
                   (in_className), "unused")
