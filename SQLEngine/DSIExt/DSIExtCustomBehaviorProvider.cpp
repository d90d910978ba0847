/*
 * Builds the handlers in stages: InitializeBehaviors stores the engine and makes the coercion
 * handler, CreateSupportedConversions is a separate call, and the first getter for one of the
 * other handlers sends MakeRareHandlers through a std::call_once that makes those nine together.
 * Until then RebindEngine may exchange the engine; afterwards the column factory ties the provider
 * to it.
 */
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"

#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"
#include "SQLEngine/DSIExt/DSIExtColumnFactory.h"
#include "SQLEngine/DSIExt/DSIExtDefaultHandlers.h"
#include "SQLEngine/DSIExt/DSIExtDerivedNameBuilder.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DSIExtTypeAcceptanceHandler.h"

namespace Kelvo::SQLEngine
{
    DSIExtCustomBehaviorProvider::DSIExtCustomBehaviorProvider() = default;

    DSIExtCustomBehaviorProvider::DSIExtCustomBehaviorProvider(DSI::IConnection* in_connection) :
        m_connection(in_connection)
    {
    }

    DSIExtCustomBehaviorProvider::~DSIExtCustomBehaviorProvider() = default;

    void DSIExtCustomBehaviorProvider::InitializeBehaviors(DSIExtDataEngineFrame* in_dataEngine)
    {
        // Stored first, so an overridden CreateCoercionHandler can already read the engine.
        m_dataEngine = in_dataEngine;
        CreateCoercionHandler();
        // Set last: if making the coercion handler throws, the getters of the rare handlers go on
        // answering null.
        m_isInitialized = true;
    }

    void DSIExtCustomBehaviorProvider::RebindEngine(DSIExtDataEngineFrame* in_dataEngine)
    {
        KELVO_ASSERT(m_isInitialized && !HasRareHandlers());
        // The coercion handler and supported conversions stay as made, so an override that stores
        // the engine in one of them would still point to the former engine.
        m_dataEngine = in_dataEngine;
    }

    void DSIExtCustomBehaviorProvider::MakeRareHandlers() const
    {
        if (!m_isInitialized)
        {
            return;
        }
        // Threads asking at once wait for the one run. If a creating operation throws, the flag
        // stays unset and the next request makes all nine again. An override must not call a
        // getter that leads back here: call_once cannot be re-entered on the same flag.
        std::call_once(m_rareHandlersMade, [this] {
            // The creating operations are the driver's to override; they fill the handlers
            // the const getters hand out.
            auto& self = const_cast<DSIExtCustomBehaviorProvider&>(*this);
            self.CreateOperationHandlerFactory();
            self.CreateMaterializerHandler();
            self.CreateColumnFactoryForEngine();
            self.CreateHasherFactory();
            self.CreateSortKeyGetterFactory();
            self.CreateDerivedNameBuilder();
            self.CreateTypeAcceptanceHandler();
            self.CreateCellComparatorFactory();
            self.CreateOperatorFunctorFactory();
            // Stored after the last handler: the release pairs with the acquire in
            // HasRareHandlers, so a thread that reads true also sees the handlers.
            m_hasRareHandlers.store(true, std::memory_order_release);
        });
    }

    void DSIExtCustomBehaviorProvider::CreateSupportedConversions()
    {
        m_supportedConversions = std::make_unique<DSIExtSupportedConversions>();
    }

    void DSIExtCustomBehaviorProvider::CreateOperationHandlerFactory()
    {
        // The new handler is built before the assignment deletes the former one, so a throwing
        // constructor leaves the member unchanged.
        m_operationHandlerFactory = std::make_unique<DSIExtOperationHandlerFactory>();
    }

    void DSIExtCustomBehaviorProvider::CreateCoercionHandler()
    {
        m_coercionHandler = std::make_unique<DSIExtCoercionHandler>();
    }

    void DSIExtCustomBehaviorProvider::CreateHasherFactory()
    {
        m_hasherFactory = std::make_unique<DSIExtHasherFactoryHandler>();
    }

    void DSIExtCustomBehaviorProvider::CreateDerivedNameBuilder()
    {
        m_derivedNameBuilder = std::make_unique<DSIExtDerivedNameBuilder>();
    }

    void DSIExtCustomBehaviorProvider::CreateColumnFactoryForEngine()
    {
        // Reads the engine at the first request, so after a RebindEngine the factory gets the new
        // one.
        CreateColumnFactory(m_dataEngine);
    }

    void DSIExtCustomBehaviorProvider::CreateColumnFactory(DSIExtDataEngineFrame* in_dataEngine)
    {
        m_columnFactory = std::make_unique<DSIExtColumnFactory>(in_dataEngine);
    }

    void DSIExtCustomBehaviorProvider::CreateMaterializerHandler()
    {
        m_materializerHandler = std::make_unique<DSIExtMaterializerHandler>();
    }

    void DSIExtCustomBehaviorProvider::CreateSortKeyGetterFactory()
    {
        m_sortKeyGetterFactory = std::make_unique<DSIExtSortKeyGetterFactory>();
    }

    void DSIExtCustomBehaviorProvider::CreateCellComparatorFactory()
    {
        m_cellComparatorFactory = std::make_unique<DSIExtCellComparatorFactory>();
    }

    void DSIExtCustomBehaviorProvider::CreateOperatorFunctorFactory()
    {
        m_operatorFunctorFactory = std::make_unique<DSIExtOperatorFunctorFactory>();
    }

    void DSIExtCustomBehaviorProvider::CreateTypeAcceptanceHandler()
    {
        // The utilities are fetched once, when the handler is made; without a connection the
        // handler receives null.
        m_typeAcceptanceHandler = std::make_unique<DSIExtTypeAcceptanceHandler>(
            (nullptr != m_connection) ? m_connection->GetSqlDataTypeUtilities() : nullptr);
    }
}
