#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETFixedStateManager.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    /// VAR's state over binary numbers: the count, running mean and running sum of squared
    /// deviations from the mean (one-pass update; merges combine the partial moments).
    struct VarAggrFnDoubleState
    {
        std::uint64_t m_count;
        double m_mean;
        double m_sumSqDev;
    };

    /// VAR's state over exact numerics: the exact sum and sum of squares, and the count.
    struct VarAggrFnExactState
    {
        Support::TDWExactNumericType m_sum;
        Support::TDWExactNumericType m_sumOfSquares;
        std::uint64_t m_count;
    };

    template <typename R>
    using VarAggrFnState = std::conditional_t<std::is_same_v<R, double>, VarAggrFnDoubleState, VarAggrFnExactState>;

    /// The divisor of a variance over in_count values: the count for the population
    /// statistic, one less for the sample statistic; 0 means the result is NULL.
    inline std::uint64_t VarianceDivisor(std::uint64_t in_count, bool in_isPopulation)
    {
        return (in_isPopulation || (0 == in_count)) ? in_count : in_count - 1;
    }

    /// How VAR and STDDEV states with accumulator R start, fold a value, merge and give the
    /// variance.
    template <typename R>
    struct VarAggrFnFamily
    {
        using State = VarAggrFnState<R>;

        static State EmptyState(Support::SqlTypeMetadata*)
        {
            if constexpr (std::is_same_v<R, double>)
            {
                return State{0, 0.0, 0.0};
            }
            else
            {
                return State{R(), R(), 0};
            }
        }

        static void Reset(State& io_state, Support::SqlTypeMetadata* in_metadata)
        {
            io_state = EmptyState(in_metadata);
        }

        /// Exact states add nothing when an addition fails.
        static void Add(State& io_state, const R& in_value)
        {
            if constexpr (std::is_same_v<R, double>)
            {
                CountAggrFnFamily::CheckedIncrement(io_state.m_count);
                const double delta = in_value - io_state.m_mean;
                io_state.m_mean = delta / static_cast<double>(io_state.m_count) + io_state.m_mean;
                io_state.m_sumSqDev = (in_value - io_state.m_mean) * delta + io_state.m_sumSqDev;
            }
            else
            {
                State next{io_state.m_sum + in_value, io_state.m_sumOfSquares + in_value * in_value, io_state.m_count};
                CountAggrFnFamily::CheckedIncrement(next.m_count);
                io_state = next;
            }
        }

        static void Merge(const State& in_left, const State& in_right, State& io_result)
        {
            if constexpr (std::is_same_v<R, double>)
            {
                State result{0, 0.0, 0.0};
                if ((0 != in_left.m_count) || (0 != in_right.m_count))
                {
                    result.m_count = CountAggrFnFamily::CheckedSum(in_left.m_count, in_right.m_count);
                    const double n = static_cast<double>(result.m_count);
                    const double nLeft = static_cast<double>(in_left.m_count);
                    const double nRight = static_cast<double>(in_right.m_count);
                    result.m_mean = (nLeft * in_left.m_mean + nRight * in_right.m_mean) / n;
                    const double d = in_left.m_mean - in_right.m_mean;
                    result.m_sumSqDev = (in_left.m_sumSqDev + in_right.m_sumSqDev) + ((d * d * nLeft) * nRight) / n;
                }
                io_result = result;
            }
            else
            {
                io_result = State{in_left.m_sum + in_right.m_sum, in_left.m_sumOfSquares + in_right.m_sumOfSquares,
                                  CountAggrFnFamily::CheckedSum(in_left.m_count, in_right.m_count)};
            }
        }

        /// The variance (rounded to in_scale for exact numerics) into out_variance; false
        /// (NULL) when the divisor is 0.
        static bool VarianceOf(const State& in_state, bool in_isPopulation, std::int16_t in_scale, R& out_variance)
        {
            const std::uint64_t divisor = VarianceDivisor(in_state.m_count, in_isPopulation);
            if (0 == divisor)
            {
                return false;
            }
            if constexpr (std::is_same_v<R, double>)
            {
                out_variance = in_state.m_sumSqDev / static_cast<double>(divisor);
            }
            else
            {
                out_variance = (in_state.m_sumOfSquares - (in_state.m_sum * in_state.m_sum) / in_state.m_count) / divisor;
                out_variance.Round(in_scale);
            }
            return true;
        }

        /// The standard deviation of a variance; exact numerics go through double and are
        /// rounded back to in_scale.
        static R SquareRootOf(const R& in_variance, std::int16_t in_scale)
        {
            if constexpr (std::is_same_v<R, double>)
            {
                return std::sqrt(in_variance);
            }
            else
            {
                R root(std::sqrt(in_variance.GetDouble()));
                if (root.GetScale() > in_scale)
                {
                    root.Round(in_scale);
                }
                return root;
            }
        }

        /// The variance (IsStdDev: the standard deviation) into the request, or NULL.
        template <bool IsStdDev>
        static void Write(const State& in_state, bool in_isPopulation, ETDataRequest& io_request)
        {
            const std::int16_t scale = io_request.GetSqlData()->GetMetadata()->GetScale();
            R result;
            if (!VarianceOf(in_state, in_isPopulation, scale, result))
            {
                io_request.GetSqlData()->SetNull(true);
                return;
            }
            if constexpr (IsStdDev)
            {
                result = SquareRootOf(result, scale);
            }
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &result, sizeof(R));
        }

        /// Only for the shared manager frame; the VAR manager reads out with its flag.
        static void Retrieve(const State& in_state, ETDataRequest& io_request)
        {
            Write<false>(in_state, false, io_request);
        }
    };

    /// VAR (or with IsStdDev, STDDEV) states; the population flag picks the divisor.
    template <typename R, bool IsStdDev>
    class VarianceStateManager : public ETFixedStateManager<VarAggrFnState<R>, VarAggrFnFamily<R>>
    {
    public:
        VarianceStateManager(Support::SqlTypeMetadata* in_metadata, bool in_isPopulation) :
            ETFixedStateManager<VarAggrFnState<R>, VarAggrFnFamily<R>>(in_metadata),
            m_isPopulation(in_isPopulation)
        {
        }

        bool RetrieveDataFromState(IAggStateAllocator*, ETDataRequest& io_request, const void* in_state) override
        {
            KELVO_ASSERT(in_state);
            VarAggrFnState<R> state;
            std::memcpy(&state, in_state, sizeof(state));
            VarAggrFnFamily<R>::template Write<IsStdDev>(state, m_isPopulation, io_request);
            return false;
        }

    private:
        bool m_isPopulation;
    };

    template <typename R, typename I>
    struct VarAggrFnFolder
    {
        static void Fold(VarAggrFnState<R>& io_state, const I& in_value)
        {
            VarAggrFnFamily<R>::Add(io_state, static_cast<R>(in_value));
        }
    };

    template <typename R, typename I>
    using VarAggrFnStateUpdater = ETFixedStateUpdater<VarAggrFnState<R>, I, VarAggrFnFolder<R, I>>;

    /// Sample (VAR) or population (VAR_POP) variance with accumulator and result R over
    /// operands of type I: double for every integer and floating type, TDWExactNumericType
    /// for exact numerics (rounded to the output's scale).
    template <typename R, typename I>
    class ETVarHashAggrFn : public ETHashAggregateFn
    {
    public:
        using State = VarAggrFnState<R>;
        using VarAggrFnStateManager = VarianceStateManager<R, false>;
        using StdDevAggrFnStateManager = VarianceStateManager<R, true>;

        ETVarHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier, bool in_isPopulation) :
            ETVarHashAggrFn(in_metadata, in_isPopulation ? SE_FUNCT_VAR_POP : SE_FUNCT_VAR, in_setQuantifier, in_isPopulation)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(m_isPopulation ? "ETVarAggrFn - Population" : "ETVarAggrFn - Sample");
        }

        bool IsPopulation() const
        {
            return m_isPopulation;
        }

        std::uint32_t GetStateSize() const override
        {
            return sizeof(State);
        }

        std::uint32_t GetStateAlignment() const override
        {
            return alignof(State);
        }

        std::unique_ptr<AggrFnStateManager> CreateStateManager() override
        {
            return std::make_unique<VarAggrFnStateManager>(m_metadata, m_isPopulation);
        }

        std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) override
        {
            return std::make_unique<VarAggrFnStateUpdater<R, I>>(std::move(in_operand), m_metadata);
        }

    protected:
        ETVarHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_functionId, std::int32_t in_setQuantifier, bool in_isPopulation) :
            ETHashAggregateFn(in_metadata, in_functionId, in_setQuantifier, false),
            m_isPopulation(in_isPopulation)
        {
        }

        bool m_isPopulation;
    };

    /// Sample (STDDEV) or population (STDDEV_POP) standard deviation: the square root of the
    /// variance of the same states.
    template <typename R, typename I>
    class ETStdDevHashAggrFn final : public ETVarHashAggrFn<R, I>
    {
    public:
        ETStdDevHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier, bool in_isPopulation) :
            ETVarHashAggrFn<R, I>(in_metadata, in_isPopulation ? SE_FUNCT_STDDEV_POP : SE_FUNCT_STDDEV, in_setQuantifier, in_isPopulation)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(this->m_isPopulation ? "ETStdDevAggrFn - Population" : "ETStdDevAggrFn - Sample");
        }

        std::unique_ptr<ETHashAggregateFn::AggrFnStateManager> CreateStateManager() override
        {
            return std::make_unique<typename ETVarHashAggrFn<R, I>::StdDevAggrFnStateManager>(this->m_metadata, this->m_isPopulation);
        }
    };
}
