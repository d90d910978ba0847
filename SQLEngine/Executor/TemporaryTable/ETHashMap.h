#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DSI/MemoryManager.h"
#include "SQLEngine/Executor/TemporaryTable/ETLargeTable.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "tools/ValRef.h"
#include "tools/rowform.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
}

namespace Kelvo::SQLEngine
{
    class ETAggStateAllocator;
    class ETHashMapEntryMerger;
    class ETHashMapRunWriter;
    class ETSortedHashMapMerger;
    struct ETHashMapMergeSource;

    /// A byte range of the spill file holding one sorted run of entries.
    struct ETHashMapRun
    {
        std::int64_t m_start;
        std::int64_t m_end;
    };

    /// The key bytes compared unsigned over in_length. Group keys are mostly short, where
    /// whole words compared in byte order beat a library call.
    inline int CompareKeyBytes(const std::uint8_t* in_left, const std::uint8_t* in_right, std::size_t in_length)
    {
        if (in_length > 32)
        {
            return std::memcmp(in_left, in_right, in_length);
        }
        std::size_t at = 0;
        for (; at + 8 <= in_length; at += 8)
        {
            std::uint64_t left = 0;
            std::uint64_t right = 0;
            std::memcpy(&left, in_left + at, 8);
            std::memcpy(&right, in_right + at, 8);
            if (left != right)
            {
                // The first differing byte decides: compare as big-endian numbers.
                static_assert(std::endian::native == std::endian::little);
                return (__builtin_bswap64(left) < __builtin_bswap64(right)) ? -1 : 1;
            }
        }
        for (; at < in_length; ++at)
        {
            if (in_left[at] != in_right[at])
            {
                return (in_left[at] < in_right[at]) ? -1 : 1;
            }
        }
        return 0;
    }

    /// Run order: hash (unsigned), then the key bytes over the shorter length, then the
    /// shorter key first. Inline: the merge heap compares on every step.
    inline int CompareHashMapEntries(std::uint32_t in_leftHash, ValRef in_leftKey, std::uint32_t in_rightHash, ValRef in_rightKey)
    {
        if (in_leftHash != in_rightHash)
        {
            return (in_leftHash < in_rightHash) ? -1 : 1;
        }
        const std::size_t common = static_cast<std::size_t>((in_leftKey.leng < in_rightKey.leng) ? in_leftKey.leng : in_rightKey.leng);
        const int bytes = CompareKeyBytes(in_leftKey.data, in_rightKey.data, common);
        if (0 != bytes)
        {
            return bytes;
        }
        if (in_leftKey.leng != in_rightKey.leng)
        {
            return (in_leftKey.leng < in_rightKey.leng) ? -1 : 1;
        }
        return 0;
    }

    /// The groups of a hash aggregation: an open-addressing table whose entries are rows of
    /// a row form (column 0 the group key, then the payload: fixed-length aggregate states,
    /// key-part lengths) packed into one growable row buffer. When the buffer may not grow,
    /// the table is sorted and written to a spill file as a run and starts empty again;
    /// after the input, the runs are merged back so that each group comes out once.
    ///
    /// Run format: per entry, little-endian uint32 entry size (row length + 4), uint32 hash,
    /// the row bytes.
    class ETHashMap
    {
    public:
        static constexpr std::uint32_t INITIAL_BUCKET_COUNT = 8191;
        static constexpr std::uint32_t INITIAL_ROW_BUFFER_SIZE = 2097152;

        /// Takes the row buffer's memory from in_memory under a token of its own; refused,
        /// "HashAggInsufficientMemory".
        ETHashMap(
            const rowform* in_form,
            std::uint32_t in_rowAlignment,
            std::unique_ptr<ETHashMapEntryMerger> in_entryMerger,
            ETAggStateAllocator* in_allocator,
            DSI::IMemoryContext* in_requester,
            DSI::MemoryManager& in_memory);

