#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharAllocator.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// A hash aggregate used as a value expression over one private state (an ungrouped
    /// aggregate, or the template whose constructed state seeds every group of a hash
    /// aggregation).
    class ETHashAggrFnWrapper : public ETValueExpr
    {
    public:
        /// Takes the function; in_operand may be null for COUNT(*).
        ETHashAggrFnWrapper(std::unique_ptr<ETHashAggregateFn> in_function, ETValueExprPtr in_operand);

        ~ETHashAggrFnWrapper() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_HASH_AGGR_FN_WRAPPER;
        }

        std::size_t GetChildCount() const override;

        /// Index 0: the operand; any other: SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        void Close() override;

        bool IsOpen() const override;

        void Reset() override;

        void Open() override;

        bool RetrieveData(ETDataRequest& io_request) override;

        void Update() override;

        const ETHashAggrFnWrapper* GetAsHashAggrFnWrapper() const override
        {
            return this;
        }

        ETHashAggrFnWrapper* GetAsHashAggrFnWrapper() override
        {
            return this;
        }

        ETHashAggregateFn& GetFunction() const
        {
            return *m_function;
        }

        ETHashAggregateFn::AggrFnStateManager& GetStateManager() const
        {
            return *m_stateManager;
        }

        ETHashAggregateFn::AggrFnStateUpdater& GetStateUpdater() const
        {
            return *m_stateUpdater;
        }

        /// The constructed private state; new groups start as a byte copy of it. It must
        /// hold nothing in the embedded allocator: a copied handle would name an allocation
        /// of another allocator.
        const void* GetPrivateState() const
        {
            KELVO_ASSERT(!m_allocator.HasAllocation());
            return m_privateState.get();
        }

    private:
        std::unique_ptr<ETHashAggregateFn> m_function;
        std::unique_ptr<ETHashAggregateFn::AggrFnStateManager> m_stateManager;
        std::unique_ptr<ETHashAggregateFn::AggrFnStateUpdater> m_stateUpdater;
        std::uint32_t m_stateSize;
        std::unique_ptr<std::uint8_t[]> m_privateState;
        ETExtremeCharAllocator m_allocator;
    };
}
