#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "tools/ValRef.h"
#include "tools/rowform.h"

namespace Kelvo::SQLEngine
{
    class ETAggStateAllocator;
    class ETHashMapEntryMerger;

    /// What a spilled hash map hands its merger: the row layout, the runs and the spill file
    /// (error mode ERRORMODE_THROW), the entry merger and state allocator, the memory budget.
    struct ETHashMapMergeSource
    {
        const rowform* m_form;
        std::uint32_t m_rowAlignment;
        std::uint32_t m_averageEntrySize;
        std::vector<ETHashMapRun> m_runs;
        ETHashMapEntryMerger* m_entryMerger;
        Support::IFile* m_file;
        std::uint32_t m_mergeMemory;
        ETAggStateAllocator* m_allocator;
    };

    /// Reads the sorted runs of a spilled hash map back in (hash, key) order and merges the
    /// partial entries of each group into one. When there are more runs than its memory
    /// reads at once, it first merges groups of runs into longer runs appended to the same
    /// file, and streams only the last merge.
    class ETSortedHashMapMerger
    {
    public:
        /// One run being read: a buffer of its next entries, each row aligned for the row
        /// form, and the run's unread byte range.
        class HeapElement
        {
        public:
            HeapElement(ETSortedHashMapMerger& in_merger, const ETHashMapRun& in_run, std::uint32_t in_bufferSize);

            virtual ~HeapElement() = default;

            /// The allocator that holds the states of this element's entries.
            virtual ETAggStateAllocator* GetAllocator();

            /// Aims the element at another run, with a buffer of in_bufferSize bytes.
            void Aim(const ETHashMapRun& in_run, std::uint32_t in_bufferSize);

            /// Advances to the next entry; false at the run's end.
            bool FetchNextRow();

            std::uint32_t GetHash() const
            {
                return m_hash;
            }

            ValRef GetKey() const
            {
                return m_key;
            }

            std::uint8_t* GetRow() const
            {
                return m_row;
            }

            std::uint32_t GetRowLength() const
            {
                return m_rowLength;
            }

        protected:
            /// Loads as many whole entries from the read position as the buffer holds.
            void Refill();

            /// Before a refill drops the previous entries.
            virtual void BeginRefill()
            {
            }

            enum class Placed
            {
                NoRoom,
                Placed,
                PlacedAndFull
            };

            /// Lays one whole entry of the run (from its size field, in_entrySize bytes after
            /// it) into the buffer.
            virtual Placed PlaceEntry(const std::uint8_t* in_entry, std::uint32_t in_entrySize);

            /// Room for a row of in_rowLength bytes after its header; null when the buffer
            /// already holds entries and this one does not fit (an entry alone always fits).
            std::uint8_t* ReserveRow(std::uint32_t in_hash, std::uint32_t in_rowLength);

            /// The row just placed has the length its row form says.
            void CheckRow(const std::uint8_t* in_row, std::uint32_t in_rowLength) const;

            [[noreturn]] void ThrowCorrupted() const;

            ETSortedHashMapMerger& m_merger;
            std::int64_t m_readPosition = 0;
            std::int64_t m_runEnd = 0;
            std::uint8_t* m_row = nullptr;
            std::uint32_t m_rowLength = 0;
            std::uint32_t m_hash = 0;
            ValRef m_key{nullptr, 0};
            std::vector<std::uint64_t> m_buffer;
            std::uint32_t m_capacity = 0;
            std::uint32_t m_consumed = 0;
            std::uint32_t m_filled = 0;
        };

        /// The file's error mode must be ERRORMODE_THROW. The concrete mergers load the runs.
        explicit ETSortedHashMapMerger(ETHashMapMergeSource in_source);

        ETSortedHashMapMerger(const ETSortedHashMapMerger&) = delete;
        ETSortedHashMapMerger& operator=(const ETSortedHashMapMerger&) = delete;

        virtual ~ETSortedHashMapMerger();

        /// The next group; false when every group was given.
        bool MoveToNextRow();

        /// The current group's row and the allocator of its states; "GetRow" invalid
        /// operation without one.
        void GetRow(std::vector<ValRef>& out_row, ETAggStateAllocator*& out_allocator) const;

        /// Runs written by intermediate merges.
        std::uint32_t GetIntermediateRunCount() const
        {
            return m_intermediateRuns;
        }

        /// Runs read at once in the final merge.
        std::size_t GetStreamedRunCount() const
        {
            return m_streamedRuns;
        }

        std::uint32_t GetBufferSize() const
        {
            return m_bufferSize;
        }

    protected:
        /// Loads the first runs and merges surplus runs into longer ones.
        void Start();

        virtual std::unique_ptr<HeapElement> MakeElement(const ETHashMapRun& in_run, std::uint32_t in_bufferSize);

        /// Appends the current entry to a run.
        virtual void WriteEntry(ETHashMapRunWriter& io_writer);

        HeapElement* GetCurrent() const
        {
            return m_current;
        }

        std::size_t GetRunsLimitCount() const
        {
            return m_runsLimit;
        }

        const rowform* GetForm() const
        {
            return m_form;
        }

    private:
        /// A heap entry: the element and the hash of its current entry, kept beside it so
        /// that most comparisons read no element.
        struct HeapSlot
        {
            std::uint32_t m_hash;
            HeapElement* m_element;
        };

        static HeapSlot MakeSlot(HeapElement* in_element)
        {
            return HeapSlot{in_element->GetHash(), in_element};
        }

        struct Greater
        {
            bool operator()(const HeapSlot& in_left, const HeapSlot& in_right) const
            {
                if (in_left.m_hash != in_right.m_hash)
                {
                    return in_left.m_hash > in_right.m_hash;
                }
                return CompareHashMapEntries(in_left.m_hash, in_left.m_element->GetKey(), in_right.m_hash, in_right.m_element->GetKey()) > 0;
            }
        };

        void GetRunsLimit();

        void LoadRuns(std::size_t in_count, std::size_t in_limit);

        void InternalMerge(std::size_t in_limit);

        void MergeEqualKeys();

        void Push(HeapElement* in_element);

        HeapElement* Pop();

        /// Restores the heap order below in_index after its element grew.
        void SiftDown(std::size_t in_index);

        /// The least of the heap and in_candidate (null: none), the others left in the heap:
        /// one sift instead of a push and a pop.
        HeapElement* TakeLeast(HeapElement* in_candidate);

        const rowform* m_form;
        Support::IFile* m_file;
        std::uint32_t m_rowAlignment;
        ETHashMapEntryMerger* m_entryMerger;
        HeapElement* m_current = nullptr;
        std::vector<ValRef> m_currentRow;
        std::vector<ETHashMapRun> m_runs;
        std::vector<HeapSlot> m_heap;
        std::vector<std::unique_ptr<HeapElement>> m_elements;
        std::uint32_t m_averageEntrySize;
        std::uint32_t m_mergeMemory;
        std::vector<ValRef> m_otherRow;
        ETAggStateAllocator* m_allocator;
        std::uint32_t m_bufferSize = 0;
        /// Raw run bytes read in one call, then laid out aligned in an element's buffer.
        std::vector<std::uint8_t> m_staging;
        std::size_t m_runsLimit = 0;
        std::uint32_t m_intermediateRuns = 0;
        std::size_t m_streamedRuns = 0;
    };

    /// The merger of a table whose states live inside the rows.
    class ETSortedHashMapMergerFixedLengAggState final : public ETSortedHashMapMerger
    {
    public:
        explicit ETSortedHashMapMergerFixedLengAggState(ETHashMapMergeSource in_source);
    };
}
