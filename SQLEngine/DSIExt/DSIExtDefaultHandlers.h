#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/DSIExt/ICoercionHandler.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class IColumn;
    class IHasher;
}

namespace Kelvo::SQLEngine
{
    // The default handlers of the custom behaviour provider whose operations their consumers
    // in the builder and the materializer define; each default leaves the engine's own rules
    // in force.

    /// The coercion handler a data engine gets unless it makes its own: every type hook
    /// answers null and every column-metadata hook leaves the result as the engine merged it,
    /// so the engine's own rules decide every type.
    class DSIExtCoercionHandler : public ICoercionHandler
    {
    public:
        DSIExtCoercionHandler() = default;
        DSIExtCoercionHandler(const DSIExtCoercionHandler&) = delete;
        DSIExtCoercionHandler& operator=(const DSIExtCoercionHandler&) = delete;
        ~DSIExtCoercionHandler() override;

        std::unique_ptr<Support::SqlTypeMetadata> CoerceComparisonType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceInType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* const* in_rightMetadata,
            std::size_t in_rightCount) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceLikeType(
            const Support::SqlTypeMetadata* in_matchMetadata,
            const Support::SqlTypeMetadata* in_patternMetadata) override;
        void CoerceLikeColumnMetadata(
            const DSI::DSIColumnMetadata* in_matchColMetadata,
            const DSI::DSIColumnMetadata* in_patternColMetadata,
            const DSI::DSIColumnMetadata* in_escapeColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceDivideType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        void CoerceDivideColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceSubtractType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        void CoerceSubtractColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceMultiplyType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        void CoerceMultiplyColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceAddType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        void CoerceAddColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceUnionType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceExceptType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceIntersectType(
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata) override;
        void CoerceUnionColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        void CoerceExceptColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        void CoerceIntersectColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        void CoerceInColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        void CoerceComparisonColumnMetadata(
            const DSI::DSIColumnMetadata* in_leftColMetadata,
            const DSI::DSIColumnMetadata* in_rightColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
        std::unique_ptr<Support::SqlTypeMetadata> CoerceAggrFnType(
            std::int32_t in_aggrFnType,
            const Support::SqlTypeMetadata* in_operandMetadata) override;
        void CoerceAggrFnColumnMetadata(
            std::int32_t in_aggrFnType,
            const DSI::DSIColumnMetadata* in_operandColMetadata,
            DSI::DSIColumnMetadata* io_resultColMetadata) override;
    };

    /// Makes the data engine's own operation handlers; the default makes none.
    class DSIExtOperationHandlerFactory
    {
    public:
        DSIExtOperationHandlerFactory() = default;
        DSIExtOperationHandlerFactory(const DSIExtOperationHandlerFactory&) = delete;
        DSIExtOperationHandlerFactory& operator=(const DSIExtOperationHandlerFactory&) = delete;
        virtual ~DSIExtOperationHandlerFactory();

        /// A handler of the operation kind, or null.
        virtual void* CreateOperationHandler(std::int32_t in_operationKind);
    };

    /// Kept by the executor's materializer from its construction on; the default answers
    /// null to each of its three questions.
    class DSIExtMaterializerHandler
    {
    public:
        DSIExtMaterializerHandler() = default;
        DSIExtMaterializerHandler(const DSIExtMaterializerHandler&) = delete;
        DSIExtMaterializerHandler& operator=(const DSIExtMaterializerHandler&) = delete;
        virtual ~DSIExtMaterializerHandler();

        virtual void* MaterializeRelation(std::int32_t in_nodeKind);
        virtual void* MaterializeValue(std::int32_t in_nodeKind);
        virtual void* MaterializeBoolean(std::int32_t in_nodeKind);
    };

    /// The hashers of join and aggregation columns: the DSI hasher of the column's type and
    /// collation.
    class DSIExtHasherFactoryHandler
    {
    public:
        DSIExtHasherFactoryHandler() = default;
        DSIExtHasherFactoryHandler(const DSIExtHasherFactoryHandler&) = delete;
        DSIExtHasherFactoryHandler& operator=(const DSIExtHasherFactoryHandler&) = delete;
        virtual ~DSIExtHasherFactoryHandler();

        /// A new hasher for the column, or null for a type without one.
        virtual std::unique_ptr<DSI::IHasher> CreateHasher(const DSI::IColumn& in_column, std::uint32_t in_seed);
    };
}
