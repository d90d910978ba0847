/*
 * Declares the node for arithmetic with one operand: the operand fills the node's own request, and
 * the functor, handed a pointer to that request at construction, evaluates into the caller's
 * request.
 */
#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETUnaryArithmeticExprBase = ETUnaryExprT<ETValueExpr, ETValueExpr, ETValueExprPtr>;

    /// Unary minus: NULL stays NULL without asking the functor.
    class ETUnaryArithmeticExpr : public ETUnaryArithmeticExprBase
    {
    public:
        ETUnaryArithmeticExpr(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_operand,
            std::unique_ptr<IETArithmeticFunctor> in_functor);

        ~ETUnaryArithmeticExpr() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_UNARY_ARITHMETIC_EXPR;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETUnaryArithmeticExpr - (unary)");
        }

        /// Assertion failure "!m_functor.IsNull()" without functor.
        bool RetrieveData(ETDataRequest& io_request) override;

    protected:
        // Receives the operand's value on each RetrieveData() and is the functor's first input.
        ETDataRequest m_request;
        // Declared after m_request so that it is destroyed first, while the request it was given
        // still exists.
        std::unique_ptr<IETArithmeticFunctor> m_functor;
    };
}
