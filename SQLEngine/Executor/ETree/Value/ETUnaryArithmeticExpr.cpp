/*
 * Computes a one-operand arithmetic expression by pulling the operand's value into a request of
 * its own and letting a functor evaluate from it.
 */
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETUnaryArithmeticExpr::ETUnaryArithmeticExpr(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_operand,
        std::unique_ptr<IETArithmeticFunctor> in_functor) :
        ETUnaryArithmeticExprBase(std::move(in_operand)),
        m_request(in_metadata, true),
        m_functor(std::move(in_functor))
    {
        m_request.SetMaxSize(-1);
        if (m_functor)
        {
            // The functor is wired once to the member request; the second input is null because
            // there is one operand.
            m_functor->SetInputs(&m_request, nullptr);
        }
    }

    ETUnaryArithmeticExpr::~ETUnaryArithmeticExpr() = default;

    void ETUnaryArithmeticExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    bool ETUnaryArithmeticExpr::RetrieveData(ETDataRequest& io_request)
    {
        KELVO_ASSERT(m_functor);
        // The same request serves every call, so the previous value is cleared before the operand
        // writes into it.
        ClearRequestValue(m_request);
        m_operand->RetrieveData(m_request);
        if (m_request.GetSqlData()->IsNull())
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        return m_functor->Evaluate(io_request);
    }
}
