/*
 * Turns algebraic binary arithmetic and negation into executor value nodes. Operands are
 * materialized first through the ETMaterializer; native number arithmetic then wraps them in
 * conversions towards the result type, and ETArithmeticExprFactory finally gets the nodes together
 * with the types they now deliver. Arithmetic that is not native skips the conversions and passes
 * the operands' own types instead. Between calls the class holds nothing but the materializer
 * pointer, from which connection, warning listener and operator hook are fetched on each use.
 */
#include "SQLEngine/Executor/Materializer/ETArithmeticExprMaterializer.h"

#include <sqlext.h>

#include <memory>

#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticExprFactory.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // A custom type is never treated as exact numeric here, even when its SQL type code reads
        // DECIMAL or NUMERIC; as a result type it is therefore cloned whole by OperandTarget.
        bool IsExactNumeric(const Support::SqlTypeMetadata& in_type)
        {
            return (0 == in_type.GetCustomTypeFlag()) &&
                   ((SQL_DECIMAL == in_type.GetSqlType()) || (SQL_NUMERIC == in_type.GetSqlType()));
        }

        /// What one operand of number arithmetic is converted to: the result's exact numeric
        /// type keeping the operand's precision and scale, else exactly the result's type.
        std::unique_ptr<Support::SqlTypeMetadata> OperandTarget(
            const Support::SqlTypeMetadata& in_result,
            const Support::SqlTypeMetadata& in_operand,
            DSI::IConnection* in_connection)
        {
            // A result that is not exact numeric is the common type for both sides: with a DOUBLE
            // result, an INTEGER and a DOUBLE operand both get DOUBLE as target.
            if (!IsExactNumeric(in_result))
            {
                return in_result.Clone();
            }
            // Only the type code comes from the result; forcing the result's scale on an operand
            // could change its value. With a DECIMAL result, operands reporting (10,2) and (5,4)
            // become DECIMAL(10,2) and DECIMAL(5,4), so neither loses digits before the operation
            // runs.
            std::unique_ptr<Support::SqlTypeMetadata> target =
                in_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_result.GetSqlType());
            target->SetPrecision(in_operand.GetPrecision());
            target->SetScale(in_operand.GetScale());
            return target;
        }
    }

    ETArithmeticExprMaterializer::ETArithmeticExprMaterializer(ETMaterializer* in_materializer) :
        m_materializer(in_materializer)
    {
        if (nullptr == in_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETValueExprPtr ETArithmeticExprMaterializer::Materialize(AEBinaryValueExpr* in_node, SEArithmeticExprType in_operator)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        AEValueExpr* leftAE = in_node->GetLeftOperand();
        AEValueExpr* rightAE = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != leftAE, "leftAEOperand");
        KELVO_ASSERT_MSG(nullptr != rightAE, "rightAEOperand");
        ETValueExprPtr left = m_materializer->MaterializeValueExpr(leftAE);
        ETValueExprPtr right = m_materializer->MaterializeValueExpr(rightAE);
        KELVO_ASSERT_MSG(nullptr != left.Get(), "leftOperand");
        KELVO_ASSERT_MSG(nullptr != right.Get(), "rightOperand");

        // The result type is the one already set on the algebraic node; it is read here, not
        // worked out from the operands.
        Support::SqlTypeMetadata* result = in_node->GetMetadata();
        DSIExtOperatorFunctorFactory* hook = m_materializer->GetOperatorHook();
        if (!in_node->IsNativeArithmetic())
        {
            // Dates, times and intervals: the typed operation takes each operand as it is.
            return ETValueExprPtr(ETArithmeticExprFactory::MakeNewBinaryExpr(
                in_operator, result, leftAE->GetMetadata(), left, rightAE->GetMetadata(), right, hook));
        }
        DSI::IConnection* connection = m_materializer->GetConnection();
        Support::IWarningListener* listener = m_materializer->GetExecutorContext()->GetWarningListener();
        // Both targets are locals freed when this method returns, so the conversion nodes and the
        // typed operation must not keep these pointers.
        const std::unique_ptr<Support::SqlTypeMetadata> leftTarget = OperandTarget(*result, *leftAE->GetMetadata(), connection);
        const std::unique_ptr<Support::SqlTypeMetadata> rightTarget = OperandTarget(*result, *rightAE->GetMetadata(), connection);
        KELVO_ASSERT_MSG(nullptr != leftTarget, "convertedLeftMeta");
        KELVO_ASSERT_MSG(nullptr != rightTarget, "convertedRightMeta");
        left = ETMaterializerUtils::AddConversionNode(left, leftAE->GetMetadata(), leftTarget.get(), listener, connection);
        right = ETMaterializerUtils::AddConversionNode(right, rightAE->GetMetadata(), rightTarget.get(), listener, connection);
        // The operand types passed are the converted ones, since after the two conversions above
        // the operands' algebraic types no longer describe what left and right deliver.
        return ETValueExprPtr(ETArithmeticExprFactory::MakeNewBinaryExpr(
            in_operator, result, leftTarget.get(), left, rightTarget.get(), right, hook));
    }

    // Unlike the binary form, the operand goes straight to the negation's own type, precision and
    // scale included, and there is no separate path for non-native types. The factory therefore
    // needs a single type for both operand and result.
    ETValueExprPtr ETArithmeticExprMaterializer::Materialize(AENegate* in_node)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        AEValueExpr* operandAE = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != operandAE, "operandAE");
        ETValueExprPtr operand = m_materializer->MaterializeValueExpr(operandAE);
        Support::SqlTypeMetadata* result = in_node->GetMetadata();
        operand = ETMaterializerUtils::AddConversionNode(
            operand,
            operandAE->GetMetadata(),
            result,
            m_materializer->GetExecutorContext()->GetWarningListener(),
            m_materializer->GetConnection());
        return ETValueExprPtr(ETArithmeticExprFactory::MakeNewUnaryExpr(result, operand, m_materializer->GetOperatorHook()));
    }
}
