/*
 * Supplies the level storage and the per-level logging calls on which concrete loggers build. A
 * record first has to pass IsAccepted and then goes to WriteMessage, both implemented by the
 * derived class. Exception records and function entrances have no variable arguments of their own,
 * so they reach WriteMessage through WriteAccepted. The level is the one piece of state held here,
 * and it can change between two records.
 */
#include "DSI/DSIRecordLogger.h"

#include "DSI/DSILogLine.h"
#include "Support/ErrorException.h"
#include "Support/VaListEnd.h"

namespace Kelvo::DSI
{
    using Support::LogLevel;

    DSIRecordLogger::DSIRecordLogger(std::int32_t in_logLevel) : m_logLevel(in_logLevel)
    {
    }

    DSIRecordLogger::~DSIRecordLogger() = default;

    LogLevel DSIRecordLogger::GetLogLevel()
    {
        // Relaxed order is enough because the level guards no other data: a thread may see a
        // change slightly late, but not a torn value. The cast does no range check, so the result
        // may be no named level.
        return static_cast<LogLevel>(m_logLevel.load(std::memory_order_relaxed));
    }

    void DSIRecordLogger::SetLogLevel(LogLevel in_logLevel)
    {
        m_logLevel.store(in_logLevel, std::memory_order_relaxed);
    }

    std::int32_t DSIRecordLogger::GetLogLevelValue() const
    {
        // The const way to read the level. GetLogLevel is not const, so an implementation of the
        // const IsAccepted cannot call it on itself.
        return m_logLevel.load(std::memory_order_relaxed);
    }

    void DSIRecordLogger::LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                                   const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_DEBUG, WriteMessage, Support::LOG_DEBUG);
    }

    void DSIRecordLogger::LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                                   const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_ERROR, WriteMessage, Support::LOG_ERROR);
    }

    void DSIRecordLogger::LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                                   const Support::ErrorException& in_exception)
    {
        // Tested before the text is built, so a rejected exception costs no message formatting or
        // conversion.
        if (!IsAccepted(Support::LOG_ERROR, in_namespace))
        {
            return;
        }
        const kelvo_string text = ExceptionRecordText(in_exception);
        // The text goes through "%s" because it may itself contain '%', which would be read as a
        // conversion if it were the format. The local string keeps the characters alive until the
        // call returns.
        WriteAccepted(Support::LOG_ERROR, in_namespace, in_className, in_functionName, "%s", text.c_str());
    }

    void DSIRecordLogger::LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                                   const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_FATAL, WriteMessage, Support::LOG_FATAL);
    }

    void DSIRecordLogger::LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                              const char* in_functionName)
    {
        // Uses the same level as LogTrace, so entrance lines appear and vanish together with trace
        // records of that namespace.
        if (!IsAccepted(Support::LOG_TRACE, in_namespace))
        {
            return;
        }
        WriteAccepted(Support::LOG_TRACE, in_namespace, in_className, in_functionName, "%s", "+++++ enter +++++");
    }

    void DSIRecordLogger::LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                                  const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_INFO, WriteMessage, Support::LOG_INFO);
    }

    void DSIRecordLogger::LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                                   const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_TRACE, WriteMessage, Support::LOG_TRACE);
    }

    void DSIRecordLogger::LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                                     const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(Support::LOG_WARNING, WriteMessage, Support::LOG_WARNING);
    }

    kelvo_string DSIRecordLogger::ExceptionRecordText(const Support::ErrorException& in_exception)
    {
        // Virtual, so a derived logger can word exceptions differently while LogError keeps its
        // check and its order of steps.
        return ExceptionLogText(in_exception, GetLocale()).GetAsUTF8();
    }

    void DSIRecordLogger::WriteAccepted(LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                                        const char* in_functionName, const char* in_messageFormat, ...)
    {
        va_list args;
        va_start(args, in_messageFormat);
        // Ends the argument list when the scope is left, also when WriteMessage throws. It must
        // follow va_start, since only a started list may be ended.
        const Support::VaListEnd end(args);
        // Does not ask IsAccepted again. Callers must have done so, as LogError and
        // LogFunctionEntrance do.
        WriteMessage(in_logLevel, in_namespace, in_className, in_functionName, in_messageFormat, args);
    }
}
