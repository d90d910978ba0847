/*
 * Evaluates IN over a value list in one of two ways, chosen in every method by whether m_functor
 * is set. With a functor, the base class opens both operands and Evaluate compares the two
 * requests element by element. Without one, the equality nodes do the opening, closing, resetting
 * and comparing, and share the operand through its cache. Both ways stop at the first TRUE.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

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

    // The base class is initialized before the members, so in_operand.Get() is read before
    // in_operand is moved into m_cachedOperand. Both then refer to the same node, which lets
    // IsOpen ask m_leftOperand while EvaluateEqualities works on m_cachedOperand.
    ETInVLPredicate::ETInVLPredicate(
        Support::SqlTypeMetadata* in_metadata,
        Support::SharedPtr<ETCachedValueExpr> in_operand,
        std::unique_ptr<ETValueList> in_valueList,
        std::vector<ETBooleanExprPtr> in_equalities) :
        ETInVLPredicateBase(ETValueExprPtr(in_operand.Get()), std::move(in_valueList)),
        m_leftRequest(in_metadata, true),
        m_rightRequest(in_metadata, true),
        m_cachedOperand(std::move(in_operand)),
        m_equalities(std::move(in_equalities))
    {
        // A list of three elements needs exactly three equalities: the evaluation loops over the
        // equalities alone, so a missing one would leave its element uncompared.
        if (m_cachedOperand.IsNull() || (m_equalities.size() != m_rightOperand->GetChildCount()))
        {
            SETHROW_INVALID_ARG();
        }
        for (const ETBooleanExprPtr& equality : m_equalities)
        {
            if (!equality)
            {
                SETHROW_INVALID_ARG();
            }
        }
    }

    void ETInVLPredicate::Open()
    {
        if (m_functor)
        {
            ETInVLPredicateBase::Open();
            return;
        }
        // The equalities open the elements and, each in turn, the shared operand.
        std::size_t opened = 0;
        try
        {
            for (; opened < m_equalities.size(); ++opened)
            {
                m_equalities[opened]->Open();
            }
        }
        catch (...)
        {
            while (0 < opened)
            {
                // Only equalities whose Open returned are closed, last one first. If the third
                // throws, opened is 2 and indexes 1 and 0 are closed; the third has to clean up
                // after itself.
                m_equalities[--opened]->Close();
            }
            KELVO_RETHROW();
        }
    }

    void ETInVLPredicate::Close()
    {
        if (m_functor)
        {
            ETInVLPredicateBase::Close();
            return;
        }
        for (const ETBooleanExprPtr& equality : m_equalities)
        {
            equality->Close();
        }
    }

    bool ETInVLPredicate::IsOpen() const
    {
        // The operand's.
        return m_leftOperand->IsOpen();
    }

    void ETInVLPredicate::Reset()
    {
        if (m_functor)
        {
            ETInVLPredicateBase::Reset();
            return;
        }
        for (const ETBooleanExprPtr& equality : m_equalities)
        {
            equality->Reset();
        }
    }

    void ETInVLPredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETInVLPredicate::EvaluateEqualities()
    {
        // The operand is computed for this evaluation alone, also when it fails.
        struct Renewed
        {
            ETCachedValueExpr& m_operand;
            // The destructor runs on every way out, the early TRUE and an exception included, so
            // no operand value outlives this evaluation.
            ~Renewed()
            {
                m_operand.InvalidateCache();
            }
        } renewed{*m_cachedOperand};
        // Drops whatever the cache still holds, so the first equality that reads the operand
        // computes it for the current row and the following ones reuse that value.
        m_cachedOperand->InvalidateCache();
        ETBoolean result = ET_FALSE;
        for (const ETBooleanExprPtr& equality : m_equalities)
        {
            const ETBoolean answer = equality->Evaluate();
            if (ET_TRUE == answer)
            {
                return ET_TRUE;
            }
            if (ET_UNKNOWN == answer)
            {
                // UNKNOWN is kept but does not end the loop, since a later equality may still be
                // TRUE.
                result = ET_UNKNOWN;
            }
        }
        return result;
    }

    ETBoolean ETInVLPredicate::Evaluate()
    {
        if (!m_functor)
        {
            return EvaluateEqualities();
        }
        ClearRequestValue(m_leftRequest);
        ClearRequestValue(m_rightRequest);
        // The operand is retrieved before the list is checked, so an error in computing it
        // surfaces even when the list is empty.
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
            // A NULL on either side bypasses the functor. 5 IN (3, NULL, 5) passes through UNKNOWN
            // and returns TRUE at the third element; 5 IN (3, NULL) returns UNKNOWN. With a NULL
            // operand each element takes this branch.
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
