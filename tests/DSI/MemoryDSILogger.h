/*
 * Turns each message that reaches WriteMessage into a Line with its level, names and formatted
 * text, and appends it to a vector. One mutex guards that vector, so threads may log while a test
 * calls Lines or Count.
 */
#pragma once

// A DSILogger that keeps its accepted lines in memory, for tests of the filter and of
// everything that logs through a DSI logger.

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "DSI/DSILogger.h"

namespace KelvoTest
{
    class MemoryDSILogger : public Kelvo::DSI::DSILogger
    {
    public:
        struct Line
        {
            Kelvo::Support::LogLevel m_level;
            std::string m_namespace;
            std::string m_className;
            std::string m_functionName;
            std::string m_message;
        };

        using DSILogger::DSILogger;

        // Returns a copy made under the lock, so the caller can walk it while other threads go on
        // logging.
        std::vector<Line> Lines() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_lines;
        }

        std::size_t Count() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_lines.size();
        }

    protected:
        void WriteMessage(Kelvo::Support::LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                          const char* in_functionName, const char* in_messageFormat, va_list in_args) override
        {
            // Formatting and copying happen before the lock is taken, which keeps the locked part
            // down to the append. The three names become std::string objects, so they must not be
            // null.
            Line line{in_logLevel, in_namespace, in_className, in_functionName,
                      FormatMessage(in_messageFormat, in_args)};
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(std::move(line));
        }

    private:
        // Mutable because the const readers lock it too.
        mutable std::mutex m_mutex;
        std::vector<Line> m_lines;
    };
}
