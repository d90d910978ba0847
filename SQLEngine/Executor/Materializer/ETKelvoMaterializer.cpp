#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/DSIExt/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/Materializer/ETTableMaterializer.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETKelvoMaterializer::ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        ETMaterializer(in_executorContext)
    {
    }

    ETKelvoMaterializer::~ETKelvoMaterializer() = default;

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeNativeRelationalExpr(
        AENativeRelationalExpr* in_node,
        IPushDownContainer* in_container)
    {
        // A native query answers its filters itself: nothing is offered to it.
        static_cast<void>(in_container);
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETValueListPtr params = in_node->HasParamList()
            ? ETMaterializerUtils::MaterializeConvertedValueList(*this, in_node->GetParamList(), in_node->GetParamMetadata())
            : std::make_unique<ETValueList>();
        auto native = std::make_unique<ETNativeRelationalExpr>(in_node, std::move(params));
        if (!native->NeedsConversion())
        {
            return native;
        }
        // The target types stay with the native operator, which the conversion owns.
        const std::vector<Support::SqlTypeMetadata*> targets = native->GetTargetTypes();
        const Support::SharedPtr<DSIExtExecutorContext>& context = GetExecutorContext();
        DSI::IConnection* connection = context->GetConnection();
        return std::make_unique<ETRelationalConvert>(
            targets,
            std::move(native),
            context->GetWarningListener(),
            connection->GetSqlConverterFactory(),
            connection->GetSqlDataFactory());
    }

    std::unique_ptr<ETProcedure> ETKelvoMaterializer::MaterializeProcedure(AEProcedure* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        const bool hasPlaceholder = in_node->HasReturnValuePlaceholder();
        // One type per position of the call: a placeholder in a call of a procedure without
        // return value stands before the declared parameters and carries no value.
        std::vector<Support::SqlTypeMetadata*> metadata;
        if (hasPlaceholder && !in_node->DeclaresReturnValue())
        {
            metadata.push_back(nullptr);
        }
        for (const auto& type : in_node->GetExpectedArgMetadata())
        {
            metadata.push_back(type.get());
        }
        ETValueListPtr arguments =
            in_node->HasArguments() ? MaterializeValueList(in_node->GetArguments()) : std::make_unique<ETValueList>();
        return std::make_unique<ETProcedure>(
            Support::SharedPtr<DSIExtProcedure>(in_node->GetProcedure()), std::move(metadata), std::move(arguments), hasPlaceholder);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeTable(AETable* in_node, IPushDownContainer* in_container)
    {
        return ETTableMaterializer::MaterializeTable(*this, in_node, in_container);
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeBooleanTrue(AEBooleanTrue* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETBooleanExprPtr(new ETBooleanTrue());
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeNull(AENull* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(new ETNull());
    }

#define ET_KELVO_UNBUILT_RELATIONAL(in_op, in_visit, in_class)                                   \
    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::Materialize##in_op(in_class* in_node, IPushDownContainer*) \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        SETHROW_INVALID_OPR("Materialize" #in_op);                                               \
    }
    ET_KELVO_UNBUILT_RELATIONAL_KINDS(ET_KELVO_UNBUILT_RELATIONAL)
#undef ET_KELVO_UNBUILT_RELATIONAL

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeUnpivot(AEUnpivot* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        SETHROW_INVALID_OPR("MaterializeUnpivot");
    }

#define ET_KELVO_UNBUILT_ONE(in_result, in_op, in_class)                                         \
    in_result ETKelvoMaterializer::Materialize##in_op(in_class* in_node)                          \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        SETHROW_INVALID_OPR("Materialize" #in_op);                                               \
    }
#define ET_KELVO_UNBUILT_BOOLEAN(in_op, in_visit, in_class) ET_KELVO_UNBUILT_ONE(ETBooleanExprPtr, in_op, in_class)
#define ET_KELVO_UNBUILT_VALUE(in_op, in_visit, in_class) ET_KELVO_UNBUILT_ONE(ETValueExprPtr, in_op, in_class)
    ET_KELVO_UNBUILT_BOOLEAN_KINDS(ET_KELVO_UNBUILT_BOOLEAN)
    ET_KELVO_UNBUILT_VALUE_KINDS(ET_KELVO_UNBUILT_VALUE)
#undef ET_KELVO_UNBUILT_VALUE
#undef ET_KELVO_UNBUILT_BOOLEAN
#undef ET_KELVO_UNBUILT_ONE
}
