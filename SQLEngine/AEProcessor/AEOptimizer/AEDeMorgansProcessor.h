#pragma once

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtDataEngineContext;

    /// Removes the NOTs of every condition of a statement wherever a form without NOT exists:
    /// double negations cancel, a NOT over AND or OR is pushed into the operands (De Morgan)
    /// and a negated comparison takes the complementary operator. A NOT is left only directly
    /// above a predicate without positive complement: EXISTS, IN, LIKE, IS NULL, quantified
    /// comparisons, TRUE and comparisons evaluated in an approximate numeric type (whose
    /// complement differs for NaN). Later passes split and push ANDs, which a NOT would hide.
    class AEDeMorgansProcessor
    {
    public:
        /// Rewrites in_statement in place: query and sub-query conditions, join, CASE and DML
        /// conditions. The statement must not be null (assertion); the context is not used.
        /// The walk keeps its own list of pending nodes, so the depth of a condition does not
        /// bound it. A malformed tree (a NOT over a non-condition) is
        /// SEInvalidArgumentException.
        static void Process(DSIExtDataEngineContext* in_context, AEStatement* in_statement);
    };
}
