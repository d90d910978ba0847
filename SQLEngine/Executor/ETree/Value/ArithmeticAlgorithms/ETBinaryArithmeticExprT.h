#pragma once

#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"

namespace Kelvo::SQLEngine
{
    /// A binary arithmetic node whose typed functor is compiled in: the operation and the
    /// operand types are fixed when the node is built, so a row costs no dispatch.
    template <typename Functor>
    class ETBinaryArithmeticExprT : public ETBinaryArithmeticExpr
    {
    public:
        ETBinaryArithmeticExprT(
            SEArithmeticExprType in_operator,
            Support::SqlTypeMetadata* in_leftMetadata,
            ETValueExprPtr in_leftOperand,
            Support::SqlTypeMetadata* in_rightMetadata,
            ETValueExprPtr in_rightOperand) :
            ETBinaryArithmeticExpr(
                in_operator,
                in_leftMetadata,
                std::move(in_leftOperand),
                in_rightMetadata,
                std::move(in_rightOperand),
                nullptr),
            m_typedFunctor(m_leftRequest, m_rightRequest)
        {
        }

        /// Fetches both operands (also when the left one is NULL) and computes.
        bool RetrieveData(ETDataRequest& io_dataRequest) override
        {
            FetchOperands();
            return m_typedFunctor(io_dataRequest);
        }

    private:
        Functor m_typedFunctor;
    };
}
