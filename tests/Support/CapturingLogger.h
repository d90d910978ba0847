/*
 * Stores log calls as records in memory so that a test can compare them afterwards. The
 * printf-style methods format their arguments through Add, while function entrances and exception
 * objects go straight to Push, which appends the record under a mutex. Readers work on a copy
 * taken under that mutex, so a test can look at the lines while other threads still log. The
 * configured level is only reported to callers and does not filter what is stored.
 */
#pragma once

// A logger for tests: keeps every line it is given, with its level and names, in memory.

#include "Support/ErrorException.h"
#include "Support/ILogger.h"

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

namespace KelvoTest
{
    class CapturingLogger : public Kelvo::Support::ILogger
    {
    public:
        // Push fills this aggregate by position, so the order of the members must match the braced
        // list there.
        struct Line
        {
            Kelvo::Support::LogLevel m_level;
            std::string m_className;
            std::string m_functionName;
            std::string m_message; ///< "<entrance>" for a function entrance
        };

        // A LogInfo call made directly is kept even at LOG_WARNING. The level matters only to
        // callers that ask GetLogLevel before they log.
        explicit CapturingLogger(Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_TRACE) :
            m_level(in_level)
        {
        }

        const Kelvo::kelvo_string& GetLocale() override
        {
            return m_locale;
        }

        Kelvo::Support::LogLevel GetLogLevel() override
        {
            return m_level;
        }

        // The format attribute counts the implicit this as argument 1, so 5 is in_format and 6 the
        // first variadic argument. The compiler can then check each call against its format
        // string.
        void LogDebug(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                      ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_DEBUG, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        void LogError(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                      ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_ERROR, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        // The text of what() is copied at the time of the call, so an exception that is formatted
        // later does not change the stored line.
        void LogError(const char*, const char* in_className, const char* in_functionName,
                      const Kelvo::Support::ErrorException& in_exception) override
        {
            Push(Kelvo::Support::LOG_ERROR, in_className, in_functionName, in_exception.what());
        }

        void LogFatal(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                      ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_FATAL, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        // The marker text takes the place of a message, and Entrances finds these lines by it.
        void LogFunctionEntrance(const char*, const char* in_className, const char* in_functionName) override
        {
            Push(Kelvo::Support::LOG_TRACE, in_className, in_functionName, "<entrance>");
        }

        void LogInfo(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                     ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_INFO, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        void LogTrace(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                      ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_TRACE, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        void LogWarning(const char*, const char* in_className, const char* in_functionName, const char* in_format,
                        ...) override __attribute__((format(printf, 5, 6)))
        {
            va_list args;
            va_start(args, in_format);
            Add(Kelvo::Support::LOG_WARNING, in_className, in_functionName, in_format, args);
            va_end(args);
        }

        void SetLocale(const Kelvo::kelvo_string& in_locale) override
        {
            m_locale = in_locale;
        }

        void SetLogLevel(Kelvo::Support::LogLevel in_level) override
        {
            m_level = in_level;
        }

        // Returns a copy, so the result stays valid after Clear and does not grow with later log
        // calls.
        std::vector<Line> GetLines() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_lines;
        }

        /// The messages of one level, in order.
        std::vector<std::string> Messages(Kelvo::Support::LogLevel in_level) const
        {
            std::vector<std::string> messages;
            // GetLines takes the lock itself and m_mutex is not recursive, so this method must not
            // hold it around the call.
            for (const Line& line : GetLines())
            {
                if (line.m_level == in_level)
                {
                    messages.push_back(line.m_message);
                }
            }
            return messages;
        }

        /// The function names of the entrance lines, in order.
        std::vector<std::string> Entrances() const
        {
            std::vector<std::string> names;
            for (const Line& line : GetLines())
            {
                // The level would not be enough here, because LogTrace lines share LOG_TRACE with
                // the entrances.
                if (line.m_message == "<entrance>")
                {
                    names.push_back(line.m_className + "::" + line.m_functionName);
                }
            }
            return names;
        }

        void Clear()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.clear();
        }

    private:
        // The last attribute index is 0 because the arguments arrive as a va_list, which the
        // compiler cannot check one by one. The public caller owns the list and ends it after this
        // returns.
        void Add(Kelvo::Support::LogLevel in_level, const char* in_className, const char* in_functionName,
                 const char* in_format, va_list in_args) __attribute__((format(printf, 5, 0)))
        {
            Push(in_level, in_className, in_functionName, Kelvo::Support::VFormatString(in_format, in_args));
        }

        // Both names must be non-null, because they are converted to std::string. The message is
        // taken by value so that it can be moved into the record.
        void Push(Kelvo::Support::LogLevel in_level, const char* in_className, const char* in_functionName,
                  std::string in_message)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({in_level, in_className, in_functionName, std::move(in_message)});
        }

        Kelvo::Support::LogLevel m_level;
        Kelvo::kelvo_string m_locale = "en-US";
        // Mutable so that the const readers can lock it.
        mutable std::mutex m_mutex;
        std::vector<Line> m_lines;
    };
}
