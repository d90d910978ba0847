#pragma once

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
    /// AVG's state: how many non-NULL values were added, and their sum in the accumulator
    /// type. A count of 0 goes with a zero sum.
    template <typename R>
    struct AvgAggrFnState
    {
        std::uint64_t m_count;
        R m_sum;
    };

    /// AVG of an interval with a seconds field: the sum's addition and division need the
    /// operand's fractional precision, which every state of one aggregate carries alike.
    template <typename T>
    struct AvgIntervalSecondFnState
    {
        std::uint64_t m_count;
        T m_sum;
        std::uint16_t m_fracPrecision;
    };

    /// sum / count, rounded to in_scale for an exact numeric, truncated toward zero for an
    /// interval. The count is never 0 here: an empty sum reads as NULL before this.
    template <typename R>
    R AverageOf(const R& in_sum, std::uint64_t in_count, std::int16_t in_scale)
    {
        KELVO_ASSERT(0 != in_count);
        if constexpr (std::is_same_v<R, double>)
        {
            return in_sum / static_cast<double>(in_count);
        }
        else if constexpr (std::is_same_v<R, Support::TDWExactNumericType>)
        {
            R average = in_sum / in_count;
            average.Round(in_scale);
            return average;
        }
        else
        {
            return in_sum.Divide(in_count);
        }
    }

    /// How AVG states with accumulator R start, merge and read out.
    template <typename R>
    struct AvgAggrFnFamily
    {
        using State = AvgAggrFnState<R>;

        static State EmptyState(Support::SqlTypeMetadata*)
        {
            return State{0, R()};
        }

        static void Reset(State& io_state, Support::SqlTypeMetadata*)
        {
            io_state = State{0, R()};
        }

        static void Merge(const State& in_left, const State& in_right, State& io_result)
        {
            io_result = State{CountAggrFnFamily::CheckedSum(in_left.m_count, in_right.m_count), in_left.m_sum + in_right.m_sum};
        }

        static void Retrieve(const State& in_state, ETDataRequest& io_request)
        {
            if (0 == in_state.m_count)
            {
                io_request.GetSqlData()->SetNull(true);
                return;
            }
            const R average = AverageOf(in_state.m_sum, in_state.m_count, io_request.GetSqlData()->GetMetadata()->GetScale());
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &average, sizeof(R));
        }
    };

    template <typename R, typename I>
    struct AvgAggrFnFolder
    {
        /// Adds a value: converted to double for binary numbers, with the exact or interval
        /// addition otherwise. A failed addition leaves count and sum as they were.
        static void Fold(AvgAggrFnState<R>& io_state, const I& in_value)
        {
            R sum = io_state.m_sum;
            if constexpr (std::is_same_v<R, double>)
            {
                sum = static_cast<double>(in_value) + sum;
            }
            else
            {
                sum += in_value;
            }
            CountAggrFnFamily::CheckedIncrement(io_state.m_count);
            io_state.m_sum = sum;
        }
    };

    template <typename R, typename I>
    using AvgAggrFnStateUpdater = ETFixedStateUpdater<AvgAggrFnState<R>, I, AvgAggrFnFolder<R, I>>;

    template <typename R, typename I>
    class AvgAggrFnStateManager : public ETFixedStateManager<AvgAggrFnState<R>, AvgAggrFnFamily<R>>
    {
    public:
        using ETFixedStateManager<AvgAggrFnState<R>, AvgAggrFnFamily<R>>::ETFixedStateManager;
    };

    /// AVG with accumulator and result R over operands of type I: double for every integer
    /// and floating type, TDWExactNumericType for exact numerics (rounded to the output's
    /// scale), the interval itself for the intervals without seconds (divided with
    /// truncation toward zero).
    template <typename R, typename I>
    class ETAvgHashAggrFn final :
        public ETFixedStateHashAggrFn<AvgAggrFnState<R>, AvgAggrFnStateManager<R, I>, AvgAggrFnStateUpdater<R, I>>
    {
        using Base = ETFixedStateHashAggrFn<AvgAggrFnState<R>, AvgAggrFnStateManager<R, I>, AvgAggrFnStateUpdater<R, I>>;

    public:
        using State = AvgAggrFnState<R>;

        ETAvgHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier) :
            Base(in_metadata, SE_FUNCT_AVG, in_setQuantifier, false)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAvgHashAggrFn");
        }
    };

    /// How AVG states of an interval with seconds start, merge and read out.
    template <typename T>
    struct AvgIntervalSecondFnFamily
    {
        using State = AvgIntervalSecondFnState<T>;

        static State EmptyState(Support::SqlTypeMetadata* in_metadata)
        {
            return State{0, T(), static_cast<std::uint16_t>(in_metadata->GetPrecision())};
        }

        static void Reset(State& io_state, Support::SqlTypeMetadata*)
        {
            io_state.m_count = 0;
            io_state.m_sum = T();
        }

        /// The sum takes the left state's fractional precision; the result keeps its own.
        static void Merge(const State& in_left, const State& in_right, State& io_result)
        {
            State result = io_result;
            result.m_count = CountAggrFnFamily::CheckedSum(in_left.m_count, in_right.m_count);
            result.m_sum = in_left.m_sum.Add(in_right.m_sum, static_cast<std::int16_t>(in_left.m_fracPrecision));
            io_result = result;
        }

        /// The addition uses the state's fractional precision; a failed addition leaves the
        /// state as it was.
        static void Fold(State& io_state, const T& in_value)
        {
            const T sum = io_state.m_sum.Add(in_value, static_cast<std::int16_t>(io_state.m_fracPrecision));
            CountAggrFnFamily::CheckedIncrement(io_state.m_count);
            io_state.m_sum = sum;
        }

        static void Retrieve(const State& in_state, ETDataRequest& io_request)
        {
            if (0 == in_state.m_count)
            {
                io_request.GetSqlData()->SetNull(true);
                return;
            }
            KELVO_ASSERT(0 != in_state.m_count);
            const T average = in_state.m_sum.DoDivide(in_state.m_count, static_cast<std::int16_t>(in_state.m_fracPrecision));
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &average, sizeof(T));
        }
    };

    template <typename T>
    using AvgIntervalSecondFnStateUpdater = ETFixedStateUpdater<AvgIntervalSecondFnState<T>, T, AvgIntervalSecondFnFamily<T>>;

    template <typename T>
    class AvgIntervalSecondFnStateManager : public ETFixedStateManager<AvgIntervalSecondFnState<T>, AvgIntervalSecondFnFamily<T>>
    {
    public:
        using ETFixedStateManager<AvgIntervalSecondFnState<T>, AvgIntervalSecondFnFamily<T>>::ETFixedStateManager;
    };

    /// AVG of INTERVAL SECOND, DAY TO SECOND, HOUR TO SECOND and MINUTE TO SECOND: whole
    /// seconds and the scaled remainder are divided with truncation.
    template <typename T>
    class ETAvgIntervalSecondHashAggrFn final :
        public ETFixedStateHashAggrFn<AvgIntervalSecondFnState<T>, AvgIntervalSecondFnStateManager<T>, AvgIntervalSecondFnStateUpdater<T>>
    {
        using Base = ETFixedStateHashAggrFn<AvgIntervalSecondFnState<T>, AvgIntervalSecondFnStateManager<T>, AvgIntervalSecondFnStateUpdater<T>>;

    public:
        using State = AvgIntervalSecondFnState<T>;

        ETAvgIntervalSecondHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier) :
            Base(in_metadata, SE_FUNCT_AVG, in_setQuantifier, false)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAvgIntervalSecondHashAggrFn");
        }
    };
}
