/*
 * Runs both sides of a hash join that may not fit in memory. The slave states keep rows in memory
 * blocks and index them in an open-addressing table; the master states step through their data
 * source and hand its address to the slave's Position, after which the slave's MoveToNextRow
 * yields the matches one by one. When a partition has to be split, the repartitioning slave reads
 * its whole input in its constructor, keeps the sub-partitions that fit and spills the others to
 * the partition file. The repartitioning master then routes its rows with the slave's split
 * hasher, so it can only move once that slave is built. Sub-partitions with the same index on the
 * two sides belong together and are handed over by TakeSpilled and TakeRetained.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionStates.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>


#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionFile.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/MessageKeys.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        const ETMoveRequest NEXT_ROW{DSI::DSI_DIR_NEXT, 1};

        /// The rows a repartitioning master reads from its input relation at a time: enough
        /// slot reads in flight to cover a memory access, few enough that their slots stay
        /// cached until they are probed.
        constexpr std::uint32_t READ_AHEAD_ROWS = 64;

        /// How many rows before its probe a read-ahead row's slot is asked for: about as many
        /// reads as a core keeps in flight.
        constexpr std::uint32_t PREFETCH_AHEAD_ROWS = 16;

        /// How many rows before its probe a read-ahead row asks for the cells of the stored
        /// row its slot names, and then for that row's data: each step waits for the one
        /// before it to arrive.
        constexpr std::uint32_t CELLS_AHEAD_ROWS = 10;
        constexpr std::uint32_t DATA_AHEAD_ROWS = 5;

        /// log2 of a power of two.
        std::uint8_t Log2(std::uint32_t in_powerOfTwo)
        {
            // A value between two powers rounds up: 8 gives 3, 5 also gives 3, and 1 gives 0
            // because the loop never runs.
            std::uint8_t bits = 0;
            while ((std::uint32_t(1) << bits) < in_powerOfTwo)
            {
                ++bits;
            }
            return bits;
        }

        /// A block of the partition's row layout with the block capacity.
        std::unique_ptr<MemBlock> MakeBlock(const HHDataSource& in_source, std::uint64_t in_rowSize, std::uint32_t in_capacity)
        {
            auto block = std::make_unique<MemBlock>(in_source.GetMappedColumnCount(), in_rowSize);
            block->AddCapacity(in_capacity);
            return block;
        }

        /// The blocks of in_capacity bytes that in_bytes of a block fill (at least one): a block
        /// holding a row larger than the others' capacity counts as that many.
        std::uint64_t BlocksOf(std::uint64_t in_bytes, std::uint64_t in_capacity)
        {
            // The division rounds up: with a capacity of 8180, 8180 bytes count as one block and
            // 8181 as two. Zero bytes still count as one, and a zero capacity is caught before it
            // could divide.
            return (0 == in_capacity) ? 1 : std::max<std::uint64_t>(1, (in_bytes + in_capacity - 1) / in_capacity);
        }

        [[noreturn]] void ThrowBlockShortage()
        {
            KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_ALLOC_ERR, Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr)));
        }

        /// A row's share of its block's stored size: its bytes and its cells. The histogram
        /// is weighed against the blocks' stored sizes, so a skewed partition must count the
        /// same way to be seen as skewed.
        std::uint64_t StoredRowSize(const MemBlock& in_block, std::uint32_t in_row)
        {
            // Each cell adds 8 bytes to the row's own bytes, so a row of 100 bytes with 5 cells
            // weighs 140.
            return in_block.GetRowSize(in_row) + 8u * in_block.GetNumCols();
        }

        // The cast makes the compiler look up GetColumns in ETRelationalExpr and not in
        // HHDataSource.
        const DSI::IColumns* ColumnsOf(HHDataSource& in_source)
        {
            return static_cast<ETRelationalExpr&>(in_source).GetColumns();
        }
    }

    namespace
    {
        /// Sub-partition of a split, made on first need: a file partition whose hash bits
        /// start above the split's.
        Partition& EnsureSubPartition(std::unique_ptr<Partition>& io_partition, HHDataSource& in_source,
                                      const std::vector<std::uint16_t>* in_keyColumns, std::uint64_t in_rowSize,
                                      std::uint32_t in_blockSize, std::mt19937* in_random, const RowHasher& in_splitHasher)
        {
            // A non-null pointer also tells the callers that this index already has rows in the
            // file, so nothing may create the sub-partition before a block is about to be written.
            if (!io_partition)
            {
                const std::uint64_t number = in_source.GetPartitionFile()->NextPartitionNumber();
                io_partition = std::make_unique<Partition>(number, new HHFileDataSource(in_source, number), in_keyColumns,
                                                           in_rowSize, in_blockSize, in_random);
                // The histogram has to be set up before the first block is counted, because
                // WriteBlockToPartition adds each row to it.
                io_partition->InitHistogram();
                // The rows written here carry their hash as a stored cell, so a later pass can
                // take it from the row and need not compute it from the keys.
                io_partition->SetRecompute(false);
                // The bits up to the end of the split's range are spent, since the rows of one
                // sub-partition agree in the split's own bits. A split with shift 3 and 4 bits
                // leaves 64 - 7 = 57 free bits, from which the next pass derives where its own
                // bits start.
                io_partition->SetFreeHashBits(
                    static_cast<std::uint8_t>(64 - (in_splitHasher.GetShift() + in_splitHasher.GetNumBits())));
            }
            return *io_partition;
        }

        /// Counts the block into the partition (blocks, bytes, histogram) and writes it to
        /// the partition file.
        void WriteBlockToPartition(Partition& io_partition, MemBlock& in_block, HHDataSource& in_source,
                                   std::unique_ptr<IndexRowView>& io_view)
        {
            // A block enlarged for one long row counts as several, so the block count reflects the
            // memory needed to load the partition again.
            io_partition.IncrementBlockCount(BlocksOf(in_block.GetSize(), in_block.GetCapacity()));
            io_partition.AddSize(in_block.GetSize());
            // The view belongs to the caller and is made only once; later blocks are set into the
            // same view, which saves building one for every block written.
            if (!io_view)
            {
                io_view = std::make_unique<IndexRowView>(&in_block, ColumnsOf(in_source), in_source.GetColumnMap());
            }
            io_view->SetMemBlock(&in_block);
            HashRowView hashView(io_view.get(), io_partition.GetKeyColumns());
            // The rows are weighed while they are still in memory, because the callers clear or
            // recycle the block once this function returns.
            for (std::uint32_t r = 0; r < in_block.GetNumRows(); ++r)
            {
                io_view->SetRowNum(0, r);
                io_view->SetHashFromRow(true);
                io_partition.UpdateRepartitionHistogram(io_partition.GetHistogramHasher()->Hash(hashView),
                                                        StoredRowSize(in_block, r));
            }
            in_source.GetPartitionFile()->WriteBlock(io_partition.GetPartitionNumber(), in_block);
        }
    }

    // Appends the source's current row: the mapped cells first, then the row's 8-byte hash as the
    // last cell. SplitHeldRows relies on this order when it reads the hash through the last entry
    // of the column map. The result counts both parts, so 100 bytes of cells give 108.
    std::uint64_t WriteRowToBlock(HHDataSource& in_row, MemBlock& io_block)
    {
        const std::uint64_t size = sizeof(std::uint64_t) + in_row.AppendStoredCells(io_block);
        const std::uint64_t hash = in_row.ReadInfoColumn();
        io_block.WriteData(&hash, sizeof(hash));
        return size;
    }

    // Moves the existing sub-partitions out, keyed by their index, so that the maps of master and
    // slave can be paired by key. Indexes without a partition are left out. The vector keeps its
    // length with empty pointers, so a second call answers an empty map.
    PartitionMap TakePartitions(std::vector<std::unique_ptr<Partition>>& io_partitions)
    {
        PartitionMap taken;
        for (std::size_t i = 0; i < io_partitions.size(); ++i)
        {
            if (io_partitions[i])
            {
                // Each source goes back to its start here, as the next pass has to read the
                // partition from its first row.
                io_partitions[i]->GetDataSource()->Reset();
                taken.emplace(static_cast<std::uint32_t>(i), std::move(io_partitions[i]));
            }
        }
        return taken;
    }

    // ---- MasterPartitionState ----

    MasterPartitionState::MasterPartitionState(const Partition& in_partition, Partition* in_paired,
                                               std::uint64_t in_numOfMemBlocks) :
        MasterPartitionState(in_partition, in_paired, in_numOfMemBlocks, false)
    {
        // The one block is the cache the source reads through; the master keeps no other rows in
        // memory. The delegated constructor has already opened the source at this point.
        KELVO_ASSERT_MSG(1 == in_numOfMemBlocks, "1 == in_numOfMemBlocks");
        m_stagingBlock = MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize);
        m_dataSource->SetCache(m_stagingBlock.get());
    }

    // The unnamed flag only selects this overload, which opens the source but gives it no cache.
    // MasterRepartitionState uses it because it sets a cache block of its own.
    MasterPartitionState::MasterPartitionState(const Partition& in_partition, Partition* in_paired,
                                               std::uint64_t in_numOfMemBlocks, bool /*in_isRepartition*/) :
        Partition(in_partition)
    {
        m_pairedPartion = in_paired;
        m_state = MASTER_PARTITION;
        m_assignedBlocks = in_numOfMemBlocks;
        // A source that reads from the partition file is put back to its start before it is
        // opened; other sources are only opened.
        if (m_dataSource->IsFileDataSource())
        {
            m_dataSource->Reset();
        }
        m_dataSource->Open(ETRelationalExpr::Context{});
    }

    MasterPartitionState::~MasterPartitionState()
    {
        // The source was given a plain pointer to the staging block. It has to let go of it here,
        // before the members are destroyed and the block with them.
        if (m_dataSource)
        {
            m_dataSource->ReleaseCache();
        }
    }

    bool MasterPartitionState::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return m_dataSource->RetrieveData(in_column, io_request);
    }

    void MasterPartitionState::Release()
    {
        m_dataSource->ReleaseCache();
        m_dataSource->Close();
    }

    bool MasterPartitionState::MoveToNextRow()
    {
        return m_dataSource->Move(NEXT_ROW);
    }

    // The key is the address of the master's data source, which SlavePartitionState::Position
    // casts back. The address stays the same from row to row: what changes is the row the source
    // stands on, so the slave must be positioned again after each move.
    std::uint64_t MasterPartitionState::Position(std::uint64_t /*in_key*/)
    {
        return reinterpret_cast<std::uint64_t>(m_dataSource.get());
    }

    // Gives the assigned blocks back to the caller's budget. The count is zeroed, so a second call
    // answers 0 and no block is returned twice. The cache is released before the staging block is
    // freed, or the source would keep a pointer to freed memory.
    std::uint64_t MasterPartitionState::ReleaseBlocks()
    {
        m_dataSource->ReleaseCache();
        m_stagingBlock.reset();
        const std::uint64_t blocks = m_assignedBlocks;
        m_assignedBlocks = 0;
        return blocks;
    }

    // ---- SlavePartitionState ----

    SlavePartitionState::SlavePartitionState(const Partition& in_partition, Partition* in_paired,
                                             const ETRowComparator* in_comparator, std::uint64_t in_numOfMemBlocks) :
        SlavePartitionState(in_partition, in_paired, in_comparator, in_numOfMemBlocks, false)
    {
        // The delegated constructor has made the staging block and set the cache, so the blocks
        // can be read and indexed now. The state is ready for probing when the constructor
        // returns.
        LoadData();
    }

    // The unnamed flag selects the variant that loads nothing: SlaveRepartitionState starts from
    // it and fills the memory blocks by splitting its input.
    SlavePartitionState::SlavePartitionState(const Partition& in_partition, Partition* in_paired,
                                             const ETRowComparator* in_comparator, std::uint64_t in_numOfMemBlocks,
                                             bool /*in_isRepartition*/) :
        Partition(in_partition),
        m_comparator(in_comparator)
    {
        // One block is always spent on staging. A count of zero would also wrap around where one
        // is subtracted from the unsigned number to get the blocks left for rows.
        if (0 == in_numOfMemBlocks)
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT(m_comparator);
        // BuildIndex takes the probe side's key columns from the paired partition, so this pointer
        // has to be set before any index is built.
        m_pairedPartion = in_paired;
        m_assignedBlocks = in_numOfMemBlocks;
        if (m_dataSource->IsFileDataSource())
        {
            m_dataSource->Reset();
        }
        m_dataSource->Open(ETRelationalExpr::Context{});
        m_stagingBlock = MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize);
        m_dataSource->SetCache(m_stagingBlock.get());
    }

    SlavePartitionState::~SlavePartitionState()
    {
        if (m_dataSource)
        {
            m_dataSource->ReleaseCache();
        }
    }

    // Reads the partition from the file into memory blocks and indexes them. It is meant for
    // partitions already in the file, as the assertion states.
    void SlavePartitionState::LoadData()
    {
        m_state = SLAVE_PARTITION;
        KELVO_ASSERT_MSG(m_dataSource->IsFileDataSource(), "m_dataSource->IsFileDataSource()");
        // One of the assigned blocks is the staging block: with 5 assigned, at most 4 are loaded,
        // and with 1 the index stays empty.
        for (std::uint64_t made = 0; made + 1 < m_assignedBlocks; ++made)
        {
            m_memBlocks.push_back(MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize));
            // The block joins the list before it is loaded, so one whose load answers false is
            // indexed as well, with the rows it received.
            if (!m_dataSource->LoadBlock(*m_memBlocks.back()))
            {
                break;
            }
        }
        BuildIndex(nullptr);
    }

    // Builds the probe table over all rows in m_memBlocks. The table uses linear probing; an entry
    // holds the first key's image (or the full hash), a 32-bit hash tag and the name of the row.
    // After a split the split hasher is passed in, so the buckets use the hash bits above those
    // the split has used; otherwise the start follows from m_freeHashBits.
    void SlavePartitionState::BuildIndex(const RowHasher* in_splitHasher)
    {
        std::vector<MemBlock*> blocks;
        std::uint64_t rows = 0;
        m_matched.clear();
        m_blockStarts.clear();
        // Each block start is the number of rows before it: blocks of 100, 80 and 50 rows start at
        // 0, 100 and 180. Each row also gets a match bit, initially false, including rows whose
        // key is NULL and which never enter the table.
        for (const std::unique_ptr<MemBlock>& block : m_memBlocks)
        {
            blocks.push_back(block.get());
            m_blockStarts.push_back(static_cast<std::uint32_t>(rows));
            rows += block->GetNumRows();
            m_matched.emplace_back(block->GetNumRows(), false);
        }
        m_indexView = std::make_unique<IndexRowView>(std::move(blocks), ColumnsOf(*m_dataSource), m_dataSource->GetColumnMap());
        m_buildView = std::make_unique<HashRowView>(m_indexView.get(), m_keyColumns);
        // The probe view has no row source until Position sets one. It uses the paired side's key
        // columns, since the same key may sit in different columns on the two sides.
        m_probeView = std::make_unique<HashRowView>(nullptr, m_pairedPartion->GetKeyColumns());
        m_slots.clear();
        m_slotMask = 0;
        m_probing = false;
        // The hasher stays null when there are no rows, and Position takes that as a table in
        // which nothing can match.
        m_indexHasher.reset();
        const std::vector<std::int16_t>& cells = *m_dataSource->GetColumnMap();
        m_keyCells.clear();
        // The keys are translated once from columns to cells of the stored rows, so that building
        // and probing can read them straight from the blocks. A negative entry in the map means
        // the column is not stored.
        for (const std::uint16_t column : *m_keyColumns)
        {
            KELVO_ASSERT_MSG((column < cells.size()) && (cells[column] >= 0), "a key column is stored");
            m_keyCells.push_back(static_cast<std::uint16_t>(cells[column]));
        }
        // Rows named by block and row when every block's rows fit the bits left by the blocks.
        std::uint32_t mostRows = 1;
        for (const std::unique_ptr<MemBlock>& block : m_memBlocks)
        {
            mostRows = std::max(mostRows, block->GetNumRows());
        }
        // Finds the bits needed for a row number inside a block. With at most 300 rows per block
        // this is 9, and row 5 of block 3 is named 3 * 512 + 5 = 1541.
        m_rowBits = 0;
        while ((std::uint64_t(1) << m_rowBits) < mostRows)
        {
            ++m_rowBits;
        }
        // When block and row together do not fit, 32 marks the other naming: rows are numbered
        // through all blocks, and the block is found by searching m_blockStarts. The limit also
        // keeps the largest packed name below UINT32_MAX.
        if ((static_cast<std::uint64_t>(m_memBlocks.size()) << m_rowBits) > UINT32_MAX)
        {
            m_rowBits = 32;
        }
        m_probeKeys.assign(m_keyCells.size(), CellSpan(nullptr, 0));
        m_candidateKeys.assign(m_keyCells.size(), CellSpan(nullptr, 0));
        // An empty table needs no slots or hasher, but the free bits are still moved on, because
        // the repartitioning master copies them from its slave.
        if (0 == rows)
        {
            m_freeHashBits = in_splitHasher
                                 ? static_cast<std::uint8_t>(64 - in_splitHasher->GetShift() - in_splitHasher->GetNumBits())
                                 : static_cast<std::uint8_t>(m_freeHashBits - HASH_RESERVE);
            return;
        }
        // The smallest power of two above the row count: 1000 rows get 1024 buckets, and 1024 rows
        // get 2048. Because it is strictly larger, at least one slot stays empty, and that slot is
        // what ends the search loops during building and probing.
        std::uint32_t buckets = 1;
        while (buckets <= rows)
        {
            buckets <<= 1;
        }
        // A split with shift 3 and 4 bits puts the start of the index at bit 7. Without a split,
        // 64 free bits give a shift of HASH_RESERVE, and every bit spent earlier moves the start
        // up by one.
        const std::uint8_t shift = in_splitHasher ? static_cast<std::uint8_t>(in_splitHasher->GetShift() + in_splitHasher->GetNumBits())
                                                  : static_cast<std::uint8_t>(64 + HASH_RESERVE - m_freeHashBits);
        // Rows that went through a split already carry the split hasher's full hash, so it is not
        // computed a second time.
        const bool recompute = in_splitHasher ? false : m_recompute;
        m_indexHasher = std::make_unique<RowHasher>(buckets, shift, m_random, recompute);
        // The bits above the shift have to number the buckets. With 8 bits left and 1024 buckets,
        // which need 10, the old hash cannot spread the rows and a new one is made below.
        const int remaining = in_splitHasher ? (64 - shift) : (static_cast<int>(m_freeHashBits) - HASH_RESERVE);
        if (remaining < Log2(buckets))
        {
            // The hash's bits are used up: new seeds, hashes computed again from the keys.
            m_rehash = true;
            // A newly seeded hash has none of its bits spent, so counting starts again at 64. The
            // shift set below is the one a partition with 64 free bits would get.
            m_freeHashBits = 64;
            RenewHistogramHasher();
            m_indexHasher->SetShift(HASH_RESERVE);
            m_indexHasher->SetRecompute(true);
            m_indexHasher->ResetHashers();
        }
        // The slots: the buckets, or twice as many when the rows would fill more than two in
        // three, bucket h starting at slot h (2h); the hash's bits serve the buckets alike.
        KELVO_ASSERT_MSG(rows < UINT32_MAX, "rows < UINT32_MAX");
        // 1000 rows in 1024 buckets would fill nearly all slots: 2048 < 3000, so the slots are
        // doubled and bucket 10 starts at slot 20. For 600 rows, 2048 is not below 1800 and one
        // slot per bucket is enough. Fuller tables would mean longer runs to search.
        m_slotSpread = (static_cast<std::uint64_t>(buckets) * 2 < rows * 3) ? 1 : 0;
        // The slot count is a power of two, so this mask wraps a search from the last slot back to
        // slot 0.
        m_slotMask = (static_cast<std::size_t>(buckets) << m_slotSpread) - 1;
        // The first key goes in as its image while its comparator gives one for every row;
        // one that does not sends the table back to the rows' full hashes.
        ETCellComparator& firstComparator = FirstKeyComparator();
        m_firstKeyImaged = true;
        // A row goes in some rows after its slot was asked for, in the order the rows were
        // read: the slots lie scattered over the table, and their reads overlap this way.
        struct PendingEntry
        {
            std::size_t m_slot;
            IndexEntry m_entry;
        };
        constexpr std::size_t INSERT_AHEAD = 16;
        std::array<PendingEntry, INSERT_AHEAD> ahead{};
        std::size_t queued = 0;
        // An occupied slot sends the entry on to the next one. As entries go in in reading order
        // and none is removed, the rows of one bucket are met by a probe in the order they were
        // read.
        const auto insert = [this](const PendingEntry& in_pending) {
            std::size_t slot = in_pending.m_slot;
            while (EMPTY_SLOT != m_slots[slot].m_row)
            {
                slot = (slot + 1) & m_slotMask;
            }
            m_slots[slot] = in_pending.m_entry;
        };
        bool filled = false;
        // Runs once, or twice when some first key yields no image. The second pass cannot stop for
        // that reason again, because m_firstKeyImaged is false by then and the comparator is not
        // asked any more.
        while (!filled)
        {
            filled = true;
            queued = 0;
            // The whole table is cleared at the start of a pass, so entries holding images from an
            // abandoned pass never mix with entries holding full hashes. Resetting the queue count
            // drops that pass's pending rows too.
            m_slots.assign(static_cast<std::size_t>(buckets) << m_slotSpread, IndexEntry{0, 0, EMPTY_SLOT});
            for (std::uint32_t b = 0; filled && (b < m_memBlocks.size()); ++b)
            {
                const std::uint32_t count = m_memBlocks[b]->GetNumRows();
                // The name of the block's first row under the chosen scheme; adding the row number
                // gives each row's name.
                const std::uint32_t start = (m_rowBits < 32) ? (b << m_rowBits) : m_blockStarts[b];
                for (std::uint32_t r = 0; r < count; ++r)
                {
                    m_indexView->SetRowNum(b, r);
                    m_indexView->SetHashFromRow(true);
                    std::uint64_t full = 0;
                    const std::uint32_t h = m_indexHasher->Hash(*m_buildView, &full);
                    // With new seeds the stored hash is out of date. It is overwritten in the
                    // block and the view is told to take it from the row again, so that hash and
                    // table agree from here on.
                    if (m_rehash)
                    {
                        m_indexView->UpdateInfoColumn(&full, sizeof(full));
                        m_indexView->SetHashFromRow(true);
                    }
                    const CellSpan firstKey = m_memBlocks[b]->RetrieveDataPtr(m_keyCells.front(), r);
                    // A row whose first key is NULL can match nothing and stays out of the table.
                    // Its match bit remains false, so it still comes out of
                    // MoveToNextUnmatchedRow.
                    if (nullptr == firstKey.first)
                    {
                        continue;
                    }
                    std::uint64_t key = full;
                    if (m_firstKeyImaged && !firstComparator.GetOrderedImage(firstKey.first, firstKey.second, key))
                    {
                        m_firstKeyImaged = false;
                        filled = false;
                        break;
                    }
                    const std::size_t slot = static_cast<std::size_t>(h) << m_slotSpread;
                    __builtin_prefetch(&m_slots[slot], 1);
                    // The array works as a ring. The 17th row gets place 0 again, where the 1st
                    // row is still waiting; that one is inserted first and its place is then
                    // overwritten.
                    PendingEntry& pending = ahead[queued++ % INSERT_AHEAD];
                    if (queued > INSERT_AHEAD)
                    {
                        insert(pending);
                    }
                    pending = PendingEntry{slot, IndexEntry{key, HashTag(full), start + r}};
                }
            }
            // Inserts the rows still waiting, oldest first. After 20 rows the loop runs from 4 to
            // 19: places 4 to 15, then 0 to 3. An abandoned pass skips this, because its table is
            // about to be cleared.
            for (std::size_t n = (queued > INSERT_AHEAD) ? queued - INSERT_AHEAD : 0; filled && (n < queued); ++n)
            {
                insert(ahead[n % INSERT_AHEAD]);
            }
        }
        // Records what is left above the index's own bits: a shift of 7 and 1024 buckets leave 64
        // - 17 = 47.
        m_freeHashBits = static_cast<std::uint8_t>(64 - (m_indexHasher->GetShift() + m_indexHasher->GetNumBits()));
    }

    std::uint32_t SlavePartitionState::HashTag(std::uint64_t in_hash)
    {
        // Folds the upper half of the hash into the lower, so all 64 bits count and rows sharing a
        // bucket usually still differ in their tag. For example, 0x0000000500000003 gives 5 xor 3
        // = 6.
        return static_cast<std::uint32_t>(in_hash ^ (in_hash >> 32));
    }

    // Starts a probe for the master's current row: it computes the row's slot and tag, reads its
    // keys and leaves m_candidateSlot at the first candidate. It finds no match itself;
    // MoveToNextRow does that from this state. The key must be the address that the master's
    // Position returned.
    std::uint64_t SlavePartitionState::Position(std::uint64_t in_key)
    {
        m_probeSource = reinterpret_cast<HHDataSource*>(in_key);
        KELVO_ASSERT(m_probeSource);
        m_probeView->SetRowView(m_probeSource);
        // Ends the previous probe first, so that an empty table, an empty slot or a NULL key makes
        // the next MoveToNextRow answer false at once.
        m_probing = false;
        if (m_indexHasher)
        {
            std::uint64_t full = 0;
            const std::uint32_t h = m_indexHasher->Hash(*m_probeView, &full);
            m_candidateSlot = static_cast<std::size_t>(h) << m_slotSpread;
            m_probeTag = HashTag(full);
            // A table built with new seeds gives the probe row a new hash too; it goes into the
            // row's info column, as BuildIndex did for the stored rows.
            if (m_rehash)
            {
                m_probeSource->UpdateInfoColumn(&full, sizeof(full));
            }
            // The probe row stays while its candidates are tried: its keys are read once. A
            // NULL first key matches nothing.
            if (EMPTY_SLOT != m_slots[m_candidateSlot].m_row)
            {
                // This is skipped when the first slot is empty, so a probe without candidates
                // never reads the row's key cells.
                for (std::uint16_t key = 0; key < m_probeKeys.size(); ++key)
                {
                    m_probeKeys[key] = m_probeView->GetColumnSpan(key);
                }
                const CellSpan& firstKey = m_probeKeys.front();
                m_probing = (nullptr != firstKey.first);
                // If this key has no image although the table holds images, m_probeImaged is
                // false, and MoveToNextRow then compares the key cells of every candidate whose
                // tag agrees.
                m_probeImaged = m_probing && m_firstKeyImaged &&
                                FirstKeyComparator().GetOrderedImage(firstKey.first, firstKey.second, m_probeImage);
                // The entries' first word is the key's image, or the full hash where the
                // table holds no images; a probe key without an image is left to the tag.
                m_probeFiltered = !m_firstKeyImaged || m_probeImaged;
                if (!m_firstKeyImaged)
                {
                    m_probeImage = full;
                }
            }
        }
        return 0;
    }

    // Only a hint to the processor: it changes no state, and a wrong guess costs time but never
    // alters the result. With in_data false it asks for the row's cells, with true for its data
    // bytes, which can only be found once the cells have arrived.
    void SlavePartitionState::PrefetchCandidateRow(std::uint64_t in_fullHash, bool in_data) const
    {
        // There is nothing to ask for without a table. A recomputing index hasher would place the
        // row by another hash than the one passed in, and rows numbered through all blocks would
        // first need a search for their block.
        if (!m_indexHasher || m_indexHasher->IsRecomputing() || (m_rowBits >= 32) || m_slots.empty())
        {
            return;
        }
        const std::uint32_t tag = HashTag(in_fullHash);
        std::size_t slot = static_cast<std::size_t>(m_indexHasher->BucketOf(in_fullHash)) << m_slotSpread;
        // A run of candidates is short: a few slots on, the probe is left to find its row.
        for (int tried = 0; tried < 4; ++tried)
        {
            const IndexEntry& entry = m_slots[slot];
            if (EMPTY_SLOT == entry.m_row)
            {
                return;
            }
            // The first entry with the same tag is taken as the likely match; the key itself is
            // not compared here.
            if (entry.m_hashTag == tag)
            {
                const std::uint32_t block = entry.m_row >> m_rowBits;
                if (block < m_memBlocks.size())
                {
                    m_memBlocks[block]->PrefetchRow(entry.m_row & ((std::uint32_t(1) << m_rowBits) - 1), in_data);
                }
                return;
            }
            slot = (slot + 1) & m_slotMask;
        }
    }

    // Moves to the next stored row that equals the probe row, or answers false when the run of
    // occupied slots ends. The slot is advanced before the entry is tested, so the next call goes
    // on behind the last match and finds further rows with the same key.
    bool SlavePartitionState::MoveToNextRow()
    {
        m_isOuterRow = false;
        while (m_probing)
        {
            const IndexEntry& entry = m_slots[m_candidateSlot];
            // Rows are entered at the first empty slot from their bucket on, so no row of this
            // bucket can lie behind an empty one.
            if (EMPTY_SLOT == entry.m_row)
            {
                m_probing = false;
                break;
            }
            m_candidateSlot = (m_candidateSlot + 1) & m_slotMask;
            // Equal keys hash alike: another hash rules the row out without reading it, and so
            // does another image of the first key.
            if ((entry.m_hashTag != m_probeTag) || (m_probeFiltered && (entry.m_firstKey != m_probeImage)))
            {
                continue;
            }
            std::uint32_t block = 0;
            std::uint32_t row = 0;
            if (m_rowBits < 32)
            {
                // Undoes the naming of BuildIndex: with 9 row bits, 1541 gives block 3 and row 5.
                block = entry.m_row >> m_rowBits;
                row = entry.m_row & ((std::uint32_t(1) << m_rowBits) - 1);
            }
            else
            {
                // The block holding the row: the last one starting at or before it.
                block = static_cast<std::uint32_t>(
                    std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), entry.m_row) - m_blockStarts.begin() - 1);
                // With starts 0, 100 and 180, name 150 falls in block 1 and becomes row 50. An
                // empty block shares its start with the block after it; taking the last such start
                // skips the empty one.
                row = entry.m_row - m_blockStarts[block];
            }
            bool equal = true;
            // With a single key, equal images already decide the match and the row is not read at
            // all. Several keys, or a probe key without an image, need the full comparison.
            if (!m_probeImaged || (m_keyCells.size() > 1))
            {
                for (std::size_t key = 0; key < m_keyCells.size(); ++key)
                {
                    m_candidateKeys[key] = m_memBlocks[block]->RetrieveDataPtr(m_keyCells[key], row);
                }
                equal = m_comparator->AreEqual(m_candidateKeys.data(), m_probeKeys.data(), false);
            }
            if (equal)
            {
                // Match, RetrieveData and MoveToNextUnmatchedRow all work on this position, so it
                // is only changed once a row is accepted.
                m_currentBlock = block;
                m_currentRow = row;
                m_hasCurrentRow = true;
                return true;
            }
        }
        return false;
    }

    // The first key decides what the table's entries hold, so its comparator serves both building
    // and probing. The join needs at least one key for this.
    ETCellComparator& SlavePartitionState::FirstKeyComparator() const
    {
        return *m_comparator->GetKeySet()->GetKeys().front().m_cellComparator;
    }

    // Marks the row MoveToNextRow last stopped at, so it is to be called only after that answered
    // true. Without match tracking nothing is recorded.
    void SlavePartitionState::Match()
    {
        if (m_tracksMatches)
        {
            m_matched[m_currentBlock][m_currentRow] = true;
        }
    }

    // Goes through the rows that no probe row has matched, for the outer part of a join. It
    // continues behind the current row, and that may be one left over from probing, so Rewind has
    // to come first for the scan to start at block 0.
    bool SlavePartitionState::MoveToNextUnmatchedRow()
    {
        std::uint32_t block = m_hasCurrentRow ? m_currentBlock : 0;
        std::uint32_t row = m_hasCurrentRow ? m_currentRow + 1 : 0;
        // Only the first block visited starts in its middle; each further one starts at row 0.
        for (; block < m_matched.size(); ++block, row = 0)
        {
            const std::vector<bool>& bits = m_matched[block];
            // After the last row of a 10-row block, row is 10, which is the end of its bits:
            // nothing is found there and the scan goes on to the next block.
            const auto found = std::find(bits.begin() + std::min<std::size_t>(row, bits.size()), bits.end(), false);
            if (found != bits.end())
            {
                m_currentBlock = block;
                m_currentRow = static_cast<std::uint32_t>(found - bits.begin());
                m_hasCurrentRow = true;
                // Tells the row apart from a joined one; MoveToNextRow sets the flag back to
                // false.
                m_isOuterRow = true;
                return true;
            }
        }
        return false;
    }

    // Clears the position but leaves the match bits alone, so it can stand between the probing and
    // the scan for unmatched rows.
    void SlavePartitionState::Rewind()
    {
        m_hasCurrentRow = false;
        m_currentBlock = 0;
        m_currentRow = 0;
    }

    // Looks for an unset match bit without moving the current row. When matches are not tracked,
    // no bit is ever set and any stored row counts as unmatched.
    bool SlavePartitionState::HasUnmatchedRow()
    {
        for (const std::vector<bool>& bits : m_matched)
        {
            if (std::find(bits.begin(), bits.end(), false) != bits.end())
            {
                return true;
            }
        }
        return false;
    }

    // Reads a cell of the current stored row. Columns flagged as long data hold only a binary
    // marker in the block; the value itself is fetched from the long data cache with that marker.
    bool SlavePartitionState::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        const std::vector<std::int16_t>& map = *m_dataSource->GetColumnMap();
        KELVO_ASSERT_MSG((in_column < map.size()) && (map[in_column] >= 0), "dataNeeded[in_column] >= 0");
        const auto cell = static_cast<std::uint16_t>(map[in_column]);
        MemBlock& block = *m_memBlocks[m_currentBlock];
        const std::int64_t maxSize = io_request.GetMaxSize();
        if (!m_dataSource->GetLongDataFlags()[cell])
        {
            return block.RetrieveData(cell, m_currentRow, io_request);
        }
        // The request belongs to the data source and is reused for each read of this cell, so its
        // content lasts only until the next one.
        ETDataRequest& marker = m_dataSource->GetDataRequests()[cell];
        KELVO_ASSERT_MSG(marker.GetMetadata()->IsBinaryType(), "fileMarker->GetMetadata()->IsBinaryType()");
        // The marker is read whole from offset 0. The caller's offset and size refer to the long
        // value and are applied in the cache call below.
        block.RetrieveData(cell, m_currentRow, marker, 0, MemBlock::RETRIEVE_ALL_DATA);
        if (marker.GetSqlData()->IsNull())
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        // A maximum size of zero or less is passed on as -1.
        return m_dataSource->GetLongDataCache()->RetrieveData(marker.GetSqlData(), io_request.GetSqlData(),
                                                              io_request.GetOffset(), (maxSize <= 0) ? -1 : maxSize);
    }

    void SlavePartitionState::Release()
    {
        m_dataSource->ReleaseCache();
        m_dataSource->Close();
    }

    // Drops everything that refers to the rows together with the blocks: the slots name rows in
    // them and the index view points at them. With m_probing false, a later MoveToNextRow answers
    // false and does not touch the emptied table.
    std::uint64_t SlavePartitionState::ReleaseBlocks()
    {
        m_dataSource->ReleaseCache();
        m_stagingBlock.reset();
        m_memBlocks.clear();
        m_slots.clear();
        m_slotMask = 0;
        m_probing = false;
        m_matched.clear();
        m_indexView.reset();
        const std::uint64_t blocks = m_assignedBlocks;
        m_assignedBlocks = 0;
        return blocks;
    }

    // ---- SlaveRepartitionState ----

    SlaveRepartitionState::SlaveRepartitionState(const Partition& in_partition, Partition* in_paired,
                                                 const ETRowComparator* in_comparator, std::uint64_t in_numOfMemBlocks,
                                                 bool in_retain, std::uint32_t in_numPartitions,
                                                 const std::atomic<bool>* in_isCanceled) :
        SlavePartitionState(in_partition, in_paired, in_comparator, in_numOfMemBlocks, true),
        m_retain(in_retain),
        m_isCanceled(in_isCanceled)
    {
        // The split takes its bucket bits from where the partition's free bits begin. It is given
        // m_recompute as it came with the partition, and only then is the member cleared, because
        // the rows carry a stored hash once they are split.
        m_splitHasher = std::make_unique<RowHasher>(in_numPartitions, static_cast<std::uint8_t>(64 + HASH_RESERVE - m_freeHashBits),
                                                    m_random, m_recompute);
        m_recompute = false;
        // The same test as in BuildIndex: 16 sub-partitions need 4 usable bits. With fewer left
        // the rows could not reach all of them, so a newly seeded hash is used.
        if (static_cast<int>(m_freeHashBits) - HASH_RESERVE < Log2(in_numPartitions))
        {
            m_freeHashBits = 64;
            RenewHistogramHasher();
            m_splitHasher->SetShift(HASH_RESERVE);
            m_splitHasher->SetRecompute(true);
            m_splitHasher->ResetHashers();
        }
        m_state = SLAVE_REPARTITION;
        m_blocksLeft = m_assignedBlocks - 1;
        // The blocks besides the staging block. This is also the most that one row may fill;
        // RouteRow sends anything larger to the file by itself.
        m_splitBlocks = m_blocksLeft;
        m_spilled.resize(in_numPartitions);
        m_retained.resize(in_numPartitions);
        m_inMemoryLists.resize(in_numPartitions);
        m_spilledLists.resize(in_numPartitions);
        // Without retention the rows are first gathered unsplit, which saves the split if the
        // whole input turns out to fit. With retention each sub-partition must be written
        // separately, so the rows are split from the start.
        m_holdsUnsplit = !m_retain;
        // Reads the whole input before the constructor returns. By then it is settled which
        // sub-partitions are in memory, and the master depends on that for its first row.
        Repartition();
    }

    SlaveRepartitionState::~SlaveRepartitionState() = default;

    // Routes every input row, writes out what remains of the spilled sub-partitions and indexes
    // the rows that stayed in memory.
    void SlaveRepartitionState::Repartition()
    {
        HashRowView view(m_dataSource.get(), m_keyColumns);
        if (m_dataSource->IsFileDataSource())
        {
            // The input's blocks are freed as they are read, so the sub-partitions written in the
            // same pass can reuse their space. It must be set before the first row is read.
            m_dataSource->GetPartitionFile()->SetPartitionToRemove(m_partitionNumber);
        }
        while (m_dataSource->Move(NEXT_ROW))
        {
            RouteRow(view);
        }
        // A spilled sub-partition keeps its last, partly filled block in memory during the pass.
        // These blocks have to be written now, or their rows would be missing from the later pass.
        for (std::uint32_t i = 0; i < m_spilledLists.size(); ++i)
        {
            if (!m_spilledLists[i].empty())
            {
                FlushBlocks(i, m_spilledLists[i], true, true);
            }
        }
        if (m_retain)
        {
            for (std::uint32_t i = 0; i < m_inMemoryLists.size(); ++i)
            {
                if (!m_inMemoryLists[i].empty())
                {
                    // Rows to be replayed are written to the file but also stay in memory, so the
                    // blocks are not recycled. The write creates the partition in m_spilled; it
                    // moves to m_retained so that the index does not pass for a spilled one.
                    FlushBlocks(i, m_inMemoryLists[i], false, true);
                    KELVO_ASSERT_MSG(m_spilled[i], "partition");
                    m_retained[i] = std::move(m_spilled[i]);
                }
            }
        }
        for (std::unique_ptr<Partition>& partition : m_spilled)
        {
            if (partition)
            {
                partition->Release();
            }
        }
        for (std::unique_ptr<Partition>& partition : m_retained)
        {
            if (partition)
            {
                partition->Release();
            }
        }
        // The blocks still holding rows become the in-memory table; the free ones go.
        for (std::unique_ptr<MemBlock>& block : m_allBlocks)
        {
            // Blocks gathered unsplit are not on the free list either, so they enter the table in
            // the same way when no split was needed.
            if (std::find(m_freeBlocks.begin(), m_freeBlocks.end(), block.get()) == m_freeBlocks.end())
            {
                m_memBlocks.push_back(std::move(block));
            }
        }
        m_allBlocks.clear();
        m_freeBlocks.clear();
        // Passing the split hasher makes the table use the bits above the split's. All
        // sub-partitions kept in memory share this one table.
        BuildIndex(m_splitHasher.get());
    }

    // Hands out an emptied block first and allocates only when there is none. The caller must have
    // made sure that a block is available. m_allBlocks owns the block; the lists hold plain
    // pointers to it.
    MemBlock* SlaveRepartitionState::NewBlock()
    {
        if (!m_freeBlocks.empty())
        {
            MemBlock* block = m_freeBlocks.back();
            m_freeBlocks.pop_back();
            return block;
        }
        KELVO_ASSERT(m_blocksLeft > 0);
        --m_blocksLeft;
        m_allBlocks.push_back(MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize));
        m_allBlocks.back()->Reserve(m_rowsPerBlockHint);
        NoteHeld(*m_allBlocks.back(), 0);
        return m_allBlocks.back().get();
    }

    namespace
    {
        /// The first list with the most blocks.
        std::uint32_t GetMaxSizePartition(const std::vector<std::vector<MemBlock*>>& in_partitions)
        {
            // On equal sizes the first wins: sizes 2, 5 and 5 give index 1. When all lists are
            // empty the answer is 0, so the chosen list may be empty too.
            KELVO_ASSERT_MSG(in_partitions.size(), "in_partitions.size()");
            std::uint32_t largest = 0;
            for (std::uint32_t i = 1; i < in_partitions.size(); ++i)
            {
                if (in_partitions[i].size() > in_partitions[largest].size())
                {
                    largest = i;
                }
            }
            return largest;
        }
    }

    void SlaveRepartitionState::NoteHeld(const MemBlock& in_block, std::uint64_t in_before)
    {
        // Replaces the block's earlier size by its present one: with 10000 bytes held, a block
        // shrinking from 6000 to 2000 leaves 6000. The size is added before the old one is
        // subtracted, so the unsigned sum never dips below zero.
        m_heldBytes = m_heldBytes + in_block.GetMemUsage() - in_before;
        m_peakBytes = std::max(m_peakBytes, m_heldBytes);
    }

    // Takes a row that would fill more blocks than the split has. Its sub-partition is flushed
    // completely first, since part of it may not stay in memory once another part is in the file.
    // Afterwards the index has a partition in m_spilled, so its later rows gather on the spilled
    // side.
    void SlaveRepartitionState::WriteAloneToFile(std::uint32_t in_index, std::uint64_t in_rowBytes)
    {
        CheckAndThrowIfCanceled(*m_isCanceled);
        for (std::vector<std::vector<MemBlock*>>* lists : {&m_inMemoryLists, &m_spilledLists})
        {
            if (!(*lists)[in_index].empty())
            {
                FlushBlocks(in_index, (*lists)[in_index], true, true);
            }
        }
        m_allInMemory = false;
        // This block is not drawn from the assignment and lives only until the row is written.
        std::unique_ptr<MemBlock> alone = MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize);
        alone->ReserveOneRow(in_rowBytes);
        WriteRowToBlock(*m_dataSource, *alone);
        WriteBlockToPartition(GetPartition(in_index), *alone, *m_dataSource, m_flushView);
    }

    // Spills until the wanted number of blocks is available. Each round has to free something,
    // which is why the count before the spill is compared with the one after it.
    void SlaveRepartitionState::MakeRoomFor(std::uint64_t in_blocks)
    {
        while (BlocksAvailable() < in_blocks)
        {
            CheckAndThrowIfCanceled(*m_isCanceled);
            const std::uint64_t before = BlocksAvailable();
            const auto holds = [](const std::vector<MemBlock*>& in_list) { return !in_list.empty(); };
            const auto anyIn = [&](const std::vector<std::vector<MemBlock*>>& in_lists) {
                return std::any_of(in_lists.begin(), in_lists.end(), holds);
            };
            if (!anyIn(m_inMemoryLists) && !anyIn(m_spilledLists))
            {
                // The row is larger than the whole assignment.
                ThrowBlockShortage();
            }
            SpillLargestPartition();
            m_allInMemory = false;
            // Spilling can free nothing because it normally leaves a block that still has room for
            // rows in its list.
            if (BlocksAvailable() == before)
            {
                // Each partition holds only the block it is filling: the largest such goes to
                // the file as well.
                std::vector<std::vector<MemBlock*>>& lists = anyIn(m_inMemoryLists) ? m_inMemoryLists : m_spilledLists;
                const std::uint32_t largest = GetMaxSizePartition(lists);
                if (lists[largest].empty())
                {
                    ThrowBlockShortage();
                }
                FlushBlocks(largest, lists[largest], true, true);
            }
        }
    }

    // Pays for a block that has grown beyond the common size. The caller has made room beforehand,
    // so unused allowance and free blocks together cover the charge: with one unused block and a
    // charge of 3, two free blocks are destroyed as well.
    void SlaveRepartitionState::Charge(MemBlock* io_block, std::uint64_t in_blocks)
    {
        for (std::uint64_t i = 0; i < in_blocks; ++i)
        {
            if (0 != m_blocksLeft)
            {
                --m_blocksLeft;
                continue;
            }
            // A free block is given up: its memory pays for the larger one.
            KELVO_ASSERT(!m_freeBlocks.empty());
            MemBlock* const given = m_freeBlocks.back();
            m_freeBlocks.pop_back();
            m_heldBytes -= given->GetMemUsage();
            m_allBlocks.erase(std::find_if(m_allBlocks.begin(), m_allBlocks.end(),
                                           [given](const std::unique_ptr<MemBlock>& in_block) { return in_block.get() == given; }));
        }
        // Remembered for each block, so that Recycle can give back exactly what was taken.
        m_charges[io_block] += in_blocks;
    }

    // Empties a block for reuse. One that held a row filling 3 blocks was charged 2 extra; these
    // return to m_blocksLeft, and the block drops its enlarged memory and counts as an ordinary
    // free one. Its size is taken before the change, as NoteHeld needs the old value.
    void SlaveRepartitionState::Recycle(MemBlock* io_block)
    {
        const std::uint64_t before = io_block->GetMemUsage();
        const auto charged = m_charges.find(io_block);
        if (m_charges.end() != charged)
        {
            m_blocksLeft += charged->second;
            m_charges.erase(charged);
            io_block->Reset();
        }
        io_block->Clear();
        io_block->Reserve(m_rowsPerBlockHint);
        NoteHeld(*io_block, before);
        m_freeBlocks.push_back(io_block);
    }

    // Finds a place for the source's current row: with the unsplit rows, in a block of its
    // sub-partition, or alone in the file when it exceeds all the blocks. The first row that
    // cannot be held unsplit triggers the split of those gathered so far.
    void SlaveRepartitionState::RouteRow(HashRowView& io_view)
    {
        // The hash is taken even for a row that stays unsplit for now, because it is stored with
        // the row and SplitHeldRows later reads it from there.
        const std::uint32_t i = m_splitHasher->Hash(io_view);
        // The row's own bytes decide where it fits, not its columns' declared lengths (a
        // server's text or binary value may be longer).
        const std::uint64_t rowBytes = m_dataSource->GetStoredRowSize();
        const bool isLarger = BlocksOf(rowBytes + MemBlock::ROW_STORE_CHARGE, m_blockSize) > 1;
        if (m_holdsUnsplit && !isLarger)
        {
            MemBlock* held = m_heldBlocks.empty() ? nullptr : m_heldBlocks.back();
            // Holding rows unsplit must leave enough blocks for a later split, one for each
            // sub-partition and one more. With 8 sub-partitions a further block is taken only
            // while at least 10 are left.
            if (((nullptr == held) || !held->CanAppendRowOf(rowBytes)) && (m_blocksLeft > m_inMemoryLists.size() + 1))
            {
                held = NewBlock();
                m_heldBlocks.push_back(held);
            }
            if ((nullptr != held) && held->CanAppendRowOf(rowBytes))
            {
                const std::uint64_t before = held->GetMemUsage();
                WriteRowToBlock(*m_dataSource, *held);
                NoteHeld(*held, before);
                m_rowsPerBlockHint = std::max(m_rowsPerBlockHint, held->GetNumRows());
                return;
            }
        }
        if (m_holdsUnsplit)
        {
            SplitHeldRows();
        }
        if (isLarger && (BlocksOf(rowBytes + MemBlock::ROW_STORE_CHARGE, m_blockSize) > m_splitBlocks))
        {
            WriteAloneToFile(i, rowBytes);
            return;
        }
        MemBlock& target = SubPartitionBlock(i, rowBytes);
        const std::uint64_t before = target.GetMemUsage();
        WriteRowToBlock(*m_dataSource, target);
        NoteHeld(target, before);
        if (isLarger)
        {
            return;
        }
        m_rowsPerBlockHint = std::max(m_rowsPerBlockHint, target.GetNumRows());
    }

    void SlaveRepartitionState::SplitHeldRows()
    {
        // Cleared for good before any row is moved: from now on each row goes straight to its
        // sub-partition.
        m_holdsUnsplit = false;
        std::vector<MemBlock*> held;
        held.swap(m_heldBlocks);
        const std::uint16_t cells = m_dataSource->GetMappedColumnCount();
        const auto hashCell = static_cast<std::uint16_t>(m_dataSource->GetColumnMap()->back());
        for (MemBlock* block : held)
        {
            for (std::uint32_t r = 0; r < block->GetNumRows(); ++r)
            {
                // The stored hash is the split hasher's full hash of the row.
                std::uint64_t full = 0;
                // The bytes are copied because a cell in a block need not be aligned for a 64-bit
                // read.
                std::memcpy(&full, block->RetrieveDataPtr(hashCell, r).first, sizeof(full));
                MemBlock& target = SubPartitionBlock(m_splitHasher->BucketOf(full), StoredRowSize(*block, r));
                const std::uint64_t before = target.GetMemUsage();
                // The hash is one of the mapped cells, so it moves along and the row need not be
                // hashed again.
                target.AppendCells(*block, r, cells);
                NoteHeld(target, before);
                m_rowsPerBlockHint = std::max(m_rowsPerBlockHint, target.GetNumRows());
            }
            // Each block is emptied before the next is split, so its memory serves the following
            // rows and the split needs little room of its own.
            Recycle(block);
        }
    }

    // Answers a block of the sub-partition that can take a row of this size. Getting one may spill
    // other sub-partitions or this very one, so pointers into the lists taken before the call must
    // not be used after it.
    MemBlock& SlaveRepartitionState::SubPartitionBlock(std::uint32_t in_index, std::uint64_t in_rowBytes)
    {
        std::vector<MemBlock*>* list = !m_inMemoryLists[in_index].empty() ? &m_inMemoryLists[in_index]
                                       : !m_spilledLists[in_index].empty() ? &m_spilledLists[in_index]
                                                                     : nullptr;
        const std::uint64_t blocks = BlocksOf(in_rowBytes + MemBlock::ROW_STORE_CHARGE, m_blockSize);
        MemBlock* target = nullptr;
        if ((nullptr != list) && (1 == blocks) && list->back()->CanAppendRowOf(in_rowBytes))
        {
            target = list->back();
        }
        if ((nullptr == target) && (blocks > 1))
        {
            // A row larger than a block: a block of its own, charged the blocks it fills.
            MakeRoomFor(blocks);
            target = NewBlock();
            // NewBlock accounts for the first block; a row filling 3 blocks is charged the other 2
            // here.
            Charge(target, blocks - 1);
            const std::uint64_t before = target->GetMemUsage();
            target->ReserveOneRow(in_rowBytes);
            NoteHeld(*target, before);
            (m_spilled[in_index] ? m_spilledLists[in_index] : m_inMemoryLists[in_index]).push_back(target);
            return *target;
        }
        if (nullptr == target)
        {
            if (0 == BlocksAvailable())
            {
                MakeRoomFor(1);
                // Making room may have flushed this sub-partition and moved its last block to the
                // spilled side, so that list is looked at afresh before a new block is taken.
                if (!m_spilledLists[in_index].empty() && m_spilledLists[in_index].back()->CanAppendRowOf(in_rowBytes))
                {
                    target = m_spilledLists[in_index].back();
                }
            }
        }
        if (nullptr == target)
        {
            // Whether m_spilled has a partition for the index decides the list: once part of a
            // sub-partition is in the file, its further blocks have to follow.
            target = NewBlock();
            (m_spilled[in_index] ? m_spilledLists[in_index] : m_inMemoryLists[in_index]).push_back(target);
        }
        return *target;
    }

    // Chooses what goes to the file. The first spill takes the largest sub-partition; later ones
    // prefer those already spilled, which keeps more of the others in memory.
    void SlaveRepartitionState::SpillLargestPartition()
    {
        const std::uint32_t inMemory = GetMaxSizePartition(m_inMemoryLists);
        if (m_allInMemory)
        {
            FlushBlocks(inMemory, m_inMemoryLists[inMemory], true, false);
            return;
        }
        const std::uint32_t spilled = GetMaxSizePartition(m_spilledLists);
        const std::vector<MemBlock*>& d = m_spilledLists[spilled];
        // Another sub-partition is given up only when the spilled side has little to write. If the
        // largest spilled list is one partly filled block and an in-memory one has 4 blocks, the
        // latter goes; with 3 blocks and a full first one, the spilled list is flushed.
        if ((d.empty() || d.front()->CanAppendRow(true)) && !m_inMemoryLists[inMemory].empty() &&
            (m_inMemoryLists[inMemory].size() > d.size()))
        {
            FlushBlocks(inMemory, m_inMemoryLists[inMemory], true, false);
            return;
        }
        FlushBlocks(spilled, m_spilledLists[spilled], true, false);
    }

    Partition& SlaveRepartitionState::GetPartition(std::uint32_t in_index)
    {
        return EnsureSubPartition(m_spilled[in_index], *m_dataSource, m_keyColumns, m_largestRowSize, m_blockSize, m_random,
                                  *m_splitHasher);
    }

    // Writes a list's blocks to the sub-partition's chain in the file. With in_includeLast false,
    // a last block that still has room stays behind: of 4 blocks, 3 are written. With in_recycle
    // false the list and its rows remain as they are.
    void SlaveRepartitionState::FlushBlocks(std::uint32_t in_index, std::vector<MemBlock*>& io_list, bool in_recycle,
                                            bool in_includeLast)
    {
        KELVO_ASSERT_MSG(io_list.size(), "in_allBlocks.size()");
        std::size_t count = io_list.size();
        if (!in_includeLast && io_list.back()->CanAppendRow(true))
        {
            --count;
        }
        Partition& partition = GetPartition(in_index);
        for (std::size_t b = 0; b < count; ++b)
        {
            WriteBlockToPartition(partition, *io_list[b], *m_dataSource, m_flushView);
        }
        if (!in_recycle)
        {
            return;
        }
        for (std::size_t b = 0; b < count; ++b)
        {
            Recycle(io_list[b]);
        }
        // The remainder is copied out before the list is cleared, because io_list may be the very
        // spilled list it is put back into.
        std::vector<MemBlock*> rest(io_list.begin() + static_cast<std::ptrdiff_t>(count), io_list.end());
        io_list.clear();
        // A flushed in-memory list moves to the spilled side with its last, unwritten block.
        m_spilledLists[in_index].insert(m_spilledLists[in_index].end(), rest.begin(), rest.end());
        if (&io_list != &m_spilledLists[in_index])
        {
            m_inMemoryLists[in_index].clear();
        }
    }

    PartitionMap SlaveRepartitionState::TakeSpilled()
    {
        return TakePartitions(m_spilled);
    }

    PartitionMap SlaveRepartitionState::TakeRetained()
    {
        return TakePartitions(m_retained);
    }

    std::uint64_t SlaveRepartitionState::ReleaseBlocks()
    {
        const std::uint64_t blocks = SlavePartitionState::ReleaseBlocks();
        m_freeBlocks.clear();
        m_allBlocks.clear();
        // The lists are emptied but keep their number, so they can still be addressed by
        // sub-partition index.
        m_inMemoryLists.assign(m_inMemoryLists.size(), {});
        m_spilledLists.assign(m_spilledLists.size(), {});
        m_heldBlocks.clear();
        m_blocksLeft = 0;
        m_charges.clear();
        m_heldBytes = 0;
        return blocks;
    }

    // ---- MasterRepartitionState ----

    MasterRepartitionState::MasterRepartitionState(const Partition& in_partition, Partition* in_paired,
                                                   std::uint64_t in_numOfMemBlocks, std::uint32_t in_numPartitions,
                                                   const std::atomic<bool>* in_isCanceled, bool in_retain, bool in_preserved) :
        MasterPartitionState(in_partition, in_paired, in_numOfMemBlocks, true),
        m_isCanceled(in_isCanceled),
        m_retain(in_retain),
        m_preserved(in_preserved)
    {
        m_state = MASTER_REPARTITION;
        // One block is for reading the input and one for each sub-partition, so every
        // sub-partition can fill a block without taking another's.
        KELVO_ASSERT_MSG(m_assignedBlocks == in_numPartitions + 1u, "m_numOfAssignedMemBlocks == in_numPartitions + 1");
        m_allBlocks.push_back(MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize));
        // The plain pointer stays valid while m_allBlocks grows, as the vector moves only the
        // owning pointers and not the blocks.
        m_dataSource->SetCache(m_allBlocks.back().get());
        m_subPartitions.resize(in_numPartitions);
        m_retained.resize(in_numPartitions);
        // The write blocks are made on first use in WriteToSubPartition, so a sub-partition
        // without rows costs no memory.
        m_currentBlocks.assign(in_numPartitions, nullptr);
        m_rowView = std::make_unique<HashRowView>(m_dataSource.get(), m_keyColumns);
        if (!m_dataSource->IsFileDataSource())
        {
            auto* relational = static_cast<HHRelationalDataSource*>(m_dataSource.get());
            // The source may refuse to read ahead; m_readAheadSource then stays null and the rows
            // are hashed one at a time.
            if (relational->SetReadAhead(READ_AHEAD_ROWS))
            {
                m_readAheadSource = relational;
                m_stagedHashes.resize(READ_AHEAD_ROWS);
            }
        }
    }

    MasterRepartitionState::~MasterRepartitionState() = default;

    const void* MasterRepartitionState::StagedSlot(const SlaveRepartitionState& in_slave, std::uint32_t in_row) const
    {
        const std::uint64_t full = m_stagedHashes[in_row];
        // Rows of sub-partitions that are not in memory will not probe the table, so a null
        // pointer spares their read.
        return in_slave.IsInMemory(in_slave.GetSplitHasher().BucketOf(full)) ? in_slave.CandidatesSlot(full) : nullptr;
    }

    // Answers the sub-partition index of the current row and its full hash. Reading ahead lets it
    // hash a run of rows together and ask for the memory their probes will need; without that it
    // hashes just this row.
    std::uint32_t MasterRepartitionState::NextRowBucket(SlaveRepartitionState& io_slave, std::uint64_t& out_fullHash)
    {
        RowHasher& splitter = io_slave.GetSplitHasher();
        // The batch is worthwhile only when hashes are computed from the keys. A hash stored with
        // the row is at hand anyway.
        if ((nullptr == m_readAheadSource) || !splitter.IsRecomputing())
        {
            const std::uint32_t bucket = splitter.Hash(*m_rowView, &out_fullHash);
            const void* slot = io_slave.IsInMemory(bucket) ? io_slave.CandidatesSlot(out_fullHash) : nullptr;
            if (nullptr != slot)
            {
                // The row probes the table next: its slot is asked for as soon as its hash is known.
                SlavePartitionState::PrefetchCandidates(slot);
            }
            return bucket;
        }
        const std::uint32_t row = m_readAheadSource->GetStagedRow();
        const std::uint32_t count = m_readAheadSource->GetStagedCount();
        if (0 == row)
        {
            // A fresh run of rows: all are hashed now, and the slots of the first ones asked
            // for, so that their reads overlap instead of each waiting in its own probe.
            for (std::uint32_t r = 0; r < count; ++r)
            {
                // Selecting a staged row changes what the row view reads. Row 0 has to be selected
                // again after the loop, since it is the row the caller is working on.
                m_readAheadSource->SelectStagedRow(r);
                splitter.Hash(*m_rowView, &m_stagedHashes[r]);
                const void* slot = (r < PREFETCH_AHEAD_ROWS) ? StagedSlot(io_slave, r) : nullptr;
                if (nullptr != slot)
                {
                    SlavePartitionState::PrefetchCandidates(slot);
                }
            }
            m_readAheadSource->SelectStagedRow(0);
        }
        // The others one at a time, a fixed number of rows before each is probed: asked for
        // all at once, most would wait for a free line fill and be late for their probes.
        const void* ahead = (row + PREFETCH_AHEAD_ROWS < count) ? StagedSlot(io_slave, row + PREFETCH_AHEAD_ROWS) : nullptr;
        if (nullptr != ahead)
        {
            SlavePartitionState::PrefetchCandidates(ahead);
        }
        // A joined row's cells are read from the stored row it matched, somewhere in the
        // slave's blocks: the rows whose slots have arrived by now ask for their candidate's
        // cells, and those whose cells have arrived for its data bytes.
        for (const auto& [distance, data] : {std::pair<std::uint32_t, bool>{CELLS_AHEAD_ROWS, false}, {DATA_AHEAD_ROWS, true}})
        {
            // At row 10 of 64, the slot of row 26, the cells of row 20 and the data of row 15 are
            // asked for. Near the end of the run these rows do not exist, and the request is left
            // out.
            if (row + distance < count)
            {
                const std::uint64_t full = m_stagedHashes[row + distance];
                if (io_slave.IsInMemory(io_slave.GetSplitHasher().BucketOf(full)))
                {
                    io_slave.PrefetchCandidateRow(full, data);
                }
            }
        }
        out_fullHash = m_stagedHashes[row];
        return splitter.TakeHash(*m_rowView, out_fullHash);
    }

    // Moves to the next master row that can be answered now; rows whose partners were spilled are
    // written to the file and passed over. At the end of the input it writes the remaining blocks
    // and sorts the sub-partitions into spilled and retained.
    bool MasterRepartitionState::MoveToNextRow()
    {
        KELVO_ASSERT_MSG(m_pairedPartion && (SLAVE_REPARTITION == m_pairedPartion->GetState()),
                         "SLAVE_REPARTITION == m_pairedPartion->GetState()");
        auto& slave = static_cast<SlaveRepartitionState&>(*m_pairedPartion);
        // Further calls after the end answer false here, so the closing steps below run only once.
        if (m_finished)
        {
            return false;
        }
        if (!m_started && m_dataSource->IsFileDataSource())
        {
            // The partition file remembers only one partition to remove, and the slave named its
            // own during its pass. The master's is therefore set just before its first read.
            m_dataSource->GetPartitionFile()->SetPartitionToRemove(m_partitionNumber);
        }
        m_freeHashBits = slave.GetFreeHashBits();
        while (m_dataSource->Move(NEXT_ROW))
        {
            m_started = true;
            std::uint64_t full = 0;
            const std::uint32_t i = NextRowBucket(slave, full);
            const bool inMemory = slave.IsInMemory(i);
            const bool spilled = slave.IsSpilled(i);
            // The slave has no rows at all for this bucket, so the row can only matter as an outer
            // row; it is dropped when those are not wanted.
            if (!m_preserved && !inMemory && !spilled)
            {
                continue;
            }
            // A row with a spilled partner has to wait in the file. With retention the others are
            // written as well, so that they can be replayed.
            if (m_retain || spilled)
            {
                WriteToSubPartition(i);
            }
            // The row is returned when its partners are in memory, or when it has none and comes
            // out as an outer row. One whose partners are only in the file is left to the later
            // pass, or it would appear too early as unmatched.
            if (inMemory || !spilled)
            {
                m_recompute = false;
                return true;
            }
        }
        m_started = true;
        m_finished = true;
        for (std::uint32_t i = 0; i < m_currentBlocks.size(); ++i)
        {
            // A block can exist without rows, for instance after an oversized row went through it,
            // and there is nothing to write then.
            if ((nullptr != m_currentBlocks[i]) && (0 != m_currentBlocks[i]->GetNumRows()))
            {
                WriteBlockOut(i, *m_currentBlocks[i]);
            }
        }
        if (m_retain)
        {
            for (std::uint32_t i = 0; i < m_subPartitions.size(); ++i)
            {
                // Only rows the slave spilled wait for a later pass; the others were joined
                // (or came out as outer rows) now and are kept for replay alone.
                if (m_subPartitions[i] && !slave.IsSpilled(i))
                {
                    m_retained[i] = std::move(m_subPartitions[i]);
                }
            }
        }
        m_recompute = false;
        for (auto* partitions : {&m_subPartitions, &m_retained})
        {
            for (std::unique_ptr<Partition>& partition : *partitions)
            {
                if (partition)
                {
                    partition->Release();
                }
            }
        }
        return false;
    }

    // Adds the current row to its sub-partition's block, and writes that block to the file when
    // the row does not fit any more. Each sub-partition thus needs a single block, whatever the
    // size of the input.
    void MasterRepartitionState::WriteToSubPartition(std::uint32_t in_index)
    {
        MemBlock*& block = m_currentBlocks[in_index];
        if (nullptr == block)
        {
            m_allBlocks.push_back(MakeBlock(*m_dataSource, m_largestRowSize, m_blockSize));
            block = m_allBlocks.back().get();
            block->Reserve(m_rowsPerBlockHint);
        }
        // The row's own bytes decide whether it fits (a value may be longer than its column
        // declares).
        const std::uint64_t rowBytes = m_dataSource->GetStoredRowSize();
        if (!block->CanAppendRowOf(rowBytes))
        {
            // Cancellation is checked where a full block is about to be written, not for every
            // row.
            CheckAndThrowIfCanceled(*m_isCanceled);
            WriteBlockOut(in_index, *block);
            block->Clear();
            block->Reserve(m_rowsPerBlockHint);
        }
        if (BlocksOf(rowBytes + MemBlock::ROW_STORE_CHARGE, m_blockSize) > 1)
        {
            // A row larger than a block goes to the file alone and gives its memory back at
            // once: the sub-partitions' blocks keep their size.
            block->ReserveOneRow(rowBytes);
            WriteRowToBlock(*m_dataSource, *block);
            WriteBlockOut(in_index, *block);
            // Unlike Clear above, which keeps the block for more rows of common size, this drops
            // the memory the long row needed.
            block->Reset();
            block->Reserve(m_rowsPerBlockHint);
            return;
        }
        WriteRowToBlock(*m_dataSource, *block);
        m_rowsPerBlockHint = std::max(m_rowsPerBlockHint, block->GetNumRows());
    }

    void MasterRepartitionState::WriteBlockOut(std::uint32_t in_index, MemBlock& io_block)
    {
        auto& slave = static_cast<SlaveRepartitionState&>(*m_pairedPartion);
        // The slave's split hasher determines the new partition's free bits, so the two halves of
        // a pair count the same bits as spent.
        Partition& partition = EnsureSubPartition(m_subPartitions[in_index], *m_dataSource, m_keyColumns, m_largestRowSize,
                                                  m_blockSize, m_random, slave.GetSplitHasher());
        WriteBlockToPartition(partition, io_block, *m_dataSource, m_flushView);
    }

    PartitionMap MasterRepartitionState::TakeSpilled()
    {
        return TakePartitions(m_subPartitions);
    }

    PartitionMap MasterRepartitionState::TakeRetained()
    {
        return TakePartitions(m_retained);
    }

    std::uint64_t MasterRepartitionState::ReleaseBlocks()
    {
        // The cache is the first block in m_allBlocks, so the source has to release it before the
        // blocks are destroyed. The write pointers are set to null for the same reason.
        m_dataSource->ReleaseCache();
        m_allBlocks.clear();
        m_currentBlocks.assign(m_currentBlocks.size(), nullptr);
        const std::uint64_t blocks = m_assignedBlocks;
        m_assignedBlocks = 0;
        return blocks;
    }
}
