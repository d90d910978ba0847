#pragma once

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    /// A flag (ALL, DISTINCT, ASC, NOT ...) and the kind of the construct it marks.
    class PSFlagParseNode final : public PSParseNode
    {
    public:
        PSFlagParseNode(std::int32_t in_ntType, std::int32_t in_flagValue);

        PSDataType GetDataType() const override
        {
            return PS_DT_FLAG;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;

        std::int32_t GetFlagValue() const override
        {
            return m_flagValue;
        }

        std::int32_t GetNonTerminalType() const override
        {
            return m_ntType;
        }

        /// The flag's SQL text; SEInvalidArgumentException for a flag that has none
        /// (CASCADE, RESTRICT, ALL PRIVILEGES, PUBLIC, USAGE and the unused values).
        const Support::kelvo_wstring& ToString() const override;

        /// "PS_DT_FLAG: " and the SQL text, or the flag's name when it has no text, so that
        /// logging a tree never fails.
        Support::kelvo_wstring GetLogString() const override;

        std::unique_ptr<PSParseNode> Clone() const override;

    private:
        std::int32_t m_flagValue;
        std::int32_t m_ntType;
    };
}
