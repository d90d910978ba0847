/*
 * Holds the groups of a hash aggregation in memory and moves them to sorted runs in a file when
 * the row buffer can't grow. A lookup probes the tag and bucket arrays, and a miss hands its empty
 * slot to the insert, which may grow the row buffer, spill, or enlarge the table before it writes
 * the row. Iteration walks the compacted buckets if nothing was spilled; otherwise it flushes the
 * rest, gives up the row buffer and reads from a merger. Both ways of iterating end the bucket
 * array's use as a hash table until Reset rebuilds it. Decoded rows point into the row buffer, so
 * a later insert, spill or reset can invalidate them.
 */
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <random>

#include "DSI/TemporaryTable/FileFactory.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMapEntryMerger.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedHashMapMerger.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The smallest row buffer worth running with when memory is short.
        constexpr std::uint32_t MINIMUM_ROW_BUFFER_SIZE = 65536;

        // Bytes gathered before a write to the file; a single piece longer than this bypasses the
        // staging buffer.
        constexpr std::size_t RUN_WRITER_STAGING = 65536;

        /// A random seed per process, so that keys crafted for one run of the driver do not
        /// collide in another.
        std::uint32_t ProcessSeed()
        {
            // Drawn once, on first use, and then shared by every table in the process. Hashes
            // stored in a run therefore stay comparable with hashes computed later, but mean
            // nothing to another process.
            static const std::uint32_t seed = [] {
                std::random_device device;
                return static_cast<std::uint32_t>(device());
            }();
            return seed;
        }

        // Trial division up to the square root: 16381 is tested with divisors up to 127, since 128
        // * 128 is already larger. It runs only when the table grows, so the cost doesn't touch
        // ordinary inserts.
        bool IsPrime(std::uint64_t in_value)
        {
            if (in_value < 2)
            {
                return false;
            }
            for (std::uint64_t divisor = 2; divisor * divisor <= in_value; ++divisor)
            {
                if (0 == in_value % divisor)
                {
                    return false;
                }
            }
            return true;
        }

        /// The first bucket probed for a hash: the hash scaled to the bucket count (a
        /// multiply, not a division; the hashes are well mixed in every bit).
        std::uint32_t HomeSlot(std::uint32_t in_hash, std::size_t in_bucketCount)
        {
            // The product is below in_bucketCount * 2^32, so the result is always a valid index.
            // Hash 0x80000000 with 8191 buckets gives 4095, the middle of the table. A larger hash
            // never gets a smaller home slot, which SortEntries relies on.
            return static_cast<std::uint32_t>((static_cast<std::uint64_t>(in_hash) * in_bucketCount) >> 32);
        }

        // Raised when the memory manager refuses even the smallest buffer, when the heap fails for
        // a block it granted, and when one entry is too large for an emptied buffer.
        [[noreturn]] void ThrowInsufficientMemory()
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_HASHAGG_INSUFFICIENT_MEMORY));
        }

        // Shifts fix the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
        void PutUInt32LE(std::uint32_t in_value, std::uint8_t* out_bytes)
        {
            for (int i = 0; i < 4; ++i)
            {
                out_bytes[i] = static_cast<std::uint8_t>(in_value >> (8 * i));
            }
        }
    }

    // The run starts at the current end of the file, so earlier runs stay untouched. Nothing is
    // written until the staging buffer fills or Finish is called.
    ETHashMapRunWriter::ETHashMapRunWriter(Support::IFile& io_file) :
        m_file(io_file),
        m_start(io_file.Seek(0, Support::DIRECTION_FROM_END)),
        m_staged(new std::uint8_t[RUN_WRITER_STAGING])
    {
    }

    void ETHashMapRunWriter::Append(const void* in_bytes, std::size_t in_length)
    {
        // With 65000 bytes staged, a piece of 600 would reach 65600, so the staged bytes go out
        // first and the 600 start a fresh buffer. A piece of exactly 65536 bytes still fits an
        // empty buffer.
        if (m_stagedLength + in_length > RUN_WRITER_STAGING)
        {
            FlushStaged();
            if (in_length > RUN_WRITER_STAGING)
            {
                // WriteEntry stages its header just before the row, so the flush above has already
                // placed the file position at the end of the run, and a long row lands directly
                // behind its header.
                m_file.Write(in_bytes, static_cast<std::int64_t>(in_length));
                m_written += static_cast<std::int64_t>(in_length);
                return;
            }
        }
        std::memcpy(m_staged.get() + m_stagedLength, in_bytes, in_length);
        m_stagedLength += in_length;
    }

    void ETHashMapRunWriter::FlushStaged()
    {
        if (0 == m_stagedLength)
        {
            return;
        }
        // Other readers of the file move its position between appends.
        m_file.Seek(m_start + m_written, Support::DIRECTION_FROM_START);
        m_file.Write(m_staged.get(), static_cast<std::int64_t>(m_stagedLength));
        m_written += static_cast<std::int64_t>(m_stagedLength);
        m_stagedLength = 0;
    }

    void ETHashMapRunWriter::AppendUInt32(std::uint32_t in_value)
    {
        std::uint8_t bytes[4];
        PutUInt32LE(in_value, bytes);
        Append(bytes, sizeof(bytes));
    }

    // The size field counts the hash but not itself: a row of 40 bytes stores 44 and takes 48
    // bytes in the file.
    void ETHashMapRunWriter::WriteEntry(std::uint32_t in_hash, const std::uint8_t* in_row, std::uint32_t in_rowLength)
    {
        std::uint8_t header[8];
        PutUInt32LE(in_rowLength + 4, header);
        PutUInt32LE(in_hash, header + 4);
        Append(header, sizeof(header));
        Append(in_row, in_rowLength);
    }

    // The end offset is exclusive. The staged tail must be written first, because m_written counts
    // only bytes already handed to the file.
    ETHashMapRun ETHashMapRunWriter::Finish()
    {
        FlushStaged();
        return ETHashMapRun{m_start, m_start + m_written};
    }

    ETHashMap::ETHashMap(
        const rowform* in_form,
        std::uint32_t in_rowAlignment,
        std::unique_ptr<ETHashMapEntryMerger> in_entryMerger,
        ETAggStateAllocator* in_allocator,
        DSI::IMemoryContext* in_requester,
        DSI::MemoryManager& in_memory) :
        m_buckets(INITIAL_BUCKET_COUNT, Bucket{0, 0}),
        m_tags(INITIAL_BUCKET_COUNT, EMPTY_TAG),
        m_form(in_form),
        m_rowAlignment(in_rowAlignment),
        m_entryMerger(std::move(in_entryMerger)),
        m_columnCount(rowform_column_count(in_form)),
        m_allocator(in_allocator),
        m_requester(in_requester),
        m_memory(in_memory)
    {
        // A power of two has a single bit set, so and-ing it with itself minus one gives zero.
        KELVO_ASSERT((0 != m_rowAlignment) && (0 == (m_rowAlignment & (m_rowAlignment - 1))));
        // CreateInsertionEntry assigns m_newRow by index without resizing it, so it needs its full
        // width from the start.
        m_storedRow.resize(m_columnCount);
        m_newRow.resize(m_columnCount);
        m_token = m_memory.GetUniqueMemoryToken();
        // The destructor doesn't run when a constructor throws, so the token has to be given back
        // here.
        try
        {
            AcquireRowBuffer();
        }
        catch (...)
        {
            m_memory.ReleaseMemoryToken(m_token);
            throw;
        }
    }

    ETHashMap::~ETHashMap()
    {
        // The merger goes first, while the entry merger and the spill file whose raw pointers it
        // was given still exist. The token goes last, after the memory taken under it.
        m_merger.reset();
        ReleaseRowBuffer();
        m_memory.ReleaseMemoryToken(m_token);
    }

    void ETHashMap::AcquireRowBuffer()
    {
        // Asks for the full buffer, or for half of what memory is left when that is less,
        // then for halves of it while memory is refused: a small buffer spills more often
        // but still runs, and leaves memory to the state allocator and the spill merge.
        std::uint32_t size = INITIAL_ROW_BUFFER_SIZE;
        // With 1 MiB available the size drops from 2 MiB to 512 KiB, half of what is left. The
        // loop stops at the minimum even if that is more than half; the allocation below then
        // decides.
        while ((size > MINIMUM_ROW_BUFFER_SIZE) && (size > m_memory.GetAvailableMemory() / 2))
        {
            size /= 2;
        }
        while (!m_memory.TryAllocate(m_requester, m_token, size))
        {
            size /= 2;
            if (size < MINIMUM_ROW_BUFFER_SIZE)
            {
                ThrowInsufficientMemory();
            }
        }
        try
        {
            m_rowBuffer = MakeLargeTableBytes(size);
        }
        catch (const std::bad_alloc&)
        {
            // The manager has already charged the block, so a heap failure must return that charge
            // before the error is raised.
            m_memory.ReleaseBlock(m_token, size);
            ThrowInsufficientMemory();
        }
        m_capacity = size;
        // Remembered separately because ReleaseRowBuffer zeroes m_capacity before the merger is
        // told how much memory the buffer had.
        m_mergeMemory = size;
        // Offset 0 marks an empty bucket, so the first byte is never given to a row. With an
        // alignment of 8 the first row starts at offset 8.
        m_used = 1;
    }

    // A capacity of 0 means that no buffer is held, so a second call releases nothing. That
    // happens when the destructor runs after CreateMerger.
    void ETHashMap::ReleaseRowBuffer() noexcept
    {
        if (0 != m_capacity)
        {
            m_memory.ReleaseBlock(m_token, m_capacity);
        }
        m_rowBuffer.reset();
        m_capacity = 0;
    }

    std::uint32_t ETHashMap::HashKey(const std::uint8_t* in_key, std::size_t in_length)
    {
        const std::uint64_t hash = Support::HashBytes(in_key, in_length, ProcessSeed());
        // Folds the upper half into the lower, so all 64 bits influence both the home slot and the
        // tag.
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    ValRef ETHashMap::KeyOf(const Bucket& in_bucket) const
    {
        return rowform_col(m_form, m_rowBuffer.get() + in_bucket.m_offset, 0);
    }

    bool ETHashMap::Find(const std::uint8_t* in_key, std::size_t in_length, std::uint32_t in_hash, std::uint32_t& out_slot) const
    {
        return FindAndDecode(in_key, in_length, in_hash, out_slot, nullptr);
    }

    // Linear probing from the home slot. It ends because MaintainLoadFactor keeps some buckets
    // empty, and it needs the full-size table, so it must not run on compacted buckets. When the
    // result is false, out_row may still hold the row of another key with the same hash.
    bool ETHashMap::FindAndDecode(
        const std::uint8_t* in_key,
        std::size_t in_length,
        std::uint32_t in_hash,
        std::uint32_t& out_slot,
        std::vector<ValRef>* out_row) const
    {
        const auto bucketCount = static_cast<std::uint32_t>(m_buckets.size());
        std::uint32_t slot = HomeSlot(in_hash, bucketCount);
        const std::uint8_t tag = TagOf(in_hash);
        for (;;)
        {
            const std::uint8_t slotTag = m_tags[slot];
            if (EMPTY_TAG == slotTag)
            {
                out_slot = slot;
                return false;
            }
            const Bucket& bucket = m_buckets[slot];
            // The tag filters on 7 bits of the hash before the bucket is read, and the full hash
            // filters again before the row is touched. Used tags have the top bit set and so never
            // equal EMPTY_TAG.
            if ((slotTag == tag) && (bucket.m_hash == in_hash))
            {
                const std::uint8_t* row = m_rowBuffer.get() + bucket.m_offset;
                ValRef key{nullptr, 0};
                if (nullptr != out_row)
                {
                    // A hash match is nearly always the key: decode the whole row once.
                    out_row->resize(m_columnCount);
                    rowform_vals(m_form, out_row->data(), row);
                    key = (*out_row)[0];
                }
                else
                {
                    key = rowform_col(m_form, row, 0);
                }
                if ((static_cast<std::size_t>(key.leng) == in_length) && (0 == CompareKeyBytes(key.data, in_key, in_length)))
                {
                    KELVO_TRACE(3, "keys same at [%p] with length [%zd]", static_cast<const void*>(key.data), static_cast<std::ptrdiff_t>(in_length));
                    out_slot = slot;
                    return true;
                }
            }
            if (++slot == bucketCount)
            {
                slot = 0;
            }
        }
    }

    // The values point into the row buffer instead of being copied, so writing through them
    // changes the stored entry. They hold only until the buffer is replaced or refilled.
    void ETHashMap::DecodeSlot(std::uint32_t in_slot, std::vector<ValRef>& out_row)
    {
        out_row.resize(m_columnCount);
        rowform_vals(m_form, out_row.data(), m_rowBuffer.get() + m_buckets[in_slot].m_offset);
    }

    bool ETHashMap::GetPayloads(const std::uint8_t* in_key, std::size_t in_length, std::vector<ValRef>& out_row)
    {
        std::uint32_t slot = 0;
        if (!Find(in_key, in_length, HashKey(in_key, in_length), slot))
        {
            return false;
        }
        KELVO_TRACE(3, "get entry offset [%d]", static_cast<int>(m_buckets[slot].m_offset));
        DecodeSlot(slot, out_row);
        return true;
    }

    void ETHashMap::InsertOrMerge(
        const std::uint8_t* in_key,
        std::size_t in_length,
        const std::vector<ValRef>* in_entryValues,
        std::vector<ValRef>& out_row)
    {
        const std::uint32_t hash = HashKey(in_key, in_length);
        std::uint32_t slot = 0;
        if (!Find(in_key, in_length, hash, slot))
        {
            Insert(in_key, in_length, in_entryValues, hash, slot, out_row);
            return;
        }
        // Fixed-length states merge in place, so the stored row keeps its length.
        DecodeSlot(slot, m_storedRow);
        // The new values are laid out as a row in m_newRow so that the merger gets two rows with
        // the same columns. The stored row is both an input and the output.
        CreateInsertionEntry(in_key, in_length, in_entryValues);
        m_entryMerger->MergeEntries(m_storedRow, m_newRow, m_storedRow);
        DecodeSlot(slot, out_row);
    }

    void ETHashMap::CreateInsertionEntry(const std::uint8_t* in_key, std::size_t in_length, const std::vector<ValRef>* in_entryValues)
    {
        static const std::uint8_t zeros[8] = {};
        // Column 0 is the key and value i goes to column i + 1. Without values, each payload
        // column gets length 0 with a non-null pointer.
        m_newRow[0] = ValRef{in_key, Support::NumericCast<std::int32_t>(in_length, __func__, __FILE__, __LINE__)};
        for (std::uint32_t column = 1; column < m_columnCount; ++column)
        {
            m_newRow[column] = (nullptr != in_entryValues) ? (*in_entryValues)[column - 1] : ValRef{zeros, 0};
        }
    }

    // The key must be absent and in_slot must come from a Find on the current table. Neither the
    // key nor the values may point into the row buffer: growing or spilling happens before
    // rowform_put reads them.
    void ETHashMap::Insert(
        const std::uint8_t* in_key,
        std::size_t in_length,
        const std::vector<ValRef>* in_entryValues,
        std::uint32_t in_hash,
        std::uint32_t in_slot,
        std::vector<ValRef>& out_row)
    {
        KELVO_ASSERT((nullptr == in_entryValues) || (in_entryValues->size() + 1 == m_columnCount));
        CreateInsertionEntry(in_key, in_length, in_entryValues);
        const std::uint64_t size = rowform_size(m_form, m_newRow.data());
        // The alignment is added as an upper bound for the padding, which isn't known until the
        // row is placed.
        if (!CheckRowBuffSpace(size + m_rowAlignment))
        {
            Spill();
            // The spill emptied every bucket, so the slot found earlier has no meaning and the
            // home slot is free without a probe.
            in_slot = HomeSlot(in_hash, m_bucketCount);
            // An entry that does not fit even the emptied buffer cannot be kept.
            if (!CheckRowBuffSpace(size + m_rowAlignment))
            {
                ThrowInsufficientMemory();
            }
        }
        // Growth moves entries to new slots, so the free slot must be searched again. After a
        // spill the count is 0 and the table doesn't grow, so the home slot chosen above stands.
        if (MaintainLoadFactor())
        {
            Find(in_key, in_length, in_hash, in_slot);
        }
        // With m_used at 21 and an alignment of 8, the row goes to offset 24; a row of 40 bytes
        // then leaves m_used at 64.
        const std::uint64_t offset = AlignUp(m_used, m_rowAlignment);
        rowform_put(m_form, m_newRow.data(), ValRef{m_rowBuffer.get() + offset, static_cast<std::intptr_t>(size)});
        m_buckets[in_slot] = Bucket{in_hash, static_cast<std::uint32_t>(offset)};
        m_tags[in_slot] = TagOf(in_hash);
        m_used = static_cast<std::uint32_t>(offset + size);
        ++m_count;
        KELVO_TRACE(3, "Size hash map [%d]", static_cast<int>(m_count));
        DecodeSlot(in_slot, out_row);
    }

    bool ETHashMap::MaintainLoadFactor()
    {
        // With 8191 buckets the limit is 24573: at 6143 entries 4 * 6143 = 24572 and the table
        // stays, at 6144 it grows before the next entry goes in.
        const std::size_t oldCount = m_buckets.size();
        // count / buckets below 0.75, in integers (no division per insertion).
        if (4 * static_cast<std::uint64_t>(m_count) < 3 * static_cast<std::uint64_t>(oldCount))
        {
            return false;
        }
        // Takes the largest prime not above twice the old size minus one. From 8191 that is 16381,
        // which is prime at once.
        std::size_t newCount = 2 * oldCount - 1;
        while (!IsPrime(newCount))
        {
            --newCount;
        }
        // Both new arrays are complete before the swap, so a failed allocation here leaves the old
        // table as it was.
        std::vector<Bucket, LargeTableAllocator<Bucket>> grown(newCount, Bucket{0, 0});
        std::vector<std::uint8_t, LargeTableAllocator<std::uint8_t>> grownTags(newCount, EMPTY_TAG);
        for (const Bucket& bucket : m_buckets)
        {
            if (0 == bucket.m_offset)
            {
                continue;
            }
            // Stored hashes are enough to place the entries again. The keys are known to differ,
            // so no row is read; the first empty slot will do.
            std::uint32_t slot = HomeSlot(bucket.m_hash, newCount);
            while (EMPTY_TAG != grownTags[slot])
            {
                slot = (slot + 1 == newCount) ? 0 : slot + 1;
            }
            grown[slot] = bucket;
            grownTags[slot] = TagOf(bucket.m_hash);
        }
        m_buckets.swap(grown);
        m_tags.swap(grownTags);
        m_bucketCount = newCount;
        KELVO_TRACE(1, "HashMap vec bumped up from [%zu] to [%zu], current elements size [%u]", oldCount, newCount, m_count);
        return true;
    }

    // For 2097152 bytes with 2100000 needed and a cap of 3000000, doubling gives 4194304, which is
    // over the cap, and one division by 1.5 gives 2796202. If the divisions fall below the need,
    // the need itself is returned.
    std::uint64_t ETHashMap::GrowWithinCap(std::uint64_t in_current, std::uint64_t in_needed, std::uint64_t in_cap)
    {
        std::uint64_t grown = (0 == in_current) ? in_needed : in_current;
        while (grown < in_needed)
        {
            grown *= 2;
        }
        if (grown > in_cap)
        {
            while (grown > in_cap)
            {
                grown = static_cast<std::uint64_t>(static_cast<double>(grown) / 1.5);
            }
            grown = std::max(grown, in_needed);
        }
        return grown;
    }

    // Makes room for in_size more bytes, growing the buffer if it must. False leaves the buffer
    // and its charge unchanged, and Insert answers it by spilling.
    bool ETHashMap::CheckRowBuffSpace(std::uint64_t in_size)
    {
        const std::uint64_t needed = m_used + in_size;
        if (needed <= m_capacity)
        {
            return true;
        }
        // A grown buffer may take at most a fifth of the memory still available: needing 2200000
        // bytes requires about 11000000 available. Otherwise the table spills.
        const auto limit = static_cast<std::uint64_t>(0.2 * static_cast<double>(m_memory.GetAvailableMemory()));
        if ((needed > limit) || (0 == m_capacity))
        {
            return false;
        }
        const std::uint64_t grown = GrowWithinCap(m_capacity, needed, limit);
        // Buckets store offsets in 32 bits, so a larger buffer couldn't be addressed.
        if ((grown == m_capacity) || (grown > UINT32_MAX))
        {
            return false;
        }
        // Only the increase is charged, as the old size is already held under the same token. A
        // heap failure below returns just this part.
        const std::uint64_t extra = grown - m_capacity;
        if (!m_memory.TryAllocate(m_requester, m_token, extra))
        {
            return false;
        }
        try
        {
            LargeTableBytes buffer = MakeLargeTableBytes(grown);
            // Buckets hold offsets, not pointers, so they stay valid after the copy. Rows decoded
            // earlier still point into the old buffer, which is freed at the end of this block.
            std::memcpy(buffer.get(), m_rowBuffer.get(), m_used);
            m_rowBuffer.swap(buffer);
        }
        catch (const std::bad_alloc&)
        {
            KELVO_TRACE(1, "std::bad_alloc on alloc of %zu", static_cast<std::size_t>(grown));
            m_memory.ReleaseBlock(m_token, extra);
            return false;
        }
        m_capacity = static_cast<std::uint32_t>(grown);
        m_mergeMemory = m_capacity;
        KELVO_TRACE(1, "ETHashMap::CheckRowBuffSpace() resized to %zu", static_cast<std::size_t>(grown));
        return true;
    }

    // Moves the used buckets to the front in slot order, never writing ahead of the read position.
    // Afterwards index i is simply the i-th entry and the tags no longer match, so no lookup may
    // follow until the arrays are assigned anew.
    void ETHashMap::CompactBuckets()
    {
        std::size_t kept = 0;
        for (const Bucket& bucket : m_buckets)
        {
            if (0 != bucket.m_offset)
            {
                m_buckets[kept++] = bucket;
            }
        }
        m_buckets.resize(kept);
    }

    void ETHashMap::SortEntries()
    {
        CompactBuckets();
        // The home slot rises with the hash and probing moves an entry only a little
        // forward, so the compacted buckets are nearly in order already (but for a few that
        // wrapped past the end to the front): an insertion sort finishes them in about one
        // pass. Should it take much more, the radix sort below does the work instead.
        const auto before = [this](const Bucket& in_left, const Bucket& in_right) {
            if (in_left.m_hash != in_right.m_hash)
            {
                return in_left.m_hash < in_right.m_hash;
            }
            return CompareHashMapEntries(in_left.m_hash, KeyOf(in_left), in_right.m_hash, KeyOf(in_right)) < 0;
        };
        // Caps the total work: 1000 entries allow 9024 moves. A wrapped entry at the front has a
        // high hash, so nearly every later entry has to step over it, and several of them can use
        // up the budget.
        std::size_t moves = 8 * m_buckets.size() + 1024;
        bool sorted = true;
        for (std::size_t i = 1; sorted && (i < m_buckets.size()); ++i)
        {
            const Bucket moving = m_buckets[i];
            std::size_t j = i;
            while ((j > 0) && before(moving, m_buckets[j - 1]))
            {
                m_buckets[j] = m_buckets[j - 1];
                --j;
                if (0 == --moves)
                {
                    sorted = false;
                    break;
                }
            }
            // Also runs after the budget ran out, putting the entry being moved back into the gap.
            // Without it, one bucket would be lost and another duplicated before the radix sort
            // starts.
            m_buckets[j] = moving;
        }
        if (sorted)
        {
            return;
        }
        // Stable least-significant-digit radix sort on the hash: 11, 11 and 10 bits.
        std::vector<Bucket, LargeTableAllocator<Bucket>> scratch(m_buckets.size());
        constexpr int shifts[] = {0, 11, 22};
        for (const int shift : shifts)
        {
            // Counts are kept one place up, so after the running sum counts[d] is the first output
            // index of digit d. For digits 3, 1, 3, digit 1 starts at 0 and digit 3 at 1.
            std::vector<std::uint32_t> counts(2049, 0);
            for (const Bucket& bucket : m_buckets)
            {
                ++counts[((bucket.m_hash >> shift) & 0x7FFU) + 1];
            }
            for (std::size_t i = 1; i < counts.size(); ++i)
            {
                counts[i] += counts[i - 1];
            }
            // Going forward keeps entries with equal digits in their earlier order, which is what
            // lets each pass build on the one before.
            for (const Bucket& bucket : m_buckets)
            {
                scratch[counts[(bucket.m_hash >> shift) & 0x7FFU]++] = bucket;
            }
            m_buckets.swap(scratch);
        }
        // Equal hashes by key.
        for (std::size_t begin = 0; begin < m_buckets.size();)
        {
            std::size_t end = begin + 1;
            while ((end < m_buckets.size()) && (m_buckets[end].m_hash == m_buckets[begin].m_hash))
            {
                ++end;
            }
            for (std::size_t i = begin + 1; i < end; ++i)
            {
                const Bucket moving = m_buckets[i];
                std::size_t j = i;
                while ((j > begin) && (CompareHashMapEntries(moving.m_hash, KeyOf(moving), m_buckets[j - 1].m_hash, KeyOf(m_buckets[j - 1])) < 0))
                {
                    m_buckets[j] = m_buckets[j - 1];
                    --j;
                }
                m_buckets[j] = moving;
            }
            begin = end;
        }
    }

    // Leaves the buckets compacted and m_count unchanged, so the caller must empty the table or
    // stop using it: Spill does the first, MoveToNextRow the second.
    void ETHashMap::Flush()
    {
        if (0 == m_count)
        {
            return;
        }
        // The file is created on the first spill and kept for later runs, also across Reset. In
        // throw mode a failed write ends the flush before the run is recorded.
        if (!m_file)
        {
            m_file = DSI::FileFactory::Create(nullptr, m_memory, DSI::FileFactory::IsEncryptionRequested(),
                                              Support::kelvo_wstring::CreateFromUTF8(Support::KelvoSettingReader::GetSwapFilePath()));
            m_file->SetErrorMode(Support::ERRORMODE_THROW);
        }
        SortEntries();
        ETHashMapRunWriter writer(*m_file);
        // Hash order visits the rows at random: ask for the rows a few entries ahead.
        constexpr std::size_t PREFETCH_DISTANCE = 8;
        const std::size_t count = m_buckets.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (i + PREFETCH_DISTANCE < count)
            {
                __builtin_prefetch(m_rowBuffer.get() + m_buckets[i + PREFETCH_DISTANCE].m_offset);
            }
            const Bucket& bucket = m_buckets[i];
            const std::uint8_t* row = m_rowBuffer.get() + bucket.m_offset;
            WriteRunEntry(writer, bucket.m_hash, row, static_cast<std::uint32_t>(rowform_row_size(m_form, row, 0)));
        }
        const ETHashMapRun run = writer.Finish();
        m_runs.push_back(run);
        // Taken from the first run only, with the 8 header bytes included: 48000 bytes for 1000
        // entries give 48. Later runs don't change it.
        if (0 == m_averageEntrySize)
        {
            m_averageEntrySize = static_cast<std::uint32_t>((run.m_end - run.m_start) / m_count);
        }
        m_flushed = true;
    }

    void ETHashMap::WriteRunEntry(ETHashMapRunWriter& io_writer, std::uint32_t in_hash, const std::uint8_t* in_row, std::uint32_t in_rowLength)
    {
        io_writer.WriteEntry(in_hash, in_row, in_rowLength);
    }

    void ETHashMap::Spill()
    {
        Flush();
        // Flush shrank the bucket vector to the used entries, so assign also restores its full
        // size. The row buffer is kept and filled again from offset 1.
        m_buckets.assign(m_bucketCount, Bucket{0, 0});
        m_tags.assign(m_bucketCount, EMPTY_TAG);
        m_count = 0;
        m_used = 1;
        m_cursor = -1;
        OnEmptied();
    }

    void ETHashMap::CreateMerger()
    {
        // The buffer's memory goes back first, so that it is available to the merger. By now all
        // rows must be in runs, since those left in the buffer would be lost.
        ReleaseRowBuffer();
        m_merger = std::make_unique<ETSortedHashMapMergerFixedLengAggState>(MergeSource());
    }

    ETHashMapMergeSource ETHashMap::MergeSource() const
    {
        return ETHashMapMergeSource{m_form, m_rowAlignment, m_averageEntrySize, m_runs, m_entryMerger.get(), m_file.get(), m_mergeMemory, m_allocator};
    }

    bool ETHashMap::MoveToNextRow()
    {
        if (m_flushed)
        {
            if (!m_merger)
            {
                // Entries still in memory become the last run, so the merger has a single kind of
                // source. This must come before CreateMerger, which frees the row buffer.
                Flush();
                m_count = 0;
                CreateMerger();
            }
            return m_merger->MoveToNextRow();
        }
        // At the end the cursor stays on the last row, so repeated calls keep returning false.
        if ((0 == m_count) || (m_cursor + 1 == static_cast<std::int32_t>(m_count)))
        {
            return false;
        }
        if (m_cursor < 0)
        {
            // Compacting on the first step makes the cursor a direct index into the entries. From
            // here on the table can't be searched or extended until Reset.
            CompactBuckets();
            // The first rows' entries, which the prefetch below asks for only from later rows.
            for (std::uint32_t ahead = 0; (ahead < ITERATION_PREFETCH_ROWS) && (ahead < m_count); ++ahead)
            {
                PrefetchEntry(m_buckets[ahead]);
            }
        }
        ++m_cursor;
        // The buckets go in hash order, so their entries lie scattered over the row buffer:
        // asking for an entry some rows before it is decoded overlaps the reads instead of
        // each waiting for its own.
        const std::uint32_t ahead = static_cast<std::uint32_t>(m_cursor) + ITERATION_PREFETCH_ROWS;
        if (ahead < m_count)
        {
            PrefetchEntry(m_buckets[ahead]);
        }
        KELVO_TRACE(4, "Curr Index [%d], numElems [%d]", m_cursor, static_cast<int>(m_count));
        return true;
    }

    void ETHashMap::GetRow(std::vector<ValRef>& out_row, ETAggStateAllocator*& out_allocator)
    {
        out_allocator = m_allocator;
        if (m_flushed)
        {
            if (!m_merger)
            {
                SETHROW_INVALID_OPR("GetRow");
            }
            m_merger->GetRow(out_row, out_allocator);
            return;
        }
        if ((m_cursor < 0) || (m_cursor >= static_cast<std::int32_t>(m_count)))
        {
            SETHROW_INVALID_OPR("GetRow");
        }
        // The cursor serves as a slot number because the buckets were compacted when iteration
        // began.
        DecodeSlot(static_cast<std::uint32_t>(m_cursor), out_row);
    }

    void ETHashMap::Reset()
    {
        m_count = 0;
        m_used = 1;
        m_cursor = -1;
        // Iteration may have left the vector compacted, so it is brought back to full size. A
        // table that has grown keeps its larger bucket count.
        m_buckets.assign(m_bucketCount, Bucket{0, 0});
        m_tags.assign(m_bucketCount, EMPTY_TAG);
        if (m_file)
        {
            m_file->Clear();
        }
        m_runs.clear();
        m_merger.reset();
        m_flushed = false;
        // Iterating after a spill gave the row buffer up to the merger.
        if (0 == m_capacity)
        {
            AcquireRowBuffer();
        }
        OnEmptied();
    }
}
