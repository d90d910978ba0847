#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "DSI/IMemoryContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "Support/AttributeData.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"
#include "Support/WStringCaseInsensitiveLess.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IWarningListener;
    class SqlCDataPool;
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlDataTypeUtilities;
}

namespace Kelvo::DSI
{
    class IStatement;
    class StatementMemoryContext;
}

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEParameter;
    class DSIExtCustomBehaviorProvider;
    class DSIExtDataEngineFrame;

    /// Identifier-case values of DSI_CONN_IDENTIFIER_CASE and DSI_CONN_QUOTED_IDENTIFIER_CASE.
    enum DSIIdentifierCase : std::uint16_t
    {
        DSI_IC_UPPER = 1,
        DSI_IC_LOWER = 2,
        DSI_IC_SENSITIVE = 3,
        DSI_IC_MIXED = 4
    };

    /// What every stage of the SQL engine needs to know about the statement of one data
    /// engine: the engine's properties as they stood at construction, a cache of connection
    /// properties, the registry of dynamic parameters, the common-table-expression scope
    /// counter, the type-name map, the custom behaviour provider, and the statement's memory
    /// context with its cancel flag.
    ///
    /// Used by the statement's calling thread; only the cancel flag (in the memory context)
    /// is written from other threads.
    ///
    /// A context whose last holder lets go is emptied of its statement and kept for the next
    /// context made (Make), with what it read of the connection and the engine's properties:
    /// every statement makes one, and the allocation, the members' set-up and the reads of an
    /// unchanged connection and property list need not be redone.
    class DSIExtDataEngineContext final : public DSI::IMemoryContext
    {
    public:
        /// Caches the catalog properties, keeps the engine's properties and checks the
        /// identifier-case pair (assertion failures on a conflict). The statement's memory
        /// context and the custom behaviour provider are made at the first request for them
        /// (most statements the server runs whole never ask).
        DSIExtDataEngineContext(DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine);

        /// A context as the constructor makes it: the one kept, if any, set up for the
        /// statement, else a new one.
        static Support::SharedPtr<DSIExtDataEngineContext> Make(DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine);

        const std::atomic<bool>& GetCancelFlag() const override;
        const void* GetQueryID() const override;
        std::uint32_t GetWaitTimeout() const override;

        /// The statement's memory context, joined (or made) at the first request from any thread.
        DSI::StatementMemoryContext* GetMemoryContext() const;

        /// The data-engine property as it stood when the context was made; an id without one raises
        /// SE_ERR_INVALID_DATAENGINE_PROP with the id.
        const Support::AttributeData* GetProperty(std::int32_t in_key) const;

        /// The connection property, read from the connection at the first request and cached
        /// (those the construction reads come from what this thread read last from the
        /// connection, while its properties are unchanged).
        const Support::AttributeData* GetConnectionProperty(std::int32_t in_key)
        {
            // The kept few (read by every statement, some several times) are looked at in place.
            if (nullptr != m_keptConnectionProperties)
            {
                for (const auto& [id, value] : *m_keptConnectionProperties)
                {
                    if (id == in_key)
                    {
                        return value.get();
                    }
                }
            }
            return ReadConnectionProperty(in_key);
        }

        /// The next common-table-expression scope id (1, 2, 3 ...).
        std::uint32_t GenerateCommonTableExprScopeID();

        /// Registers a dynamic parameter of the statement being built. The context keeps a
        /// reference, so a parameter it lists lives as long as the context can reach it.
        void RegisterParameter(AEParameter* in_parameter);

        const std::vector<AEParameter*>& GetParameters() const
        {
            return m_allParameters;
        }

        const std::vector<AEParameter*>& GetNonDefaultParameters() const
        {
            return m_nonDefaultParameters;
        }

        const std::vector<AEParameter*>& GetDefaultParameters() const
        {
            return m_defaultParameters;
        }

        /// A LIKE predicate of the statement being built whose literal pattern the server
        /// refuses, with the refusal: raised once the statement is built, unless the server's
        /// folding of constant conditions would drop the predicate.
        void AddRefusedLikePattern(const AENode* in_predicate, std::exception_ptr in_refusal)
        {
            m_refusedLikePatterns.emplace_back(in_predicate, std::move(in_refusal));
        }

        /// The predicates AddRefusedLikePattern listed, handed over: the list is empty after.
        std::vector<std::pair<const AENode*, std::exception_ptr>> TakeRefusedLikePatterns()
        {
            return std::exchange(m_refusedLikePatterns, {});
        }

        /// The SQL type of a type name of the data source, ignoring case; 0 when unknown. The
        /// map is built from the data engine's SQLGetTypeInfo result on first use; the first
        /// row of a name wins.
        std::uint16_t GetSqlTypeFromString(const Support::kelvo_wstring& in_typeName);

        /// The data source's name for an SQL type, from the same SQLGetTypeInfo result (the
        /// first row of the type wins); empty when the source lists no such type.
        Support::kelvo_wstring GetStringFromSqlType(std::int16_t in_sqlType);

        Support::SqlCDataPool* GetSqlCDataPool() const;
        Support::SqlConverterFactory* GetSqlConverterFactory() const;
        Support::SqlDataFactory* GetSqlDataFactory() const;
        Support::SqlDataTypeUtilities* GetSqlDataTypeUtilities() const;

        bool IsUnicodeApplication() const
        {
            return m_isUnicodeApplication;
        }

        bool GetPredicateModeFlag() const
        {
            return m_predicateMode;
        }

        /// The connection compares plain identifiers with case (its identifier case is
        /// DSI_IC_SENSITIVE): read with the connection, once per change of its properties.
        bool IsIdentifierCaseSensitive() const
        {
            return m_isIdentifierCaseSensitive;
        }

        /// As IsIdentifierCaseSensitive, for quoted identifiers.
        bool IsQuotedIdentifierCaseSensitive() const
        {
            return m_isQuotedIdentifierCaseSensitive;
        }

        /// DEP_POWER_DOUBLE_EXPONENT is "Y" in any case: the second argument of POWER is a
        /// double rather than an integer.
        bool GetPowerDoubleExponentFlag() const;

        /// The application asked for ODBC 2 behaviour (SQL_ATTR_ODBC_VERSION).
        bool IsOdbc2Application() const;

        /// Sets or clears the statement's cancel flag.
        void SetCanceled(bool in_isCanceled);

        /// The data engine's provider, made, initialised and given its supported conversions at
        /// the first request from any thread (a statement without an operator, a comparison or
        /// a conversion never asks), or the one an earlier statement's context kept when the
        /// engine calls it reusable; it lives at least as long as the statement. Never null.
        DSIExtCustomBehaviorProvider* GetCustomBehaviorProvider() const
        {
            DSIExtCustomBehaviorProvider* const made = m_customBehaviorProvider.load(std::memory_order_acquire);
            return (nullptr != made) ? made : MakeCustomBehaviorProvider();
        }

        DSIExtDataEngineFrame* GetDataEngine() const
        {
            return m_dataEngine;
        }

        DSI::IStatement* GetStatement() const
        {
            return m_statement;
        }

        Support::IWarningListener* GetWarningListener() const
        {
            return m_warningListener;
        }

    protected:
        ~DSIExtDataEngineContext() override;

        /// Keeps the emptied context for the next Make, or deletes it.
        void Destroy() const noexcept override;

    private:
        /// Properties by id, in id order: a context is made per statement, and a dozen nodes
        /// of a map cost more to make and free than the look-ups they speed up.
        using PropertyList = DSIExtPropertyList;

        void InitializeStringToDataTypeMap();

        /// Sets the context up for the statement (the constructor's work): what it still holds
        /// of the same connection under the same generation, and of the same property list, is
        /// not read again.
        void Begin(DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine);

        /// Begin's part for an engine whose property list is not the one the context holds.
        [[gnu::noinline]] void ReadEngineProperties(const DSIExtDataEngineFrame& in_dataEngine);

        /// Begin's part for a connection (or a generation of it) the context did not read last:
        /// what this thread kept of it, else the connection itself, checked.
        [[gnu::noinline]] void ReadConnection(const DSI::IConnection* in_connection, std::uint64_t in_generation);

        /// Keeps the connection's case rules for names, as the builder's scopes take them.
        void ReadCaseRules(std::uint16_t in_identifierCase, std::uint16_t in_quotedIdentifierCase);

        /// Lets go of the statement's objects (memory context, provider, parameters, type maps,
        /// properties read apart), keeping what Begin may use again.
        void End() noexcept;

        /// End's part for what a statement made beyond the common one: its provider (unless it
        /// is kept for the next statement), the connection values it read itself, the type-name
        /// maps, the parameters.
        [[gnu::noinline]] void ReleaseMadeRecords() noexcept;

        /// A connection property the kept ones do not hold: cached at the first read.
        const Support::AttributeData* ReadConnectionProperty(std::int32_t in_key);

        /// Makes the provider once, whichever thread asks first (or takes over the one kept from
        /// an earlier statement), and hands it out.
        DSIExtCustomBehaviorProvider* MakeCustomBehaviorProvider() const;

        /// MakeCustomBehaviorProvider's part when no kept provider serves: a new one made (under
        /// the lock), apart from the common road that takes the kept one over.
        [[gnu::noinline]] DSIExtCustomBehaviorProvider* MakeNewCustomBehaviorProvider() const;

        /// Whether the owned provider stays for the next statement when this one ends.
        bool IsProviderKept() const;

        /// What this thread read of the connection before, under its present properties
        /// (shared, not copied); the properties read since go to m_connectionProperties.
        std::shared_ptr<const PropertyList> m_keptConnectionProperties;
        /// The connection and the generation m_keptConnectionProperties was read under (null
        /// and 0 while none is kept).
        const DSI::IConnection* m_keptConnection = nullptr;
        std::uint64_t m_keptGeneration = 0;
        PropertyList m_connectionProperties;
        /// The engine's list as it stood when the context was made (shared, not copied).
        std::shared_ptr<const DSIExtPropertyList> m_dataEngineProperties;
        std::map<Support::kelvo_wstring, std::uint16_t, Support::WStringCaseInsensitiveLess> m_typeNameMap;
        std::map<std::int16_t, Support::kelvo_wstring> m_sqlTypeNameMap;
        /// Keeps the registered parameters alive. Held by their shared-object base: the context
        /// is the frame the builder fills, and destroying it needs no algebraic-tree type.
        std::vector<Support::SharedPtr<Support::UnsafeSharedObject>> m_parameterReferences;
        std::vector<AEParameter*> m_allParameters;
        std::vector<AEParameter*> m_nonDefaultParameters;
        std::vector<AEParameter*> m_defaultParameters;
        std::vector<std::pair<const AENode*, std::exception_ptr>> m_refusedLikePatterns;
        DSIExtDataEngineFrame* m_dataEngine = nullptr;
        Support::IWarningListener* m_warningListener = nullptr;
        /// Owns the provider once made; m_customBehaviorProvider publishes it to the readers.
        /// Between statements it may hold, unpublished, the provider of an earlier statement
        /// that its engine called reusable (m_isProviderReusable): the next statement that asks
        /// takes it over when its own engine calls it reusable too.
        mutable std::unique_ptr<DSIExtCustomBehaviorProvider> m_ownedProvider;
        mutable bool m_isProviderReusable = false;
        mutable std::atomic<DSIExtCustomBehaviorProvider*> m_customBehaviorProvider{nullptr};
        /// Held while the provider is made (a once-flag could not serve the next statement).
        mutable std::mutex m_providerLock;
        DSI::IStatement* m_statement = nullptr;
        /// Holds one reference once joined; set once, by whichever thread asks first.
        mutable std::atomic<DSI::StatementMemoryContext*> m_memoryContext{nullptr};
        std::uint32_t m_nextCteScopeId = 1;
        bool m_isUnicodeApplication = false;
        bool m_predicateMode = false;
        bool m_isIdentifierCaseSensitive = false;
        bool m_isQuotedIdentifierCaseSensitive = false;
        bool m_isTypeMapBuilt = false;
    };

    inline Support::SharedPtr<DSIExtDataEngineContext> DSIExtDataEngineFrame::GetContext()
    {
        return GetContextHolder();
    }
}
