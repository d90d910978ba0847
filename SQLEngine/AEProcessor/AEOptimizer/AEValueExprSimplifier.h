#pragma once

namespace Kelvo::SQLEngine
{
    class AEStatement;

    /// Rewrites COUNT of a literal into COUNT(*) in every aggregation list, keeping its
    /// position, so that no argument is evaluated and a data engine sees a plain row count.
    class AEValueExprSimplifier
    {
    public:
        virtual ~AEValueExprSimplifier() = default;

        /// The statement must not be null (assertion).
        virtual void Optimize(AEStatement* in_statement);
    };
}
