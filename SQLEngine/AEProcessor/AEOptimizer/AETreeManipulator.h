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
        /// Asks every relation that a column or proxy column of the expression names to fetch
        /// that column. Assertion failures ("Column NamedRelationalExpr is null",
        /// "ProxyColumn RelationalExpr is null") for a reference without its relation.
        static void SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr);

        /// After a copy of the tree: gives every proxy column below in_root that was resolved
        /// in in_scope the relation it reads again (not null: assertion).
        static void UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
