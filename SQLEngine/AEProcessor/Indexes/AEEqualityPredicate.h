#pragma once

#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"

namespace Kelvo::SQLEngine
{
    /// The column equals a value that does not depend on the relation.
    class AEEqualityPredicate : public AEIndexablePredicate
    {
    public:
        /// SEInvalidArgumentException for a null value, and as the base.
        AEEqualityPredicate(AEComparison* in_comparison, AENamedRelationalExpr* in_relation, std::uint16_t in_column, AEValueExpr* in_value);

        AEEqualityPredicate* GetAsEqualityPredicate() override
        {
            return this;
        }

        AEValueExpr* GetValue() const
        {
            return m_value;
        }

    private:
        AEValueExpr* m_value;
    };
}
