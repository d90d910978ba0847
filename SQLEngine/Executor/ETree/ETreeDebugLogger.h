#pragma once

#include "DSI/DSILog.h"

namespace Kelvo::SQLEngine
{
    /// The logger of the execution-tree dump ("ETree.log"): DEBUG lines are the message alone,
    /// so the dump reads as the indented tree; other levels keep the standard line.
    class ETreeDebugLogger : public DSI::DSILog
    {
    public:
        explicit ETreeDebugLogger(const Support::kelvo_wstring& in_fileName);

        ~ETreeDebugLogger() override;

    protected:
        void FormatLogLine(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            kelvo_string& io_line) override;
    };
}
