#pragma once

#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEQueryScope;
    class AERelationalExpr;
    class AEValueExpr;

    /// Tree walks the optimizer and the tree's own nodes share. Each walk is iterative, so a
    /// deep expression does not exhaust a small thread's stack.
    class AETreeManipulator
    {
    public:
        /// Puts in_toReplaceWith (shared, not copied) into the slot of in_toReplace's parent
        /// that holds in_toReplace and returns the value taken out. Parents with value slots:
        /// value lists, binary and unary value expressions, the ELSE of a searched CASE, the
        /// result of a searched WHEN, the operand and ELSE of a simple CASE, both operands of a
        /// simple WHEN, the three operands of LIKE, the row count and skip of TOP, the value of
        /// a SET clause. Any other parent: SEInvalidOperationException "ReplaceValueExpr". A
        /// node that is not in its parent's slot, a null argument or a node without parent:
        /// assertion failure. Every check comes before the tree changes.
        static Support::SharedPtr<AEValueExpr> ReplaceValueExpr(
            AEValueExpr* in_toReplace,
            Support::SharedPtr<AEValueExpr> in_toReplaceWith);

        /// Asks every relation that a column or proxy column of the expression names to fetch
        /// that column. Assertion failures ("Column NamedRelationalExpr is null",
        /// "ProxyColumn RelationalExpr is null") for a reference without its relation.
        static void SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr);

        /// After a copy of the tree: gives every proxy column below in_root that was resolved
        /// in in_scope the relation it reads again (not null: assertion).
        static void UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
