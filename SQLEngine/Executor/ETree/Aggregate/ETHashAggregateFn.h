#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class IAggStateAllocator;

    /// An aggregate evaluated by folding rows into byte-copied states that it does not own:
    /// a stateless description (function id, operand type, state size and alignment) that
    /// makes a state manager and a state updater. The hash aggregation keeps one state per
    /// group in its rows; ETHashAggrFnWrapper keeps one private state.
    class ETHashAggregateFn : public ETNode
    {
    public:
        /// Constructs, resets, destroys and merges states and turns a state into the result.
        class AggrFnStateManager
        {
        public:
            explicit AggrFnStateManager(Support::SqlTypeMetadata* in_metadata) : m_metadata(in_metadata)
            {
            }

            virtual ~AggrFnStateManager() = default;

            /// Initialises raw memory to the empty state.
            virtual void ConstructState(void* io_state) = 0;

            virtual void DestroyState(IAggStateAllocator* io_allocator, void* io_state) = 0;

            /// Writes into io_resultState the state that aggregating the rows of both inputs
            /// gives. The result may be one of the inputs: both are read before it is written.
            virtual void MergeState(
                IAggStateAllocator* io_leftAllocator,
                const void* in_leftState,
                IAggStateAllocator* io_rightAllocator,
                const void* in_rightState,
                IAggStateAllocator* io_resultAllocator,
                void* io_resultState) = 0;

            virtual void ResetState(IAggStateAllocator* io_allocator, void* io_state) = 0;

            /// Writes the result (value or NULL) into the request's SqlData; false: no more
            /// data.
            virtual bool RetrieveDataFromState(IAggStateAllocator* io_allocator, ETDataRequest& io_request, const void* in_state) = 0;

        protected:
            Support::SqlTypeMetadata* m_metadata;
        };

        /// Reads the operand's current value and folds it into a state.
        class AggrFnStateUpdater
        {
        public:
            /// The request is made for the operand's type (whole values) when there is one.
            AggrFnStateUpdater(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata);

            virtual ~AggrFnStateUpdater();

            virtual void UpdateState(IAggStateAllocator* io_allocator, void* io_state) = 0;

            /// The expression the updater reads.
            virtual ETValueExpr* GetOperand()
            {
                return m_operand.Get();
            }

        protected:
            /// Fetches the operand's current value; true when it is not NULL.
            bool FetchOperand();

            void* GetInputBuffer() const;

            ETValueExprPtr m_operand;
            Support::SqlTypeMetadata* m_metadata;
            ETDataRequest m_request;
        };

        ETHashAggregateFn(Support::SqlTypeMetadata* in_metadata, std::int32_t in_functionId, std::int32_t in_setQuantifier, bool in_isVariableLength);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_HASH_AGGR_FN;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// Has no children: SEInvalidOperationException.
        ETNode* GetChild(std::size_t in_index) override;

        std::int32_t GetSetQuantifier() const
        {
            return m_setQuantifier;
        }

        std::int32_t GetFunctionID() const
        {
            return m_functionId;
        }

        bool IsVariableLength() const
        {
            return m_isVariableLength;
        }

        Support::SqlTypeMetadata* GetArgumentMetadata() const
        {
            return m_metadata;
        }

        virtual std::uint32_t GetStateSize() const = 0;

        virtual std::uint32_t GetStateAlignment() const = 0;

        virtual std::unique_ptr<AggrFnStateManager> CreateStateManager() = 0;

        virtual std::unique_ptr<AggrFnStateUpdater> CreateStateUpdater(ETValueExprPtr in_operand) = 0;

    protected:
        Support::SqlTypeMetadata* m_metadata;
        std::int32_t m_functionId;
        std::int32_t m_setQuantifier;
        bool m_isVariableLength;
    };

    /// States are byte-copied between the rows of the hash map and its spill runs: each
    /// record must be trivially copyable and fit the alignment it declares.
    template <typename State>
    constexpr bool IsByteCopyableState()
    {
        return std::is_trivially_copyable_v<State> && (alignof(State) <= 8);
    }
}
