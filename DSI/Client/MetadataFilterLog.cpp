#include "DSI/Client/MetadataFilterLog.h"

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::DSI
{
    namespace
    {
        // The logging macros name the calling function: the line reads as the filter's
        // LogFilter.
        void LogFilter(
            Support::ILogger* in_log,
            const char* in_className,
            const std::function<Support::kelvo_string()>& in_makeMessage)
        {
            try
            {
                KELVO_LOG_TRACE(in_log, "Kelvo::DSI", in_className, "%s", in_makeMessage().c_str());
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_LOG_CURRENT_EXCEPTION(in_log, "Kelvo::DSI", in_className);
            }
        }
    }

    void MetadataFilterLog::LogFilterString(
        Support::ILogger* in_log,
        const char* in_className,
        const Support::kelvo_wstring& in_value)
    {
        KELVO_ASSERT(in_log);
        LogFilter(in_log, in_className, [&in_value]() {
            return "Filter string (in UTF-8) is " +
                   (in_value.IsNull() ? Support::kelvo_string("<NULL>") : in_value.GetAsUTF8());
        });
    }

    void MetadataFilterLog::LogFilterMessage(
        Support::ILogger* in_log,
        const char* in_className,
        const std::function<Support::kelvo_string()>& in_makeMessage)
    {
        KELVO_ASSERT(in_log);
        LogFilter(in_log, in_className, in_makeMessage);
    }
}
