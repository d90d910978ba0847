#include "Support/KelvoLogging.h"

#include <cstdarg>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    namespace
    {
        using FormatMethod = void (ILogger::*)(const char*, const char*, const char*, const char*, ...);

        // What a message kind goes to.
        struct KindEntry
        {
            LogLevel m_loggerLevel;
            FormatMethod m_method; // null for the function entrance
            int m_traceLevel;
        };

        KindEntry GetLogMethod(int in_kind)
        {
            switch (in_kind)
            {
                case LOG_KIND_FATAL:
                    return {LOG_FATAL, &ILogger::LogFatal, 1};
                case LOG_KIND_ERROR:
                    return {LOG_ERROR, static_cast<FormatMethod>(&ILogger::LogError), 1};
                case LOG_KIND_WARNING:
                    return {LOG_WARNING, &ILogger::LogWarning, 2};
                case LOG_KIND_INFO:
                    return {LOG_INFO, &ILogger::LogInfo, 3};
                case LOG_KIND_DEBUG:
                    return {LOG_DEBUG, &ILogger::LogDebug, 3};
                case LOG_KIND_TRACE:
                    return {LOG_TRACE, &ILogger::LogTrace, 4};
                case LOG_KIND_FUNCTION_ENTRANCE:
                    return {LOG_TRACE, nullptr, 4};
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                           static_cast<long long>(in_kind));
            }
        }

        // The bridge's scratch area: most messages are formatted without touching the heap.
        constexpr std::size_t BRIDGE_SCRATCH_SIZE = 508;
    }

    void LogErrorException(ILogger* in_logger, const char* in_namespace, const char* in_className,
                           const char* in_functionName, ErrorException in_exception)
    {
        if (in_logger != nullptr)
        {
            in_logger->LogError(in_namespace, in_className, in_functionName, in_exception);
        }
    }

    namespace Impl
    {
        LogLevel ToLogLevel(int in_kind)
        {
            switch (in_kind)
            {
                case 0:
                    return LOG_FATAL;
                case 1:
                    return LOG_ERROR;
                case 2:
                    return LOG_WARNING;
                case 3:
                    return LOG_INFO;
                case 4:
                    return LOG_DEBUG;
                case 5:
                case 6:
                    return LOG_TRACE;
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                           static_cast<long long>(in_kind));
            }
        }

        int ToTR4CELevel(LogLevel in_level)
        {
            switch (in_level)
            {
                case LOG_OFF:
                    return 0;
                case LOG_FATAL:
                case LOG_ERROR:
                    return 1;
                case LOG_WARNING:
                    return 2;
                case LOG_INFO:
                case LOG_DEBUG:
                    return 3;
                case LOG_TRACE:
                    return 4;
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                           static_cast<long long>(in_level));
            }
        }

        bool ShouldLogOrTr4ce(ILogger* in_logger, LogLevel in_level)
        {
            if (in_logger != nullptr && in_logger->GetLogLevel() >= in_level)
            {
                return true;
            }
            const int traceLevel = ToTR4CELevel(in_level);
            if (traceLevel == 0)
            {
                return false;
            }
            return kelvo_trace_level() >= traceLevel;
        }

        void LogAndOrTr4ce(ILogger* in_logger, int in_kind, bool in_alsoTrace, const char* in_file,
                           const char* in_namespace, const char* in_className, const char* in_functionName,
                           int in_line, const char* in_messageFormat, ...)
        {
            KELVO_ASSERT(in_file && in_namespace && in_className && in_functionName && in_messageFormat);
            const KindEntry entry = GetLogMethod(in_kind);

            const bool toLogger = in_logger != nullptr && entry.m_loggerLevel <= in_logger->GetLogLevel();
            const bool toTrace = in_alsoTrace && entry.m_traceLevel <= kelvo_trace_level();
            if (!toLogger && !toTrace)
            {
                return;
            }

            char scratch[BRIDGE_SCRATCH_SIZE];
            PrintBuffer buffer;
            buf_init_scratch(&buffer, scratch, sizeof(scratch));
            // Released on every way out, heap storage included.
            struct BufferRelease
            {
                PrintBuffer& m_buffer;
                ~BufferRelease()
                {
                    buf_release(&m_buffer);
                }
            } release{buffer};

            va_list args;
            va_start(args, in_messageFormat);
            try
            {
                buf_vprintf(&buffer, in_messageFormat, args);
            }
            catch (...)
            {
                va_end(args);
                throw;
            }
            va_end(args);
            const char* message = buffer.buf + buffer.get;

            if (toTrace)
            {
                const kelvo_string* prefix = (in_logger != nullptr) ? &in_logger->GetLogPrefix() : nullptr;
                if (prefix != nullptr && !prefix->empty())
                {
                    kelvo_trace(entry.m_traceLevel, in_functionName, in_file, in_line, "%s %s", prefix->c_str(),
                                message);
                }
                else
                {
                    kelvo_trace(entry.m_traceLevel, in_functionName, in_file, in_line, "%s", message);
                }
            }

            if (toLogger)
            {
                if (entry.m_method == nullptr)
                {
                    in_logger->LogFunctionEntrance(in_namespace, in_className, in_functionName);
                }
                else
                {
                    (in_logger->*entry.m_method)(in_namespace, in_className, in_functionName, "%s", message);
                }
            }
        }
    }
}
