/*
 * Supplies the comparison for value op ALL|ANY (subquery) and the names used in logs. Evaluate
 * hands a functor call to EvaluateRows, which resets both sides, steps through the subquery and
 * stops as soon as a row decides.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETQuantifiedComparison::ETQuantifiedComparison(
        ETQuantifier in_quantifier,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_value,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<IETComparisonFunctor> in_functor,
        const std::atomic<bool>* in_cancelFlag) :
        ETComplexBooleanExpr(
            in_metadata, std::move(in_value), std::move(in_subquery), std::move(in_functor), in_cancelFlag),
        m_quantifier(in_quantifier)
    {
    }

    ETQuantifiedComparison::~ETQuantifiedComparison() = default;

    void ETQuantifiedComparison::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETQuantifiedComparison::GetQuantifierName() const
    {
        switch (m_quantifier)
        {
            case ET_QUANTIFIER_ALL:
                return Support::kelvo_wstring("ALL");
            case ET_QUANTIFIER_ANY:
                return Support::kelvo_wstring("ANY");
        }
        // Reached only when m_quantifier holds a number outside the two enumerators, which a cast
        // can produce.
        SETHROW_INVALID_ARG();
    }

    Support::kelvo_wstring ETQuantifiedComparison::GetLogString() const
    {
        return Support::kelvo_wstring("ETQuantifiedComparison ") + GetQuantifierName();
    }

    ETBoolean ETQuantifiedComparison::Evaluate()
    {
        KELVO_ASSERT(m_functor);
        // The functor takes no arguments: it reads the two requests, which EvaluateRows fills
        // before each call. NULLs never reach it here. For 5 > ALL (3, NULL, 7), 3 holds, NULL is
        // noted as unknown, and 7 fails, giving FALSE; without the 7 the answer is UNKNOWN.
        return EvaluateRows([this] { return m_functor->Evaluate(); });
    }

    void ETCharQuantifiedComparison::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETCharQuantifiedComparison::GetLogString() const
    {
        return Support::kelvo_wstring("ETCharQuantifiedComparison ") + GetQuantifierName();
    }
}
