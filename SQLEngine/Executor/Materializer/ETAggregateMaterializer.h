#pragma once

#include <memory>

namespace Kelvo::SQLEngine
{
    class AEAggregate;
    class AERelationalExpr;
    class ETMaterializer;
    class ETRelationalExpr;
    class IPushDownContainer;

    /// Turns one grouping node into its operator: aggregates over the whole input without
    /// grouping keys; with keys, a hash aggregation over the projected input when every key
    /// can be hashed and no aggregate is DISTINCT, else an aggregation over the projected
    /// input sorted by the keys, told by a distinct step where each group ends.
    ///
    /// The grouping node is rewritten on the way: the expressions the aggregates read and the
    /// grouping expressions become the select list of a projection (under a sort by the keys
    /// for the sort-based shape) put between the node and its input, and the node's list
    /// reads them through proxy columns.
    class ETAggregateMaterializer
    {
    public:
        /// Neither is owned; the container (may be null) is the enclosing operator's.
        ETAggregateMaterializer(ETMaterializer* in_materializer, IPushDownContainer* in_container);

        /// The operator of the node, the caller's, also recorded on the node. More than
        /// 65,534 grouping keys are refused (SE_ERR_MAX_COLUMNS_IN_GROUP_BY_EXCEEDED) before
        /// anything is changed.
        std::unique_ptr<ETRelationalExpr> Materialize(AEAggregate* in_node);

        /// The sort-based shape.
        std::unique_ptr<ETRelationalExpr> CreateETAggregation(AEAggregate* in_node);

        /// The hash shape.
        std::unique_ptr<ETRelationalExpr> CreateETHashAggregation(AEAggregate* in_node);

        /// The input of the sort-based shape: the projected input sorted by the keys under a
        /// distinct step on them.
        std::unique_ptr<ETRelationalExpr> MaterializeAggrInput(AEAggregate* in_node);

        /// True when every grouping key may be hashed: its type is not FLOAT or DOUBLE (no
        /// log line), and as a key column it is neither approximate nor custom, nor a
        /// character value whose collation cannot make sort keys (an information line says
        /// why hashing is off).
        bool GroupKeysAllowHashAggregation(AEAggregate* in_node);

        /// True when an aggregate function of the node's list is DISTINCT.
        static bool HasDistinctAggregation(AEAggregate* in_node);

        /// The operator of the relation under a container of its own whose parent is the
        /// enclosing operator's; no filter of the enclosing operator passes the grouping.
        std::unique_ptr<ETRelationalExpr> MaterializeOperand(AERelationalExpr* in_operand);

    private:
        ETMaterializer* m_materializer;
        IPushDownContainer* m_container;
    };
}
