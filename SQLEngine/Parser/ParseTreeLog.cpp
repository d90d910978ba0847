/*
 * Dumps a parse tree into a log file, one dump at a time in the process. The constructor waits for
 * a shared mutex and holds it for the object's life, so a thread must not make a second log while
 * its first one lives. LogParseTree then hands the nodes to a visitor bound to this log.
 */
#include "SQLEngine/Parser/ParseTreeLog.h"

#include <vector>

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTreeLogVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// One dump at a time in the process; never destroyed, so a dump during exit is safe.
        std::mutex& DumpMutex()
        {
            static std::mutex* const s_mutex = new std::mutex();
            return *s_mutex;
        }
    }

    ParseTreeLog::ParseTreeLog(const Support::kelvo_wstring& in_fileName) : DSILog(in_fileName), m_dumpLock(DumpMutex())
    {
        SetLogLevel(Support::LOG_TRACE);
        SetLogNamespace("Kelvo::SQLEngine");
    }

    ParseTreeLog::~ParseTreeLog() = default;

    void ParseTreeLog::LogParseTree(PSParseNode* in_topNode)
    {
        KELVO_ASSERT(in_topNode);
        PSParseTreeLogVisitor visitor(this);
        std::vector<PSParseNode*> stack{in_topNode};
        while (!stack.empty())
        {
            PSParseNode* node = stack.back();
            stack.pop_back();
            node->AcceptVisitor(&visitor);
            if (PS_DT_PARENT == node->GetDataType())
            {
                // The stack gives back the last push first, so three children go in as 2, 1, 0 and
                // come out left to right, each followed by its own subtree.
                for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
                {
                    stack.push_back(node->GetChild(i - 1));
                }
            }
        }
    }

    void ParseTreeLog::FormatLogLine(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        kelvo_string& io_line)
    {
        // Leaving early keeps the base class's line prefix off the node lines.
        if (Support::LOG_DEBUG == in_logLevel)
        {
            io_line += in_messageFormat;
            io_line += "\n";
            return;
        }
        DSILog::FormatLogLine(in_logLevel, in_namespace, in_className, in_functionName, in_messageFormat, io_line);
    }
}
