#include "DSI/Client/DSISqlToCBulkConverterFactory.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"

namespace Kelvo::DSI
{
    DSISqlToCBulkConverterFactory::DSISqlToCBulkConverterFactory(IConnection* in_context) : m_context(in_context)
    {
        KELVO_ASSERT(in_context);
    }

    DSISqlToCBulkConverterFactory::~DSISqlToCBulkConverterFactory() = default;

    std::unique_ptr<Support::ISqlToCBulkConverter> DSISqlToCBulkConverterFactory::Create(
        Support::SqlTypeMetadata* /* in_source */,
        Support::SqlCTypeMetadata* /* in_target */,
        Support::IWarningListener* /* in_warningListener */)
    {
        return nullptr;
    }
}
