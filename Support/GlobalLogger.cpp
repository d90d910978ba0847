#include "Support/GlobalLogger.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/RWLock.h"
#include "tools/kelvo_trace.h"

using namespace Kelvo::Support;

namespace
{
    // The registered loggers, in registration order (not owned), and their lock: shared for
    // every fan-out, exclusive for every change. Never destroyed, so that loggers may log
    // from static destructors and from threads still running at exit.
    struct SinkList
    {
        RWLock m_lock;
        std::vector<ILogger*> m_sinks;
    };

    SinkList& GetSinkList()
    {
        static SinkList* const s_sinkList = new SinkList();
        return *s_sinkList;
    }

    // How many fan-outs the calling thread is inside. A sink that logs through the global
    // logger again finds the list already held by its own thread and does not take the lock
    // a second time: a shared re-entry could wait behind a queued registration that itself
    // waits for the outer fan-out.
    thread_local unsigned s_fanOutDepth = 0;

    // Holds the sink list shared for a fan-out, unless this thread already holds it.
    class SinkReadGuard
    {
    public:
        explicit SinkReadGuard(SinkList& io_list) noexcept : m_list(io_list), m_locked(s_fanOutDepth == 0)
        {
            if (m_locked)
            {
                m_list.m_lock.LockShared();
            }
            ++s_fanOutDepth;
        }

        ~SinkReadGuard()
        {
            --s_fanOutDepth;
            if (m_locked)
            {
                m_list.m_lock.UnlockShared();
            }
        }

        SinkReadGuard(const SinkReadGuard&) = delete;
        SinkReadGuard& operator=(const SinkReadGuard&) = delete;

        const std::vector<ILogger*>& Sinks() const
        {
            return m_list.m_sinks;
        }

    private:
        SinkList& m_list;
        bool m_locked;
    };

    kelvo_string FormatMessage(const char* in_format, va_list in_args)
    {
        try
        {
            return VFormatString(in_format, in_args);
        }
        catch (...)
        {
            KELVO_RETHROW();
        }
    }

    // Formats the message once, then hands it to the same operation of every sink.
    template <typename TMethod>
    void FanOut(TMethod in_method, const char* in_namespace, const char* in_className, const char* in_functionName,
                const char* in_format, va_list in_args)
    {
        const kelvo_string message = FormatMessage(in_format, in_args);
        SinkReadGuard guard(GetSinkList());
        for (ILogger* sink : guard.Sinks())
        {
            (sink->*in_method)(in_namespace, in_className, in_functionName, "%s", message.c_str());
        }
    }

    using FormatMethod = void (ILogger::*)(const char*, const char*, const char*, const char*, ...);
}

// The variadic operations share one body; the va_list is released on every way out.
#define KELVO_GLOBAL_LOGGER_FAN_OUT(in_method)                                                     \
    va_list args;                                                                                  \
    va_start(args, in_messageFormat);                                                              \
    try                                                                                            \
    {                                                                                              \
        FanOut(static_cast<FormatMethod>(in_method), in_namespace, in_className, in_functionName, \
               in_messageFormat, args);                                                            \
    }                                                                                              \
    catch (...)                                                                                    \
    {                                                                                              \
        va_end(args);                                                                              \
        throw;                                                                                     \
    }                                                                                              \
    va_end(args)

// ILogger's process-wide operations ------------------------------------------------------------

void ILogger::RegisterGlobalLoggerSink(ILogger* in_logger)
{
    SinkList& list = GetSinkList();
    // Inside a fan-out of this thread the exclusive lock would never be granted.
    KELVO_ASSERT_MSG(s_fanOutDepth == 0, "%s", "A logger sink must not register sinks while it is logging!");
    SRWLockExclusiveGuard guard(list.m_lock);
    const bool isRegistered = std::find(list.m_sinks.begin(), list.m_sinks.end(), in_logger) != list.m_sinks.end();
    KELVO_ASSERT_MSG(!isRegistered, "%s", "Attempted to register the same logger twice!");
    list.m_sinks.push_back(in_logger);
}

void ILogger::UnregisterGlobalLoggerSink(ILogger* in_logger) noexcept
{
    SinkList& list = GetSinkList();
    if (s_fanOutDepth != 0)
    {
        kelvo_abort("%s", "A logger sink must not unregister sinks while it is logging!");
    }
    SRWLockExclusiveGuard guard(list.m_lock);
    const auto position = std::find(list.m_sinks.begin(), list.m_sinks.end(), in_logger);
    if (position == list.m_sinks.end())
    {
        kelvo_abort("%s", "Attempted to unregister logger which wasn't registered!");
    }
    list.m_sinks.erase(position);
}

ILogger& ILogger::GetGlobalLogger()
{
    // Never destroyed: loggers may run until the very end of the process.
    static GlobalLogger* const s_globalLogger = new GlobalLogger();
    return *s_globalLogger;
}

// GlobalLogger ---------------------------------------------------------------------------------

const kelvo_string& GlobalLogger::GetLocale()
{
    // A copy taken under the lock: the first sink may be unregistered and destroyed as soon
    // as the lock is released.
    thread_local kelvo_string s_locale;
    {
        SinkReadGuard guard(GetSinkList());
        if (!guard.Sinks().empty())
        {
            s_locale = guard.Sinks().front()->GetLocale();
            return s_locale;
        }
    }
    s_locale = "en-US";
    return s_locale;
}

LogLevel GlobalLogger::GetLogLevel()
{
    SinkReadGuard guard(GetSinkList());
    LogLevel level = LOG_OFF;
    for (ILogger* sink : guard.Sinks())
    {
        level = std::max(level, sink->GetLogLevel());
    }
    return level;
}

void GlobalLogger::LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                            const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogDebug);
}

void GlobalLogger::LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                            const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogError);
}

void GlobalLogger::LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                            const ErrorException& in_exception)
{
    SinkReadGuard guard(GetSinkList());
    for (ILogger* sink : guard.Sinks())
    {
        sink->LogError(in_namespace, in_className, in_functionName, in_exception);
    }
}

void GlobalLogger::LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                            const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogFatal);
}

void GlobalLogger::LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                       const char* in_functionName)
{
    SinkReadGuard guard(GetSinkList());
    for (ILogger* sink : guard.Sinks())
    {
        sink->LogFunctionEntrance(in_namespace, in_className, in_functionName);
    }
}

void GlobalLogger::LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                           const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogInfo);
}

void GlobalLogger::LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                            const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogTrace);
}

void GlobalLogger::LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                              const char* in_messageFormat, ...)
{
    KELVO_GLOBAL_LOGGER_FAN_OUT(&ILogger::LogWarning);
}

void GlobalLogger::SetLocale(const kelvo_string&)
{
}

void GlobalLogger::SetLogLevel(LogLevel)
{
}
