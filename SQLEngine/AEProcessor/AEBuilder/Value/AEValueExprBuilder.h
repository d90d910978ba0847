#pragma once

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds the value expression of one parse node in a query scope: literals (a minus sign
    /// before an integer literal folds into it), NULL, dynamic parameters (registered with the
    /// engine's context by their number) and column references. The forms whose builders are
    /// not part of the driver yet raise SEInvalidOperationException.
    class AEValueExprBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEValueExprBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null node is SEInvalidArgumentException.
        AEValueExprPtr Build(PSParseNode* in_node);

        const Support::SharedPtr<AEQueryScope>& GetQueryScope() const
        {
            return m_queryScope;
        }

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;

    private:
        AEValueExprPtr BuildLiteral(const PSParseNode& in_node, bool in_isUnsigned);
        void BuildUnarySign(PSNonTerminalParseNode& in_node, bool in_isMinus);

        bool IsWide() const;

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };

    /// Builds a column reference (catalog, schema, table, column) by resolving it in the scope.
    class AEColumnBuilder
    {
    public:
        /// A malformed reference or a star in value position is SEInvalidParseTreeException;
        /// resolution errors are the scope's.
        static AEValueExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The catalog, schema and table a column reference (or star) node is qualified with.
        static AEQColumnName GetQualifier(const PSParseNode& in_node);

        /// The written name of a column reference node.
        static AEQColumnName GetQColumnName(const PSParseNode& in_node);
    };
}
