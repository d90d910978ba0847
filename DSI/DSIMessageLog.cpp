/*
 * Formats a printf-style report once and hands the finished text to the trace and a logger.
 * TraceAndLogError decides on trace and log separately, while LogDebug makes one combined check
 * before it formats anything. In both, exceptions stop at a catch-all inside the function, because
 * one escaping a noexcept function would end the process.
 */
#include "DSI/DSIMessageLog.h"

#include <cstdarg>

#include "Support/ErrorTrace.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    void DSIMessageLog::TraceAndLogError(
        Support::ILogger* in_logger,
        const char* in_className,
        const char* in_functionName,
        const char* in_format,
        ...) noexcept
    {
        va_list args;
        va_start(args, in_format);
        try
        {
            Support::ILogger* const logger = (nullptr != in_logger) ? in_logger : &Support::ILogger::GetGlobalLogger();
            // A va_list cannot be walked twice, so the text is built once and serves both outputs.
            const kelvo_string text = Support::VFormatString(in_format, args);
            if (KELVO_TRACE_ENABLED())
            {
                // The text is passed as an argument of "%s", so a percent sign inside it is not
                // taken for a format.
                kelvo_trace_with_prefix(logger->GetLogPrefix(), in_functionName, __FILE__, __LINE__, "%s",
                                        text.c_str());
            }
            if (logger->GetLogLevel() >= Support::LOG_ERROR)
            {
                logger->LogError(LOG_NAMESPACE, in_className, in_functionName, "%s", text.c_str());
            }
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", in_functionName);
        }
        // Reached after a normal end and after the catch alike, so va_start is matched on both
        // paths.
        va_end(args);
    }

    void DSIMessageLog::LogDebug(const char* in_className, const char* in_functionName, const char* in_format,
                                 ...) noexcept
    {
        va_list args;
        va_start(args, in_format);
        try
        {
            Support::ILogger* const logger = &Support::ILogger::GetGlobalLogger();
            // Checked before formatting, so a disabled DEBUG level costs no string.
            if (Support::Impl::ShouldLogOrTr4ce(logger, Support::LOG_DEBUG))
            {
                const kelvo_string text = Support::VFormatString(in_format, args);
                Support::Impl::LogAndOrTr4ce(logger, Support::LOG_KIND_DEBUG, true, __FILE__, LOG_NAMESPACE,
                                             in_className, in_functionName, __LINE__, "%s", text.c_str());
            }
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", in_functionName);
        }
        va_end(args);
    }
}
