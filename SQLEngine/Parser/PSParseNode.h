#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    /// What a parse node stands for.
    enum PSNodeKind : std::int32_t
    {
        PS_NODE_TOKEN = 0,      ///< a keyword, identifier or operator
        PS_NODE_LITERAL = 1,    ///< a literal token as written (character literals keep their quotes)
        PS_NODE_NONTERMINAL = 2 ///< a node whose text is made of its children
    };

    /// One node of a parse tree: its kind, its token text and its children in order.
    class PSParseNode
    {
    public:
        PSParseNode(PSNodeKind in_kind, Support::kelvo_wstring in_text);

        PSParseNode(const PSParseNode&) = delete;
        PSParseNode& operator=(const PSParseNode&) = delete;

        ~PSParseNode();

        PSNodeKind GetKind() const
        {
            return m_kind;
        }

        const Support::kelvo_wstring& GetText() const
        {
            return m_text;
        }

        bool HasChildren() const
        {
            return !m_children.empty();
        }

        const std::vector<std::unique_ptr<PSParseNode>>& GetChildren() const
        {
            return m_children;
        }

        /// Appends a child and returns it.
        PSParseNode* AddChild(std::unique_ptr<PSParseNode> in_child);

        /// Writes the tree to the log at TRACE, one node per line, indented by depth.
        void LogTree(Support::ILogger* in_log, const char* in_namespace, std::uint32_t in_depth = 0) const;

    private:
        PSNodeKind m_kind;
        Support::kelvo_wstring m_text;
        std::vector<std::unique_ptr<PSParseNode>> m_children;
    };
}
