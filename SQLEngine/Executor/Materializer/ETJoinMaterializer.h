#pragma once

#include <memory>

namespace Kelvo::SQLEngine
{
    class AECrossJoin;
    class AEJoin;
    class ETMaterializer;
    class ETRelationalExpr;
    class IPushDownContainer;

    /// Turns algebraic joins into execution joins. For each join it decides which conjuncts
    /// of the condition each operand may take over (an index seek of the inner operand keyed
    /// by an outer column, for one), which join runs the pairs, and what is left for the join
    /// to check itself:
    /// - an inner operand that reads the outer one's row, or nothing left to check: a
    ///   nested-loop join (cross, inner, left, right or full outer);
    /// - an equality between the two sides: a hybrid hash join keyed on the equalities;
    /// - no such equality: for inner joins the Hilbert-curve block join when the driver has
    ///   a spill folder, otherwise (and for outer joins) the nested-block join.
    /// The column references of the statement that read relations inside the join are
    /// re-pointed at the join's row (the left operand's columns, then the right's).
    class ETJoinMaterializer
    {
    public:
        ETJoinMaterializer() = delete;

        /// The join of the node, the caller's, recorded as the node's execution node. The
        /// caller's container receives the outer relations the operands depend on; its own
        /// filters are not offered to the operands.
        static std::unique_ptr<ETRelationalExpr> MaterializeJoin(
            ETMaterializer& in_materializer,
            AEJoin* in_node,
            IPushDownContainer* in_container);

        /// Every pair of rows: a plain cross join when the right operand reads the left
        /// one's row, else a block join (Hilbert-curve with a spill folder, nested-block
        /// without).
        static std::unique_ptr<ETRelationalExpr> MaterializeCrossJoin(
            ETMaterializer& in_materializer,
            AECrossJoin* in_node,
            IPushDownContainer* in_container);
    };
}
