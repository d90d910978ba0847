/*
 * Evaluates IS NULL by retrieving the operand into one reused request and looking at the result.
 * The answer is TRUE or FALSE, never UNKNOWN.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETNullPredicate.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETNullPredicate::ETNullPredicate(
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_metadata,
        bool in_emptyStringIsNull) :
        ETNullPredicateBase(std::move(in_operand)),
        m_request(in_metadata, true),
        m_sqlData(m_request.GetSqlData()),
        m_emptyStringIsNull(in_emptyStringIsNull)
    {
        m_request.SetMaxSize(-1);
    }

    void ETNullPredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETNullPredicate::Evaluate()
    {
        ClearRequestValue(m_request);
        m_operand->RetrieveData(m_request);
        // The length counts only for a non-NULL value and with the option on: '' then gives TRUE,
        // and with the option off it gives FALSE.
        if (m_sqlData->IsNull() || (m_emptyStringIsNull && (0 == m_sqlData->GetLength())))
        {
            return ET_TRUE;
        }
        return ET_FALSE;
    }
}
