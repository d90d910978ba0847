#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETFixedStateManager.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine
{
    /// The leading field of an interval value: what its leading precision bounds.
    std::uint32_t LeadingFieldOf(const Support::TDWSingleFieldInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWYearMonthInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWDayHourInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWDayMinuteInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWHourMinuteInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWSecondInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWDaySecondInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWHourSecondInterval& in_value);
    std::uint32_t LeadingFieldOf(const Support::TDWMinuteSecondInterval& in_value);

    /// "LeadingPrecisionExceeded" (22015, the output's leading precision as parameter)
    /// when the leading field has more digits than the output type allows.
    void CheckSumLeadingPrecision(std::uint32_t in_leadingField, const Support::SqlTypeMetadata& in_outputMetadata);

    /// SUM's state: the running sum in the accumulator type, and whether any non-NULL value
    /// was added.
    template <typename R>
    struct SumAggrFnState
    {
        R m_sum;
        bool m_hasValue;
    };

    /// SUM of an interval with a seconds field: the addition needs the operand's fractional
    /// precision, which every state of one aggregate carries alike.
    template <typename T>
    struct SumIntervalSecondFnState
    {
        T m_sum;
        std::uint16_t m_fracPrecision;
        bool m_hasValue;
    };

    /// SUM's accumulator over operands of type I: a BIGINT for the integers (the server's
    /// exact sum), a double for the floating types.
    template <typename I>
    using SumAccumulator = std::conditional_t<std::is_integral_v<I>, std::int64_t, double>;

    /// SE_ERR_ARITHMETIC_OVERFLOW_ERROR (22003): an integer sum beyond BIGINT.
    [[noreturn]] void ThrowSumOverflow();

    template <typename R>
    void WriteSumResult(const R& in_sum, ETDataRequest& io_request)
    {
        Support::SqlData* data = io_request.GetSqlData();
        std::memcpy(data->GetBuffer(), &in_sum, sizeof(R));
        if constexpr (!std::is_same_v<R, double> && !std::is_same_v<R, std::int64_t> &&
                      !std::is_same_v<R, Support::TDWExactNumericType>)
        {
            CheckSumLeadingPrecision(LeadingFieldOf(in_sum), *data->GetMetadata());
        }
        data->SetNull(false);
    }

    /// The states of SUM with accumulator R over operands of type I.
    template <typename R, typename I>
    struct SumFamily
    {
        using State = SumAggrFnState<R>;

        static State EmptyState(Support::SqlTypeMetadata*)
        {
            return State{R(), false};
        }

        static void Reset(State& io_state, Support::SqlTypeMetadata*)
        {
            io_state = State{R(), false};
        }

        static void Merge(const State& in_left, const State& in_right, State& io_result)
        {
            State result{in_left.m_sum, in_left.m_hasValue || in_right.m_hasValue};
            Add(result.m_sum, in_right.m_sum);
            io_result = result;
        }

        static void Retrieve(const State& in_state, ETDataRequest& io_request)
        {
            if (!in_state.m_hasValue)
            {
                io_request.GetSqlData()->SetNull(true);
                return;
            }
            WriteSumResult(in_state.m_sum, io_request);
        }

        static void Fold(State& io_state, const I& in_value)
        {
            io_state.m_hasValue = true;
            Add(io_state.m_sum, static_cast<R>(in_value));
        }

        static void Add(R& io_sum, const R& in_value)
        {
            if constexpr (std::is_same_v<R, double>)
            {
                io_sum = in_value + io_sum;
            }
            else if constexpr (std::is_same_v<R, std::int64_t>)
            {
                if (__builtin_add_overflow(io_sum, in_value, &io_sum))
                {
                    ThrowSumOverflow();
                }
            }
            else
            {
                io_sum += in_value;
            }
        }
    };

    /// The states of SUM over the intervals with seconds: the sum keeps the fraction's
    /// precision of the type.
    template <typename T>
    struct SumIntervalSecondFamily
    {
        using State = SumIntervalSecondFnState<T>;

        static State EmptyState(Support::SqlTypeMetadata* in_metadata)
        {
            return State{T(), static_cast<std::uint16_t>(in_metadata->GetPrecision()), false};
        }

        static void Reset(State& io_state, Support::SqlTypeMetadata*)
        {
            io_state.m_sum = T();
            io_state.m_hasValue = false;
        }

        static void Merge(const State& in_left, const State& in_right, State& io_result)
        {
            State result = io_result;
            result.m_sum = T();
            result.m_hasValue = false;
            if (in_left.m_hasValue || in_right.m_hasValue)
            {
                result.m_sum = in_left.m_sum.Add(in_right.m_sum, static_cast<std::int16_t>(in_left.m_fracPrecision));
                result.m_hasValue = true;
            }
            io_result = result;
        }

        static void Retrieve(const State& in_state, ETDataRequest& io_request)
        {
            if (!in_state.m_hasValue)
            {
                io_request.GetSqlData()->SetNull(true);
                return;
            }
            WriteSumResult(in_state.m_sum, io_request);
        }

        static void Fold(State& io_state, const T& in_value)
        {
            io_state.m_hasValue = true;
            io_state.m_sum = io_state.m_sum.Add(in_value, static_cast<std::int16_t>(io_state.m_fracPrecision));
        }
    };

    /// What the two SUM forms share: a hash aggregate over fixed-size states that the
    /// family makes, folds, merges and reads out.
    template <typename Input, typename Family>
    class ETFixedStateSumHashAggrFn : public ETHashAggregateFn
    {
    public:
        using State = typename Family::State;

        ETFixedStateSumHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier) :
            ETHashAggregateFn(in_metadata, SE_FUNCT_SUM, in_setQuantifier, false)
        {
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
            return std::make_unique<ETFixedStateManager<State, Family>>(m_metadata);
        }

        std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) override
        {
            return std::make_unique<ETFixedStateUpdater<State, Input, Family>>(std::move(in_operand), m_metadata);
        }
    };

    /// SUM with accumulator R over operands of type I: SumAccumulator<I> for the integer and
    /// floating types, TDWExactNumericType for exact numerics, the interval itself for the
    /// intervals without seconds (added with the checked in-place sum).
    template <typename R, typename I>
    class ETSumHashAggrFn final : public ETFixedStateSumHashAggrFn<I, SumFamily<R, I>>
    {
    public:
        using Family = SumFamily<R, I>;

        using ETFixedStateSumHashAggrFn<I, SumFamily<R, I>>::ETFixedStateSumHashAggrFn;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSumHashAggrFn");
        }
    };

    /// SUM of INTERVAL SECOND, DAY TO SECOND, HOUR TO SECOND and MINUTE TO SECOND.
    template <typename T>
    class ETSumIntervalSecondHashAggrFn final : public ETFixedStateSumHashAggrFn<T, SumIntervalSecondFamily<T>>
    {
    public:
        using Family = SumIntervalSecondFamily<T>;

        using ETFixedStateSumHashAggrFn<T, SumIntervalSecondFamily<T>>::ETFixedStateSumHashAggrFn;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSumIntervalSecondHashAggrFn");
        }
    };
}
