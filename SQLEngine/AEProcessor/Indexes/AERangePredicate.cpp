/*
 * Builds a range from one or two bounds and hands their comparisons to the base as its source
 * conditions.
 */
#include "SQLEngine/AEProcessor/Indexes/AERangePredicate.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    AERangePredicate::AERangePredicate(
        AENamedRelationalExpr* in_relation,
        std::uint16_t in_column,
        const std::optional<AEIndexBound>& in_lower,
        const std::optional<AEIndexBound>& in_upper)
        : AEIndexablePredicate(AE_IPK_RANGE, CreateBooleanExprVector(in_lower, in_upper), in_relation, in_column),
          m_lower(in_lower),
          m_upper(in_upper)
    {
    }

    // Runs while the base is still being constructed, so it is static and reads the arguments, not
    // m_lower or m_upper.
    std::vector<AEBooleanExpr*> AERangePredicate::CreateBooleanExprVector(
        const std::optional<AEIndexBound>& in_lower,
        const std::optional<AEIndexBound>& in_upper)
    {
        std::vector<AEBooleanExpr*> sources;
        // Pointers avoid copying the bounds. For c > 5 and c <= 9 the result is both comparisons
        // in that order; with the upper bound alone it is just c <= 9. A null comparison in a
        // present bound passes here and is refused by the base.
        for (const std::optional<AEIndexBound>* bound : {&in_lower, &in_upper})
        {
            if (bound->has_value())
            {
                sources.push_back((*bound)->m_comparison);
            }
        }
        if (sources.empty())
        {
            PS_THROW_INVALID_ARG("AERangePredicate");
        }
        return sources;
    }
}
