/*
 * Declares the visitor interface that lets code act on a parse node by its class without casting.
 * A node's AcceptVisitor picks the matching method and passes the node itself, and the implementer
 * keeps any result in its own state, since each method returns void.
 */
#pragma once

namespace Kelvo::SQLEngine
{
    class PSFlagParseNode;
    class PSIdentifierParseNode;
    class PSIntervalDataTypeParseNode;
    class PSIntervalLiteralParseNode;
    class PSLiteralParseNode;
    class PSNonTerminalParseNode;
    class PSNullParseNode;
    class PSParameterParseNode;
    class PSScalarOrAggrFnParseNode;

    /// Receives one call per node class from PSParseNode::AcceptVisitor.
    class PSParseNodeVisitor
    {
    public:
        virtual ~PSParseNodeVisitor() = default;

        // Every method is pure, so a node class added here must be handled by each concrete
        // visitor before it compiles.
        virtual void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) = 0;
        virtual void VisitNullParseNode(PSNullParseNode* in_node) = 0;
        virtual void VisitFlagParseNode(PSFlagParseNode* in_node) = 0;
        virtual void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) = 0;
        virtual void VisitParameterParseNode(PSParameterParseNode* in_node) = 0;
        virtual void VisitLiteralParseNode(PSLiteralParseNode* in_node) = 0;
        virtual void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) = 0;
        virtual void VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node) = 0;
        virtual void VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node) = 0;
    };
}
