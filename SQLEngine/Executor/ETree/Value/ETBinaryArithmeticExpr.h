#pragma once

#include <memory>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETBinaryArithmeticExprBase =
        ETBinaryExprT<ETValueExpr, ETValueExpr, ETValueExpr, ETValueExprPtr, ETValueExprPtr>;

    /// left + - * / right. The node fetches both operands into its own requests and lets the
    /// functor (or a typed subclass) compute the result.
    class ETBinaryArithmeticExpr : public ETBinaryArithmeticExprBase
    {
    public:
        /// The metadata are cloned; the functor (may be null for typed subclasses) is owned and
        /// bound to the two operand requests.
        ETBinaryArithmeticExpr(
            SEArithmeticExprType in_operator,
            Support::SqlTypeMetadata* in_leftMetadata,
            ETValueExprPtr in_leftOperand,
            Support::SqlTypeMetadata* in_rightMetadata,
            ETValueExprPtr in_rightOperand,
            std::unique_ptr<IETArithmeticFunctor> in_functor);

        ~ETBinaryArithmeticExpr() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        /// 15 plus, 41 minus, 29 multiply, 24 divide; SEInvalidArgumentException for another
        /// operator.
        ETNodeType GetNodeType() const override;

        /// "ETBinaryArithmeticExpr " and the operator ("\" for division).
        Support::kelvo_wstring GetLogString() const override;

        /// Assertion failure "!m_functor.IsNull()" without functor.
        bool RetrieveData(ETDataRequest& io_request) override;

        SEArithmeticExprType GetOperator() const
        {
            return m_operator;
        }

    protected:
        /// Clears both operand requests and fetches the operands into them.
        void FetchOperands();

        ETDataRequest m_leftRequest;
        ETDataRequest m_rightRequest;
        std::unique_ptr<IETArithmeticFunctor> m_functor;
        SEArithmeticExprType m_operator;
    };
}
