/*
 * Evaluates left op right by pulling both operand values into two requests the node owns and
 * letting a functor compare them. The functor is bound to those requests once, at construction, so
 * Evaluate has to refill them before asking it.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETComparison::ETComparison(
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right,
        std::unique_ptr<IETComparisonFunctor> in_functor) :
        ETComparisonBase(std::move(in_left), std::move(in_right)),
        m_leftRequest(in_metadata, true),
        m_rightRequest(in_metadata, true),
        m_kind(in_kind),
        m_functor(std::move(in_functor))
    {
        m_leftRequest.SetMaxSize(-1);
        m_rightRequest.SetMaxSize(-1);
        // A node can be built without a functor; only this class's own Evaluate insists on one.
        if (m_functor)
        {
            m_functor->SetInputs(&m_leftRequest, &m_rightRequest);
        }
    }

    ETComparison::~ETComparison() = default;

    void ETComparison::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETComparison::GetLogString() const
    {
        return Support::kelvo_wstring("ETComparison: ") + SEGetStringForComparisonType(m_kind);
    }

    void ETComparison::FetchOperands()
    {
        // Both requests are cleared before either operand is read, so no value of the previous row
        // carries over.
        ClearRequestValue(m_leftRequest);
        ClearRequestValue(m_rightRequest);
        m_leftOperand->RetrieveData(m_leftRequest);
        m_rightOperand->RetrieveData(m_rightRequest);
    }

    ETBoolean ETComparison::Evaluate()
    {
        FetchOperands();
        KELVO_ASSERT(m_functor);
        return m_functor->Evaluate();
    }
}
