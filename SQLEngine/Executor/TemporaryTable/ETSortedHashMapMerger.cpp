/*
 * Merges the sorted runs of a hash map flushed to one file into a single ordered stream, combining
 * the aggregate states of entries whose keys are equal. Start opens as many runs as the merge
 * memory can buffer, and InternalMerge writes intermediate runs to the same file until the rest
 * fit in one pass. Each open run has an element holding a buffer of entries, and a heap keeps the
 * elements ordered by their current entry. The current element stays outside the heap while
 * MergeEqualKeys folds matching entries into it. Callers alternate MoveToNextRow and GetRow. All
 * elements share the file and one staging buffer, so a refill can't rely on what an earlier one
 * left in either.
 */
#include "SQLEngine/Executor/TemporaryTable/ETSortedHashMapMerger.h"

#include <algorithm>
#include <cstring>

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMapEntryMerger.h"
#include "Support/Assertions.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::uint32_t MINIMUM_MERGE_BUFFER = 16384;

        /// In an element's buffer each entry starts with its row length and hash.
        constexpr std::uint32_t ENTRY_HEADER = 8;

        // Builds the value byte by byte, so the source needs no alignment; entries in the staging
        // buffer can start at any offset.
        std::uint32_t GetUInt32LE(const std::uint8_t* in_bytes)
        {
            return static_cast<std::uint32_t>(in_bytes[0]) | (static_cast<std::uint32_t>(in_bytes[1]) << 8) |
                (static_cast<std::uint32_t>(in_bytes[2]) << 16) | (static_cast<std::uint32_t>(in_bytes[3]) << 24);
        }
    }

    ETSortedHashMapMerger::HeapElement::HeapElement(ETSortedHashMapMerger& in_merger, const ETHashMapRun& in_run, std::uint32_t in_bufferSize) :
        m_merger(in_merger)
    {
        Aim(in_run, in_bufferSize);
    }

    // Points the element at another run and drops whatever it had buffered. The buffer is reused
    // if its capacity matches; one that ReserveRow grew for a long entry goes back to the
    // requested size here.
    void ETSortedHashMapMerger::HeapElement::Aim(const ETHashMapRun& in_run, std::uint32_t in_bufferSize)
    {
        m_readPosition = in_run.m_start;
        m_runEnd = in_run.m_end;
        if (m_capacity != in_bufferSize)
        {
            // 64-bit words give the buffer 8-byte alignment, and the rounding up covers sizes that
            // aren't a multiple of 8. Swapping with a new vector also frees the old storage.
            std::vector<std::uint64_t>((in_bufferSize + 7) / 8).swap(m_buffer);
            m_capacity = in_bufferSize;
        }
        m_consumed = 0;
        m_filled = 0;
        m_row = nullptr;
    }

    void ETSortedHashMapMerger::HeapElement::ThrowCorrupted() const
    {
        Support::LocalizableStringVecBuilder parameters(1);
        parameters.AddParameter(m_merger.m_file->GetName());
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_HASHMAP_FILE_CORRUPTED), parameters.GetParameters());
    }

    // Steps to the next entry, refilling once the buffer is used up, and returns false at the
    // run's end. A refill overwrites the buffer, so the previous row and key pointers must no
    // longer be in use.
    bool ETSortedHashMapMerger::HeapElement::FetchNextRow()
    {
        if (m_consumed == m_filled)
        {
            if (m_readPosition > m_runEnd)
            {
                ThrowCorrupted();
            }
            if (m_readPosition == m_runEnd)
            {
                return false;
            }
            Refill();
        }
        auto* base = reinterpret_cast<std::uint8_t*>(m_buffer.data());
        // Has to repeat the placement arithmetic of ReserveRow exactly. With a row alignment of 8
        // and a 21-byte row at the start, the header is at 0, the row at 8 and m_consumed becomes
        // 29; the next header is then at 32 and its row at 40.
        const std::uint64_t header = AlignUp(m_consumed, 4);
        std::memcpy(&m_rowLength, base + header, 4);
        std::memcpy(&m_hash, base + header + 4, 4);
        const std::uint64_t rowPosition = AlignUp(header + ENTRY_HEADER, m_merger.m_rowAlignment);
        m_row = base + rowPosition;
        m_key = rowform_col(m_merger.m_form, m_row, 0);
        m_consumed = static_cast<std::uint32_t>(rowPosition + m_rowLength);
        return true;
    }

    ETAggStateAllocator* ETSortedHashMapMerger::HeapElement::GetAllocator()
    {
        return m_merger.m_allocator;
    }

    // Writes the header of the next entry and returns where its row goes, or null when the buffer
    // already holds entries and this one doesn't fit. An empty buffer grows instead, so a refill
    // can always place at least one entry.
    std::uint8_t* ETSortedHashMapMerger::HeapElement::ReserveRow(std::uint32_t in_hash, std::uint32_t in_rowLength)
    {
        const std::uint32_t alignment = m_merger.m_rowAlignment;
        std::uint64_t header = AlignUp(m_filled, 4);
        std::uint64_t rowPosition = AlignUp(header + ENTRY_HEADER, alignment);
        if (rowPosition + in_rowLength > m_capacity)
        {
            if (0 != m_filled)
            {
                return nullptr;
            }
            // An entry larger than the whole buffer gets a buffer of its own size.
            const std::uint64_t grown = 2 * (static_cast<std::uint64_t>(in_rowLength) + alignment + 2 * ENTRY_HEADER);
            // The swap discards the old contents, which is why only an empty buffer may grow. A
            // 20000-byte row with alignment 8 gets 2 * (20000 + 8 + 16) = 40048 bytes.
            std::vector<std::uint64_t>((grown + 7) / 8).swap(m_buffer);
            m_capacity = static_cast<std::uint32_t>(grown);
            header = 0;
            rowPosition = AlignUp(ENTRY_HEADER, alignment);
        }
        auto* base = reinterpret_cast<std::uint8_t*>(m_buffer.data());
        std::memcpy(base + header, &in_rowLength, 4);
        std::memcpy(base + header + 4, &in_hash, 4);
        m_filled = static_cast<std::uint32_t>(rowPosition + in_rowLength);
        return base + rowPosition;
    }

    // The size worked out from the row's own contents must agree with the stored length, otherwise
    // later column reads could run past the row.
    void ETSortedHashMapMerger::HeapElement::CheckRow(const std::uint8_t* in_row, std::uint32_t in_rowLength) const
    {
        if (rowform_row_size(m_merger.m_form, in_row, in_rowLength) != in_rowLength)
        {
            ThrowCorrupted();
        }
    }

    // A file entry is a 4-byte size, a 4-byte hash and the row, and the size counts hash and row
    // but not itself. A size of 24 therefore means a 20-byte row and 28 bytes in the file. The
    // size must be at least 4, which Refill checks first.
    ETSortedHashMapMerger::HeapElement::Placed ETSortedHashMapMerger::HeapElement::PlaceEntry(const std::uint8_t* in_entry, std::uint32_t in_entrySize)
    {
        const std::uint32_t rowLength = in_entrySize - 4;
        std::uint8_t* row = ReserveRow(GetUInt32LE(in_entry + 4), rowLength);
        if (nullptr == row)
        {
            return Placed::NoRoom;
        }
        std::memcpy(row, in_entry + 8, rowLength);
        CheckRow(row, rowLength);
        return Placed::Placed;
    }

    // Fills the empty buffer with as many whole entries as fit. m_readPosition moves only past
    // entries that were placed, so one that is cut off or finds no room is read again later.
    void ETSortedHashMapMerger::HeapElement::Refill()
    {
        Support::IFile& file = *m_merger.m_file;
        std::vector<std::uint8_t>& staging = m_merger.m_staging;
        BeginRefill();
        m_filled = 0;
        m_consumed = 0;
        bool stop = false;
        while ((0 == m_filled) && !stop)
        {
            const std::int64_t left = m_runEnd - m_readPosition;
            if (left < 4)
            {
                ThrowCorrupted();
            }
            const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(staging.size())));
            // Other elements read through the same file, so the position has to be set before each
            // read.
            file.Seek(m_readPosition, Support::DIRECTION_FROM_START);
            file.ReadFully(staging.data(), static_cast<std::int64_t>(chunk));
            std::size_t position = 0;
            std::uint32_t entrySize = 0;
            while (!stop && (chunk - position >= 4))
            {
                entrySize = GetUInt32LE(staging.data() + position);
                // Checked against the run before anything is allocated for it.
                if ((entrySize < 4) || (m_readPosition + 4 + static_cast<std::int64_t>(entrySize) > m_runEnd))
                {
                    ThrowCorrupted();
                }
                // The entry lies within the run but only partly in this chunk. If nothing has been
                // placed yet, the outer loop reads again from its start, with a larger staging
                // buffer if needed.
                if (chunk - position < 4 + static_cast<std::size_t>(entrySize))
                {
                    break;
                }
                const Placed placed = PlaceEntry(staging.data() + position, entrySize);
                if (Placed::NoRoom == placed)
                {
                    break;
                }
                stop = (Placed::PlacedAndFull == placed);
                position += 4 + static_cast<std::size_t>(entrySize);
                m_readPosition += 4 + static_cast<std::int64_t>(entrySize);
            }
            if ((0 == m_filled) && (staging.size() < 4 + static_cast<std::size_t>(entrySize)))
            {
                // The next entry is longer than the staging buffer.
                staging.resize(4 + static_cast<std::size_t>(entrySize));
            }
        }
    }

    // Only takes over the source; no run is read until Start. Seek and read results aren't tested
    // in this code, so the file has to report errors by throwing.
    ETSortedHashMapMerger::ETSortedHashMapMerger(ETHashMapMergeSource in_source) :
        m_form(in_source.m_form),
        m_file(in_source.m_file),
        m_rowAlignment(in_source.m_rowAlignment),
        m_entryMerger(in_source.m_entryMerger),
        m_runs(std::move(in_source.m_runs)),
        m_averageEntrySize(in_source.m_averageEntrySize),
        m_mergeMemory(in_source.m_mergeMemory),
        m_allocator(in_source.m_allocator)
    {
        KELVO_ASSERT_MSG((nullptr != m_file) && (Support::ERRORMODE_THROW == m_file->GetErrorMode()),
                         "%s", "hashmap flush file should be opened with ERROR_THROW_EXCEPTION mode");
        m_currentRow.resize(rowform_column_count(m_form));
        m_otherRow.resize(rowform_column_count(m_form));
    }

    // Opens the first runs and leaves each element's first entry fetched, so MoveToNextRow can
    // begin with no current element. With no runs the heap stays empty and the first MoveToNextRow
    // returns false.
    void ETSortedHashMapMerger::Start()
    {
        if (m_runs.empty())
        {
            return;
        }
        GetRunsLimit();
        m_staging.resize(m_bufferSize);
        for (std::size_t i = 0; i < m_runsLimit; ++i)
        {
            m_elements.push_back(MakeElement(m_runs[i], m_bufferSize));
            if (m_elements.back()->FetchNextRow())
            {
                Push(m_elements.back().get());
            }
        }
        m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(m_runsLimit));
        m_streamedRuns = m_runsLimit;
        if (!m_runs.empty())
        {
            InternalMerge(m_runsLimit);
        }
    }

    ETSortedHashMapMerger::~ETSortedHashMapMerger() = default;

    std::unique_ptr<ETSortedHashMapMerger::HeapElement> ETSortedHashMapMerger::MakeElement(const ETHashMapRun& in_run, std::uint32_t in_bufferSize)
    {
        return std::make_unique<HeapElement>(*this, in_run, in_bufferSize);
    }

    // Writes the row straight from the element's buffer. This carries the merged result because
    // MergeEqualKeys updates the states in place there.
    void ETSortedHashMapMerger::WriteEntry(ETHashMapRunWriter& io_writer)
    {
        io_writer.WriteEntry(m_current->GetHash(), m_current->GetRow(), m_current->GetRowLength());
    }

    // Start may write intermediate runs, so much of the merge's file work can already happen
    // during construction.
    ETSortedHashMapMergerFixedLengAggState::ETSortedHashMapMergerFixedLengAggState(ETHashMapMergeSource in_source) :
        ETSortedHashMapMerger(std::move(in_source))
    {
        Start();
    }

    // Chooses the buffer size and how many runs are open at once, at least 5 if there are that
    // many. For an average entry of 100, alignment 8 and 1048576 bytes of memory, 108 * 50 is
    // below the minimum, so buffers are 16384 bytes and 64 runs fit. With only 10 runs, each gets
    // 104857 bytes instead. There must be at least one run, or the last division would be by zero.
    void ETSortedHashMapMerger::GetRunsLimit()
    {
        m_bufferSize = std::max<std::uint32_t>(MINIMUM_MERGE_BUFFER, (m_averageEntrySize + m_rowAlignment) * 50);
        if (m_mergeMemory / m_bufferSize < 5)
        {
            m_mergeMemory = 5 * m_bufferSize;
            KELVO_TRACE(3, "memory required to merge hashmap chunks increased to [%d]", static_cast<int>(m_mergeMemory));
        }
        m_runsLimit = std::min<std::size_t>(m_runs.size(), m_mergeMemory / m_bufferSize);
        if (m_runsLimit == m_runs.size())
        {
            m_bufferSize = static_cast<std::uint32_t>(m_mergeMemory / m_runsLimit);
        }
    }

    // The standard heap functions put the greatest on top; comparing with Greater turns that
    // round, so the front is the least entry.
    void ETSortedHashMapMerger::Push(HeapElement* in_element)
    {
        m_heap.push_back(MakeSlot(in_element));
        std::push_heap(m_heap.begin(), m_heap.end(), Greater());
    }

    ETSortedHashMapMerger::HeapElement* ETSortedHashMapMerger::Pop()
    {
        HeapElement* const top = m_heap.front().m_element;
        m_heap.front() = m_heap.back();
        m_heap.pop_back();
        if (!m_heap.empty())
        {
            SiftDown(0);
        }
        return top;
    }

    // Restores the heap below in_index when only that slot may be out of order. Smaller children
    // move up into the gap until the moving slot fits.
    void ETSortedHashMapMerger::SiftDown(std::size_t in_index)
    {
        const Greater greater;
        const std::size_t count = m_heap.size();
        const HeapSlot moving = m_heap[in_index];
        for (;;)
        {
            std::size_t child = 2 * in_index + 1;
            if (child >= count)
            {
                break;
            }
            if ((child + 1 < count) && greater(m_heap[child], m_heap[child + 1]))
            {
                ++child;
            }
            if (!greater(moving, m_heap[child]))
            {
                break;
            }
            m_heap[in_index] = m_heap[child];
            in_index = child;
        }
        m_heap[in_index] = moving;
    }

    // Returns the element with the least entry and leaves it outside the heap. The candidate, if
    // given, must not be in the heap; it wins ties, which saves a heap update.
    ETSortedHashMapMerger::HeapElement* ETSortedHashMapMerger::TakeLeast(HeapElement* in_candidate)
    {
        if (nullptr == in_candidate)
        {
            return m_heap.empty() ? nullptr : Pop();
        }
        const HeapSlot candidate = MakeSlot(in_candidate);
        if (m_heap.empty() || !Greater()(candidate, m_heap.front()))
        {
            return in_candidate;
        }
        HeapElement* const least = m_heap.front().m_element;
        // The candidate takes the place of the removed front, so one sift does the work of a pop
        // and a push.
        m_heap.front() = candidate;
        SiftDown(0);
        return least;
    }

    // Aims the existing elements at the first in_count runs; the heap must be empty. When fewer
    // runs than the limit remain for the last pass, surplus elements are dropped and the others
    // share their memory as larger buffers.
    void ETSortedHashMapMerger::LoadRuns(std::size_t in_count, std::size_t in_limit)
    {
        if ((in_count < in_limit) && (in_count < m_elements.size()))
        {
            m_elements.resize(in_count);
            m_bufferSize = static_cast<std::uint32_t>(m_mergeMemory / in_count);
        }
        for (std::size_t i = 0; i < in_count; ++i)
        {
            m_elements[i]->Aim(m_runs[i], m_bufferSize);
            if (m_elements[i]->FetchNextRow())
            {
                Push(m_elements[i].get());
            }
        }
        m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(in_count));
        m_streamedRuns = in_count;
    }

    // Each pass replaces in_limit runs with one. With 12 runs and a limit of 5, Start has opened 5
    // and left 7; the first pass makes 8, the second takes 5 of those and makes 4, and these 4 are
    // loaded for the caller's stream.
    void ETSortedHashMapMerger::InternalMerge(std::size_t in_limit)
    {
        // Runs merge first-in first-out in groups of in_limit until at most in_limit remain.
        for (;;)
        {
            ETHashMapRunWriter writer(*m_file);
            m_current = TakeLeast(nullptr);
            while (nullptr != m_current)
            {
                MergeEqualKeys();
                WriteEntry(writer);
                m_current = TakeLeast(m_current->FetchNextRow() ? m_current : nullptr);
            }
            m_runs.push_back(writer.Finish());
            ++m_intermediateRuns;
            if (m_runs.size() <= in_limit)
            {
                break;
            }
            LoadRuns(in_limit, in_limit);
        }
        m_current = nullptr;
        LoadRuns(m_runs.size(), in_limit);
    }

    // Folds every heap entry with the current key into the current row. The current element's own
    // next entry isn't looked at, so a run is expected to hold each key once.
    void ETSortedHashMapMerger::MergeEqualKeys()
    {
        rowform_vals(m_form, m_currentRow.data(), m_current->GetRow());
        while (!m_heap.empty())
        {
            HeapElement* const top = m_heap.front().m_element;
            if ((m_heap.front().m_hash != m_current->GetHash()) ||
                (0 != CompareHashMapEntries(top->GetHash(), top->GetKey(), m_current->GetHash(), m_current->GetKey())))
            {
                break;
            }
            rowform_vals(m_form, m_otherRow.data(), top->GetRow());
            // The states of the current row are merged in place in its element's buffer.
            m_entryMerger->MergeEntries(m_current->GetAllocator(), m_currentRow, top->GetAllocator(), m_otherRow, m_current->GetAllocator(), m_currentRow);
            // The top moves on to its next entry where it stands, or leaves.
            if (top->FetchNextRow())
            {
                m_heap.front() = MakeSlot(top);
                SiftDown(0);
            }
            else
            {
                Pop();
            }
        }
    }

    // The current element advances only here, not after merging, so the row handed out by GetRow
    // stays in its buffer until the next call. Once this has returned false, further calls return
    // false too.
    bool ETSortedHashMapMerger::MoveToNextRow()
    {
        HeapElement* const previous = ((nullptr != m_current) && m_current->FetchNextRow()) ? m_current : nullptr;
        m_current = TakeLeast(previous);
        if (nullptr == m_current)
        {
            return false;
        }
        MergeEqualKeys();
        return true;
    }

    // Needs a preceding MoveToNextRow that returned true; otherwise it throws. The values refer to
    // the current element's buffer and are good only until the next MoveToNextRow.
    void ETSortedHashMapMerger::GetRow(std::vector<ValRef>& out_row, ETAggStateAllocator*& out_allocator) const
    {
        if (nullptr == m_current)
        {
            SETHROW_INVALID_OPR("GetRow");
        }
        out_row = m_currentRow;
        out_allocator = m_current->GetAllocator();
    }
}
