#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEAggrFunction;
    class AEValueExpr;

    /// Makes the hash aggregate of an aggregate node (every aggregate with ALL, and MAX and
    /// MIN with either quantifier) from its function id and its operand's type.
    class ETHashAggrFnFactory
    {
    public:
        /// The node's hash aggregate wrapped around the materialized operand.
        static Support::SharedPtr<ETHashAggrFnWrapper> MakeNewHashAggrFnWrapper(const AEAggrFunction& in_node, ETValueExprPtr in_operand);

        /// The node's hash aggregate.
        static std::unique_ptr<ETHashAggregateFn> MakeNewHashAggrFn(const AEAggrFunction& in_node);

        /// The hash aggregate of the function over an operand of in_argument's type.
        /// in_node (the aggregate's expression) gives the collation of character MAX and
        /// MIN and may be null for every other aggregate. A type the function does not
        /// take raises SEInvalidArgumentException; an id beyond 9 an assertion failure
        /// ("Invalid enum value").
        static std::unique_ptr<ETHashAggregateFn> MakeNewHashAggrFn(
            std::int32_t in_functionId,
            std::int32_t in_setQuantifier,
            Support::SqlTypeMetadata* in_argument,
            const AEValueExpr* in_node);
    };
}
