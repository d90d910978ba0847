#pragma once

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseNodeVisitor.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// The visitor base of every builder: a builder accepts exactly the node kinds whose visit
    /// it overrides; every other kind reaches DefaultVisit and is an invalid parse tree.
    class AEParseTreeVisitor : public PSParseNodeVisitor
    {
    public:
        ~AEParseTreeVisitor() override = default;

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitNullParseNode(PSNullParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) override;
        void VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node) override;
        void VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node) override;

    protected:
        /// SEInvalidParseTreeException ("InvalidParseTree").
        [[noreturn]] virtual void DefaultVisit(PSParseNode* in_node);
    };

    /// Whether the node is the placeholder of an absent optional clause; a missing node is an
    /// assertion failure.
    bool IsNull(const PSParseNode* in_node);

    /// Copies the identifier text of the node into out_text unless it is the placeholder.
    void GetIdentifier(const PSParseNode* in_node, Support::kelvo_wstring& out_text);
}
