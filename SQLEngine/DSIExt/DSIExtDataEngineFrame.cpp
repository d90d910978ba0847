/*
 * Supplies the base behaviour of a statement's data engine: a property list shared copy-on-write,
 * and default answers for the optional hooks an engine may replace. The constructor refuses a null
 * statement and can load the default properties, which all engines share until one of them writes.
 * GetProperties and ShareProperties hand the list itself out, so a later SetProperty copies it
 * first and earlier holders keep the values they saw. The hooks left at their defaults either
 * raise "not supported" or return a null, false or unchanged value.
 */
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"

#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"

#include <string>
#include <utility>

#include "DSI/DSIException.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        // Runs inside the base-class initialiser, so a null statement is refused before
        // DSIDataEngine is constructed with it.
        DSI::IStatement* RequireEngineStatement(DSI::IStatement* in_statement)
        {
            if (nullptr == in_statement)
            {
                SETHROW_INVALID_ARG();
            }
            return in_statement;
        }

        // Being noreturn, it lets hooks with a return type, such as CreateNativeResultSet, consist
        // of this call alone.
        [[noreturn]] void ThrowDataEngineFunctionNotSupported()
        {
            KELVO_THROW(DSI::DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
        }
    }

    // The id travels as decimal text in the message parameter: key 42 is reported as "42".
    void DSIExtThrowInvalidProperty(std::int32_t in_key)
    {
        SETHROW_SQL_ERROR(
            SESqlError(SE_ERR_INVALID_DATAENGINE_PROP),
            {Support::LocalizableString(kelvo_wstring(std::to_string(in_key)))});
    }

    DSIExtDataEngineFrame::DSIExtDataEngineFrame(DSI::IStatement* in_statement, bool in_setDefaultProperties) :
        DSIDataEngine(RequireEngineStatement(in_statement))
    {
        // Without the defaults, GetProperty raises for an id until SetProperty or AdoptProperties
        // has supplied it.
        if (in_setDefaultProperties)
        {
            SetDefaultPropertyValues();
        }
    }

    // Defined here, where DSIExtDataEngineContext, which m_context refers to, is a complete type.
    DSIExtDataEngineFrame::~DSIExtDataEngineFrame() = default;

    void DSIExtDataEngineFrame::SetDefaultPropertyValues()
    {
        // Every engine of every statement starts from these: made once and shared.
        static const std::shared_ptr<DSIExtPropertyList> s_defaults = [] {
            const auto yes = [] { return std::shared_ptr<const AttributeData>(AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y"))); };
            const auto no = [] { return std::shared_ptr<const AttributeData>(AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"N"))); };
            // Entries must stand in ascending id order, because SetProperty runs a binary search
            // over copies of this list.
            return std::make_shared<DSIExtPropertyList>(DSIExtPropertyList{
                {DEP_PREDICATE_MODE, no()},
                {DEP_RELATIONAL_POST_PASS, no()},
                {DEP_OPTIMIZE_TREE, yes()},
                {DEP_TREE_LOG_STAGES, std::shared_ptr<const AttributeData>(AttributeData::MakeNewUInt32AttributeData(0))},
                {DEP_COALESCE_DUPLICATE_GROUP_BY, yes()},
                {DEP_SKIP_SQL_LIMIT_CHECKS, no()},
                {DEP_LOG_PARSE_TREE, no()},
                {DEP_LOG_EXECUTION_TREE, no()},
                {DEP_ATTEMPT_TABLE_PUSH_DOWN, no()},
                {DEP_PUSH_DOWN_MODE, yes()},
                {DEP_WIDEN_PARAMETER_LENGTHS, yes()},
                {DEP_POWER_DOUBLE_EXPONENT, no()},
                {DEP_PUSH_PARAMS_DURING_EXECUTE, no()}});
        }();
        if (!m_properties || m_properties->empty())
        {
            // Shares the list rather than copying it. The static holds a reference of its own, so
            // the count is at least two and the first SetProperty copies before it writes; the
            // defaults stay unchanged for other engines.
            m_properties = s_defaults;
            return;
        }
        // An engine that already has properties gets its default ids reset, while ids outside the
        // defaults keep their values. Should m_properties be s_defaults itself, the first
        // SetProperty moves to a copy, so the list being walked is not altered.
        for (const auto& [key, value] : *s_defaults)
        {
            // SetProperty takes sole ownership of a value, and the shared default cannot be given
            // away, hence the clone.
            SetProperty(key, value->Clone());
        }
    }

    void DSIExtDataEngineFrame::BeginCreateTable(TableSpecification*)
    {
        ThrowDataEngineFunctionNotSupported();
    }

    void DSIExtDataEngineFrame::CreateTable(TableSpecification*)
    {
        ThrowDataEngineFunctionNotSupported();
    }

    void DSIExtDataEngineFrame::DropTable(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring&)
    {
        ThrowDataEngineFunctionNotSupported();
    }

    bool DSIExtDataEngineFrame::DoesTableExist(
        const kelvo_wstring& in_catalogName,
        const kelvo_wstring& in_schemaName,
        const kelvo_wstring& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetStatement()->GetLog(), SQL_ENGINE_NAMESPACE, DATA_ENGINE_CLASS);
        // Existence is tested by really opening the table; a null result means it is absent, and
        // an exception from OpenTable reaches the caller. The opened table is released on return.
        const Support::SharedPtr<DSIExtResultSet> table = OpenTable(in_catalogName, in_schemaName, in_tableName, 0);
        return !table.IsNull();
    }

    // Never returns null. The pointer is owned by the list entry, so replacing the same key
    // through SetProperty can end its life.
    const AttributeData* DSIExtDataEngineFrame::GetProperty(std::int32_t in_key) const
    {
        const AttributeData* const value = m_properties ? DSIExtFindProperty(*m_properties, in_key) : nullptr;
        if (nullptr == value)
        {
            DSIExtThrowInvalidProperty(in_key);
        }
        return value;
    }

    std::shared_ptr<const DSIExtPropertyList> DSIExtDataEngineFrame::GetProperties() const
    {
        // An engine without properties yields a new empty list, so callers can dereference the
        // result without a check.
        return m_properties ? m_properties : std::make_shared<const DSIExtPropertyList>();
    }

    void DSIExtDataEngineFrame::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        KELVO_ASSERT(in_value);
        // Only this engine hands its list out (GetProperties, ShareProperties, on the engine's
        // thread), so a count of one cannot grow behind its back.
        if (!m_properties)
        {
            m_properties = std::make_shared<DSIExtPropertyList>();
        }
        else if (1 != m_properties.use_count())
        {
            // Copies the entries but not the values: both lists point to the same AttributeData
            // objects until an entry is replaced.
            m_properties = std::make_shared<DSIExtPropertyList>(*m_properties);
        }
        DSIExtPropertyList& list = *m_properties;
        // Finds the first entry whose id is not below the key, which keeps the order on insertion:
        // adding 5 to ids 2 and 7 stops at 7 and gives 2, 5, 7.
        const auto slot = std::lower_bound(list.begin(), list.end(), in_key,
                                           [](const auto& in_entry, std::int32_t in_id) { return in_entry.first < in_id; });
        if ((list.end() != slot) && (slot->first == in_key))
        {
            slot->second = std::move(in_value);
        }
        else
        {
            list.emplace(slot, in_key, std::move(in_value));
        }
    }

    std::shared_ptr<DSIExtPropertyList> DSIExtDataEngineFrame::ShareProperties()
    {
        if (!m_properties)
        {
            // The list is created and stored before it is handed out, so the engine and the caller
            // hold the same one.
            m_properties = std::make_shared<DSIExtPropertyList>();
        }
        return m_properties;
    }

    // Replaces the whole list without merging. While the giver still holds it, the next
    // SetProperty here works on a copy.
    void DSIExtDataEngineFrame::AdoptProperties(std::shared_ptr<DSIExtPropertyList> in_properties)
    {
        KELVO_ASSERT(in_properties);
        m_properties = std::move(in_properties);
    }

    Support::SharedPtr<DSIExtProcedure> DSIExtDataEngineFrame::OpenProcedure(
        const kelvo_wstring&,
        const kelvo_wstring&,
        const kelvo_wstring&)
    {
        return Support::SharedPtr<DSIExtProcedure>();
    }

    std::unique_ptr<DSIExtCustomBehaviorProvider> DSIExtDataEngineFrame::CreateCustomBehaviorProvider()
    {
        // The caller owns the provider, which is built on the statement's parent connection.
        return std::make_unique<DSIExtCustomBehaviorProvider>(GetStatement()->GetParentConnection());
    }

    // With false, a context does not carry the provider over to a later statement, so each
    // statement that asks for one gets a new one.
    bool DSIExtDataEngineFrame::IsCustomBehaviorProviderReusable(const DSIExtCustomBehaviorProvider&) const
    {
        return false;
    }

    std::unique_ptr<Support::SqlTypeMetadata> DSIExtDataEngineFrame::DescribeResultColumn(const Support::SqlTypeMetadata&) const
    {
        return nullptr;
    }

    std::int32_t DSIExtDataEngineFrame::DescribeResultNullability(std::int32_t in_own) const
    {
        return in_own;
    }

    Support::SharedPtr<DSIExtNativeResultSet> DSIExtDataEngineFrame::CreateNativeResultSet(
        const kelvo_wstring&,
        const std::vector<kelvo_wstring>&)
    {
        ThrowDataEngineFunctionNotSupported();
    }

    Support::SharedPtr<DSIExtNativeValue> DSIExtDataEngineFrame::CreateNativeValueExpression(
        const kelvo_wstring&,
        const std::vector<kelvo_wstring>&)
    {
        ThrowDataEngineFunctionNotSupported();
    }

    Support::SharedPtr<DSIExtCustomScalarFunction> DSIExtDataEngineFrame::OpenScalarFunction(const kelvo_wstring&, std::size_t)
    {
        return nullptr;
    }

    Support::SharedPtr<DSIExtCustomAggregateFunction> DSIExtDataEngineFrame::OpenAggregateFunction(
        const kelvo_wstring&,
        std::int32_t,
        std::size_t)
    {
        return nullptr;
    }

    // Drops only this engine's reference; the context lives on while anyone else holds one.
    void DSIExtDataEngineFrame::ForgetContext()
    {
        m_context = Support::SharedPtr<DSIExtDataEngineContext>();
    }
}
