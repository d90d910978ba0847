#pragma once

#include <mutex>

#include "DSI/DSILog.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// The file log of parse trees ("ParseTree.log"): node lines, written at debug level,
    /// are their bare text and a line feed; other levels keep the usual line prefix. One
    /// dump is written at a time in the whole process (the log holds a process-wide lock
    /// from construction to destruction), so dumps of concurrent statements never
    /// interleave.
    class ParseTreeLog : public DSI::DSILog
    {
    public:
        /// Level TRACE, namespace "Kelvo::SQLEngine".
        explicit ParseTreeLog(const Support::kelvo_wstring& in_fileName);

        ~ParseTreeLog() override;

        /// Logs the tree under the top node, one indented line per node.
        virtual void LogParseTree(PSParseNode* in_topNode);

    protected:
        void FormatLogLine(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            kelvo_string& io_line) override;

    private:
        std::unique_lock<std::mutex> m_dumpLock;
    };
}
