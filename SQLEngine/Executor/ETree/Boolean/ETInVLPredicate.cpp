#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETInVLPredicate::ETInVLPredicate(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_operand,
        std::unique_ptr<ETValueList> in_valueList,
        std::unique_ptr<IETComparisonFunctor> in_functor) :
        ETInVLPredicateBase(std::move(in_operand), std::move(in_valueList)),
        m_leftRequest(in_metadata, true),
        m_rightRequest(in_metadata, true),
        m_functor(std::move(in_functor))
    {
        m_leftRequest.SetMaxSize(-1);
        m_rightRequest.SetMaxSize(-1);
        if (m_functor)
        {
            m_functor->SetInputs(&m_leftRequest, &m_rightRequest);
        }
    }

    void ETInVLPredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETInVLPredicate::Evaluate()
    {
        KELVO_ASSERT(m_functor);
        ClearRequestValue(m_leftRequest);
        ClearRequestValue(m_rightRequest);
        m_leftOperand->RetrieveData(m_leftRequest);
        if (m_rightOperand->IsEmpty())
        {
            return ET_FALSE;
        }

        ETBoolean result = ET_FALSE;
        const std::size_t count = m_rightOperand->GetChildCount();
        for (std::size_t i = 0; i < count; ++i)
        {
            ClearRequestValue(m_rightRequest);
            m_rightOperand->RetrieveData(i, m_rightRequest);
            if (m_leftRequest.GetSqlData()->IsNull() || m_rightRequest.GetSqlData()->IsNull())
            {
                result = ET_UNKNOWN;
                continue;
            }
            if (ET_TRUE == m_functor->Evaluate())
            {
                return ET_TRUE;
            }
        }
        return result;
    }
}
