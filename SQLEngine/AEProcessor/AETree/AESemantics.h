#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// The predicate code of LIKE in the operand checks.
    inline constexpr std::int32_t AE_PREDICATE_LIKE = 74;

    /// The predicate code of comparisons, quantified comparisons and IN.
    inline constexpr std::int32_t AE_PREDICATE_COMPARISON = 177;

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
