#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"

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
        DSI::IStatement* RequireEngineStatement(DSI::IStatement* in_statement)
        {
            if (nullptr == in_statement)
            {
                SETHROW_INVALID_ARG();
            }
            return in_statement;
        }

        [[noreturn]] void ThrowDataEngineFunctionNotSupported()
        {
            KELVO_THROW(DSI::DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
        }
    }

    DSIExtDataEngineFrame::DSIExtDataEngineFrame(DSI::IStatement* in_statement, bool in_setDefaultProperties) :
        DSIDataEngine(RequireEngineStatement(in_statement))
    {
        if (in_setDefaultProperties)
        {
            SetDefaultPropertyValues();
        }
    }

    DSIExtDataEngineFrame::~DSIExtDataEngineFrame() = default;

    void DSIExtDataEngineFrame::SetDefaultPropertyValues()
    {
        const auto yes = [] { return AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")); };
        const auto no = [] { return AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"N")); };
        SetProperty(DEP_PREDICATE_MODE, no());
        SetProperty(DEP_RELATIONAL_POST_PASS, no());
        SetProperty(DEP_OPTIMIZE_TREE, yes());
        SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(0));
        SetProperty(DEP_COALESCE_DUPLICATE_GROUP_BY, yes());
        SetProperty(DEP_SKIP_SQL_LIMIT_CHECKS, no());
        SetProperty(DEP_LOG_PARSE_TREE, no());
        SetProperty(DEP_LOG_EXECUTION_TREE, no());
        SetProperty(DEP_ATTEMPT_TABLE_PUSH_DOWN, no());
        SetProperty(DEP_PUSH_DOWN_MODE, yes());
        SetProperty(DEP_WIDEN_PARAMETER_LENGTHS, yes());
        SetProperty(DEP_POWER_DOUBLE_EXPONENT, no());
        SetProperty(DEP_PUSH_PARAMS_DURING_EXECUTE, no());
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
        const Support::SharedPtr<DSIExtResultSet> table = OpenTable(in_catalogName, in_schemaName, in_tableName, 0);
        return !table.IsNull();
    }

    const AttributeData* DSIExtDataEngineFrame::GetProperty(std::int32_t in_key) const
    {
        const auto found = m_properties.find(in_key);
        if (m_properties.end() == found)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_DATAENGINE_PROP),
                {Support::LocalizableString(kelvo_wstring(std::to_string(in_key)))});
        }
        return found->second.get();
    }

    const std::map<std::int32_t, std::unique_ptr<AttributeData>>& DSIExtDataEngineFrame::GetProperties() const
    {
        return m_properties;
    }

    void DSIExtDataEngineFrame::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        KELVO_ASSERT(in_value);
        m_properties[in_key] = std::move(in_value);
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
        return std::make_unique<DSIExtCustomBehaviorProvider>(GetStatement()->GetParentConnection());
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

    Support::SharedPtr<DSIExtDataEngineContext> DSIExtDataEngineFrame::GetContext()
    {
        if (m_context.IsNull())
        {
            m_context = Support::SharedPtr<DSIExtDataEngineContext>(new DSIExtDataEngineContext(GetStatement(), this));
        }
        return m_context;
    }

    bool DSIExtDataEngineFrame::HasContext() const
    {
        return !m_context.IsNull();
    }

    void DSIExtDataEngineFrame::ForgetContext()
    {
        m_context = Support::SharedPtr<DSIExtDataEngineContext>();
    }
}
