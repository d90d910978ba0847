#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <cstring>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETFixedStateManager.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// MAX's or MIN's state: the extreme value so far, and whether any non-NULL value came.
    template <typename T>
    struct ExtremeAggrFnState
    {
        T m_value;
        bool m_hasValue;
    };

    /// MAX (IsMax) or MIN over one fixed-length value type, by the type's own ordering. The
    /// current value is kept only when it is strictly beyond the input; otherwise (greater
    /// input, equal) the input replaces it, and a merge of two valued states takes the right
    /// one in those cases. Floating values follow the server's order instead (see Beyond).
    template <typename T, bool IsMax>
    class ETExtremeHashAggrFn : public ETHashAggregateFn
    {
    public:
        using State = ExtremeAggrFnState<T>;

        /// Floating values in the server's order: NaN above every other value (+Inf too),
        /// both zeros equal. The kept value changes only for one strictly beyond it, so the
        /// first of equal values (0.0 before -0.0) stays, as on the server.
        static bool Beyond(const T& in_value, const T& in_current)
        {
            if constexpr (std::is_floating_point_v<T>)
            {
                if (std::isnan(in_value) || std::isnan(in_current))
                {
                    return IsMax ? (std::isnan(in_value) && !std::isnan(in_current))
                                 : (std::isnan(in_current) && !std::isnan(in_value));
                }
            }
            return IsMax ? (in_current < in_value) : (in_value < in_current);
        }

        static bool Keeps(const T& in_current, const T& in_other)
        {
            if constexpr (std::is_floating_point_v<T>)
            {
                return !Beyond(in_other, in_current);
            }
            else if constexpr (IsMax)
            {
                return in_current > in_other;
            }
            else
            {
                return in_current < in_other;
            }
        }

        struct Family
        {
            static State EmptyState(Support::SqlTypeMetadata*)
            {
                return State{T(), false};
            }

            static void Reset(State& io_state, Support::SqlTypeMetadata*)
            {
                io_state = State{T(), false};
            }

            static void Merge(const State& in_left, const State& in_right, State& io_result)
            {
                State result{T(), false};
                if (in_left.m_hasValue && in_right.m_hasValue)
                {
                    result = Keeps(in_left.m_value, in_right.m_value) ? in_left : in_right;
                }
                else if (in_left.m_hasValue)
                {
                    result = in_left;
                }
                else if (in_right.m_hasValue)
                {
                    result = in_right;
                }
                io_result = result;
            }

            static void Fold(State& io_state, const T& in_value)
            {
                if (!io_state.m_hasValue || !Keeps(io_state.m_value, in_value))
                {
                    io_state.m_value = in_value;
                    io_state.m_hasValue = true;
                }
            }

            static void Retrieve(const State& in_state, ETDataRequest& io_request)
            {
                Support::SqlData* data = io_request.GetSqlData();
                if (!in_state.m_hasValue)
                {
                    data->SetNull(true);
                    return;
                }
                std::memcpy(data->GetBuffer(), &in_state.m_value, sizeof(T));
                data->SetNull(false);
            }
        };

        class StateManager : public ETFixedStateManager<State, Family>
        {
        public:
            using ETFixedStateManager<State, Family>::ETFixedStateManager;
        };

        using StateUpdater = ETFixedStateUpdater<State, T, Family>;

        ETExtremeHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier) :
            ETHashAggregateFn(in_metadata, IsMax ? SE_FUNCT_MAX : SE_FUNCT_MIN, in_setQuantifier, false)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(IsMax ? "ETMaxHashAggrFn" : "ETMinHashAggrFn");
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
            return std::make_unique<StateManager>(m_metadata);
        }

        std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) override
        {
            return std::make_unique<StateUpdater>(std::move(in_operand), m_metadata);
        }
    };

    template <typename T>
    class ETMaxHashAggrFn final : public ETExtremeHashAggrFn<T, true>
    {
    public:
        using ETExtremeHashAggrFn<T, true>::ETExtremeHashAggrFn;
        using MaxAggrFnStateManager = typename ETExtremeHashAggrFn<T, true>::StateManager;
        using MaxAggrFnStateUpdater = typename ETExtremeHashAggrFn<T, true>::StateUpdater;
    };

    template <typename T>
    class ETMinHashAggrFn final : public ETExtremeHashAggrFn<T, false>
    {
    public:
        using ETExtremeHashAggrFn<T, false>::ETExtremeHashAggrFn;
        using MinAggrFnStateManager = typename ETExtremeHashAggrFn<T, false>::StateManager;
        using MinAggrFnStateUpdater = typename ETExtremeHashAggrFn<T, false>::StateUpdater;
    };
}
