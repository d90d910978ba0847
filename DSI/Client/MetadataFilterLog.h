#pragma once

#include <functional>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    /// The log line of the metadata filters: one TRACE line in namespace "Kelvo::DSI",
    /// function "LogFilter", written when the logger or the low-level trace wants it. A
    /// failure while logging is itself logged, never passed on.
    class MetadataFilterLog
    {
    public:
        MetadataFilterLog() = delete;

        /// "Filter string (in UTF-8) is %s" with the value, or "<NULL>". A null logger fails
        /// the assertion "in_log".
        static void LogFilterString(Support::ILogger* in_log, const char* in_className, const Support::kelvo_wstring& in_value);

        /// The message that in_makeMessage builds (only when it is wanted). A null logger
        /// fails the assertion "in_log".
        static void LogFilterMessage(
            Support::ILogger* in_log,
            const char* in_className,
            const std::function<Support::kelvo_string()>& in_makeMessage);
    };
}
