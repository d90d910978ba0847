#pragma once

// Helpers of the Thrift-extension tests: the log lines a recording logger received, and the
// error a call raises.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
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

namespace KelvoTest
{
    /// Runs the action, expecting an ErrorException with the key; returns it for more checks.
    inline Kelvo::Support::ErrorException ExpectErrorKey(const std::function<void()>& in_action, const char* in_key)
    {
        try
        {
            in_action();
        }
        catch (const Kelvo::Support::ErrorException& exception)
        {
            EXPECT_EQ(in_key, exception.GetMessageKeyOrText().GetAsUTF8());
            return exception;
        }
        ADD_FAILURE() << "no ErrorException " << in_key;
        return Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 0, u"none");
    }
}
