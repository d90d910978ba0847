#pragma once

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds a value written in the data source's own dialect, {NATIVE 'text' [PASSING (...)]
    /// RETURNING (type)}: the declared result type, the passed values and the data engine's
    /// prepared form of the text. The passed values reach the data engine as bound values
    /// beside the text, never spliced into it. A data engine without native values refuses
    /// ("FuncNotSupported").
    class AENativeValueExprBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AENativeValueExprBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A malformed node is SEInvalidParseTreeException.
        AEValueExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        void BuildNativeValueExpr(PSNonTerminalParseNode& in_node);

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
