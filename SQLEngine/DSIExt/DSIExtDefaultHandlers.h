#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IColumn;
    class IHasher;
}

namespace Kelvo::SQLEngine
{
    // The default handlers of the custom behaviour provider whose operations their consumers
    // in the builder and the materializer define; each default leaves the engine's own rules
    // in force.

    /// Asked by the AE builder when it settles the type of an expression (comparisons,
    /// quantified comparisons, IN predicates, binary arithmetic ...): a type other than null is
    /// used instead of the builder's own. The default has none.
    class DSIExtTypeMetadataHandler
    {
    public:
        DSIExtTypeMetadataHandler() = default;
        DSIExtTypeMetadataHandler(const DSIExtTypeMetadataHandler&) = delete;
        DSIExtTypeMetadataHandler& operator=(const DSIExtTypeMetadataHandler&) = delete;
        virtual ~DSIExtTypeMetadataHandler();

        /// The type of an expression of the kind over its operands' types, or null.
        virtual std::unique_ptr<Support::SqlTypeMetadata> GetExpressionMetadata(
            std::int32_t in_expressionKind,
            const Support::SqlTypeMetadata* in_leftMetadata,
            const Support::SqlTypeMetadata* in_rightMetadata);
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
