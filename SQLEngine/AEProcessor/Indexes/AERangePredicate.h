#pragma once

#include <optional>

#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"

namespace Kelvo::SQLEngine
{
    /// The column lies between bounds; either bound may be open.
    class AERangePredicate : public AEIndexablePredicate
    {
    public:
        /// At least one bound (SEInvalidArgumentException otherwise, and as the base); the
        /// bounds are copied.
        AERangePredicate(
            AENamedRelationalExpr* in_relation,
            std::uint16_t in_column,
            const std::optional<AEIndexBound>& in_lower,
            const std::optional<AEIndexBound>& in_upper);

        /// The comparisons of the bounds, lower first, each when present; none is
        /// SEInvalidArgumentException.
        static std::vector<AEBooleanExpr*> CreateBooleanExprVector(
            const std::optional<AEIndexBound>& in_lower,
            const std::optional<AEIndexBound>& in_upper);

        AERangePredicate* GetAsRangePredicate() override
        {
            return this;
        }

        const std::optional<AEIndexBound>& GetLowerBound() const
        {
            return m_lower;
        }

        const std::optional<AEIndexBound>& GetUpperBound() const
        {
            return m_upper;
        }

    private:
        std::optional<AEIndexBound> m_lower;
        std::optional<AEIndexBound> m_upper;
    };
}
