#include "SQLEngine/Parser/PSParseNode.h"

#include <string>
#include <utility>

#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    PSParseNode::PSParseNode(PSNodeKind in_kind, Support::kelvo_wstring in_text) :
        m_kind(in_kind),
        m_text(std::move(in_text))
    {
    }

    PSParseNode::~PSParseNode() = default;

    PSParseNode* PSParseNode::AddChild(std::unique_ptr<PSParseNode> in_child)
    {
        m_children.push_back(std::move(in_child));
        return m_children.back().get();
    }

    void PSParseNode::LogTree(Support::ILogger* in_log, const char* in_namespace, std::uint32_t in_depth) const
    {
        if (nullptr == in_log)
        {
            return;
        }
        const std::string indent(static_cast<std::size_t>(in_depth) * 2, ' ');
        const std::string text = m_text.IsNull() ? std::string("<null>") : m_text.GetAsUTF8();
        in_log->LogTrace(in_namespace, "PSParseNode", "LogTree", "%s%s", indent.c_str(), text.c_str());
        for (const std::unique_ptr<PSParseNode>& child : m_children)
        {
            child->LogTree(in_log, in_namespace, in_depth + 1);
        }
    }
}
