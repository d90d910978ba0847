#pragma once

#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"

namespace Kelvo::SQLEngine
{
    class AEInPredicate;

    /// The column equals one of the values of an IN list.
    class AEInIndexablePredicate : public AEIndexablePredicate
    {
    public:
        /// The IN's right operand must be a value list (SEInvalidArgumentException otherwise,
        /// and as the base); its elements are kept in order.
        AEInIndexablePredicate(AEInPredicate* in_inPredicate, AENamedRelationalExpr* in_relation, std::uint16_t in_column);

        AEInIndexablePredicate* GetAsInPredicate() override
        {
            return this;
        }

        std::vector<AEValueExpr*> GetValues() const
        {
            return m_values;
        }

    private:
        std::vector<AEValueExpr*> m_values;
    };
}
