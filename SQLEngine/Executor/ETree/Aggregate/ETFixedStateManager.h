#pragma once

#include <cstring>
#include <new>

#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// The state manager part every fixed-size family shares: states are plain records that
    /// own nothing, so construction and reset build the family's empty record, destruction
    /// releases nothing, and a merge reads both inputs into locals before it writes the
    /// result (the hash map merges a spilled group into its left input).
    template <typename State, typename Family>
    class ETFixedStateManager : public ETHashAggregateFn::AggrFnStateManager
    {
        static_assert(IsByteCopyableState<State>(), "states are byte-copied between rows and runs");

    public:
        using ETHashAggregateFn::AggrFnStateManager::AggrFnStateManager;

        void ConstructState(void* io_state) override
        {
            KELVO_ASSERT(io_state);
            // Padding bytes too are defined: states are copied byte by byte into spill files.
            std::memset(io_state, 0, sizeof(State));
            new (io_state) State(Family::EmptyState(m_metadata));
        }

        void DestroyState(IAggStateAllocator*, void* io_state) override
        {
            KELVO_ABORT_ASSERT(io_state);
        }

        void ResetState(IAggStateAllocator*, void* io_state) override
        {
            KELVO_ASSERT(io_state);
            Family::Reset(*static_cast<State*>(io_state), m_metadata);
        }

        void MergeState(
            IAggStateAllocator*,
            const void* in_leftState,
            IAggStateAllocator*,
            const void* in_rightState,
            IAggStateAllocator*,
            void* io_resultState) override
        {
            KELVO_ASSERT(in_leftState);
            KELVO_ASSERT(in_rightState);
            KELVO_ASSERT(io_resultState);
            State left;
            State right;
            State result;
            std::memcpy(&left, in_leftState, sizeof(State));
            std::memcpy(&right, in_rightState, sizeof(State));
            std::memcpy(&result, io_resultState, sizeof(State));
            Family::Merge(left, right, result);
            std::memcpy(io_resultState, &result, sizeof(State));
        }

        bool RetrieveDataFromState(IAggStateAllocator*, ETDataRequest& io_request, const void* in_state) override
        {
            KELVO_ASSERT(in_state);
            State state;
            std::memcpy(&state, in_state, sizeof(State));
            Family::Retrieve(state, io_request);
            return false;
        }
    };

    /// The state updater part of a fixed-size family: reads each non-NULL operand value as an
    /// I through the request's buffer, taken once (it stays in place for the updater's
    /// life), and lets the family fold it into the state.
    template <typename State, typename I, typename Family>
    class ETFixedStateUpdater : public ETHashAggregateFn::AggrFnStateUpdater
    {
    public:
        ETFixedStateUpdater(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata) :
            AggrFnStateUpdater(std::move(in_operand), in_metadata),
            m_inputBuffer(GetInputBuffer())
        {
        }

        void UpdateState(IAggStateAllocator*, void* io_state) override
        {
            KELVO_ASSERT(io_state);
            if (!FetchOperand())
            {
                return;
            }
            I value;
            std::memcpy(&value, m_inputBuffer, sizeof(I));
            Family::Fold(*static_cast<State*>(io_state), value);
        }

    private:
        const void* m_inputBuffer;
    };

    /// The function object part of a fixed-size family: state size and alignment of the
    /// record, the family's manager and updater.
    template <typename State, typename Manager, typename Updater>
    class ETFixedStateHashAggrFn : public ETHashAggregateFn
    {
    public:
        using ETHashAggregateFn::ETHashAggregateFn;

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
            return std::make_unique<Manager>(m_metadata);
        }

        std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) override
        {
            return std::make_unique<Updater>(std::move(in_operand), m_metadata);
        }
    };
}
