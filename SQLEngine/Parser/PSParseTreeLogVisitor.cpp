/*
 * Logs a parse tree one node per line, using indentation alone to show its shape. Each visit
 * method forwards to WriteLogString, which prints at the current level and then works out the
 * level of the next node. That works only because nodes arrive in pre-order: the level stack
 * remembers where waiting siblings belong.
 */
#include "SQLEngine/Parser/PSParseTreeLogVisitor.h"

#include <string>

#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* LOG_VISITOR_CLASS = "PSParseTreeLogVisitor";
        constexpr int BLANKS_PER_LEVEL = 4;
    }

    PSParseTreeLogVisitor::PSParseTreeLogVisitor(Support::ILogger* in_log) : m_log(in_log)
    {
    }

    void PSParseTreeLogVisitor::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitNullParseNode(PSNullParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitFlagParseNode(PSFlagParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitIdentifierParseNode(PSIdentifierParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitParameterParseNode(PSParameterParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitLiteralParseNode(PSLiteralParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node)
    {
        WriteLogString(in_node);
    }

    void PSParseTreeLogVisitor::WriteLogString(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        const std::string text = in_node->GetLogString().GetAsUTF8();
        // The width is the indentation plus the text's length in UTF-8 bytes, and "%*s" pads on
        // the left: at level 2 a 5-byte text gets width 13, so 8 blanks come first.
        const int width = Support::NumericCast<int>(
            static_cast<std::int64_t>(m_indentLevel) * BLANKS_PER_LEVEL + static_cast<std::int64_t>(text.size()),
            __func__, "PSParseTreeLogVisitor", __LINE__);
        KELVO_LOG_DEBUG(m_log, LOG_NAMESPACE, LOG_VISITOR_CLASS, "%*s", width, text.c_str());

        // The child count is asked of parent nodes alone; a parent without children is handled as
        // a leaf.
        const std::uint32_t children = (PS_DT_PARENT == in_node->GetDataType()) ? in_node->GetChildCount() : 0;
        if (0 == children)
        {
            // The next line belongs to the next sibling still waiting at some level.
            m_indentLevel = m_levelStack.empty() ? 0 : m_levelStack.back();
            if (!m_levelStack.empty())
            {
                m_levelStack.pop_back();
            }
            return;
        }
        ++m_indentLevel;
        // The first child takes the new level directly, so one entry is pushed for each of the
        // others. A root with two leaves turns {0} into {0, 1}; the first leaf pops the 1 for its
        // sibling, the second pops the 0. The early return for zero children keeps the unsigned
        // subtraction from wrapping.
        m_levelStack.insert(m_levelStack.end(), children - 1, m_indentLevel);
    }
}
