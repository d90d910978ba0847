#pragma once

#include <cstring>
#include <limits>
#include <type_traits>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// Unary minus of one value type: signed integers refuse their smallest value, REAL and
    /// DOUBLE flip the sign bit, the value classes (exact numerics, dates, timestamps,
    /// intervals) negate a copy of the operand with their own operation.
    template <typename T>
    class ETNegateFunctorT
    {
    public:
        explicit ETNegateFunctorT(ETDataRequest& in_operandData) :
            m_operandData(in_operandData),
            m_operandBuffer(static_cast<T*>(in_operandData.GetSqlData()->GetBuffer()))
        {
            KELVO_ASSERT(m_operandBuffer);
        }

        /// SE_ERR_NEGATE_MIN_SIGNED_INTEGER_ERROR (22003) for the smallest value of the width.
        static void CheckIfMin(T in_value)
        {
            static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
            if (std::numeric_limits<T>::min() == in_value)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_NEGATE_MIN_SIGNED_INTEGER_ERROR));
            }
        }

        /// The operand is known not to be NULL.
        bool operator()(ETDataRequest& io_dataRequest)
        {
            T* output = static_cast<T*>(io_dataRequest.GetSqlData()->GetBuffer());
            if constexpr (std::is_integral_v<T>)
            {
                static_assert(std::is_signed_v<T>, "unsigned values have no negation node");
                const T value = *m_operandBuffer;
                CheckIfMin(value);
                *output = static_cast<T>(-value);
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                *output = -*m_operandBuffer;
            }
            else
            {
                T value = *m_operandBuffer;
                if constexpr (requires { value.Negate(); })
                {
                    value.Negate();
                }
                else
                {
                    -value;
                }
                *output = value;
            }
            return false;
        }

    private:
        ETDataRequest& m_operandData;
        T* m_operandBuffer;
    };

    /// The unary minus node of one value type.
    template <typename T>
    class ETNegateExprT : public ETUnaryArithmeticExpr
    {
    public:
        ETNegateExprT(Support::SqlTypeMetadata* in_metadata, ETValueExprPtr in_operand) :
            ETUnaryArithmeticExpr(in_metadata, std::move(in_operand), nullptr),
            m_negateFunctor(m_request)
        {
        }

        bool RetrieveData(ETDataRequest& io_dataRequest) override
        {
            ClearRequestValue(m_request);
            m_operand->RetrieveData(m_request);
            if (m_request.GetSqlData()->IsNull())
            {
                io_dataRequest.GetSqlData()->SetNull(true);
                return false;
            }
            return m_negateFunctor(io_dataRequest);
        }

    private:
        ETNegateFunctorT<T> m_negateFunctor;
    };
}
