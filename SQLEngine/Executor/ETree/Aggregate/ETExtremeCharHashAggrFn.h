#pragma once

#include <cstdint>
#include <memory>

#include "DSI/ICollator.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"

namespace Kelvo::SQLEngine
{
    class AEValueExpr;

    /// Orders byte strings as unsigned bytes, a proper prefix before the longer string; no
    /// byte is ignored (binary values keep trailing spaces and tabs significant).
    class ETByteOrderCollator final : public DSI::ICollator
    {
    public:
        std::int32_t Compare(const void* in_string1, std::uint32_t in_length1, const void* in_string2, std::uint32_t in_length2) override;
    };

    /// MAX's or MIN's state over values of any length: the allocator handle of the current
    /// extreme's bytes (0: no value yet) and their length. An empty value has a handle.
    struct ExtremeCharAggrFnState
    {
        std::uint64_t m_handle;
        std::uint32_t m_length;
    };

    /// MAX or MIN (by the function id) over character or binary values, ordered by a
    /// collator; the state keeps the extreme's bytes in the state allocator passed with it.
    /// Of equal values an update keeps the current one and a merge takes the right one.
    class ETExtremeCharHashAggrFn final : public ETHashAggregateFn
    {
    public:
        /// Holds the current extreme of each state; a merge moves the winner's allocation
        /// into the result and zeroes the handle in the state it came from, so that exactly
        /// one state owns each allocation.
        class ExtremeCharAggrFnStateManager : public AggrFnStateManager
        {
        public:
            ExtremeCharAggrFnStateManager(Support::SqlTypeMetadata* in_metadata, std::int32_t in_functionId, DSI::ICollator& in_collator);

            void ConstructState(void* io_state) override;

            void DestroyState(IAggStateAllocator* io_allocator, void* io_state) override;

            void MergeState(
                IAggStateAllocator* io_leftAllocator,
                const void* in_leftState,
                IAggStateAllocator* io_rightAllocator,
                const void* in_rightState,
                IAggStateAllocator* io_resultAllocator,
                void* io_resultState) override;

            void ResetState(IAggStateAllocator* io_allocator, void* io_state) override;

            bool RetrieveDataFromState(IAggStateAllocator* io_allocator, ETDataRequest& io_request, const void* in_state) override;

        private:
            std::int32_t m_functionId;
            DSI::ICollator& m_collator;
        };

        class ExtremeCharAggrFnStateUpdater : public AggrFnStateUpdater
        {
        public:
            ExtremeCharAggrFnStateUpdater(
                ETValueExprPtr in_operand,
                Support::SqlTypeMetadata* in_metadata,
                std::int32_t in_functionId,
                DSI::ICollator& in_collator);

            /// Reads the value's buffer and length afresh for every row: a variable-length
            /// holder may move its bytes between rows.
            void UpdateState(IAggStateAllocator* io_allocator, void* io_state) override;

        private:
            std::int32_t m_functionId;
            DSI::ICollator& m_collator;
        };

        /// Character operands: the metadata and collation of the aggregate's expression (a
        /// missing collation or collator is an assertion failure).
        ETExtremeCharHashAggrFn(std::int32_t in_functionID, const AEValueExpr& in_expression);

        /// Any operand with the collator given (binary operands: ETByteOrderCollator).
        ETExtremeCharHashAggrFn(std::int32_t in_functionID, Support::SqlTypeMetadata* in_metadata, std::unique_ptr<DSI::ICollator> in_collator);

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetStateSize() const override
        {
            return sizeof(ExtremeCharAggrFnState);
        }

        std::uint32_t GetStateAlignment() const override
        {
            return alignof(ExtremeCharAggrFnState);
        }

        std::unique_ptr<AggrFnStateManager> CreateStateManager() override;

        std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) override;

    private:
        std::unique_ptr<DSI::ICollator> m_collator;
    };
}
