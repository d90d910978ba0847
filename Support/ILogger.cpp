#include "Support/ILogger.h"

#include <cstdarg>

#include "Support/Assertions.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    namespace Impl
    {
        using LogMethod = void (ILogger::*)(const char*, const char*, const char*, const char*, ...);

        /// The operation that writes a message of a level (1 to 6).
        LogMethod LogLevelToMethod(LogLevel in_logLevel)
        {
            switch (in_logLevel)
            {
                case LOG_FATAL:
                    return &ILogger::LogFatal;
                case LOG_ERROR:
                    return static_cast<LogMethod>(&ILogger::LogError);
                case LOG_WARNING:
                    return &ILogger::LogWarning;
                case LOG_INFO:
                    return &ILogger::LogInfo;
                case LOG_DEBUG:
                    return &ILogger::LogDebug;
                case LOG_TRACE:
                    return &ILogger::LogTrace;
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                           static_cast<long long>(in_logLevel));
            }
        }
    }

    const kelvo_string& ILogger::GetLogPrefix()
    {
        // Shared by every logger without a prefix; never destroyed, so that loggers living
        // until the process ends can still answer.
        static const kelvo_string* const s_emptyPrefix = new kelvo_string();
        return *s_emptyPrefix;
    }

    void ILogger::Log(LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                      const char* in_functionName, const char* in_messageFormat, ...)
    {
        if (in_logLevel == LOG_OFF || in_logLevel > GetLogLevel())
        {
            return;
        }

        StackPrintBuffer buffer;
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

        const Impl::LogMethod method = Impl::LogLevelToMethod(in_logLevel);
        (this->*method)(in_namespace, in_className, in_functionName, "%s", buffer.Data());
    }
}