        ETHashMap(const ETHashMap&) = delete;
        ETHashMap& operator=(const ETHashMap&) = delete;

        virtual ~ETHashMap();

        /// The hash of a key under this process's seed.
        static std::uint32_t HashKey(const std::uint8_t* in_key, std::size_t in_length);

        /// Probes for the key; out_slot is its bucket, or the empty bucket that ends the search.
        bool Find(const std::uint8_t* in_key, std::size_t in_length, std::uint32_t in_hash, std::uint32_t& out_slot) const;

        /// Find that also decodes the found entry into out_row.
        bool FindAndDecode(
            const std::uint8_t* in_key,
            std::size_t in_length,
            std::uint32_t in_hash,
            std::uint32_t& out_slot,
            std::vector<ValRef>* out_row) const;

        /// Decodes the entry of the key into out_row (pointing into the row buffer, so states
        /// may be updated in place); false when the key is absent.
        bool GetPayloads(const std::uint8_t* in_key, std::size_t in_length, std::vector<ValRef>& out_row);

        /// Inserts the entry, or merges the values into the stored entry of the key; out_row
        /// decodes the stored entry.
        void InsertOrMerge(const std::uint8_t* in_key, std::size_t in_length, const std::vector<ValRef>* in_entryValues, std::vector<ValRef>& out_row);

        /// Inserts a new entry at the slot Find gave (spilling first when the buffer is full).
        void Insert(
            const std::uint8_t* in_key,
            std::size_t in_length,
            const std::vector<ValRef>* in_entryValues,
            std::uint32_t in_hash,
            std::uint32_t in_slot,
            std::vector<ValRef>& out_row);

        /// Decodes the entry in the bucket.
        void DecodeSlot(std::uint32_t in_slot, std::vector<ValRef>& out_row);

        bool MoveToNextRow();

        /// The current entry; "GetRow" invalid operation without one.
        virtual void GetRow(std::vector<ValRef>& out_row, ETAggStateAllocator*& out_allocator);

        /// Empties the table and forgets the spill, ready for a new input.
        void Reset();

        /// Writes the entries in memory as one sorted run (nothing for an empty table).
        virtual void Flush();

        /// Flushes and empties the table (bucket count kept), as a full row buffer does.
        void Spill();

        /// Writes one entry of a run being flushed.
        virtual void WriteRunEntry(ETHashMapRunWriter& io_writer, std::uint32_t in_hash, const std::uint8_t* in_row, std::uint32_t in_rowLength);

        /// Told after a spill or a reset emptied the table.
        virtual void OnEmptied()
        {
        }

        std::uint32_t GetCount() const
        {
            return m_count;
        }

        std::size_t GetBucketCount() const
        {
            return m_bucketCount;
        }

        std::uint32_t GetRowBufferCapacity() const
        {
            return m_capacity;
        }

        std::size_t GetRunCount() const
        {
            return m_runs.size();
        }

        const ETSortedHashMapMerger* GetMerger() const
        {
            return m_merger.get();
        }

    protected:
        virtual void CreateMerger();

        ETHashMapMergeSource MergeSource() const;

        struct Bucket
        {
            std::uint32_t m_hash;
            std::uint32_t m_offset;
        };

        ValRef KeyOf(const Bucket& in_bucket) const;

        static constexpr std::uint8_t EMPTY_TAG = 0;

        /// The low bits of the hash: the home slot is taken from its high bits.
        static std::uint8_t TagOf(std::uint32_t in_hash)
        {
            return static_cast<std::uint8_t>(0x80U | (in_hash & 0x7FU));
        }

        /// How many rows ahead iteration asks for an entry: about as many reads as a core
        /// keeps in flight.
        static constexpr std::uint32_t ITERATION_PREFETCH_ROWS = 16;

