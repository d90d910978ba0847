/*
 * Turns an interval type number and two precisions into the node's two texts, the full type and
 * the type without precisions. Both are built once, in the constructor, from a row of the interval
 * table, so the number is checked before it is used as an index. A bad number aborts during
 * construction but throws when the SQL type is asked for.
 */
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"

#include <string>

#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSharedTexts.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* INTERVAL_TYPE_UNIT = "PSIntervalDataTypeParseNode";

        bool IsKnownIntervalType(std::int32_t in_intervalType)
        {
            // The number is signed, so the lower bound matters as much as the upper: a negative
            // one would index before the table.
            return (0 <= in_intervalType) && (in_intervalType <= PS_INTERVAL_SECOND);
        }

        kelvo_wstring InParentheses(std::uint32_t in_value)
        {
            return kelvo_wstring(("(" + std::to_string(in_value) + ")").c_str());
        }
    }

    PSIntervalDataTypeParseNode::PSIntervalDataTypeParseNode(
        std::int32_t in_intervalType,
        std::uint32_t in_leadingPrecision,
        std::uint32_t in_fractionalPrecision) :
        m_intervalType(in_intervalType),
        m_leadingPrecision(in_leadingPrecision),
        m_fractionalPrecision(in_fractionalPrecision)
    {
        UpdateString();
    }

    void PSIntervalDataTypeParseNode::UpdateString()
    {
        if (!IsKnownIntervalType(m_intervalType))
        {
            kelvo_abort("Invalid enum value %lld", static_cast<long long>(m_intervalType));
        }
        const PSIntervalTypeInfo& info = PS_INTERVAL_TYPES[m_intervalType];
        const kelvo_wstring leading(info.m_leadingField);
        const kelvo_wstring toPart(info.m_toPart);
        m_typeName = kelvo_wstring(u"INTERVAL ") + leading + toPart;

        // A lone SECOND field carries its fractional precision in the one pair of
        // parentheses.
        const std::uint32_t first = (PS_INTERVAL_SECOND == m_intervalType) ? m_fractionalPrecision : m_leadingPrecision;
        // With leading precision 3 and fractional precision 6, DAY TO SECOND gives "INTERVAL
        // DAY(3) TO SECOND(6)", while a lone SECOND shows the 6 and leaves the leading precision
        // out of the text.
        kelvo_wstring value = kelvo_wstring(u"INTERVAL ") + leading + InParentheses(first) + toPart;
        if (toPart == kelvo_wstring(u" TO SECOND"))
        {
            value += InParentheses(m_fractionalPrecision);
        }
        SetStringValue(value);
    }

    void PSIntervalDataTypeParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitIntervalDataTypeParseNode(this);
    }

    kelvo_wstring PSIntervalDataTypeParseNode::GetLogString() const
    {
        return MakeLogString(m_value) + kelvo_wstring(u"; ");
    }

    std::unique_ptr<PSParseNode> PSIntervalDataTypeParseNode::Clone() const
    {
        // The three numbers are enough for a copy, as the constructor builds both texts again from
        // them.
        return std::make_unique<PSIntervalDataTypeParseNode>(m_intervalType, m_leadingPrecision, m_fractionalPrecision);
    }

    std::int16_t PSIntervalDataTypeParseNode::GetSqlType() const
    {
        if (!IsKnownIntervalType(m_intervalType))
        {
            PS_THROW_INVALID_ARG(INTERVAL_TYPE_UNIT);
        }
        return PS_INTERVAL_TYPES[m_intervalType].m_sqlType;
    }
}
