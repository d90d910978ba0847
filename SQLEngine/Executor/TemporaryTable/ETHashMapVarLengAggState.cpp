/*
 * Keeps variable-length aggregate states outside the fixed entry rows and carries them through
 * spilling and merging. While rows are aggregated, the state allocator asks the table for more
 * room through ExtendLimit; a refusal only sets a flag, and TriggerFlush later spills the table.
 * Spilling writes each row followed by its state bytes, since a handle means nothing outside its
 * allocator. On the way back, a run element copies the row, recreates its states in a private
 * allocator and patches the new handles into the row. Table and merger share one entry writer,
 * which must stay in step with PlaceEntry.
 */
#include "SQLEngine/Executor/TemporaryTable/ETHashMapVarLengAggState.h"

#include <cstring>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETAggStateAllocator.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        std::uint32_t ReadUInt32LE(const std::uint8_t* in_bytes)
        {
            // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would
            // not fit a signed int. Bytes 01 02 00 00 give 1 + 512 = 513.
            return static_cast<std::uint32_t>(in_bytes[0]) | (static_cast<std::uint32_t>(in_bytes[1]) << 8) |
                (static_cast<std::uint32_t>(in_bytes[2]) << 16) | (static_cast<std::uint32_t>(in_bytes[3]) << 24);
        }

        ETVarLengStateRecord ReadRecord(const rowform* in_form, const std::uint8_t* in_row, std::uint32_t in_column)
        {
            const ValRef column = rowform_col(in_form, in_row, in_column);
            KELVO_ASSERT(column.leng >= static_cast<std::intptr_t>(sizeof(ETVarLengStateRecord)));
            // Copied out rather than cast, so the column needs no particular alignment within the
            // row.
            ETVarLengStateRecord record;
            std::memcpy(&record, column.data, sizeof(record));
            return record;
        }
    }

    ETHashMapVarLengAggState::ETHashMapVarLengAggState(
        const rowform* in_form,
        std::uint32_t in_rowAlignment,
        std::vector<std::uint32_t> in_stateColumns,
        std::unique_ptr<ETHashMapEntryMerger> in_entryMerger,
        ETAggStateAllocator* in_allocator,
        DSI::IMemoryContext* in_requester,
        DSI::MemoryManager& in_memory) :
        ETHashMap(in_form, in_rowAlignment, std::move(in_entryMerger), in_allocator, in_requester, in_memory),
        m_stateColumns(std::move(in_stateColumns))
    {
        // The states have a token of their own, apart from the memory of the row buffer, so their
        // limit can grow and be released separately.
        m_stateToken = m_memory.GetUniqueMemoryToken();
        // As for the row buffer: a smaller first limit when memory is short.
        while (!m_memory.TryAllocate(m_requester, m_stateToken, m_stateLimit))
        {
            // The tries run 1048576, 524288, 262144, 131072, 65536; the next half, 32768, is below
            // the minimum and ends in the error.
            m_stateLimit /= 2;
            if (m_stateLimit < MINIMUM_STATE_LIMIT)
            {
                // The destructor does not run when the constructor throws, so the token has to be
                // given back here.
                m_memory.ReleaseMemoryToken(m_stateToken);
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_HASHAGG_INSUFFICIENT_MEMORY));
            }
        }
        // Done last, so that the allocator starts with a limit the memory manager has already
        // granted.
        m_allocator->Reset(this, m_stateLimit);
    }

    ETHashMapVarLengAggState::~ETHashMapVarLengAggState()
    {
        // The merger's elements divide up m_stateLimit, so they go before that memory is released
        // below.
        m_merger.reset();
        // The allocator is not owned and may outlive the table; this removes its pointer to the
        // listener being destroyed.
        m_allocator->Reset(nullptr, 0);
        m_memory.ReleaseBlock(m_stateToken, m_stateLimit);
        m_memory.ReleaseMemoryToken(m_stateToken);
    }

    // Answers the allocator with the limit now in force; an unchanged value means refusal. It runs
    // in the middle of an allocation, so it must not spill here: that would reset the allocator
    // while it is in use.
    std::uint64_t ETHashMapVarLengAggState::ExtendLimit(std::uint64_t in_shortfall)
    {
        const std::uint64_t target = m_stateLimit + in_shortfall;
        // The whole new limit, not just the increase, is held to a tenth of the available memory.
        // With 20000000 bytes available the cap is 2000000, so a limit of 1048576 with a shortfall
        // of 1000000 (target 2048576) is refused.
        const auto cap = static_cast<std::uint64_t>(0.1 * static_cast<double>(m_memory.GetAvailableMemory()));
        if (target > cap)
        {
            m_needsFlush = true;
            return m_stateLimit;
        }
        const std::uint64_t grown = GrowWithinCap(m_stateLimit, target, cap);
        if (grown > m_stateLimit)
        {
            // Only the difference is requested, as the token already holds m_stateLimit bytes. The
            // member changes after the grant, which keeps it equal to what the destructor
            // releases.
            if (!m_memory.TryAllocate(m_requester, m_stateToken, grown - m_stateLimit))
            {
                m_needsFlush = true;
                return m_stateLimit;
            }
            m_stateLimit = grown;
        }
        return m_stateLimit;
    }

    void ETHashMapVarLengAggState::ResetStates()
    {
        // The limit reached so far is kept; only the contents and the pending flush are dropped.
        // All handles given out before this call become invalid.
        m_needsFlush = false;
        m_allocator->Reset(this, m_stateLimit);
    }

    void ETHashMapVarLengAggState::TriggerFlush()
    {
        // To be called between rows, when no state is being updated, since a spill invalidates the
        // handles in the table.
        if (!m_needsFlush)
        {
            return;
        }
        KELVO_TRACE(1, "VAR flush ElementCount: %u, buffer size: %llu", m_count, static_cast<unsigned long long>(m_stateLimit));
        Spill();
    }

    void ETHashMapVarLengAggState::OnEmptied()
    {
        // The entries' states went into a run with them, or are dropped with the table.
        ResetStates();
    }

    void ETHashMapVarLengAggState::WriteRunEntry(
        ETHashMapRunWriter& io_writer,
        std::uint32_t in_hash,
        const std::uint8_t* in_row,
        std::uint32_t in_rowLength)
    {
        ETSortedHashMapMergerVarLengAggState::WriteVarLengEntry(io_writer, m_form, m_stateColumns, *m_allocator, in_hash, in_row, in_rowLength);
    }

    void ETHashMapVarLengAggState::CreateMerger()
    {
        // Every state in memory was flushed with its entry.
        m_allocator->Reset(nullptr, 0);
        // The row buffer is given up before the merger is built, so its memory is available to the
        // merger. The state token stays reserved, because the merger's elements work within the
        // same m_stateLimit.
        ReleaseRowBuffer();
        m_merger = std::make_unique<ETSortedHashMapMergerVarLengAggState>(MergeSource(), m_stateColumns, m_stateLimit);
    }

    /// A run's element with the states of its loaded entries in an allocator of its own;
    /// once that allocator passes its share of the state limit, the fill stops.
    class ETSortedHashMapMergerVarLengAggState::Element final : public HeapElement, public AggStateMemoryListener
    {
    public:
        // in_stateLimit is this element's share, not the limit of the whole merge.
        Element(ETSortedHashMapMergerVarLengAggState& in_merger, const ETHashMapRun& in_run, std::uint32_t in_bufferSize, std::uint64_t in_stateLimit) :
            HeapElement(in_merger, in_run, in_bufferSize),
            m_owner(in_merger),
            m_stateLimit(in_stateLimit)
        {
            m_allocator.Reset(this, m_stateLimit);
        }

        ETAggStateAllocator* GetAllocator() override
        {
            return &m_allocator;
        }

        std::uint64_t ExtendLimit(std::uint64_t) override
        {
            // The limit never grows here. The flag lets PlaceEntry finish the current entry and
            // then report that it is full, so one entry can take the allocator past its share.
            m_full = true;
            return m_stateLimit;
        }

    protected:
        void BeginRefill() override
        {
            // This drops the states of the previous fill, so rows loaded earlier must no longer be
            // in use.
            m_allocator.Reset(this, m_stateLimit);
            m_full = false;
        }

        Placed PlaceEntry(const std::uint8_t* in_entry, std::uint32_t in_entrySize) override
        {
            // in_entrySize does not count its own 4 bytes. The hash at offset 4 and the row length
            // at offset 8 make up the 8 bytes required here, and they also keep the subtraction
            // below from wrapping.
            if (in_entrySize < 8)
            {
                ThrowCorrupted();
            }
            const std::uint32_t rowLength = ReadUInt32LE(in_entry + 8);
            if (rowLength > in_entrySize - 8)
            {
                ThrowCorrupted();
            }
            // Reserved before any state is created, so an entry that finds no room leaves nothing
            // behind in the allocator.
            std::uint8_t* row = ReserveRow(ReadUInt32LE(in_entry + 4), rowLength);
            if (nullptr == row)
            {
                return Placed::NoRoom;
            }
            std::memcpy(row, in_entry + 12, rowLength);
            // The row comes from a run, so it is checked before rowform_col relies on its layout
            // to find columns.
            CheckRow(row, rowLength);
            // Offsets count from the size field, hence 12 bytes before the row and an end of 4 +
            // entry size. They are 64-bit so that adding a 32-bit size from the run cannot wrap.
            std::uint64_t position = 12 + static_cast<std::uint64_t>(rowLength);
            const std::uint64_t end = 4 + static_cast<std::uint64_t>(in_entrySize);
            for (const std::uint32_t column : m_owner.m_stateColumns)
            {
                if (position + 4 > end)
                {
                    ThrowCorrupted();
                }
                const std::uint32_t size = ReadUInt32LE(in_entry + position);
                position += 4;
                const ValRef record = rowform_col(m_owner.GetForm(), row, column);
                if (record.leng < static_cast<std::intptr_t>(sizeof(ETVarLengStateRecord)))
                {
                    ThrowCorrupted();
                }
                std::uint64_t handle = 0;
                // The marker has no bytes after it and leaves the handle 0. A size of 0 is
                // different: it still creates an allocation, an empty one.
                if (ET_NO_STATE_ALLOCATION != size)
                {
                    if (position + size > end)
                    {
                        ThrowCorrupted();
                    }
                    handle = m_allocator.Create(size);
                    std::memcpy(m_allocator.GetAllocation(handle), in_entry + position, size);
                    position += size;
                }
                // The handle is only valid in the allocator that wrote the row.
                std::memcpy(const_cast<std::uint8_t*>(record.data), &handle, sizeof(handle));
            }
            // The states must use up the entry exactly; bytes left over mean that the run and the
            // state columns do not agree.
            if (position != end)
            {
                ThrowCorrupted();
            }
            return m_full ? Placed::PlacedAndFull : Placed::Placed;
        }

    private:
        ETSortedHashMapMergerVarLengAggState& m_owner;
        ETAggStateAllocator m_allocator;
        std::uint64_t m_stateLimit;
        bool m_full = false;
    };

    ETSortedHashMapMergerVarLengAggState::ETSortedHashMapMergerVarLengAggState(
        ETHashMapMergeSource in_source,
        std::vector<std::uint32_t> in_stateColumns,
        std::uint64_t in_stateLimit) :
        ETSortedHashMapMerger(std::move(in_source)),
        m_stateColumns(std::move(in_stateColumns)),
        m_stateLimit(in_stateLimit)
    {
        // Started from this constructor because a virtual call made in the base constructor would
        // not reach this class's MakeElement, and the members it reads are set only now.
        Start();
    }

    std::unique_ptr<ETSortedHashMapMerger::HeapElement> ETSortedHashMapMergerVarLengAggState::MakeElement(
        const ETHashMapRun& in_run,
        std::uint32_t in_bufferSize)
    {
        // At least 1, to avoid dividing by zero. With a limit of 1048576 and 8 runs, each element
        // may hold 131072 bytes of states.
        const std::size_t runs = std::max<std::size_t>(1, GetRunsLimitCount());
        return std::make_unique<Element>(*this, in_run, in_bufferSize, m_stateLimit / runs);
    }

    void ETSortedHashMapMergerVarLengAggState::WriteVarLengEntry(
        ETHashMapRunWriter& io_writer,
        const rowform* in_form,
        const std::vector<std::uint32_t>& in_stateColumns,
        IAggStateAllocator& in_allocator,
        std::uint32_t in_hash,
        const std::uint8_t* in_row,
        std::uint32_t in_rowLength)
    {
        // The entry size comes first in the run, so the states are measured in one pass and
        // written in a second. A 40-byte row with one 10-byte state and one absent state gives 48
        // + 14 + 4 = 66, and 70 bytes in the run with the size field.
        std::uint64_t entrySize = static_cast<std::uint64_t>(in_rowLength) + 8;
        std::vector<std::uint64_t> sizes;
        sizes.reserve(in_stateColumns.size());
        for (const std::uint32_t column : in_stateColumns)
        {
            const ETVarLengStateRecord record = ReadRecord(in_form, in_row, column);
            const std::uint64_t size = (0 == record.m_handle) ? 0 : in_allocator.GetAllocationSize(record.m_handle);
            sizes.push_back(size);
            entrySize += 4 + size;
        }
        // Also keeps each state size below the marker value and makes the 32-bit casts lossless.
        KELVO_ASSERT(entrySize < ET_NO_STATE_ALLOCATION);
        io_writer.AppendUInt32(static_cast<std::uint32_t>(entrySize));
        io_writer.AppendUInt32(in_hash);
        io_writer.AppendUInt32(in_rowLength);
        // The row goes out with its old handles still in it; PlaceEntry overwrites them when the
        // entry is loaded.
        io_writer.Append(in_row, in_rowLength);
        for (std::size_t i = 0; i < in_stateColumns.size(); ++i)
        {
            const ETVarLengStateRecord record = ReadRecord(in_form, in_row, in_stateColumns[i]);
            if (0 == record.m_handle)
            {
                io_writer.AppendUInt32(ET_NO_STATE_ALLOCATION);
                continue;
            }
            io_writer.AppendUInt32(static_cast<std::uint32_t>(sizes[i]));
            io_writer.Append(in_allocator.GetAllocation(record.m_handle), sizes[i]);
        }
    }

    void ETSortedHashMapMergerVarLengAggState::WriteEntry(ETHashMapRunWriter& io_writer)
    {
        HeapElement* current = GetCurrent();
        // The handles in the current row belong to the element that loaded it, so the states are
        // read from that element's allocator, not from the table's.
        WriteVarLengEntry(io_writer, GetForm(), m_stateColumns, *current->GetAllocator(), current->GetHash(), current->GetRow(),
                          current->GetRowLength());
    }
}