        /// Asks for the memory of the bucket's entry: its first byte and the line after,
        /// where a short entry that crosses a line ends. (A prefetch never faults, so the
        /// second address needs no bound.)
        void PrefetchEntry(const Bucket& in_bucket) const
        {
            const std::uint8_t* entry = m_rowBuffer.get() + in_bucket.m_offset;
            __builtin_prefetch(entry);
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(entry) + 63));
        }

        void SortEntries();

        void CompactBuckets();

        bool MaintainLoadFactor();

        bool CheckRowBuffSpace(std::uint64_t in_size);

        /// Doubles in_current until it reaches in_needed; past in_cap, shrinks it by 1.5 until
        /// within the cap, but never below in_needed.
        static std::uint64_t GrowWithinCap(std::uint64_t in_current, std::uint64_t in_needed, std::uint64_t in_cap);

        void AcquireRowBuffer();

        void ReleaseRowBuffer() noexcept;

        void CreateInsertionEntry(const std::uint8_t* in_key, std::size_t in_length, const std::vector<ValRef>* in_entryValues);

        /// The buckets and the entries are read at random, one group lookup each: both
        /// live in huge pages where the system grants them.
        std::vector<Bucket, LargeTableAllocator<Bucket>> m_buckets;
        /// Beside each bucket, a byte of its hash with the top bit set, or EMPTY_TAG: a new
        /// group's probe finds its free bucket in this array, an eighth of the buckets' size
        /// and so far more often cached, and reads a bucket only where the byte matches.
        /// In step with the buckets while they are a table (not while sorted or iterated).
        std::vector<std::uint8_t, LargeTableAllocator<std::uint8_t>> m_tags;
        /// The table's size; the bucket vector is shorter while it is sorted or iterated.
        std::size_t m_bucketCount = INITIAL_BUCKET_COUNT;
        std::uint32_t m_count = 0;
        std::uint32_t m_capacity = 0;
        LargeTableBytes m_rowBuffer;
        std::uint32_t m_used = 1;
        std::unique_ptr<Support::IFile> m_file;
        std::vector<ETHashMapRun> m_runs;
        bool m_flushed = false;
        std::uint32_t m_averageEntrySize = 0;
        const rowform* m_form;
        std::int32_t m_cursor = -1;
        std::uint32_t m_rowAlignment;
        std::unique_ptr<ETSortedHashMapMerger> m_merger;
        std::unique_ptr<ETHashMapEntryMerger> m_entryMerger;
        std::vector<ValRef> m_storedRow;
        std::vector<ValRef> m_newRow;
        std::uint32_t m_columnCount;
        ETAggStateAllocator* m_allocator;
        DSI::IMemoryContext* m_requester;
        DSI::MemoryManager& m_memory;
        DSI::MemoryToken m_token = nullptr;
        std::uint32_t m_mergeMemory = 0;
    };

    /// The table of aggregates whose states all have a fixed size and live in the rows.
    class ETHashMapFixedLengAggState final : public ETHashMap
    {
    public:
        using ETHashMap::ETHashMap;
    };
}

namespace Kelvo::SQLEngine
{
    /// Appends run entries to the end of a spill file through one staging buffer, so that
    /// entries cost no write call each.
    class ETHashMapRunWriter
    {
    public:
        /// Positions at the end of the file; GetStart is that offset.
        explicit ETHashMapRunWriter(Support::IFile& io_file);

        /// One entry: size (row length + 4), hash, row bytes.
        void WriteEntry(std::uint32_t in_hash, const std::uint8_t* in_row, std::uint32_t in_rowLength);

        /// Writes what is staged; the run's byte range.
        ETHashMapRun Finish();

        void Append(const void* in_bytes, std::size_t in_length);

        void AppendUInt32(std::uint32_t in_value);

    private:
        void FlushStaged();

        Support::IFile& m_file;
        std::int64_t m_start;
        std::int64_t m_written = 0;
        std::unique_ptr<std::uint8_t[]> m_staged;
        std::size_t m_stagedLength = 0;
    };
}
