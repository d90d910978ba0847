#pragma once

#include <cstdint>

#include "SQLEngine/Parser/PSNonTerminalType.h"

namespace Kelvo::SQLEngine
{
    /// The predicate kind of LIKE in the operand checks: its parse-node kind.
    inline constexpr std::int32_t AE_PREDICATE_LIKE = PS_NT_LIKE;

    /// The predicate kind of comparisons, quantified comparisons and IN: one past every
    /// parse-node kind, so that it names no single kind of comparison.
    inline constexpr std::int32_t AE_PREDICATE_COMPARISON = PS_NT_COUNT_OF_KINDS;
    static_assert((74 == AE_PREDICATE_LIKE) && (177 == AE_PREDICATE_COMPARISON));

    /// The semantic checks of the tree that its nodes and builders call as they are made.
    class AESemantics
    {
    public:
        /// Refuses operand types a predicate cannot compare: LIKE (code 74) needs character
        /// types on both sides (LikePredicateRequiresCharTypes); no predicate compares binary
        /// values (CompareBinaryTypesNotSupported).
        static void ValidatePredicateOperands(std::int16_t in_leftType, std::int16_t in_rightType, std::int32_t in_predicateCode);
    };
}
