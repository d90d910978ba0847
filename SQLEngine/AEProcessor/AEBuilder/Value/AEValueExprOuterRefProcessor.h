#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueTreeRewriter.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class AEValueList;

    /// Rewrites the outer references of a subquery's value. While an enclosing query is
    /// grouped for them (its HAVING clause is being built, or its select list while it
    /// aggregates) a column of it may only be read as one of its grouping expressions: a value
    /// equal to one becomes that expression's proxy column, whole, and any other column of it
    /// is NonGroupingColInSelList. An aggregate over columns of an enclosing query met in its
    /// HAVING clause or select list belongs to that query: it is registered there and read
    /// through the proxy column that query gives for it. Values without such references are
    /// handed back as they are; the walk keeps its own stack.
    class AEValueExprOuterRefProcessor
    {
    public:
        /// A null scope (the subquery's) is an assertion failure.
        explicit AEValueExprOuterRefProcessor(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The value with its outer references rewritten; the value itself when it has none.
        AEValueExprPtr Process(const AEValueExprPtr& in_expr);

        static AEValueExprPtr Process(const AEValueExprPtr& in_expr, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The list with its items rewritten, in order: the list itself when no item changes,
        /// otherwise a new list.
        static std::unique_ptr<AEValueList> Process(std::unique_ptr<AEValueList> in_list, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// Whether the scope is an enclosing query grouped for outer references.
        bool IsGroupedForOuterRefs(const Support::SharedPtr<AEQueryScope>& in_scope) const;

        /// Whether the scope is an enclosing query that takes the aggregates of its columns.
        bool TakesOuterAggregates(const Support::SharedPtr<AEQueryScope>& in_scope) const;

        /// Whether anything in the value (outside its subqueries) reads an enclosing query
        /// that is grouped for outer references or takes their aggregates.
        bool NeedsRewrite(AEValueExpr& in_expr) const;

        /// The proxy of a grouping expression of the enclosing query equal to the value, when
        /// the value reads exactly one enclosing query and that one is grouped.
        bool CreateEquivalent(AEValueExpr& in_expr, AEValueExprPtr& out_proxy) const;

        AERewriteAction Decide(AEValueExpr& in_node, AEValueExprPtr& out_replacement);

        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
