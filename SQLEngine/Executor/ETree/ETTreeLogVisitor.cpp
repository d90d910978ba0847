#include "SQLEngine/Executor/ETree/ETTreeLogVisitor.h"

#include <string>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/ETTreeWalker.h"
#include "Support/Assertions.h"
#include "Support/ILogger.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    ETTreeLogVisitor::ETTreeLogVisitor(Support::ILogger* in_log) : m_log(in_log)
    {
        KELVO_ASSERT(in_log);
    }

    void ETTreeLogVisitor::DefaultVisit(ETNode& in_node)
    {
        const std::string text = in_node.GetLogString().GetAsAnsiString();
        const std::int32_t width = Support::NumericCast<std::int32_t>(
            static_cast<std::uint64_t>(text.size()) + 4U * static_cast<std::uint64_t>(m_level),
            "Kelvo::SQLEngine::ETTreeLogVisitor::DefaultVisit",
            __FILE__,
            __LINE__);
        m_log->LogDebug(
            "Kelvo::SQLEngine",
            "ETTreeLogVisitor",
            "DefaultVisit",
            "%*s (Node=%p)",
            width,
            text.c_str(),
            static_cast<const void*>(&in_node));
    }

    void ETTreeLogVisitor::LogTree(Support::ILogger* in_log, ETNode* in_root)
    {
        ETTreeLogVisitor visitor(in_log);
        for (ETTreeWalker walker(in_root); walker.HasMore();)
        {
            visitor.SetLevel(walker.GetNextLevel());
            walker.GetNext()->AcceptVisitor(&visitor);
        }
    }
}
