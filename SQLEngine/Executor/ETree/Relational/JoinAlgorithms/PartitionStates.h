#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IndexRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/Partition.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"
#include "SQLEngine/Executor/TemporaryTable/ETLargeTable.h"

namespace Kelvo::SQLEngine
{
    class ETCellComparator;
    class ETRowComparator;
    class HHDataSource;
    class HHRelationalDataSource;

    /// Sub-partitions by index, as a repartition pass leaves them.
    using PartitionMap = std::map<std::uint32_t, std::unique_ptr<Partition>>;

    /// Writes a stored row of the view into the block: every needed column's bytes, then the
    /// row's 64-bit hash. Answers the row's size in bytes.
    std::uint64_t WriteRowToBlock(HHDataSource& in_row, MemBlock& io_block);

    /// The streamed side of a pass: the partition's rows one by one, each probing the slave.
    class MasterPartitionState : public Partition, public IJoinUnit
    {
    public:
        /// A plain master holds one block, its staging block.
        MasterPartitionState(const Partition& in_partition, Partition* in_paired, std::uint64_t in_numOfMemBlocks);

        ~MasterPartitionState() override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        /// Gives back the staging block and closes the data source.
        void Release() override;

        bool MoveToNextRow() override;

        void Match() override
        {
        }

        /// The data source holding the row to probe with.
        std::uint64_t Position(std::uint64_t in_key) override;

        std::uint64_t ReleaseBlocks() override;

    protected:
        /// For the repartitioning master, which makes its blocks itself.
        MasterPartitionState(const Partition& in_partition, Partition* in_paired, std::uint64_t in_numOfMemBlocks,
                             bool in_isRepartition);

        std::unique_ptr<MemBlock> m_stagingBlock;
    };

    /// The loaded side of a pass: its rows in memory blocks, indexed by hash.
    class SlavePartitionState : public Partition, public ISlaveJoinUnit
    {
    public:
        /// Loads the whole partition (a file partition) into in_numOfMemBlocks - 1 blocks and
        /// indexes it. 0 blocks: SEInvalidArgumentException.
        SlavePartitionState(const Partition& in_partition, Partition* in_paired, const ETRowComparator* in_comparator,
                            std::uint64_t in_numOfMemBlocks);

        ~SlavePartitionState() override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        void Release() override;

        /// The next candidate whose keys equal the probe row's (NULL keys equal nothing).
        bool MoveToNextRow() override;

        void Match() override;

        /// Whether matches are kept for the unmatched-row walk (the default); a slave whose
        /// side is not preserved needs none, and saves a scattered write per match.
        void SetTracksMatches(bool in_tracksMatches)
        {
            m_tracksMatches = in_tracksMatches;
        }

        /// Starts the candidates of the probe row of the data source whose address is given.
        std::uint64_t Position(std::uint64_t in_key) override;

        /// The slot where the candidates of a probe row of this full hash begin, for the
        /// caller to prefetch before Position needs it; null while the table is empty or its
        /// hashes are computed from the keys. (A function that only prefetched would read as
        /// free of effects to the compiler, and its calls would be dropped.)
        const void* CandidatesSlot(std::uint64_t in_fullHash) const
        {
            if (!m_indexHasher || m_indexHasher->IsRecomputing())
            {
                return nullptr;
            }
            return m_slots.data() + (static_cast<std::size_t>(m_indexHasher->BucketOf(in_fullHash)) << m_slotSpread);
        }

        /// Asks for the stored row a probe row of this full hash most likely matches: the
        /// first candidate whose hash tag it shares, its cells' descriptions (in_data false)
        /// or, once those are cached, its data bytes, which the joined row's cells are read
        /// from. The table's slots should be cached already: an uncached one is not waited
        /// for in vain, but the row's request then comes late. Nothing while the table is
        /// empty, its hashes are computed from the keys, or its rows are not named by block.
        void PrefetchCandidateRow(std::uint64_t in_fullHash, bool in_data) const;

