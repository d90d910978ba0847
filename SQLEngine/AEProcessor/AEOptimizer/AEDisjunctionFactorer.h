#pragma once

namespace Kelvo::SQLEngine
{
    class AEStatement;

    /// Takes out of a disjunction the comparisons that every one of its operands requires:
    /// (a AND b) OR (a AND c) becomes a AND (b OR c), which holds in three-valued logic too.
    /// The comparison taken out can then become a join's condition: reporting queries repeat
    /// a join's equality in each branch of an OR, and left inside the OR it is only checked
    /// after a cross product.
    class AEDisjunctionFactorer
    {
    public:
        /// Rewrites in_statement in place (not null: assertion): every OR whose operands
        /// share a comparison free of sub-queries, in queries and sub-queries alike.
        static void Process(AEStatement* in_statement);
    };
}
