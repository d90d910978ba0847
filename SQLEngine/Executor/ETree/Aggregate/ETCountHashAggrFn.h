#pragma once

#include <cstdint>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETFixedStateManager.h"

namespace Kelvo::SQLEngine
{
    /// COUNT's state: the number of rows counted.
    struct CountAggrFnState
    {
        std::uint64_t m_count;
    };

    /// How COUNT states start, merge and read out.
    struct CountAggrFnFamily
    {
        static CountAggrFnState EmptyState(Support::SqlTypeMetadata*)
        {
            return CountAggrFnState{0};
        }

        static void Reset(CountAggrFnState& io_state, Support::SqlTypeMetadata*)
        {
            io_state.m_count = 0;
        }

        /// std::runtime_error when the sum passes 2^64 - 1 (the result is left as it was).
        static void Merge(const CountAggrFnState& in_left, const CountAggrFnState& in_right, CountAggrFnState& io_result);

        /// COUNT is never NULL: the NULL flag is left alone.
        static void Retrieve(const CountAggrFnState& in_state, ETDataRequest& io_request);

        /// Adds one; std::runtime_error at 2^64 - 1, which the count keeps.
        static void CheckedIncrement(std::uint64_t& io_count);

        /// The sum of two counts; std::runtime_error when it passes 2^64 - 1.
        static std::uint64_t CheckedSum(std::uint64_t in_left, std::uint64_t in_right);
    };

    class CountAggrFnStateManager : public ETFixedStateManager<CountAggrFnState, CountAggrFnFamily>
    {
    public:
        using ETFixedStateManager::ETFixedStateManager;
    };

    /// COUNT(expr) (kind 1) counts the rows whose operand is not NULL; COUNT(*) (kind 2)
    /// counts every row and reads nothing.
    template <int Kind>
    class CountAggrFnStateUpdater : public ETHashAggregateFn::AggrFnStateUpdater
    {
    public:
        using ETHashAggregateFn::AggrFnStateUpdater::AggrFnStateUpdater;

        void UpdateState(IAggStateAllocator*, void* io_state) override
        {
            KELVO_ASSERT(io_state);
            if constexpr (1 == Kind)
            {
                if (!FetchOperand())
                {
                    return;
                }
            }
            CountAggrFnFamily::CheckedIncrement(static_cast<CountAggrFnState*>(io_state)->m_count);
        }
    };

    /// COUNT(expr) for Kind 1 (made with the operand's metadata), COUNT(*) for Kind 2 (made
    /// without).
    template <int Kind>
    class ETCountHashAggrFn final :
        public ETFixedStateHashAggrFn<CountAggrFnState, CountAggrFnStateManager, CountAggrFnStateUpdater<Kind>>
    {
        static_assert((1 == Kind) || (2 == Kind), "COUNT(expr) or COUNT(*)");

    public:
        ETCountHashAggrFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_setQuantifier) :
            ETFixedStateHashAggrFn<CountAggrFnState, CountAggrFnStateManager, CountAggrFnStateUpdater<Kind>>(
                (1 == Kind) ? in_metadata : nullptr,
                (1 == Kind) ? SE_FUNCT_COUNT : SE_FUNCT_COUNT_STAR,
                in_setQuantifier,
                false)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCountHashAggrFn");
        }
    };
}
