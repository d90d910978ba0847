#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueTreeRewriter.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AEQueryScope;
    class AEValueList;

    /// Rewrites built values of an aggregating query level over the aggregation's output: a
    /// value equal to a grouping expression becomes that expression's proxy column, whole; each
    /// aggregate function is registered with the scope and replaced by the proxy column the
    /// scope gives for it; constants, parameters and outer references stay; signs, arithmetic,
    /// renames, function calls and CASE are rebuilt around their rewritten operands. A column of the level neither
    /// grouped nor inside an aggregate is NonGroupingColInSelList, as is a kind of value that cannot be rewritten.
    /// The walk keeps its own stack, so the deepest expression the parser accepts is rewritten
    /// on a small thread stack.
    class AEValueExprComposer
    {
    public:
        /// A null scope is an assertion failure.
        explicit AEValueExprComposer(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null value is an assertion failure.
        AEValueExprPtr Compose(const AEValueExprPtr& in_expr);

        static AEValueExprPtr Compose(const AEValueExprPtr& in_expr, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A new list of the rewritten items, in order; an empty list is
        /// SEInvalidArgumentException.
        static std::unique_ptr<AEValueList> Compose(const AEValueList& in_list, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// The proxy of the grouping expression of this level equal to the value; null when
        /// the value reads no column of this level or matches none.
        AEValueExprPtr ProxyOfGroupingExpr(const AEValueExpr& in_expr) const;

        /// What the rewrite makes of one node.
        AERewriteAction Decide(AEValueExpr& in_node, AEValueExprPtr& out_replacement);

        /// NonGroupingColInSelList for a column of this level inside the subquery.
        void RejectUngroupedOuterColumns(AENode& in_subquery) const;

        /// Puts in the copy of a condition the values the original compares, composed; a
        /// column of this level in a subquery of it is NonGroupingColInSelList.
        void ComposeCondition(AEBooleanExpr& io_copy, AEBooleanExpr& in_original);

        /// A copy of the CASE (also COALESCE, NULLIF, IFNULL) with its tested value, its
        /// conditions, its results and its ELSE composed: the CASE is worked out per group.
        AEValueExprPtr ComposeCase(AEValueExpr& in_case);

        /// A copy of the function call (a scalar function, a cast or a data engine's function)
        /// over its arguments rewritten: the call is applied to each group's values.
        AEValueExprPtr ComposeCall(AEValueExpr& in_call);

        /// Whether a column of this query or an aggregate stands anywhere in the expression.
        bool ReadsRowsOfThisQuery(AEValueExpr& in_expr) const;

        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
