#include "SQLEngine/Parser/PSNonTerminalParseNode.h"

#include <stdexcept>

#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSharedTexts.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* NON_TERMINAL_UNIT = "PSNonTerminalParseNode";

        std::int32_t CheckKind(std::int32_t in_ntType)
        {
            if ((in_ntType < 0) || (in_ntType >= PS_NT_COUNT_OF_KINDS))
            {
                PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
            }
            return in_ntType;
        }
    }

    PSNonTerminalParseNode::PSNonTerminalParseNode(std::int32_t in_ntType) :
        m_ntType(CheckKind(in_ntType)),
        m_logName(&PSGetNonTerminalLogName(in_ntType)),
        m_sqlText(&PSGetNonTerminalSqlText(in_ntType))
    {
    }

    void PSNonTerminalParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitNonTerminalParseNode(this);
    }

    void PSNonTerminalParseNode::AddChild(PSParseNode* in_child)
    {
        if (nullptr == in_child)
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        m_children.push_back(in_child);
    }

    void PSNonTerminalParseNode::AddChildren(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        // Collected first, so a failure leaves this node unchanged.
        std::vector<PSParseNode*> added;
        const std::uint32_t count = in_node->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            PSParseNode* child = in_node->GetChild(i);
            if ((nullptr != child) && (PS_DT_NULL != child->GetDataType()))
            {
                added.push_back(child);
            }
        }
        m_children.insert(m_children.end(), added.begin(), added.end());
    }

    std::uint32_t PSNonTerminalParseNode::GetChildCount() const
    {
        return static_cast<std::uint32_t>(m_children.size());
    }

    PSParseNode* PSNonTerminalParseNode::GetChild(std::uint32_t in_index) const
    {
        if (in_index >= m_children.size())
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        return m_children[in_index];
    }

    void PSNonTerminalParseNode::SetChild(std::uint32_t in_index, PSParseNode* in_child)
    {
        if (in_index >= m_children.size())
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        m_children[in_index] = in_child;
    }

    PSParseNode* PSNonTerminalParseNode::TakeChild(std::uint32_t in_index)
    {
        if (in_index >= m_children.size())
        {
            KELVO_THROW(std::out_of_range("TakeChild: child index out of range"));
        }
        PSParseNode* taken = m_children[in_index];
        m_children.erase(m_children.begin() + in_index);
        return taken;
    }

    kelvo_wstring PSNonTerminalParseNode::GetLogString() const
    {
        return *m_logName;
    }

    const kelvo_wstring& PSNonTerminalParseNode::ToString() const
    {
        return *m_sqlText;
    }

    std::unique_ptr<PSParseNode> PSNonTerminalParseNode::Clone() const
    {
        auto clone = std::make_unique<PSNonTerminalParseNode>(m_ntType);
        clone->m_value = m_value;
        for (const PSParseNode* child : m_children)
        {
            std::unique_ptr<PSParseNode> childClone = (nullptr == child) ? nullptr : child->Clone();
            clone->AddChild(childClone.get());
            clone->m_ownedClones.push_back(std::move(childClone));
        }
        return clone;
    }
}
