#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"

#include <cstdint>
#include <exception>
#include <limits>

#include "SQLEngine/AEProcessor/AETree/AEGraphVizLog.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* TREE_LOG_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* TREE_LOG_RULE = "==========================================================";
    }

    AETreeLog::AETreeLog(const Support::kelvo_wstring& in_fileName) : ParseTreeLog(in_fileName)
    {
    }

    void AETreeLog::LogTree(AENode* in_root)
    {
        AETreeLogVisitor visitor(this);
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            visitor.SetLevel(walker.GetNextLevel());
            walker.GetNext()->AcceptVisitor(visitor);
        }
    }

    AETreeLogVisitor::AETreeLogVisitor(AETreeLog* in_log) : m_log(in_log)
    {
    }

    void AETreeLogVisitor::DefaultVisit(AENode* in_node)
    {
        const kelvo_string text = in_node->GetLogString().GetAsAnsiString();
        const std::uint64_t width = static_cast<std::uint64_t>(text.size()) + (4 * static_cast<std::uint64_t>(m_level));
        if (width > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        {
            PS_THROW_INVALID_ARG("AETreeLogVisitor");
        }
        m_log->LogDebug(TREE_LOG_NAMESPACE, "AETreeLogVisitor", "DefaultVisit", "%*s", static_cast<int>(width), text.c_str());
    }

    void AEDumpTreeStage(const AENode& in_root, const char* in_stageText, const char* in_dotFileName, bool in_withGraph) noexcept
    {
        try
        {
            if (Support::KelvoSettingReader::ReadSetting("LogPath").empty())
            {
                return;
            }
            AENode* root = const_cast<AENode*>(&in_root);
            {
                AETreeLog log(Support::kelvo_wstring(u"AETree.log"));
                log.LogTrace(TREE_LOG_NAMESPACE, "AETreeLog", "AEDumpTreeStage", "%s %s", in_stageText, TREE_LOG_RULE);
                try
                {
                    log.LogTree(root);
                }
                catch (const std::exception& e)
                {
                    log.LogWarning(TREE_LOG_NAMESPACE, "AETreeLog", "AEDumpTreeStage", "Tree dump stopped: %s", e.what());
                }
                catch (...)
                {
                    // A diagnostic dump only: it never fails the statement.
                    log.LogWarning(TREE_LOG_NAMESPACE, "AETreeLog", "AEDumpTreeStage", "Tree dump stopped by an error.");
                }
            }
            if (in_withGraph)
            {
                AEGraphVizLog::DumpToLog(*root, Support::KelvoSettingReader::GetLogPath() + in_dotFileName);
            }
        }
        catch (...)
        {
            // A debugging dump must never fail the statement it shows.
        }
    }
}
