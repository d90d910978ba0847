#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/IConnection.h"
#include "DSI/IEnvironment.h"
#include "DSI/IResult.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IStatement.h"
#include "DSI/DSIDirection.h"
#include "DSI/StatementMemoryContext.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SEConnectionKept.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/Variant.h"

namespace Kelvo::SQLEngine
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        /// The SQLGetTypeInfo columns the type-name map reads.
        constexpr std::uint16_t TYPE_INFO_TYPE_NAME_COLUMN = 0;
        constexpr std::uint16_t TYPE_INFO_DATA_TYPE_COLUMN = 1;

        /// The catalog table id of SQLGetTypeInfo.
        constexpr std::int32_t TYPE_INFO_TABLE_ID = 13;

        /// Whether an identifier case and a quoted identifier case fit together.
        bool IdentifierCasesAgree(std::uint16_t identifierCase, std::uint16_t quotedIdentifierCase)
        {
            return (identifierCase == DSI_IC_UPPER && quotedIdentifierCase == DSI_IC_UPPER) ||
                (identifierCase == DSI_IC_LOWER && quotedIdentifierCase == DSI_IC_LOWER) ||
                ((identifierCase == DSI_IC_SENSITIVE || identifierCase == DSI_IC_MIXED) &&
                 (quotedIdentifierCase == DSI_IC_SENSITIVE || quotedIdentifierCase == DSI_IC_MIXED));
        }

        /// Whether the value is "Y" in either case, without the case folding of a general
        /// comparison (nothing else folds to "y").
        bool IsYesInAnyCase(const kelvo_wstring& in_value)
        {
            return (1 == in_value.GetLength()) && ((u'Y' == in_value.GetConstBuffer()[0]) || (u'y' == in_value.GetConstBuffer()[0]));
        }

        /// The first entry of a key-ordered list whose id is not below in_key.
        template <typename List>
        auto FindPropertySlot(List& in_list, std::int32_t in_key)
        {
            return std::lower_bound(in_list.begin(), in_list.end(), in_key,
                                    [](const auto& in_entry, std::int32_t in_id) { return in_entry.first < in_id; });
        }
    }

    namespace
    {
        /// The context let go last, emptied, for the next Make of any thread: one slot, taken
        /// and filled by atomic exchanges (whoever takes it owns it alone), so that a statement
        /// reuses the one before it without a lock or a thread's storage; a context let go
        /// while the slot is full is deleted. Never emptied at exit, as the process-wide
        /// tables are not.
        std::atomic<DSIExtDataEngineContext*> s_spareContext{nullptr};
    }

    DSIExtDataEngineContext::DSIExtDataEngineContext(DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine)
    {
        Begin(in_statement, in_dataEngine);
    }

    // Make and Begin run in line in MakeContext, the one call a statement's set-up makes; End
    // runs in line in Destroy: each road through few code lines of its own.
    [[gnu::always_inline]] inline Support::SharedPtr<DSIExtDataEngineContext> DSIExtDataEngineContext::Make(
        DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine)
    {
        DSIExtDataEngineContext* const kept =
            (nullptr == s_spareContext.load(std::memory_order_relaxed)) ? nullptr : s_spareContext.exchange(nullptr, std::memory_order_acquire);
        if (nullptr == kept) [[unlikely]]
        {
            return Support::SharedPtr<DSIExtDataEngineContext>(new DSIExtDataEngineContext(in_statement, in_dataEngine));
        }
        try
        {
            kept->Begin(in_statement, in_dataEngine);
        }
        catch (...)
        {
            // What a refused set-up left is not kept for another statement.
            delete kept;
            throw;
        }
        return Support::SharedPtr<DSIExtDataEngineContext>(kept);
    }

    void DSIExtDataEngineFrame::MakeContext()
    {
        m_context = DSIExtDataEngineContext::Make(GetStatement(), this);
    }

    [[gnu::always_inline]] inline void DSIExtDataEngineContext::Begin(DSI::IStatement* in_statement, DSIExtDataEngineFrame* in_dataEngine)
    {
        KELVO_ASSERT(in_statement);
        // Asked once: the statement's connection does not change.
        const DSI::IConnection* const connection = in_statement->GetParentConnection();
        KELVO_ASSERT_MSG(nullptr != connection, "%s", "in_statement->GetParentConnection()");
        KELVO_ASSERT(in_dataEngine);
        m_statement = in_statement;
        m_dataEngine = in_dataEngine;
        m_warningListener = in_statement->GetWarningListener();

        // A property list is never written once a holder shares it (this context holds it), so
        // the same list is the same values, and the flag read from it stands.
        const DSIExtPropertyList* const properties = in_dataEngine->PeekProperties();
        if ((nullptr == properties) || (properties != m_dataEngineProperties.get())) [[unlikely]]
        {
            ReadEngineProperties(*in_dataEngine);
        }

        const std::uint64_t generation = SEConnectionKept<PropertyList>::GenerationOf(connection);
        // Read under this very generation (numbers no other connection is given), for a
        // statement before: what the connection answers now, checked then. The common set-up
        // ends here, and runs through no line of the reads below.
        if ((0 == generation) || (connection != m_keptConnection) || (generation != m_keptGeneration)) [[unlikely]]
        {
            ReadConnection(connection, generation);
        }
    }

    void DSIExtDataEngineContext::ReadEngineProperties(const DSIExtDataEngineFrame& in_dataEngine)
    {
        m_dataEngineProperties = in_dataEngine.GetProperties();
        m_predicateMode = IsYesInAnyCase(GetProperty(DEP_PREDICATE_MODE)->GetWStringValue());
    }

    void DSIExtDataEngineContext::ReadConnection(const DSI::IConnection* in_connection, std::uint64_t in_generation)
    {
        // The connection properties every context reads are read once while the connection's
        // properties stay; a later request of another one reads the connection as before.
        thread_local SEConnectionKept<PropertyList> t_kept;
        m_keptConnection = nullptr;
        m_keptGeneration = 0;
        m_keptConnectionProperties = t_kept.Find(in_connection, in_generation, 0);
        if (m_keptConnectionProperties)
        {
            // The kept values passed the checks below when they were read, and are what the
            // connection would answer now.
            m_isUnicodeApplication = (0 == GetConnectionProperty(DSI::DSI_CONN_ANSI_APP)->GetInt32Value());
            ReadCaseRules(GetConnectionProperty(DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value(),
                          GetConnectionProperty(DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE)->GetUInt16Value());
            m_keptConnection = in_connection;
            m_keptGeneration = in_generation;
            return;
        }

        // Compared with one text made once, not one made per statement.
        static const kelvo_wstring s_yes(u"Y");
        const AttributeData* catalogName = GetConnectionProperty(DSI::DSI_CONN_CATALOG_NAME);
        if (s_yes == catalogName->GetWStringValue())
        {
            const AttributeData* attribute = GetConnectionProperty(DSI::DSI_CONN_CURRENT_CATALOG);
            KELVO_ASSERT(attribute);
        }
        m_isUnicodeApplication = (0 == GetConnectionProperty(DSI::DSI_CONN_ANSI_APP)->GetInt32Value());

        const std::uint16_t identifierCase = GetConnectionProperty(DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value();
        const std::uint16_t quotedIdentifierCase =
            GetConnectionProperty(DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE)->GetUInt16Value();
        KELVO_ASSERT_MSG(
            IdentifierCasesAgree(identifierCase, quotedIdentifierCase),
            "%s",
            "(identifierCase == DSI_IC_UPPER && quotedIdentifierCase == DSI_IC_UPPER) || (identifierCase == "
            "DSI_IC_LOWER && quotedIdentifierCase == DSI_IC_LOWER) || ((identifierCase == DSI_IC_SENSITIVE || "
            "identifierCase == DSI_IC_MIXED) && (quotedIdentifierCase == DSI_IC_SENSITIVE || quotedIdentifierCase "
            "== DSI_IC_MIXED))");
        ReadCaseRules(identifierCase, quotedIdentifierCase);
        if (0 == in_generation)
        {
            // Nothing is kept of a connection whose changes are not counted.
            return;
        }
        // The values read become the kept ones, shared with the thread's later contexts.
        auto read = std::make_shared<const PropertyList>(std::move(m_connectionProperties));
        m_connectionProperties.clear();
        t_kept.Keep(in_connection, in_generation, 0, read);
        m_keptConnectionProperties = std::move(read);
        m_keptConnection = in_connection;
        m_keptGeneration = in_generation;
    }

    void DSIExtDataEngineContext::ReadCaseRules(std::uint16_t in_identifierCase, std::uint16_t in_quotedIdentifierCase)
    {
        m_isIdentifierCaseSensitive = (DSI_IC_SENSITIVE == in_identifierCase);
        m_isQuotedIdentifierCaseSensitive = (DSI_IC_SENSITIVE == in_quotedIdentifierCase);
    }

    DSIExtDataEngineContext::~DSIExtDataEngineContext()
    {
        End();
    }

    inline bool DSIExtDataEngineContext::IsProviderKept() const
    {
        return m_isProviderReusable && !m_ownedProvider->HasRareHandlers();
    }

    [[gnu::always_inline]] inline void DSIExtDataEngineContext::End() noexcept
    {
        if (DSI::StatementMemoryContext* const memoryContext = m_memoryContext.exchange(nullptr, std::memory_order_acq_rel))
        {
            memoryContext->Release();
        }
        // A provider kept for the next statement is no longer handed out: that statement's
        // first request decides whether it serves (its engine may be of another kind).
        m_customBehaviorProvider.store(nullptr, std::memory_order_relaxed);
        // Most statements make none of these (their connection values are the kept ones, their
        // provider is kept): the common end does not run through their releases. The type-name
        // map is filled first, row by row, so the other map holds nothing while it is empty.
        // The three tests are combined without branches: the end runs through them in line.
        const bool isRecordMade =
            (!m_connectionProperties.empty() | !m_typeNameMap.empty() | !m_parameterReferences.empty());
        if (isRecordMade || (m_ownedProvider && !IsProviderKept())) [[unlikely]]
        {
            ReleaseMadeRecords();
        }
        m_isTypeMapBuilt = false;
        m_nextCteScopeId = 1;
        // A kept context outlives its statement: no pointer to it stays behind.
        m_statement = nullptr;
        m_dataEngine = nullptr;
        m_warningListener = nullptr;
    }

    void DSIExtDataEngineContext::ReleaseMadeRecords() noexcept
    {
        if (m_ownedProvider && !IsProviderKept())
        {
            m_ownedProvider.reset();
        }
        if (!m_connectionProperties.empty()) [[unlikely]]
        {
            m_connectionProperties.clear();
        }
        // A map a failed build left half filled is emptied too.
        if (!m_typeNameMap.empty() || !m_sqlTypeNameMap.empty()) [[unlikely]]
        {
            m_typeNameMap.clear();
            m_sqlTypeNameMap.clear();
        }
        // Left by a build that failed before its patterns were checked.
        if (!m_refusedLikePatterns.empty()) [[unlikely]]
        {
            m_refusedLikePatterns.clear();
        }
        // A parameter is referenced before it is listed.
        if (!m_parameterReferences.empty())
        {
            m_allParameters.clear();
            m_nonDefaultParameters.clear();
            m_defaultParameters.clear();
            m_parameterReferences.clear();
        }
    }

    void DSIExtDataEngineContext::Destroy() const noexcept
    {
        // The last holder let go: no other thread can reach the context, and it may be kept.
        // Emptied first, then offered: when the slot is taken the context is deleted, and the
        // destructor's End finds nothing left to do.
        DSIExtDataEngineContext* const self = const_cast<DSIExtDataEngineContext*>(this);
        self->End();
        DSIExtDataEngineContext* empty = nullptr;
        if (!s_spareContext.compare_exchange_strong(empty, self, std::memory_order_release, std::memory_order_relaxed))
        {
            delete self;
        }
    }

    DSIExtCustomBehaviorProvider* DSIExtDataEngineContext::MakeCustomBehaviorProvider() const
    {
        const std::lock_guard<std::mutex> lock(m_providerLock);
        if (DSIExtCustomBehaviorProvider* const made = m_customBehaviorProvider.load(std::memory_order_acquire))
        {
            return made;
        }
        // Kept from an earlier statement: it serves when this statement's engine says so.
        if (m_ownedProvider && m_dataEngine->IsCustomBehaviorProviderReusable(*m_ownedProvider)) [[likely]]
        {
            m_ownedProvider->RebindEngine(m_dataEngine);
            m_customBehaviorProvider.store(m_ownedProvider.get(), std::memory_order_release);
            return m_ownedProvider.get();
        }
        return MakeNewCustomBehaviorProvider();
    }

    DSIExtCustomBehaviorProvider* DSIExtDataEngineContext::MakeNewCustomBehaviorProvider() const
    {
        m_ownedProvider.reset();
        std::unique_ptr<DSIExtCustomBehaviorProvider> provider = m_dataEngine->CreateCustomBehaviorProvider();
        KELVO_ASSERT(provider);
        provider->InitializeBehaviors(m_dataEngine);
        provider->CreateSupportedConversions();
        m_isProviderReusable = m_dataEngine->IsCustomBehaviorProviderReusable(*provider);
        m_ownedProvider = std::move(provider);
        m_customBehaviorProvider.store(m_ownedProvider.get(), std::memory_order_release);
        return m_ownedProvider.get();
    }

    const std::atomic<bool>& DSIExtDataEngineContext::GetCancelFlag() const
    {
        return GetMemoryContext()->GetCancelFlag();
    }

    const void* DSIExtDataEngineContext::GetQueryID() const
    {
        return GetMemoryContext()->GetQueryID();
    }

    std::uint32_t DSIExtDataEngineContext::GetWaitTimeout() const
    {
        return GetMemoryContext()->GetWaitTimeout();
    }

    DSI::StatementMemoryContext* DSIExtDataEngineContext::GetMemoryContext() const
    {
        DSI::StatementMemoryContext* joined = m_memoryContext.load(std::memory_order_acquire);
        if (nullptr != joined)
        {
            return joined;
        }
        // Two threads asking at once get the one context of the statement from Create; the
        // reference of the one that comes second goes back (never the last one).
        const Support::SharedPtr<DSI::StatementMemoryContext> made = DSI::StatementMemoryContext::Create(m_statement);
        KELVO_ASSERT(!made.IsNull());
        made->Retain();
        if (m_memoryContext.compare_exchange_strong(joined, made.Get(), std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
        {
            return made.Get();
        }
        made->Release();
        return joined;
    }

    const AttributeData* DSIExtDataEngineContext::GetProperty(std::int32_t in_key) const
    {
        const AttributeData* const value = DSIExtFindProperty(*m_dataEngineProperties, in_key);
        if (nullptr == value)
        {
            DSIExtThrowInvalidProperty(in_key);
        }
        return value;
    }

    const AttributeData* DSIExtDataEngineContext::ReadConnectionProperty(std::int32_t in_key)
    {
        const auto found = FindPropertySlot(m_connectionProperties, in_key);
        if ((m_connectionProperties.end() != found) && (found->first == in_key))
        {
            return found->second.get();
        }
        // Shared, not copied: the connection never changes a value it handed out, and this
        // holder keeps it whole while the application stores another in its place.
        Support::SharedAttributeData value = m_statement->GetParentConnection()->GetProperty(in_key);
        KELVO_ASSERT(value);
        return m_connectionProperties.emplace(found, in_key, std::move(value))->second.get();
    }

    std::uint32_t DSIExtDataEngineContext::GenerateCommonTableExprScopeID()
    {
        KELVO_ASSERT(m_nextCteScopeId);
        return m_nextCteScopeId++;
    }

    std::uint16_t DSIExtDataEngineContext::GetSqlTypeFromString(const kelvo_wstring& in_typeName)
    {
        if (!m_isTypeMapBuilt)
        {
            InitializeStringToDataTypeMap();
        }
        const auto found = m_typeNameMap.find(in_typeName);
        return (m_typeNameMap.end() == found) ? 0 : found->second;
    }

    kelvo_wstring DSIExtDataEngineContext::GetStringFromSqlType(std::int16_t in_sqlType)
    {
        if (!m_isTypeMapBuilt)
        {
            InitializeStringToDataTypeMap();
        }
        const auto found = m_sqlTypeNameMap.find(in_sqlType);
        return (m_sqlTypeNameMap.end() == found) ? kelvo_wstring() : found->second;
    }

    void DSIExtDataEngineContext::InitializeStringToDataTypeMap()
    {
        const std::vector<Support::Variant> restrictions{Support::Variant(static_cast<std::int16_t>(0))};
        std::unique_ptr<DSI::IResult> result = m_dataEngine->MakeNewMetadataResult(
            TYPE_INFO_TABLE_ID, restrictions, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        KELVO_ASSERT(result);

        DSI::IColumns* columns = result->GetSelectColumns();
        KELVO_ASSERT(columns);
        DSI::IConnection* connection = m_statement->GetParentConnection();
        Support::SqlDataFactory* dataFactory = connection->GetSqlDataFactory();
        std::unique_ptr<Support::SqlData> nameData =
            dataFactory->CreateNewSqlData(columns->GetColumn(TYPE_INFO_TYPE_NAME_COLUMN)->GetMetadata());
        std::unique_ptr<Support::SqlData> typeData =
            dataFactory->CreateNewSqlData(columns->GetColumn(TYPE_INFO_DATA_TYPE_COLUMN)->GetMetadata());
        KELVO_ASSERT(!nameData->IsNull() && nameData->GetMetadata()->IsAnyCharacterType());

        Support::SqlCDataPool* pool = connection->GetSqlCDataPool();
        std::unique_ptr<Support::SqlCData> typeValue = pool->Get(SQL_C_SSHORT);
        std::int16_t sqlType = 0;
        typeValue->SetDataPointer(&sqlType);
        typeValue->SetLength(sizeof(sqlType));
        std::unique_ptr<Support::ISqlToCConverter> converter =
            connection->GetSqlConverterFactory()->CreateNewSqlToCConverter(*typeData, *typeValue, m_warningListener);

        while (result->Move(DSI::DSI_DIR_NEXT, 0))
        {
            result->RetrieveData(TYPE_INFO_TYPE_NAME_COLUMN, nameData.get(), std::uint64_t{0}, -1);
            result->RetrieveData(TYPE_INFO_DATA_TYPE_COLUMN, typeData.get(), std::uint64_t{0}, -1);
            KELVO_ASSERT(!nameData->IsNull());
            KELVO_ASSERT(!typeData->IsNull());
            // A clean conversion gives no result; one with a warning or an error is checked.
            if (std::unique_ptr<Support::ConversionResult> conversion = converter->Convert(*typeData, *typeValue))
            {
                Support::ConversionUtilities::CheckConversionResult(
                    m_warningListener, std::move(conversion), TYPE_INFO_DATA_TYPE_COLUMN, -1);
            }
            m_typeNameMap.emplace(kelvo_wstring(nameData.get()), static_cast<std::uint16_t>(sqlType));
            m_sqlTypeNameMap.emplace(sqlType, kelvo_wstring(nameData.get()));
        }
        result->CloseCursor();
        typeValue->ClearDataPointer();
        pool->Release(std::move(typeValue));
        m_isTypeMapBuilt = true;
    }

    Support::SqlCDataPool* DSIExtDataEngineContext::GetSqlCDataPool() const
    {
        return m_statement->GetParentConnection()->GetSqlCDataPool();
    }

    Support::SqlConverterFactory* DSIExtDataEngineContext::GetSqlConverterFactory() const
    {
        return m_statement->GetParentConnection()->GetSqlConverterFactory();
    }

    Support::SqlDataFactory* DSIExtDataEngineContext::GetSqlDataFactory() const
    {
        return m_statement->GetParentConnection()->GetSqlDataFactory();
    }

    Support::SqlDataTypeUtilities* DSIExtDataEngineContext::GetSqlDataTypeUtilities() const
    {
        return m_statement->GetParentConnection()->GetSqlDataTypeUtilities();
    }

    bool DSIExtDataEngineContext::GetPowerDoubleExponentFlag() const
    {
        return IsYesInAnyCase(GetProperty(DEP_POWER_DOUBLE_EXPONENT)->GetWStringValue());
    }

    bool DSIExtDataEngineContext::IsOdbc2Application() const
    {
        DSI::IEnvironment* environment = m_statement->GetParentConnection()->GetParentEnvironment();
        return SQL_OV_ODBC2 == environment->GetProperty(DSI::DSI_ENV_ODBC_VERSION)->GetInt32Value();
    }

    void DSIExtDataEngineContext::SetCanceled(bool in_isCanceled)
    {
        GetMemoryContext()->SetCanceled(in_isCanceled);
    }
}
