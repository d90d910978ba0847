#include "SQLEngine/Executor/ETree/ETreeDebugLogger.h"

namespace Kelvo::SQLEngine
{
    ETreeDebugLogger::ETreeDebugLogger(const Support::kelvo_wstring& in_fileName) : DSI::DSILog(in_fileName)
    {
    }

    ETreeDebugLogger::~ETreeDebugLogger() = default;

    void ETreeDebugLogger::FormatLogLine(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        kelvo_string& io_line)
    {
        if (Support::LOG_DEBUG != in_logLevel)
        {
            DSI::DSILog::FormatLogLine(
                in_logLevel, in_namespace, in_className, in_functionName, in_messageFormat, io_line);
            return;
        }
        io_line += in_messageFormat;
        io_line += '\n';
    }
}
