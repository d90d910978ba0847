/*
 * Evaluates IN over a subquery by scanning its rows until one equals the value, using the fetch
 * and move helpers of the base class. NULLs met on the way are only remembered, because a later
 * row can still make the answer TRUE.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETInSQPredicate::ETInSQPredicate(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_value,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<IETComparisonFunctor> in_functor,
        const std::atomic<bool>* in_cancelFlag) :
        ETComplexBooleanExpr(
            in_metadata, std::move(in_value), std::move(in_subquery), std::move(in_functor), in_cancelFlag)
    {
    }

    ETInSQPredicate::~ETInSQPredicate() = default;

    void ETInSQPredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETInSQPredicate::Evaluate()
    {
        KELVO_ASSERT(m_functor);
        ResetOperandRequests();
        const bool valueIsNull = FetchValue();
        // Each evaluation must start before the first row; without this the scan would go on where
        // the last one stopped.
        m_rightOperand->Reset();
        if (valueIsNull)
        {
            // No row can equal NULL: one row decides between FALSE and UNKNOWN.
            return MoveSubquery() ? ET_UNKNOWN : ET_FALSE;
        }

        bool unknownSeen = false;
        while (MoveSubquery())
        {
            if (FetchSubqueryValue())
            {
                // A NULL row is not given to the functor. 5 IN (3, NULL, 5) still reaches TRUE at
                // the third row, while 5 IN (3, NULL) ends as UNKNOWN.
                unknownSeen = true;
                continue;
            }
            const ETBoolean equal = m_functor->Evaluate();
            if (ET_TRUE == equal)
            {
                return ET_TRUE;
            }
            if (ET_UNKNOWN == equal)
            {
                unknownSeen = true;
            }
        }
        return unknownSeen ? ET_UNKNOWN : ET_FALSE;
    }
}
