#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds the conditional values: searched and simple CASE, and COALESCE, NULLIF and IF as
    /// searched CASE expressions, so that later stages know only the two CASE kinds:
    ///   COALESCE(a, b)  CASE WHEN NOT a IS NULL THEN a WHEN NOT b IS NULL THEN b END
    ///   NULLIF(a, b)    CASE WHEN a = b THEN NULL ELSE a END
    ///   IF(c, x, y)     CASE WHEN c THEN x ELSE y END
    /// An argument that appears twice in the rewrite is built once; its second use is a copy,
    /// so a parameter marker in it is one parameter. An argument holding a subquery is built
    /// twice (a query is not copied), and like any repeated argument it is evaluated for its
    /// test and again for its result.
    class AECaseExprBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AECaseExprBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A node of another kind is SEInvalidParseTreeException.
        AEValueExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        void BuildSearchedCase(PSNonTerminalParseNode& in_node);
        void BuildSimpleCase(PSNonTerminalParseNode& in_node);
        void BuildCoalesce(PSNonTerminalParseNode& in_node);
        void BuildNullIf(PSNonTerminalParseNode& in_node);
        void BuildIf(PSNonTerminalParseNode& in_node);

        /// The ELSE value of an ELSE part; null for the placeholder of an absent one.
        AEValueExprPtr BuildElse(PSParseNode* in_node);

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };

    /// Builds the WHEN-clause list of a searched or a simple CASE; the caller owns the list.
    class AEWhenClauseListBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEWhenClauseListBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A node that is no WHEN-clause list, or a clause of the wrong kind or shape in it, is
        /// SEInvalidParseTreeException.
        std::unique_ptr<AEValueList> Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        using BuildItem = AEValueExprPtr (AEWhenClauseListBuilder::*)(PSParseNode&);

        /// The clauses of the list in order, each of the kind with two children.
        void BuildClauses(PSNonTerminalParseNode& in_node, std::int32_t in_clauseKind, BuildItem in_buildItem);

        void BuildSearchedWhenClauseList(PSNonTerminalParseNode& in_node);
        AEValueExprPtr BuildSearchedWhenClauseListItem(PSParseNode& in_node);
        void BuildSimpleWhenClauseList(PSNonTerminalParseNode& in_node);
        AEValueExprPtr BuildSimpleWhenClauseListItem(PSParseNode& in_node);

        std::unique_ptr<AEValueList> m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
