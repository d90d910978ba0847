/*
 * Represents a parse node whose content is one integer flag, turned into text through lookups
 * shared by flag value. SQL output is strict and throws when the flag has no text, while log
 * output falls back until it has something to print.
 */
#include "SQLEngine/Parser/PSFlagParseNode.h"

#include <string>

#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSharedTexts.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* FLAG_NODE_UNIT = "PSFlagParseNode";

        // The range is half-open: 0 passes, while -1 and PS_FLAG_COUNT itself fail.
        bool IsKnownFlag(std::int32_t in_flagValue)
        {
            return (0 <= in_flagValue) && (in_flagValue < PS_FLAG_COUNT);
        }
    }

    PSFlagParseNode::PSFlagParseNode(std::int32_t in_ntType, std::int32_t in_flagValue) :
        m_flagValue(in_flagValue),
        m_ntType(in_ntType)
    {
        SetNothingToRelease();
    }

    void PSFlagParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitFlagParseNode(this);
    }

    const kelvo_wstring& PSFlagParseNode::ToString() const
    {
        // The range test must come first, since short-circuiting keeps an out-of-range value from
        // reaching the lookup.
        if (!IsKnownFlag(m_flagValue) || PSGetFlagSqlText(m_flagValue).IsNull())
        {
            PS_THROW_INVALID_ARG(FLAG_NODE_UNIT);
        }
        return PSGetFlagSqlText(m_flagValue);
    }

    kelvo_wstring PSFlagParseNode::GetLogString() const
    {
        if (IsKnownFlag(m_flagValue))
        {
            const kelvo_wstring& text = PSGetFlagSqlText(m_flagValue);
            if (!text.IsNull())
            {
                return MakeLogString(text);
            }
            // A flag in range but without SQL text is logged by its name.
            if (!PSGetFlagName(m_flagValue).IsNull())
            {
                return MakeLogString(PSGetFlagName(m_flagValue));
            }
        }
        // Last resort, the number itself: a flag of -1 gives "-1".
        return MakeLogString(kelvo_wstring(std::to_string(m_flagValue).c_str()));
    }

    std::unique_ptr<PSParseNode> PSFlagParseNode::Clone() const
    {
        auto clone = std::make_unique<PSFlagParseNode>(m_ntType, m_flagValue);
        // The constructor takes only the type and flag, so m_value has to be copied separately.
        clone->m_value = m_value;
        return clone;
    }
}
