/*
 * Brings the logging calls together in Record, which appends an Entry under the mutex and then
 * runs the hook with the mutex released. The variadic methods format their text first; the
 * exception and function entrance methods pass theirs directly. Tests read copies through Entries
 * and Count, even while other threads log. The mutex guards only the entries, so the hook, level,
 * locale and prefix must be set while no other thread uses the logger. ScopedSink connects a
 * logger to the global logger and must end before that logger does.
 */
#pragma once

// A logger for tests: records every call (operation, names, formatted text); optionally
// runs a hook after recording, outside its own lock, so that tests can log again or block
// from inside a sink.

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/KelvoStringUtils.h"

namespace KelvoTest
{
    class RecordingLogger : public Kelvo::Support::ILogger
    {
    public:
        struct Entry
        {
            // The fields are copies, so an entry stays valid after the caller's strings are gone.
            std::string m_operation;
            std::string m_namespace;
            std::string m_className;
            std::string m_functionName;
            std::string m_message;
        };

        using Hook = std::function<void(const Entry&)>;

        // The level is only stored and reported. Record does not filter by it, so a call made
        // directly on this object is kept whatever the level.
        explicit RecordingLogger(Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_TRACE,
                                 std::string in_locale = "en-US", std::string in_prefix = "")
            : m_level(in_level), m_locale(std::move(in_locale)), m_prefix(std::move(in_prefix))
        {
        }

        void SetHook(Hook in_hook)
        {
            // An empty function turns the hook off again.
            m_hook = std::move(in_hook);
        }

        std::vector<Entry> Entries() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Returns a copy made under the lock, so the caller can walk through it while logging
            // goes on.
            return m_entries;
        }

        std::size_t Count() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_entries.size();
        }

        const Kelvo::kelvo_string& GetLocale() override
        {
            return m_locale;
        }

        const Kelvo::kelvo_string& GetLogPrefix() override
        {
            // An empty prefix counts as not given and falls back to the one of the base class.
            return m_prefix.empty() ? ILogger::GetLogPrefix() : m_prefix;
        }

        Kelvo::Support::LogLevel GetLogLevel() override
        {
            return m_level;
        }

// This is a macro because va_start has to stand in the variadic method itself and name its last
// parameter. The methods using it must therefore keep these exact parameter names. It also
// declares args and text, so it fits only once in a scope.
#define KELVO_TEST_RECORD(in_operation)                                                   \
    va_list args;                                                                         \
    va_start(args, in_messageFormat);                                                     \
    const std::string text = Kelvo::Support::VFormatString(in_messageFormat, args);      \
    va_end(args);                                                                         \
    Record(in_operation, in_namespace, in_className, in_functionName, text)

        void LogDebug(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogDebug");
        }

        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogError");
        }

        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const Kelvo::Support::ErrorException& in_exception) override
        {
            // Recorded under a name of its own, so tests can tell this overload from the formatted
            // LogError.
            Record("LogErrorException", in_namespace, in_className, in_functionName,
                   in_exception.GetMessageText().GetAsUTF8());
        }

        void LogFatal(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogFatal");
        }

        void LogFunctionEntrance(const char* in_namespace, const char* in_className,
                                 const char* in_functionName) override
        {
            Record("LogFunctionEntrance", in_namespace, in_className, in_functionName, "");
        }

        void LogInfo(const char* in_namespace, const char* in_className, const char* in_functionName,
                     const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogInfo");
        }

        void LogTrace(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogTrace");
        }

        void LogWarning(const char* in_namespace, const char* in_className, const char* in_functionName,
                        const char* in_messageFormat, ...) override
        {
            KELVO_TEST_RECORD("LogWarning");
        }

#undef KELVO_TEST_RECORD

        void SetLocale(const Kelvo::kelvo_string& in_locale) override
        {
            m_locale = in_locale;
        }

        void SetLogLevel(Kelvo::Support::LogLevel in_level) override
        {
            m_level = in_level;
        }

    private:
        void Record(const char* in_operation, const char* in_namespace, const char* in_className,
                    const char* in_functionName, const std::string& in_message)
        {
            // A local entry, so the hook does not receive a reference into m_entries, which a
            // nested log call could invalidate by growing the vector. The names must not be null,
            // since strings are built from them.
            Entry entry{in_operation, in_namespace, in_className, in_functionName, in_message};
            {
                // The inner block releases the mutex before the hook runs. std::mutex is not
                // recursive, so a hook that logged or called Count under it would block itself.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_entries.push_back(entry);
            }
            if (m_hook)
            {
                // A hook that logs to this same logger comes back here, so it needs its own
                // condition to stop.
                m_hook(entry);
            }
        }

        Kelvo::Support::LogLevel m_level;
        Kelvo::kelvo_string m_locale;
        Kelvo::kelvo_string m_prefix;
        Hook m_hook;
        // Mutable so that the const readers can lock it.
        mutable std::mutex m_mutex;
        std::vector<Entry> m_entries;
    };

    // Registers a logger with the global logger for a scope.
    class ScopedSink
    {
    public:
        explicit ScopedSink(Kelvo::Support::ILogger& in_logger) : m_logger(in_logger)
        {
            Kelvo::Support::ILogger::RegisterGlobalLoggerSink(&m_logger);
        }

        ~ScopedSink()
        {
            // Passes the same address that was registered, so the logger must still be alive here.
            // Declaring it before the ScopedSink ensures that.
            Kelvo::Support::ILogger::UnregisterGlobalLoggerSink(&m_logger);
        }

        // A copy would unregister the same logger a second time.
        ScopedSink(const ScopedSink&) = delete;
        ScopedSink& operator=(const ScopedSink&) = delete;

    private:
        Kelvo::Support::ILogger& m_logger;
    };
}
