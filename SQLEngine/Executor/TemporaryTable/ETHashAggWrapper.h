#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/MemoryManager.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"
#include "SQLEngine/Executor/TemporaryTable/ETAggStateAllocator.h"
#include "tools/ValRef.h"
#include "tools/rowform.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IMemoryContext;
}

namespace Kelvo::Support
{
    class ISortKeyGetter;
}

namespace Kelvo::SQLEngine
{
    class ETHashAggrFnWrapper;
    class ETHashMap;
    class ETRelationalExpr;

    /// The storage side of GROUP BY by hashing: reads every row of its operand, turns the
    /// grouping values into one binary key (per key column a flag byte, then the value's
    /// sort key), folds the row into its group's aggregate states in an ETHashMap, and then
    /// hands the groups back one by one. Output columns: the key columns, then one column
    /// per aggregate.
    ///
    /// Each aggregate comes as its wrapper: the wrapper's function gives the state size and
    /// alignment, its constructed private state seeds every new group, its updater folds the
    /// current row in and its state manager merges and reads states.
    class ETHashAggWrapper
    {
    public:
        static constexpr std::uint8_t Null_Flag = 0;
        static constexpr std::uint8_t NonNullNonEmpty_Flag = 1;
        static constexpr std::uint8_t NonNullEmpty_Flag = 2;

        static constexpr std::uint32_t INITIAL_KEY_BUFFER_SIZE = 256;

        /// in_columns: the output columns (keys first); the key columns' values are read from
        /// the operand's columns 0 to key count - 1. The concrete wrappers make the map.
        ETHashAggWrapper(
            std::uint16_t in_keyColumnCnt,
            std::uint16_t in_aggregateColumnCnt,
            const DSI::IColumns* in_columns,
            ETRelationalExpr* in_operand,
            std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions);

        ETHashAggWrapper(const ETHashAggWrapper&) = delete;
        ETHashAggWrapper& operator=(const ETHashAggWrapper&) = delete;

        virtual ~ETHashAggWrapper();

        /// The first call reads the whole operand; then the next group.
        bool MoveToNextRow();

        /// A grouping value or aggregate result of the current group; true when more data
        /// remains.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request);

        /// Forgets the groups; the next move reads the operand again.
        void Reset();

        ETHashMap& GetHashMap() const
        {
            return *m_hashMap;
        }

    protected:
        virtual void FillEntryValsForCurrRow(std::vector<ETDataRequest>& io_requests);

        virtual bool RetrieveAggregateData(std::uint16_t in_column, ETDataRequest& io_request);

        virtual void PrepareStateData()
        {
        }

        void BuildHashMap();

        void ReserveKeyBuffer(std::uint64_t in_needed);

        const DSI::IColumns* m_columns;
        std::uint16_t m_aggregateColumnCnt;
        rowform* m_rowForm = nullptr;
        std::unique_ptr<ETHashMap> m_hashMap;
        std::vector<ETHashAggrFnWrapper*> m_aggregateFunctions;
        std::uint32_t m_rowAlignment = 1;
        ETAggStateAllocator m_stateAllocator;
        std::uint16_t m_keyColumnCnt;
        ETAggStateAllocator* m_currentAllocator = nullptr;
        std::vector<ValRef> m_currentRow;
        ETRelationalExpr* m_operand;
        /// The statement's cancel flag (null without a memory context): the build of the map
        /// passes a cancellation point per input row, as the input may be a scan that has none.
        const std::atomic<bool>* m_isCanceled = nullptr;
        bool m_filled = false;
        std::vector<ValRef> m_entryValues;
        std::vector<std::unique_ptr<Support::ISortKeyGetter>> m_sortKeyGetters;
        /// Per grouping column: whether the group shows the value as its first row held it
        /// (narrow and wide character values, whose key drops what the collation ignores: trailing blanks).
        std::vector<bool> m_isKeptAsRead;
        std::vector<std::uint32_t> m_keyPartLengths;
        std::unique_ptr<std::uint8_t[]> m_keyBuffer;
        std::uint32_t m_keyBufferCapacity = 0;
        std::vector<ValRef> m_payloads;
        std::vector<ETHashAggregateFn::AggrFnStateManager*> m_stateManagers;
    };

    /// The wrapper of aggregates whose states all have a fixed size (kept in the rows); an
    /// aggregate with variable-length states is refused (SEInvalidArgumentException).
    class ETHashAggWrapperFixedLengAggState final : public ETHashAggWrapper
    {
    public:
        ETHashAggWrapperFixedLengAggState(
            std::uint16_t in_keyColumnCnt,
            std::uint16_t in_aggregateColumnCnt,
            const DSI::IColumns* in_columns,
            DSI::IMemoryContext* in_context,
            ETRelationalExpr* in_operand,
            std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions,
            DSI::MemoryManager& in_memory = DSI::MemoryManager::GetInstance());
    };

    class ETHashMapVarLengAggState;

    /// The wrapper used when some aggregate keeps variable-length states: those live in the
    /// wrapper's state allocator, and the map spills after any row for which the allocator
    /// was refused memory.
    class ETHashAggWrapperVarLengAggState final : public ETHashAggWrapper
    {
    public:
        ETHashAggWrapperVarLengAggState(
            std::uint16_t in_keyColumnCnt,
            std::uint16_t in_aggregateColumnCnt,
            const DSI::IColumns* in_columns,
            DSI::IMemoryContext* in_context,
            ETRelationalExpr* in_operand,
            std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions,
            DSI::MemoryManager& in_memory = DSI::MemoryManager::GetInstance());

    protected:
        void FillEntryValsForCurrRow(std::vector<ETDataRequest>& io_requests) override;

    private:
        ETHashMapVarLengAggState* m_varLengMap = nullptr;
    };
}
