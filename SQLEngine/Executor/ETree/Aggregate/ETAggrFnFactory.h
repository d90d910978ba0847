#pragma once

#include <atomic>
#include <cstdint>

#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctValueStore.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEAggrFunction;
    class DSIExtExecutorContext;

    /// Makes the DISTINCT aggregates other than MAX and MIN (COUNT, SUM, AVG, VAR, VAR_POP,
    /// STDDEV, STDDEV_POP) from the function id and the operand's type.
    class ETAggrFnFactory
    {
    public:
        /// The node's DISTINCT aggregate over the materialized operand; its value store
        /// lives in the executor context's memory and watches the cancel flag.
        static ETValueExprPtr MakeNewAggrFn(
            const AEAggrFunction& in_node,
            ETValueExprPtr in_operand,
            const std::atomic<bool>* in_cancelFlag,
            DSIExtExecutorContext& in_executorContext);

        /// The DISTINCT aggregate of the function over an operand of in_argument's type;
        /// in_resultScale is the scale of the aggregate's result type. A quantifier other than
        /// DISTINCT, MAX, MIN or an id beyond 9 is an assertion failure; a type the function
        /// does not take raises SEInvalidArgumentException.
        static ETValueExprPtr MakeNewAggrFn(
            std::int32_t in_functionId,
            std::int32_t in_setQuantifier,
            Support::SqlTypeMetadata* in_argument,
            std::int16_t in_resultScale,
            ETValueExprPtr in_operand,
            const ETDistinctValueStore::Environment& in_environment);
    };
}
