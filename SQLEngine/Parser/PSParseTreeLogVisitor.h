#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Parser/PSParseNodeVisitor.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// Writes one line per node at debug level, indented by four blanks per level. Give it
    /// the nodes of one tree in pre-order, each once (ParseTreeLog::LogParseTree does): every
    /// node is then printed one level deeper than its parent.
    class PSParseTreeLogVisitor : public PSParseNodeVisitor
    {
    public:
        /// The logger may be null (the lines then go to the trace alone, when it is on).
        explicit PSParseTreeLogVisitor(Support::ILogger* in_log);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitNullParseNode(PSNullParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) override;
        void VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node) override;
        void VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node) override;

        /// Writes the node's line and sets the indentation of the next one.
        virtual void WriteLogString(PSParseNode* in_node);

    private:
        Support::ILogger* m_log;
        std::int16_t m_indentLevel = 0;
        std::vector<std::int16_t> m_levelStack{0};
    };
}
