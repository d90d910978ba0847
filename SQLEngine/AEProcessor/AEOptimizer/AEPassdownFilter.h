#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class PassdownConditionHandler;

    /// Offers a condition to a data engine's condition handler: whole first, then, when it
    /// is declined and is a conjunction, clause by clause (a clause is a maximal subtree that
    /// is not an AND). The clauses taken leave the condition.
    class AEPassdownFilter
    {
    public:
        /// The handler is borrowed; null is an assertion failure.
        explicit AEPassdownFilter(PassdownConditionHandler* in_filterHandler);

        /// The table that applies what the data engine took, or null when it took nothing.
        /// io_filter (not empty: assertion) keeps the clauses not taken, in their order; it
        /// becomes empty when every clause was taken. When the handler takes clauses but gives
        /// no table, nothing is removed.
        Support::SharedPtr<DSIExtResultSet> Passdown(AEBooleanExprPtr& io_filter);

    private:
        Support::SharedPtr<DSIExtResultSet> DeletePassdownClauses(AEBooleanExprPtr& io_filter);

        PassdownConditionHandler* m_filterHandler;
    };
}
