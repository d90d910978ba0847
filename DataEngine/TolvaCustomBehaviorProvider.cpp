/*
 * Replaces two of the SQL engine's handlers by storing the driver's own objects in members
 * inherited from the base class.
 */
#include "DataEngine/TolvaCustomBehaviorProvider.h"

#include "DataEngine/TolvaColumnFactory.h"
#include "DataEngine/TolvaSupportedConversions.h"

namespace Kelvo::Tolva
{
    TolvaCustomBehaviorProvider::TolvaCustomBehaviorProvider(DSI::IConnection* in_connection)
        : DSIExtCustomBehaviorProvider(in_connection)
    {
    }

    TolvaCustomBehaviorProvider::~TolvaCustomBehaviorProvider() = default;

    void TolvaCustomBehaviorProvider::CreateSupportedConversions()
    {
        m_supportedConversions = std::make_unique<TolvaSupportedConversions>();
    }

    void TolvaCustomBehaviorProvider::CreateColumnFactory(SQLEngine::DSIExtDataEngineFrame* in_dataEngine)
    {
        // The base version is not called, so the engine's own factory is not made here first.
        m_columnFactory = std::make_unique<TolvaColumnFactory>(in_dataEngine);
    }
}