        /// Asks for the memory a probe from this slot reads: the slot and the three after it,
        /// where a run of candidates usually ends, which may lie on the next cache line.
        static void PrefetchCandidates(const void* in_slot)
        {
            __builtin_prefetch(in_slot);
            // By address: the slot may be the table's last, and a prefetch never faults.
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in_slot) + 3 * sizeof(IndexEntry)));
        }

        bool MoveToNextUnmatchedRow() override;
        void Rewind() override;
        bool HasUnmatchedRow() override;

        std::uint64_t ReleaseBlocks() override;

    protected:
        /// For the repartitioning slave: nothing loaded yet.
        SlavePartitionState(const Partition& in_partition, Partition* in_paired, const ETRowComparator* in_comparator,
                            std::uint64_t in_numOfMemBlocks, bool in_isRepartition);

        /// Hashes the rows of m_memBlocks into the table; with a split hasher, on the bits
        /// above the split's.
        void BuildIndex(const RowHasher* in_splitHasher);

        std::unique_ptr<MemBlock> m_stagingBlock;
        std::vector<std::unique_ptr<MemBlock>> m_memBlocks;

    private:
        static constexpr std::uint32_t EMPTY_SLOT = UINT32_MAX;

        void LoadData();
        static std::uint32_t HashTag(std::uint64_t in_hash);
        ETCellComparator& FirstKeyComparator() const;

        std::unique_ptr<IndexRowView> m_indexView;
        std::unique_ptr<HashRowView> m_buildView;
        std::unique_ptr<HashRowView> m_probeView;
        /// A stored row of the table in 16 bytes: its first key (the key's 64-bit image where
        /// its cell comparator has one, equal exactly when the cells compare equal, else the
        /// row's full hash), 32 bits of its full hash, which a probe row must share before
        /// its keys are compared at all, and where the row lies (see m_rowBits).
        /// A one-key join on an integer compares its candidates without reaching into their
        /// blocks.
        struct IndexEntry
        {
            std::uint64_t m_firstKey;
            std::uint32_t m_hashTag;
            std::uint32_t m_row;
        };
        /// The table: open addressing with linear probing, a row in the first free slot at
        /// or after its bucket, so that a probe row finds its candidates from one place in
        /// one array, each bucket's in the order its rows were stored. At most two slots in
        /// three are used. A row whose first key is NULL matches nothing and is not entered.
        std::vector<IndexEntry, LargeTableAllocator<IndexEntry>> m_slots;
        std::size_t m_slotMask = 0;
        /// 1 when bucket h starts at slot 2h, 0 when at slot h.
        std::uint8_t m_slotSpread = 0;
        /// The probe row's next slot to try, while m_probing.
        std::size_t m_candidateSlot = 0;
        bool m_probing = false;
        /// Whether the entries hold the first key's image, and whether the probe row has one.
        bool m_firstKeyImaged = false;
        bool m_probeImaged = false;
        /// Whether the entries' first word rules candidates out: it holds the image the probe
        /// row has, or both hold full hashes.
        bool m_probeFiltered = false;
        std::uint32_t m_probeTag = 0;
        std::uint64_t m_probeImage = 0;
        /// How an entry names its row: the block in the bits above m_rowBits and the row in
        /// those below, where that fits 32 bits (m_rowBits < 32); else its number among the
        /// rows of all blocks, each block's first row number in m_blockStarts.
        std::uint8_t m_rowBits = 32;
        std::vector<std::uint32_t> m_blockStarts;
        /// The block cell of each key, and the key cells of the probe row (read once per
        /// probe row) and of the candidate being compared.
        std::vector<std::uint16_t> m_keyCells;
        std::vector<CellSpan> m_probeKeys;
        std::vector<CellSpan> m_candidateKeys;
        std::uint32_t m_currentBlock = 0;
        std::uint32_t m_currentRow = 0;
        bool m_hasCurrentRow = false;
        std::unique_ptr<RowHasher> m_indexHasher;
        HHDataSource* m_probeSource = nullptr;
        std::vector<std::vector<bool>> m_matched;
        const ETRowComparator* m_comparator;
        bool m_isOuterRow = false;
        bool m_rehash = false;
        bool m_tracksMatches = true;
    };

    /// The slave of a pass that cannot hold its partition: splits it into P sub-partitions,
    /// keeps as many as its blocks hold in memory (indexed) and writes the others to the
    /// partition file.
    class SlaveRepartitionState : public SlavePartitionState
    {
    public:
        /// Splits the whole partition while it is constructed.
        SlaveRepartitionState(const Partition& in_partition, Partition* in_paired, const ETRowComparator* in_comparator,
                              std::uint64_t in_numOfMemBlocks, bool in_retain, std::uint32_t in_numPartitions,
                              const std::atomic<bool>* in_isCanceled);

        ~SlaveRepartitionState() override;

        std::uint64_t ReleaseBlocks() override;

        const RowHasher& GetSplitHasher() const
        {
            return *m_splitHasher;
        }

        RowHasher& GetSplitHasher()
        {
            return *m_splitHasher;
        }

        /// Whether sub-partition i has rows in memory (every one does while the partition
        /// is held unsplit).
        bool IsInMemory(std::uint32_t in_index) const
        {
            return !m_heldBlocks.empty() || !m_inMemoryLists[in_index].empty();
        }

        /// Whether sub-partition i was written to the file (retained ones do not count).
        bool IsSpilled(std::uint32_t in_index) const
        {
            return nullptr != m_spilled[in_index];
        }

        bool IsRetained(std::uint32_t in_index) const
        {
            return nullptr != m_retained[in_index];
        }

        PartitionMap TakeSpilled();
        PartitionMap TakeRetained();

        /// The most bytes the split's blocks held at once (their allocations), for a check
        /// that the rows' actual lengths, not their columns' declared ones, bound them. A row
        /// larger than all of them is not among them: it passes to the file through a block
        /// of its own, as large as the row, given back at once.
        std::uint64_t GetPeakBlockBytes() const
        {
            return m_peakBytes;
        }

    private:
        void Repartition();
        void RouteRow(HashRowView& io_view);
        /// The block of sub-partition i the next row, of in_rowBytes stored bytes, goes to,
        /// spilling where no block is left. A row larger than a block lies alone in a block
        /// charged as many blocks as its bytes fill.
        MemBlock& SubPartitionBlock(std::uint32_t in_index, std::uint64_t in_rowBytes);
        /// Blocks that may still be taken: the free ones and those not yet made.
        std::uint64_t BlocksAvailable() const
        {
            return m_blocksLeft + m_freeBlocks.size();
        }
        /// A row larger than every block the split holds: its sub-partition goes to the file
        /// whole, then the row, from a block of its own that is given back at once.
        void WriteAloneToFile(std::uint32_t in_index, std::uint64_t in_rowBytes);
        /// Spills until in_blocks may be taken; a memory shortage when nothing is left to spill.
        void MakeRoomFor(std::uint64_t in_blocks);
        /// Takes in_blocks more of the assignment for a block holding a row larger than one.
        void Charge(MemBlock* io_block, std::uint64_t in_blocks);
        /// Empties a block for reuse; one that held a larger row gives its allocation and its
        /// charge back.
        void Recycle(MemBlock* io_block);
        /// Counts a block's allocations as they are now, against in_before bytes counted.
        void NoteHeld(const MemBlock& in_block, std::uint64_t in_before);
        /// Routes the rows held unsplit into their sub-partitions, freeing their blocks.
        void SplitHeldRows();
        MemBlock* NewBlock();
        void SpillLargestPartition();
        Partition& GetPartition(std::uint32_t in_index);
        void FlushBlocks(std::uint32_t in_index, std::vector<MemBlock*>& io_list, bool in_recycle, bool in_includeLast);

        std::uint64_t m_blocksLeft = 0;
        /// Every block the split may hold.
        std::uint64_t m_splitBlocks = 0;
        std::vector<MemBlock*> m_freeBlocks;
        std::vector<std::unique_ptr<MemBlock>> m_allBlocks;
        std::unique_ptr<RowHasher> m_splitHasher;
        bool m_retain;
        const std::atomic<bool>* m_isCanceled;
        bool m_allInMemory = true;
        std::vector<std::unique_ptr<Partition>> m_spilled;
        std::vector<std::unique_ptr<Partition>> m_retained;
        std::vector<std::vector<MemBlock*>> m_inMemoryLists;
        std::vector<std::vector<MemBlock*>> m_spilledLists;
        /// The rows in input order while the whole partition may still fit: split only when
        /// the blocks run out (a table built on the bits above the split's is the same either
        /// way), so a partition that fits is never scattered over the sub-partitions' blocks.
        /// Held while more blocks are left than one per sub-partition, which the split then
        /// needs. Not when a replay keeps the sub-partitions.
        bool m_holdsUnsplit = false;
        std::vector<MemBlock*> m_heldBlocks;
        std::unique_ptr<IndexRowView> m_flushView;
        /// The blocks beyond their own that the blocks holding larger rows are charged.
        std::map<const MemBlock*, std::uint64_t> m_charges;
        /// The allocations of the blocks held now, and the most they were.
        std::uint64_t m_heldBytes = 0;
        std::uint64_t m_peakBytes = 0;
    };

    /// The master of a repartition pass: splits its partition with the slave's hash, joins
    /// the rows whose slave sub-partition stayed in memory and writes the others to the
    /// matching master sub-partition.
    class MasterRepartitionState : public MasterPartitionState
    {
    public:
        /// in_numOfMemBlocks must be P + 1. in_preserved: the master side's unmatched rows
        /// belong to the result.
        MasterRepartitionState(const Partition& in_partition, Partition* in_paired, std::uint64_t in_numOfMemBlocks,
                               std::uint32_t in_numPartitions, const std::atomic<bool>* in_isCanceled, bool in_retain,
                               bool in_preserved);

        ~MasterRepartitionState() override;

        bool MoveToNextRow() override;

        std::uint64_t ReleaseBlocks() override;

        PartitionMap TakeSpilled();
        PartitionMap TakeRetained();

    private:
        /// The current row's sub-partition, its full hash into out_fullHash; the row's table
        /// slot is asked for where its sub-partition is in memory (a run of rows at a time
        /// where the input is read ahead).
        std::uint32_t NextRowBucket(SlaveRepartitionState& io_slave, std::uint64_t& out_fullHash);
        /// The table slot of staged row in_row, null where its sub-partition is not in memory.
        /// (The caller asks for it: a function that only prefetched would read as free of
        /// effects to the compiler, and its calls would be dropped.)
        const void* StagedSlot(const SlaveRepartitionState& in_slave, std::uint32_t in_row) const;
        void WriteToSubPartition(std::uint32_t in_index);
        void WriteBlockOut(std::uint32_t in_index, MemBlock& io_block);

        std::vector<std::unique_ptr<MemBlock>> m_allBlocks;
        const std::atomic<bool>* m_isCanceled;
        bool m_retain;
        bool m_preserved;
        std::vector<std::unique_ptr<Partition>> m_subPartitions;
        std::vector<std::unique_ptr<Partition>> m_retained;
        std::vector<MemBlock*> m_currentBlocks;
        bool m_started = false;
        bool m_finished = false;
        std::unique_ptr<IndexRowView> m_flushView;
        std::unique_ptr<HashRowView> m_rowView;
        /// An input relation read a run of rows at a time (null otherwise), and the full
        /// hashes of the rows it staged last, made as they were staged.
        HHRelationalDataSource* m_readAheadSource = nullptr;
        std::vector<std::uint64_t> m_stagedHashes;
    };

    /// Takes the non-null entries out of a vector of sub-partitions, each rewound.
    PartitionMap TakePartitions(std::vector<std::unique_ptr<Partition>>& io_partitions);
}
