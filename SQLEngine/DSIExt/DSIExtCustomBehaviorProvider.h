#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace Kelvo::DSI
{
    class IColumnFactory;
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCellComparatorFactory;
    class DSIExtDerivedNameBuilder;
    class DSIExtHasherFactoryHandler;
    class DSIExtMaterializerHandler;
    class DSIExtOperationHandlerFactory;
    class DSIExtOperatorFunctorFactory;
    class DSIExtSortKeyGetterFactory;
    class DSIExtDataEngineFrame;
    class DSIExtSupportedConversions;
    class DSIExtTypeAcceptanceHandler;
    class ICoercionHandler;

    /// Owns the handlers through which a data engine customises the SQL engine: column
    /// factory, supported conversions, sort keys, hashing, derived names, type acceptance and
    /// the builder's and materializer's hooks. A driver overrides the creating operation of a
    /// handler to change it. The data-engine context initialises the provider once and then
    /// makes the supported conversions. The coercion handler, which nearly every statement's
    /// tree asks for, is made then; the others, which most statements never ask for (only a
    /// statement the engine runs itself compares cells or evaluates operators), are all made by
    /// the first request for any of them after the initialisation (from any thread). A
    /// provider serves one statement, or, when its engine calls it reusable, the statements
    /// after it on the connection until one of those others is made.
    class DSIExtCustomBehaviorProvider
    {
    public:
        /// No connection: the type-acceptance handler uses the process-wide type utilities.
        DSIExtCustomBehaviorProvider();

        /// The connection (not owned) outlives the provider.
        explicit DSIExtCustomBehaviorProvider(DSI::IConnection* in_connection);

        DSIExtCustomBehaviorProvider(const DSIExtCustomBehaviorProvider&) = delete;
        DSIExtCustomBehaviorProvider& operator=(const DSIExtCustomBehaviorProvider&) = delete;

        virtual ~DSIExtCustomBehaviorProvider();

        /// Records the engine and makes the coercion handler.
        void InitializeBehaviors(DSIExtDataEngineFrame* in_dataEngine);

        /// Makes the supported conversions (the context calls it right after
        /// InitializeBehaviors).
        virtual void CreateSupportedConversions();

        /// The handler the expression tree asks before it settles a type.
        ICoercionHandler* GetCoercionHandler() const
        {
            return m_coercionHandler.get();
        }

        DSIExtOperationHandlerFactory* GetOperationHandlerFactory() const
        {
            MakeRareHandlers();
            return m_operationHandlerFactory.get();
        }

        DSIExtMaterializerHandler* GetMaterializerHandler() const
        {
            MakeRareHandlers();
            return m_materializerHandler.get();
        }

        DSI::IColumnFactory* GetColumnFactory() const
        {
            MakeRareHandlers();
            return m_columnFactory.get();
        }

        DSIExtDerivedNameBuilder* GetDerivedNameBuilder() const
        {
            MakeRareHandlers();
            return m_derivedNameBuilder.get();
        }

        DSIExtSupportedConversions* GetSupportedConversions() const
        {
            return m_supportedConversions.get();
        }

        DSIExtTypeAcceptanceHandler* GetTypeAcceptanceHandler() const
        {
            MakeRareHandlers();
            return m_typeAcceptanceHandler.get();
        }

        DSIExtHasherFactoryHandler* GetHasherFactory() const
        {
            MakeRareHandlers();
            return m_hasherFactory.get();
        }

        DSIExtSortKeyGetterFactory* GetSortKeyGetterFactory() const
        {
            MakeRareHandlers();
            return m_sortKeyGetterFactory.get();
        }

        /// Null until InitializeBehaviors.
        DSIExtCellComparatorFactory* GetCellComparatorFactory() const
        {
            MakeRareHandlers();
            return m_cellComparatorFactory.get();
        }

        /// The operator hook the execution tree's arithmetic and comparison factories ask
        /// before picking a typed node. Null until InitializeBehaviors.
        DSIExtOperatorFunctorFactory* GetOperatorFunctorFactory() const
        {
            MakeRareHandlers();
            return m_operatorFunctorFactory.get();
        }

        DSIExtDataEngineFrame* GetDataEngine() const
        {
            return m_dataEngine;
        }

        /// The connection given at construction (null for none).
        DSI::IConnection* GetConnection() const
        {
            return m_connection;
        }

        /// Whether the handlers made on first request have been made: the column factory then
        /// holds the engine it was made for.
        bool HasRareHandlers() const
        {
            return m_hasRareHandlers.load(std::memory_order_acquire);
        }

        /// Hands an initialised provider over to another engine, as InitializeBehaviors would
        /// have recorded it, keeping the handlers made: only while no handler made on first
        /// request exists (one would hold the engine before).
        void RebindEngine(DSIExtDataEngineFrame* in_dataEngine);

    protected:
        /// The creating operations; each replaces (and deletes) the handler it made before.
        virtual void CreateOperationHandlerFactory();
        virtual void CreateCoercionHandler();
        virtual void CreateHasherFactory();
        virtual void CreateDerivedNameBuilder();
        /// Calls CreateColumnFactory with the engine.
        virtual void CreateColumnFactoryForEngine();
        virtual void CreateColumnFactory(DSIExtDataEngineFrame* in_dataEngine);
        virtual void CreateMaterializerHandler();
        virtual void CreateSortKeyGetterFactory();
        virtual void CreateTypeAcceptanceHandler();
        virtual void CreateCellComparatorFactory();
        virtual void CreateOperatorFunctorFactory();

        // Destroyed in reverse order of declaration: the coercion handler last.
        std::unique_ptr<ICoercionHandler> m_coercionHandler;
        std::unique_ptr<DSIExtOperationHandlerFactory> m_operationHandlerFactory;
        std::unique_ptr<DSIExtMaterializerHandler> m_materializerHandler;
        std::unique_ptr<DSI::IColumnFactory> m_columnFactory;
        std::unique_ptr<DSIExtDerivedNameBuilder> m_derivedNameBuilder;
        std::unique_ptr<DSIExtSupportedConversions> m_supportedConversions;
        std::unique_ptr<DSIExtTypeAcceptanceHandler> m_typeAcceptanceHandler;
        std::unique_ptr<DSIExtHasherFactoryHandler> m_hasherFactory;
        std::unique_ptr<DSIExtSortKeyGetterFactory> m_sortKeyGetterFactory;
        std::unique_ptr<DSIExtCellComparatorFactory> m_cellComparatorFactory;
        std::unique_ptr<DSIExtOperatorFunctorFactory> m_operatorFunctorFactory;
        DSIExtDataEngineFrame* m_dataEngine = nullptr;
        DSI::IConnection* m_connection = nullptr;

    private:
        /// Makes the handlers made on first request, once, after InitializeBehaviors (before
        /// it the getters answer null).
        void MakeRareHandlers() const;

        bool m_isInitialized = false;
        mutable std::once_flag m_rareHandlersMade;
        mutable std::atomic<bool> m_hasRareHandlers{false};
    };
}
