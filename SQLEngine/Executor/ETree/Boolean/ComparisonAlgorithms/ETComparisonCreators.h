#pragma once

#include <atomic>
#include <memory>

#include "DSI/ICollator.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonValueTypes.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"

// The node creators behind the comparison factory, each a lookup in a table generated from
// the value-type list and the six comparison kinds. A kind outside 0 to 5 raises
// SEInvalidArgumentException before anything is built; on any failure the operands, the
// subquery and the collator handed in are released.

namespace Kelvo::SQLEngine::ETComparisonCreators
{
    /// left op right over a value type (not ET_CVT_NONE).
    std::unique_ptr<ETComparison> CreateComparison(
        ETComparisonValueType in_valueType,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right);

    /// value op ALL|ANY (subquery) over a value type; any quantifier but ANY is ALL.
    std::unique_ptr<ETQuantifiedComparison> CreateQuantifiedComparison(
        ETQuantifier in_quantifier,
        ETComparisonValueType in_valueType,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        const std::atomic<bool>* in_cancelFlag);

    /// value IN (subquery) over a value type.
    std::unique_ptr<ETInSQPredicate> CreateInPredicate(
        ETComparisonValueType in_valueType,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        const std::atomic<bool>* in_cancelFlag);

    /// left op right over character data; SEInvalidArgumentException without collator.
    std::unique_ptr<ETComparison> CreateCharComparison(
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty);

    /// value op ALL|ANY (subquery) over character data; any quantifier but ANY is ALL.
    std::unique_ptr<ETQuantifiedComparison> CreateCharQuantifiedComparison(
        ETQuantifier in_quantifier,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag);

    /// value IN (subquery) over character data; SEInvalidArgumentException without collator.
    std::unique_ptr<ETInSQPredicate> CreateCharInPredicate(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag);

    /// The row of a kind in a creator table; SEInvalidArgumentException outside 0 to 5.
    std::size_t CheckedKindIndex(SEComparisonType in_kind);
}
