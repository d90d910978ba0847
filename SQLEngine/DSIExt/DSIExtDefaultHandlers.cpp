#include "SQLEngine/DSIExt/DSIExtDefaultHandlers.h"

#include "DSI/DSIHasherFactory.h"
#include "DSI/ICollation.h"
#include "DSI/IColumn.h"
#include "DSI/IHasher.h"
#include "Support/SharedPtr.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    DSIExtCoercionHandler::~DSIExtCoercionHandler() = default;

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceComparisonType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceInType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata* const*, std::size_t)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceLikeType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    void DSIExtCoercionHandler::CoerceLikeColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceDivideType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceSubtractType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceMultiplyType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceAddType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceUnionType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceExceptType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceIntersectType(const Support::SqlTypeMetadata*, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    void DSIExtCoercionHandler::CoerceDivideColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceSubtractColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceMultiplyColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceAddColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceUnionColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceExceptColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceIntersectColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceInColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    void DSIExtCoercionHandler::CoerceComparisonColumnMetadata(
        const DSI::DSIColumnMetadata*,
        const DSI::DSIColumnMetadata*,
        DSI::DSIColumnMetadata*)
    {
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtCoercionHandler::CoerceAggrFnType(std::int32_t, const Support::SqlTypeMetadata*)
    {
        return nullptr;
    }

    void DSIExtCoercionHandler::CoerceAggrFnColumnMetadata(std::int32_t, const DSI::DSIColumnMetadata*, DSI::DSIColumnMetadata*)
    {
    }

    DSIExtOperationHandlerFactory::~DSIExtOperationHandlerFactory() = default;

    void* DSIExtOperationHandlerFactory::CreateOperationHandler(std::int32_t)
    {
        return nullptr;
    }

    DSIExtMaterializerHandler::~DSIExtMaterializerHandler() = default;

    void* DSIExtMaterializerHandler::MaterializeRelation(std::int32_t)
    {
        return nullptr;
    }

    void* DSIExtMaterializerHandler::MaterializeValue(std::int32_t)
    {
        return nullptr;
    }

    void* DSIExtMaterializerHandler::MaterializeBoolean(std::int32_t)
    {
        return nullptr;
    }

    DSIExtHasherFactoryHandler::~DSIExtHasherFactoryHandler() = default;

    std::unique_ptr<DSI::IHasher> DSIExtHasherFactoryHandler::CreateHasher(
        const DSI::IColumn& in_column,
        std::uint32_t in_seed)
    {
        const Support::SharedPtr<DSI::ICollation> collation = in_column.GetCollation();
        return DSI::DSIHasherFactory::CreateHasher(*in_column.GetMetadata(), collation.Get(), in_seed);
    }
}
