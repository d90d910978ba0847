/*
 * Turns the truth value of a boolean operand into a nullable one-byte BIT in the caller's request,
 * so that a condition can stand where a value expression is expected.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanValueExpr.h"

#include <sqlext.h>

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    ETBooleanValueExpr::ETBooleanValueExpr(ETBooleanExprPtr in_operand) : ETBooleanValueExprBase(std::move(in_operand))
    {
    }

    void ETBooleanValueExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    bool ETBooleanValueExpr::RetrieveData(ETDataRequest& io_request)
    {
        KELVO_ASSERT(io_request.GetSqlData()->GetMetadata()->GetSqlType() == SQL_BIT);
        Support::SqlData* holder = io_request.GetSqlData();
        const ETBoolean value = m_operand->Evaluate();
        if (ET_UNKNOWN == value)
        {
            // UNKNOWN leaves before the buffer is written, so a reader has to test the null flag
            // first.
            holder->SetNull(true);
            return false;
        }
        // Cleared explicitly, as the holder may still be marked NULL from an earlier row.
        holder->SetNull(false);
        *static_cast<std::uint8_t*>(holder->GetBuffer()) = (ET_TRUE == value) ? 1 : 0;
        return false;
    }
}
