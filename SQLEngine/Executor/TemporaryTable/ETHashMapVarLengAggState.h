#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Executor/ETree/Aggregate/IAggStateAllocator.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedHashMapMerger.h"

namespace Kelvo::SQLEngine
{
    /// What a variable-length state keeps in its entry row: the handle of its bytes in the
    /// state allocator (0: none) and their size.
    struct ETVarLengStateRecord
    {
        std::uint64_t m_handle;
        std::uint32_t m_size;
    };

    /// In a run, the size written for a state that holds no allocation.
    inline constexpr std::uint32_t ET_NO_STATE_ALLOCATION = 0xFFFFFFFFU;

    /// The table of aggregates of which some keep variable-length states (character MAX and
    /// MIN) in the state allocator, referred to from the rows by handle. The allocator's
    /// soft limit grows through this table's memory token; when the memory manager refuses,
    /// the table spills after the current row (TriggerFlush).
    ///
    /// Run format: entry size (row length + 8 + the sum of 4 + state size), hash, row length,
    /// the row, then per state column its size and bytes.
    class ETHashMapVarLengAggState final : public ETHashMap, public AggStateMemoryListener
    {
    public:
        static constexpr std::uint64_t INITIAL_STATE_LIMIT = 1048576;
        static constexpr std::uint64_t MINIMUM_STATE_LIMIT = 65536;

        /// in_stateColumns: the row-form columns (from 1) of the variable-length states.
        ETHashMapVarLengAggState(
            const rowform* in_form,
            std::uint32_t in_rowAlignment,
            std::vector<std::uint32_t> in_stateColumns,
            std::unique_ptr<ETHashMapEntryMerger> in_entryMerger,
            ETAggStateAllocator* in_allocator,
            DSI::IMemoryContext* in_requester,
            DSI::MemoryManager& in_memory);

        ~ETHashMapVarLengAggState() override;

        std::uint64_t ExtendLimit(std::uint64_t in_shortfall) override;

        /// Spills when the state allocator was refused memory during the last row.
        void TriggerFlush();

        void ResetStates();

        std::uint64_t GetStateLimit() const
        {
            return m_stateLimit;
        }

    protected:
        void OnEmptied() override;

        void CreateMerger() override;

        void WriteRunEntry(ETHashMapRunWriter& io_writer, std::uint32_t in_hash, const std::uint8_t* in_row, std::uint32_t in_rowLength) override;

    private:
        std::vector<std::uint32_t> m_stateColumns;
        bool m_needsFlush = false;
        DSI::MemoryToken m_stateToken = nullptr;
        std::uint64_t m_stateLimit = INITIAL_STATE_LIMIT;
    };

    /// The merger of a table with variable-length states: each run's element keeps the states
    /// of its loaded entries in an allocator of its own.
    class ETSortedHashMapMergerVarLengAggState final : public ETSortedHashMapMerger
    {
    public:
        ETSortedHashMapMergerVarLengAggState(ETHashMapMergeSource in_source, std::vector<std::uint32_t> in_stateColumns, std::uint64_t in_stateLimit);

        /// Writes one entry in the variable-length run format, its states read from in_allocator.
        static void WriteVarLengEntry(
            ETHashMapRunWriter& io_writer,
            const rowform* in_form,
            const std::vector<std::uint32_t>& in_stateColumns,
            IAggStateAllocator& in_allocator,
            std::uint32_t in_hash,
            const std::uint8_t* in_row,
            std::uint32_t in_rowLength);

    protected:
        std::unique_ptr<HeapElement> MakeElement(const ETHashMapRun& in_run, std::uint32_t in_bufferSize) override;

        void WriteEntry(ETHashMapRunWriter& io_writer) override;

    private:
        class Element;

        std::vector<std::uint32_t> m_stateColumns;
        std::uint64_t m_stateLimit;
    };
}
