/*
 * Builds the predicate for a column equal to one value, keeping a plain pointer to that value, so
 * the expression must outlive the predicate.
 */
#include "SQLEngine/AEProcessor/Indexes/AEEqualityPredicate.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Lets the null check run inside the member initializer, so no predicate is ever completed
        // with a null value.
        AEValueExpr* CheckedValue(AEValueExpr* in_value)
        {
            if (nullptr == in_value)
            {
                PS_THROW_INVALID_ARG("AEEqualityPredicate");
            }
            return in_value;
        }
    }

    AEEqualityPredicate::AEEqualityPredicate(
        AEComparison* in_comparison,
        AENamedRelationalExpr* in_relation,
        std::uint16_t in_column,
        AEValueExpr* in_value)
        : AEIndexablePredicate(AE_IPK_EQUALITY, in_comparison, in_relation, in_column), m_value(CheckedValue(in_value))
    {
    }
}
