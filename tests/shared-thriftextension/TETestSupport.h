#pragma once

// Helpers of the Thrift-extension tests: the log lines a recording logger received.

#include <string>
#include <vector>

#include "Support/RecordingLogger.h"

namespace KelvoTest
{
    /// Every message the logger recorded, in order.
    inline std::vector<std::string> LoggedMessages(const RecordingLogger& in_logger)
    {
        std::vector<std::string> messages;
        for (const RecordingLogger::Entry& entry : in_logger.Entries())
        {
            messages.push_back(entry.m_message);
        }
        return messages;
    }

    /// True when some recorded message contains the text.
    inline bool AnyLogContains(const RecordingLogger& in_logger, const std::string& in_text)
    {
        for (const std::string& message : LoggedMessages(in_logger))
        {
            if (std::string::npos != message.find(in_text))
            {
                return true;
            }
        }
        return false;
    }
}
