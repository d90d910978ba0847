/*
 * Filters log lines for two sinks, an ILogger and the low-level trace, and delivers them.
 * ShouldLog answers from the levels alone, without formatting anything. Write formats the message
 * once, then asks each sink again, so a line wanted by one sink goes to that one only. Both catch
 * what the sinks throw: ShouldLog turns it into a yes, Write hands it to LogCurrentException.
 */
#include "Support/PlatformAbstraction/FileLog.h"

#include <cerrno>
#include <cstdarg>

#include "Support/ErrorException.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::FileLog
{
    namespace
    {
        // Trace level of a log level: errors 1, warnings 2, information and debug 3,
        // trace 4.
        int TraceLevelOf(LogLevel in_level) noexcept
        {
            switch (in_level)
            {
            case LOG_FATAL:
            case LOG_ERROR:
                return KELVO_TRACE_ERROR;
            case LOG_WARNING:
                return KELVO_TRACE_WARNING;
            case LOG_INFO:
            case LOG_DEBUG:
                return KELVO_TRACE_INFO;
            case LOG_TRACE:
                return KELVO_TRACE_DETAIL;
            default:
                // Zero marks a level without a trace counterpart; TraceWants refuses it.
                return 0;
            }
        }

        bool LoggerWants(ILogger* in_logger, LogLevel in_level)
        {
            // Levels compare as numbers: a logger takes levels from LOG_FATAL up to its own. The
            // null test must come first, as a missing logger is allowed and simply wants nothing.
            return (nullptr != in_logger) && (in_level >= LOG_FATAL) && (in_logger->GetLogLevel() >= in_level);
        }

        bool TraceWants(LogLevel in_level) noexcept
        {
            const int traceLevel = TraceLevelOf(in_level);
            // The zero test is needed because a trace level of 0 would otherwise admit unmapped
            // levels. With the trace set to 2, errors (1) and warnings (2) pass and information
            // (3) does not.
            return (0 != traceLevel) && KELVO_TRACE_ENABLED() && (kelvo_trace_level() >= traceLevel);
        }

        // The message arrives fully formatted, so it travels as the argument of "%s": a percent
        // sign in it, from a file name for instance, must not be read as a conversion.
        void CallLogger(
            ILogger& in_logger,
            LogLevel in_level,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_message)
        {
            switch (in_level)
            {
            case LOG_FATAL:
                in_logger.LogFatal(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            case LOG_ERROR:
                in_logger.LogError(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            case LOG_WARNING:
                in_logger.LogWarning(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            case LOG_INFO:
                in_logger.LogInfo(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            case LOG_DEBUG:
                in_logger.LogDebug(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            case LOG_TRACE:
                in_logger.LogTrace(in_namespace, in_className, in_functionName, "%s", in_message);
                break;
            default:
                break;
            }
        }
    }

    bool ShouldLog(ILogger* in_logger, LogLevel in_level) noexcept
    {
        try
        {
            // The trace is asked only when the logger declines; without a logger it decides alone.
            return LoggerWants(in_logger, in_level) || TraceWants(in_level);
        }
        catch (...)
        {
            // A logger that cannot even say its level gets the line, which reports it.
            return true;
        }
    }

    void Write(
        ILogger* in_logger,
        LogLevel in_level,
        const char* in_file,
        int in_line,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_format,
        ...) noexcept
    {
        // The caller's errno is what its next message will report.
        const int savedErrno = errno;
        try
        {
            va_list args;
            va_start(args, in_format);
            kelvo_string message;
            try
            {
                message = VFormatString(in_format, args);
            }
            catch (...)
            {
                // va_end has to run on the failing way too, before the rethrow reaches the outer
                // handler.
                va_end(args);
                throw;
            }
            va_end(args);

            // The trace is served before CallLogger, so a logger that throws there does not cost
            // the trace its line.
            if (TraceWants(in_level))
            {
                const kelvo_string* prefix = (nullptr != in_logger) ? &in_logger->GetLogPrefix() : nullptr;
                if ((nullptr != prefix) && !prefix->empty())
                {
                    kelvo_trace(TraceLevelOf(in_level), in_functionName, in_file, in_line, "%s %s", prefix->c_str(),
                                message.c_str());
                }
                else
                {
                    kelvo_trace(TraceLevelOf(in_level), in_functionName, in_file, in_line, "%s", message.c_str());
                }
            }
            if (LoggerWants(in_logger, in_level))
            {
                CallLogger(*in_logger, in_level, in_namespace, in_className, in_functionName, message.c_str());
            }
        }
        catch (...)
        {
            // Has to be called inside the handler, while the exception is still current.
            LogCurrentException(in_logger, in_file, in_namespace, in_className, in_functionName, in_line);
        }
        // Reached after success and after a handled failure alike.
        errno = savedErrno;
    }
}
