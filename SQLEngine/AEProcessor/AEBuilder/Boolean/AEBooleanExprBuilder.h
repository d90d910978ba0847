#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds a search condition (WHERE, HAVING, ON) in a query scope: AND, OR and NOT over
    /// predicates, each predicate by its own builder. A run of ANDs comes out right-deep with
    /// the last conjunct first: ((a AND b) AND c) AND d is AND(d, AND(c, AND(a, b))), built
    /// from the last conjunct to the first. An operand of a connective may be a text, cast to
    /// a truth value as the server casts it (NOT s, s OR b). The connectives are built from an explicit stack,
    /// so the longest chain the parser accepts builds on a small thread stack. A bare value
    /// (a column, literal or parameter) is no search condition: SEInvalidParseTreeException.
    class AEBooleanExprBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEBooleanExprBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null node is SEInvalidArgumentException.
        AEBooleanExprPtr Build(PSParseNode* in_node);

        /// The whole condition of a HAVING clause: as Build, but a number or a text standing
        /// alone as it is read as its truth, as the server casts it (HAVING 1, HAVING COUNT(*),
        /// HAVING 'true', HAVING MAX(s)).
        AEBooleanExprPtr BuildHavingCondition(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        /// The condition of a non-terminal: its connectives or its one predicate.
        AEBooleanExprPtr BuildNonTerminal(PSNonTerminalParseNode& in_node);

        /// The connectives from the node down to their predicates.
        AEBooleanExprPtr BuildConnectives(PSParseNode* in_root);

        /// BuildConnectives of any condition, on stacks of the connectives to combine and of
        /// the conditions built. (Apart from the plain run of ANDs, whose lines it kept.)
        [[gnu::noinline]] AEBooleanExprPtr BuildConnectivesOnStacks(PSParseNode* in_root);

        /// A plain run of ANDs over in_count (2 or more) predicates, given in the order they
        /// are built, without the stacks of the general connectives.
        AEBooleanExprPtr BuildAndRun(PSParseNode* const* in_conjuncts, std::size_t in_count);

        /// One predicate of the kind by the builder of its kind; a kind that is no predicate
        /// is SEInvalidParseTreeException. io_values is made for the first comparison and
        /// builds the rows of every comparison of the condition.
        /// in_takes is what else than a truth value a value standing as the condition may be
        /// (AEValueConditionBuilder).
        AEBooleanExprPtr BuildPredicate(
            PSParseNode& in_node,
            std::int32_t in_kind,
            std::optional<AEValueExprBuilder>& io_values,
            AEConditionValue in_takes = AEConditionValue::TRUTH_ONLY);

        AEBooleanExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };

    /// Builds the search condition of a WHERE clause; a node that is no WHERE clause with one
    /// condition is SEInvalidParseTreeException.
    class AEWhereSearchCondBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEWhereSearchCondBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null node is SEInvalidArgumentException.
        AEBooleanExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        /// The condition of a non-terminal node in the scope, as Build makes it, without a
        /// builder object of its own: what a query specification calls for its WHERE clause.
        static AEBooleanExprPtr BuildClause(const PSNonTerminalParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        AEBooleanExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
