#pragma once

#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithFunctorBaseT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticFunctorsT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETIntervalValueOps.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    /// Interval times number, the interval always on the left (a number times an interval is
    /// built with the operands exchanged). Intervals with seconds keep their fraction in the
    /// left operand's precision. The product is stored, then its leading field is checked.
    template <typename Result, typename Left, typename Right>
    class ETMultiplyIntervalFunctorT : public ETArithFunctorBaseT<Result, Left, Right>
    {
        using Base = ETArithFunctorBaseT<Result, Left, Right>;

    public:
        using Base::Base;

        bool operator()(ETDataRequest& io_dataRequest)
        {
            static_assert(std::is_same_v<Result, Left> && ETIntervalOps::IS_INTERVAL<Left>);
            if (this->PropagateNull(io_dataRequest))
            {
                return false;
            }
            Result product;
            if constexpr (ETIntervalOps::HAS_SECONDS<Left>)
            {
                KELVO_ASSERT(this->m_leftData.GetSqlData()->GetMetadata()->IsIntervalType());
                product = ETIntervalOps::MultiplySeconds(
                    *this->m_leftBuffer,
                    *this->m_rightBuffer,
                    this->m_leftData.GetSqlData()->GetMetadata()->GetPrecision());
            }
            else
            {
                product = ETIntervalOps::Scale<false>(*this->m_leftBuffer, *this->m_rightBuffer);
            }
            *Base::Output(io_dataRequest) = product;
            CheckLeadingPrecision(
                ETIntervalOps::GetLeadingField(product), *io_dataRequest.GetSqlData()->GetMetadata());
            return false;
        }
    };

    template <typename Result, typename Left, typename Right>
    using ETMultiplyIntervalSecondFunctorT = ETMultiplyIntervalFunctorT<Result, Left, Right>;

    /// Interval with seconds divided by a number: a zero divisor raises, the quotient is
    /// truncated in the left operand's precision, no leading-precision check.
    template <typename Result, typename Left, typename Right>
    class ETDivideIntervalSecondFunctorT : public ETArithFunctorBaseT<Result, Left, Right>
    {
        using Base = ETArithFunctorBaseT<Result, Left, Right>;

    public:
        using Base::Base;

        bool operator()(ETDataRequest& io_dataRequest)
        {
            static_assert(std::is_same_v<Result, Left> && ETIntervalOps::HAS_SECONDS<Left>);
            if (this->PropagateNull(io_dataRequest))
            {
                return false;
            }
            if (ETArithmetic::IsZeroDivisor(*this->m_rightBuffer))
            {
                ThrowDivisionByZero();
            }
            const Support::SqlTypeMetadata* metadata = this->m_leftData.GetSqlData()->GetMetadata();
            KELVO_ASSERT(metadata->IsIntervalType());
            *Base::Output(io_dataRequest) =
                ETIntervalOps::DivideSeconds(*this->m_leftBuffer, *this->m_rightBuffer, metadata->GetPrecision());
            return false;
        }
    };
}
