#include "SQLEngine/DSIExt/DSIExtDefaultHandlers.h"

#include "DSI/DSIHasherFactory.h"
#include "DSI/ICollation.h"
#include "DSI/IColumn.h"
#include "DSI/IHasher.h"
#include "Support/SharedPtr.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    DSIExtTypeMetadataHandler::~DSIExtTypeMetadataHandler() = default;

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtTypeMetadataHandler::GetExpressionMetadata(
        std::int32_t,
        const Support::SqlTypeMetadata*,
        const Support::SqlTypeMetadata*)
    {
        return nullptr;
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
