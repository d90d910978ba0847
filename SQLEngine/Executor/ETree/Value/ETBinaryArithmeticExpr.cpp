/*
 * Computes left op right by pulling both operands into two requests the node owns, then handing
 * the caller's request to a functor that was bound to those two at construction. RetrieveData runs
 * FetchOperands before Evaluate, so the functor works on the operands' current values. The
 * operator tag takes no part in the computation here; it only selects the node type and the log
 * text.
 */
#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETBinaryArithmeticExpr::ETBinaryArithmeticExpr(
        SEArithmeticExprType in_operator,
        Support::SqlTypeMetadata* in_leftMetadata,
        ETValueExprPtr in_leftOperand,
        Support::SqlTypeMetadata* in_rightMetadata,
        ETValueExprPtr in_rightOperand,
        std::unique_ptr<IETArithmeticFunctor> in_functor) :
        ETBinaryArithmeticExprBase(std::move(in_leftOperand), std::move(in_rightOperand)),
        m_leftRequest(in_leftMetadata, true),
        m_rightRequest(in_rightMetadata, true),
        m_functor(std::move(in_functor)),
        m_operator(in_operator)
    {
        m_leftRequest.SetMaxSize(-1);
        m_rightRequest.SetMaxSize(-1);
        if (m_functor)
        {
            // The functor keeps borrowed pointers to these two members. They are declared before
            // m_functor, so they are destroyed after it.
            m_functor->SetInputs(&m_leftRequest, &m_rightRequest);
        }
    }

    ETBinaryArithmeticExpr::~ETBinaryArithmeticExpr() = default;

    void ETBinaryArithmeticExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETNodeType ETBinaryArithmeticExpr::GetNodeType() const
    {
        switch (m_operator)
        {
            case SE_ARITH_PLUS:
                return ET_NT_PLUS;
            case SE_ARITH_MINUS:
                return ET_NT_MINUS;
            case SE_ARITH_MULTIPLY:
                return ET_NT_MULTIPLY;
            case SE_ARITH_DIVIDE:
                return ET_NT_DIVIDE;
            default:
                break;
        }
        // Reached only by an operator outside the four above; raising keeps a wrong node type from
        // spreading.
        SETHROW_INVALID_ARG();
    }

    Support::kelvo_wstring ETBinaryArithmeticExpr::GetLogString() const
    {
        switch (m_operator)
        {
            case SE_ARITH_PLUS:
                return Support::kelvo_wstring("ETBinaryArithmeticExpr +");
            case SE_ARITH_MINUS:
                return Support::kelvo_wstring("ETBinaryArithmeticExpr -");
            case SE_ARITH_MULTIPLY:
                return Support::kelvo_wstring("ETBinaryArithmeticExpr *");
            case SE_ARITH_DIVIDE:
                return Support::kelvo_wstring("ETBinaryArithmeticExpr \\");
            default:
                break;
        }
        SETHROW_INVALID_ARG();
    }

    void ETBinaryArithmeticExpr::FetchOperands()
    {
        // The same two requests serve each evaluation, so what the last one left is cleared before
        // either operand writes.
        ClearRequestValue(m_leftRequest);
        ClearRequestValue(m_rightRequest);
        m_leftOperand->RetrieveData(m_leftRequest);
        m_rightOperand->RetrieveData(m_rightRequest);
    }

    bool ETBinaryArithmeticExpr::RetrieveData(ETDataRequest& io_request)
    {
        // A typed subclass built without a functor has to override RetrieveData, or it stops here.
        KELVO_ASSERT(m_functor);
        FetchOperands();
        return m_functor->Evaluate(io_request);
    }
}
