#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::SQLEngine
{
    /// The data engine's say in the types of expressions. Each node that settles a type asks
    /// the matching hook first: a type hook answers a new metadata object (which the caller
    /// then owns) or null to leave the engine's own rule in force; a column-metadata hook may
    /// adjust the result column metadata the engine has already merged from the operands.
    ///
    /// The provider owns the handler for as long as its data engine lives; nodes borrow it
    /// while they are typed and never keep it past their tree's statement.
    class ICoercionHandler
    {
    public:
        virtual ~ICoercionHandler();

        /// The type in which a comparison compares its two sides.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceComparisonType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        /// The type in which an IN predicate compares its left value with its right values.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceInType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* const* in_rightMetadata,
            std::size_t in_rightCount) = 0;

        /// The type in which LIKE matches a value against a pattern.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceLikeType(
            const Support::SqlTypeMetadata* in_matchMetadata,
            const Support::SqlTypeMetadata* in_patternMetadata) = 0;

        virtual void CoerceLikeColumnMetadata(
            const DSI::DSIColumnMetadata* in_matchColMetadata,
            const DSI::DSIColumnMetadata* in_patternColMetadata,
            const DSI::DSIColumnMetadata* in_escapeColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        // The arithmetic operators, each a type hook and a column-metadata hook.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceDivideType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual void CoerceDivideColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceSubtractType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual void CoerceSubtractColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceMultiplyType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual void CoerceMultiplyColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceAddType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual void CoerceAddColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        // The set operations' column types, then their column metadata.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceUnionType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceExceptType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceIntersectType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) = 0;

        virtual void CoerceUnionColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        virtual void CoerceExceptColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        virtual void CoerceIntersectColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        /// The column metadata of an IN predicate's comparison.
        virtual void CoerceInColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        /// The column metadata of a comparison.
        virtual void CoerceComparisonColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

        /// The result type of an aggregate function (SEAggrFunctionType) over its operand.
        virtual std::unique_ptr<Support::SqlTypeMetadata> CoerceAggrFnType(
            std::int32_t in_aggrFnType,
            const Support::SqlTypeMetadata* in_operandMetadata) = 0;

        virtual void CoerceAggrFnColumnMetadata(
            std::int32_t in_aggrFnType,
            const DSI::DSIColumnMetadata* in_operandColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) = 0;

    protected:
        ICoercionHandler() = default;
        ICoercionHandler(const ICoercionHandler&) = default;
        ICoercionHandler& operator=(const ICoercionHandler&) = default;
    };
}
