/*
 * Follows rows through the hash join's data sources: a relational source stages them in a memory
 * block, the cells are copied to a second block, and a file source writes that block to a
 * partition and reads it back. Long values travel through a separate cache file, and the
 * partitions share one partition file. Other tests cover the info value that carries a row's hash,
 * reading ahead in runs of rows, and the histogram by which a partition decides whether splitting
 * it again is worthwhile. A source needs its cache block set before rows are moved, and a
 * partition is written completely before it is read.
 */
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../DSI/ConnectionTestSupport.h"
#include "../../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "TextRelation.h"
#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/Partition.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"
#include "Support/DiagState.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace JoinTesting;

        const ETMoveRequest NEXT{DSI::DSI_DIR_NEXT, 0};

        /// (key VARCHAR(10), doc LONGVARCHAR) rows staged through a relational source, copied
        /// into one block, written to a partition and read back through a file source.
        class HHDataSourceTest : public ::testing::Test
        {
        protected:
            // The order of the members matters. The folder comes first because MakeFile uses it,
            // and the comma expression installs the typed data services before the cache, the file
            // and the blocks are built; its value true only gives the member something to hold.
            // The partition file keeps a function that captures this fixture and so must not
            // outlive it.
            HHDataSourceTest() :
                m_services((Support::Testing::InstallTypedDataServices(), true)),
                m_cache(MakeFile()),
                m_file(new PartitionFile([this] { return MakeFile(); })),
                m_staging(3, 64),
                m_block(3, 64),
                m_readBlock(3, 64)
            {
                // The staging block takes one row at a time in most tests, while m_block gathers
                // the rows of a whole partition.
                m_staging.AddCapacity(1024);
                m_block.AddCapacity(4096);
            }

            std::unique_ptr<Support::IFile> MakeFile()
            {
                return std::unique_ptr<Support::IFile>(
                    new Support::SwapFile(Support::kelvo_wstring::CreateFromUTF8(m_folder.Path().string()), nullptr));
            }

            // The declared length of 10 is what a later test exceeds on purpose. The second column
            // is a long type, whose values go to the cache file and not into the block.
            std::unique_ptr<TextRelation> Relation(std::vector<TextRow> in_rows)
            {
                return std::make_unique<TextRelation>(
                    DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 10}, {SQL_LONGVARCHAR, 1 << 30}}), std::move(in_rows));
            }

            /// Stages every row of the relation and copies it into m_block.
            void StageAll(HHRelationalDataSource& io_source)
            {
                // The source must already have m_staging as its cache, since the cells are read
                // from that block directly.
                io_source.Open(ETRelationalExpr::Context{});
                while (io_source.Move(NEXT))
                {
                    for (std::uint16_t cell = 0; cell < 3; ++cell)
                    {
                        // Without read-ahead the block holds just the current row, so the row
                        // index is always 0 and the cells must be copied before the next move.
                        const CellSpan span = m_staging.RetrieveDataPtr(cell, 0);
                        // A null cell has no pointer and is written with length -1, which keeps it
                        // distinct from an empty value of length 0.
                        m_block.WriteData(span.first, span.first ? static_cast<std::int32_t>(span.second) : -1);
                    }
                }
            }

            KelvoTest::TempDir m_folder;
            bool m_services;
            JoinLongDataCache m_cache;
            Support::SharedPtr<PartitionFile> m_file;
            // Gives the cell of the block in which a column is stored, or -1 for one that is not.
            // There is one entry more than the relation has columns, which is why the blocks have
            // three cells for two columns.
            const std::vector<std::int16_t> m_columnMap{0, 1, 2};
            MemBlock m_staging;
            MemBlock m_block;
            MemBlock m_readBlock;
        };

        TEST_F(HHDataSourceTest, LongValuesComeBackWholeAndNullsNeedNoCache)
        {
            // A value of 1 MiB in a pattern that repeats after 26 characters (a, h, o, ...), so a
            // piece that is lost, doubled or out of place shows in the final comparison.
            std::string big(1 << 20, ' ');
            for (std::size_t i = 0; i < big.size(); ++i)
            {
                big[i] = static_cast<char>('a' + (i * 7) % 26);
            }
            std::unique_ptr<TextRelation> relation = Relation({{Cell("k1"), std::nullopt}, {Cell("k2"), big}});
            HHRelationalDataSource source(relation.get(), &m_cache, &m_columnMap, 3, m_file);
            EXPECT_FALSE(source.IsFileDataSource());
            source.SetCache(&m_staging);
            // A source accepts one cache block and refuses another, even the same one, until
            // ReleaseCache has given the first back.
            EXPECT_THROW(source.SetCache(&m_staging), SEInvalidOperationException);
            StageAll(source);
            // Only the one long value went to the cache.
            EXPECT_EQ(big.size(), m_cache.GetWritePosition());
            // The caller gets its own block back, so the staging memory can serve another source.
            EXPECT_EQ(&m_staging, source.ReleaseCache());

            // The partition is made from the relational source and takes a new number in the
            // shared file, which keeps its blocks apart from those of other partitions.
            HHFileDataSource partition(source, m_file->NextPartitionNumber());
            EXPECT_TRUE(partition.IsFileDataSource());
            partition.WriteBlock(m_block);
            std::uint64_t count = 0;
            // While the partition is still being written no count is available; after the first
            // move below it is 2.
            EXPECT_FALSE(partition.GetRowCount(count));
            // A block other than the one written, so what is read can only have come through the
            // file.
            partition.SetCache(&m_readBlock);
            partition.Open(ETRelationalExpr::Context{});

            ASSERT_TRUE(partition.Move(NEXT));
            ASSERT_TRUE(partition.GetRowCount(count));
            EXPECT_EQ(2u, count);
            EXPECT_EQ(nullptr, partition.GetColumnSpan(1).first); // a NULL cell, not a marker
            ETDataRequest request(partition.GetColumn(1)->GetMetadata(), false);
            request.SetMaxSize(-1);
            partition.RetrieveData(1, request);
            EXPECT_TRUE(request.GetSqlData()->IsNull());

            ASSERT_TRUE(partition.Move(NEXT));
            std::string read;
            // 1048576 bytes in pieces of 300000 make three full reads and a fourth of 148576.
            const std::int64_t piece = 300000;
            bool more = true;
            while (more)
            {
                // Continues where the last piece ended. The same request object is used again, so
                // both the offset and the size are set anew on each pass.
                request.SetOffset(static_cast<std::int64_t>(read.size()));
                request.SetMaxSize(piece);
                more = partition.RetrieveData(1, request);
                ASSERT_FALSE(request.GetSqlData()->IsNull());
                read.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
                // Stops the loop if the source goes on reporting more data after the whole value
                // has been delivered.
                ASSERT_LT(read.size(), big.size() + piece);
            }
            EXPECT_EQ(big, read);
            EXPECT_FALSE(partition.Move(NEXT));
            // The writing phase is over.
            EXPECT_THROW(partition.WriteBlock(m_block), std::runtime_error);
        }

        TEST_F(HHDataSourceTest, AValueLongerThanItsColumnDeclaresIsKeptWholeThroughThePartitionFile)
        {
            // A server's text is declared shorter than it may be: the block holds the whole
            // value, and a block larger than the file's blocks is written and read back whole.
            for (const std::size_t length : {std::size_t(11), std::size_t(10 * 1024), std::size_t(70000)})
            {
                // Just one character over the declared 10, then two lengths beyond the 4096 added
                // to m_block in the constructor, the last also beyond the range of a 16-bit
                // length.
                SCOPED_TRACE(length);
                std::string longer(length, ' ');
                for (std::size_t i = 0; i < longer.size(); ++i)
                {
                    longer[i] = static_cast<char>('a' + (i * 7) % 26);
                }
                // The block is shared by the passes of the loop; without this the rows of the
                // previous length would be written again.
                m_block.Clear();
                // The first key fills the declared length exactly, so the limit itself and a value
                // past it are stored side by side.
                std::unique_ptr<TextRelation> relation = Relation({{Cell("0123456789"), std::nullopt}, {Cell(longer), std::nullopt}});
                HHRelationalDataSource source(relation.get(), &m_cache, &m_columnMap, 3, m_file);
                source.SetCache(&m_staging);
                StageAll(source);
                EXPECT_EQ(&m_staging, source.ReleaseCache());

                // Each pass writes to a new partition of the same file and so does not meet the
                // rows of earlier passes.
                HHFileDataSource partition(source, m_file->NextPartitionNumber());
                partition.WriteBlock(m_block);
                partition.SetCache(&m_readBlock);
                partition.Open(ETRelationalExpr::Context{});
                std::vector<std::string> keys;
                while (partition.Move(NEXT))
                {
                    const std::pair<const void*, std::uint32_t> span = partition.GetColumnSpan(0);
                    // The characters are copied at once, because the span points into the block
                    // and is not kept across moves.
                    keys.emplace_back(static_cast<const char*>(span.first), span.second);
                }
                EXPECT_EQ((std::vector<std::string>{"0123456789", longer}), keys);
            }
        }

        TEST_F(HHDataSourceTest, HashIsTheStoredValueUntilARowIsStaged)
        {
            std::unique_ptr<TextRelation> relation = Relation({{Cell("k"), std::nullopt}});
            HHRelationalDataSource source(relation.get(), &m_cache, &m_columnMap, 3, m_file);
            source.SetCache(&m_staging);
            // Before a row is staged the info value is a plain number held by the source: 0 at
            // first, then whatever was set.
            EXPECT_EQ(0u, source.ReadInfoColumn());
            source.SetInfoColumnValue(77);
            EXPECT_EQ(77u, source.ReadInfoColumn());
            source.Open(ETRelationalExpr::Context{});
            ASSERT_TRUE(source.Move(NEXT));
            // Staging a row switches the source over, so that the hash is now read from the row's
            // own cell.
            EXPECT_TRUE(source.IsHashFromRow());
            // Eight different bytes, so a value cut short or stored in the wrong order would not
            // compare equal.
            const std::uint64_t hash = 0x0102030405060708ULL;
            source.UpdateInfoColumn(&hash, sizeof(hash));
            EXPECT_EQ(hash, source.ReadInfoColumn());
            // Switching back brings up the 77 again: writing the row's hash did not touch the
            // stored value.
            source.SetHashFromRow(false);
            EXPECT_EQ(77u, source.ReadInfoColumn());
            // Loading blocks belongs to sources that read from a file, and this kind of source
            // offers no bookmarks either.
            EXPECT_THROW(source.LoadBlock(m_block), SEInvalidOperationException);
            EXPECT_THROW(source.GetBookmark(), SEInvalidOperationException);
        }

        TEST_F(HHDataSourceTest, ReadAheadStagesRunsOfRowsAndReadsTheCurrentOneFromTheBlock)
        {
            // Ten keys (one NULL), the long column not stored: runs of four, four and two.
            std::vector<TextRow> rows;
            for (int i = 0; i < 10; ++i)
            {
                // The null key is row 5, the second row of the second run, so a null is also read
                // from the middle of a staged run.
                rows.push_back({(5 == i) ? Cell() : Cell("k" + std::to_string(i)), Cell("doc")});
            }
            std::unique_ptr<TextRelation> relation = Relation(rows);
            // The key goes to cell 0, the long column is left out, and the extra entry moves up to
            // cell 1; hence a block of two cells.
            const std::vector<std::int16_t> keyOnly{0, -1, 1};
            MemBlock staging(2, 64);
            staging.AddCapacity(1024);
            // No long data cache is passed, which is possible because the map leaves the long
            // column out.
            HHRelationalDataSource source(relation.get(), nullptr, &keyOnly, 2, m_file);
            source.SetCache(&staging);
            ASSERT_TRUE(source.SetReadAhead(4));
            ETDataRequest request(source.GetColumn(0)->GetMetadata(), false);
            // The second pass, after Reset and another Open, must form the same runs from the
            // start.
            for (int run = 0; run < 2; ++run)
            {
                source.Open(ETRelationalExpr::Context{});
                std::vector<std::uint32_t> staged;
                for (int i = 0; i < 10; ++i)
                {
                    ASSERT_TRUE(source.Move(NEXT)) << i;
                    // The index within the run starts again at every fourth row: row 9 is row 1 of
                    // the third run.
                    EXPECT_EQ(static_cast<std::uint32_t>(i % 4), source.GetStagedRow()) << i;
                    if (0 == source.GetStagedRow())
                    {
                        // Noted only at the first row of a run, which gives one count for each
                        // run: 4, 4 and 2 for ten rows.
                        staged.push_back(source.GetStagedCount());
                    }
                    request.SetOffset(0);
                    request.SetMaxSize(-1);
                    // The value is read both through a request and as a direct span, and the two
                    // ways must agree, for the null key as well.
                    source.RetrieveData(0, request);
                    const CellSpan span = source.GetColumnSpan(0);
                    if (!rows[i][0])
                    {
                        EXPECT_TRUE(request.GetSqlData()->IsNull()) << i;
                        EXPECT_EQ(nullptr, span.first) << i;
                        continue;
                    }
                    ASSERT_FALSE(request.GetSqlData()->IsNull()) << i;
                    EXPECT_EQ(*rows[i][0], std::string(static_cast<const char*>(request.GetSqlData()->GetBuffer()),
                                                       request.GetSqlData()->GetLength()))
                        << i;
                    EXPECT_EQ(*rows[i][0], std::string(static_cast<const char*>(span.first), span.second)) << i;
                }
                EXPECT_EQ((std::vector<std::uint32_t>{4, 4, 2}), staged);
                // Asked twice, because the end must hold and must not start another run.
                EXPECT_FALSE(source.Move(NEXT));
                EXPECT_FALSE(source.Move(NEXT));
                source.Reset();
            }
            // A staged row can be looked at before the move reaches it; the relation itself is
            // at the run's last row.
            source.Open(ETRelationalExpr::Context{});
            ASSERT_TRUE(source.Move(NEXT));
            // One move has staged rows 0 to 3, so row 2 can be read although the source still
            // stands on row 0.
            source.SelectStagedRow(2);
            EXPECT_EQ("k2", std::string(static_cast<const char*>(source.GetColumnSpan(0).first), source.GetColumnSpan(0).second));
            // Selects the row the move had reached again. The read that follows goes to the
            // relation itself, which reading ahead has already taken to k3.
            source.SelectStagedRow(0);
            request.SetOffset(0);
            request.SetMaxSize(-1);
            relation->RetrieveData(0, request);
            EXPECT_EQ("k3", std::string(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength()));
            // The run has the rows 0 to 3, so 4 is the first index refused.
            EXPECT_THROW(source.SelectStagedRow(4), std::runtime_error);

            // A stored long column keeps the source on one row at a time.
            HHRelationalDataSource withLong(relation.get(), &m_cache, &m_columnMap, 3, m_file);
            EXPECT_FALSE(withLong.SetReadAhead(4));
        }

        TEST_F(HHDataSourceTest, PartitionWithoutBlocksCannotBeRead)
        {
            std::unique_ptr<TextRelation> relation = Relation({});
            HHRelationalDataSource source(relation.get(), &m_cache, &m_columnMap, 3, m_file);
            HHFileDataSource empty(source, m_file->NextPartitionNumber());
            empty.SetCache(&m_readBlock);
            empty.Open(ETRelationalExpr::Context{});
            // Opening an unwritten partition succeeds and the first Move throws. Callers therefore
            // have to leave out partitions that never received a block, as they do not simply read
            // as empty.
            EXPECT_THROW(empty.Move(NEXT), SEInvalidArgumentException);
        }

        TEST(PartitionTest, RepartitionPaysOnlyWhenNoBucketHoldsThreeQuarters)
        {
            // m_writes lists pairs of a bucket and the bytes that fall into it.
            struct Case
            {
                const char* m_name;
                std::vector<std::pair<std::uint32_t, std::uint64_t>> m_writes;
                bool m_repartitionable;
            };
            const std::vector<Case> cases{
                {"never written", {}, true},
                {"one bucket", {{3, 1000}, {3, 24}}, false},
                {"even", {{0, 100}, {1, 100}, {2, 100}, {3, 100}}, true},
                {"exactly three quarters", {{5, 75}, {6, 25}}, false},
                {"just under", {{5, 74}, {6, 26}}, true},
            };
            // A fixed seed keeps the runs repeatable. The partitions receive only the generator's
            // address, so it must live at least as long as they do.
            std::mt19937 random(3);
            const std::vector<std::uint16_t> keys{0};
            for (const Case& c : cases)
            {
                // No data source is needed, since the decision rests on the histogram and the size
                // alone.
                Partition partition(0, nullptr, &keys, 64, 8192, &random);
                // The first case skips InitHistogram altogether: a partition without a histogram
                // still counts as one that can be split.
                if (!c.m_writes.empty())
                {
                    partition.InitHistogram();
                    for (const auto& [bucket, bytes] : c.m_writes)
                    {
                        // Both calls are needed for each write: this one adds to the bucket, the
                        // next to the total it is measured against. With 75 of 100 bytes in one
                        // bucket splitting is refused, with 74 it is allowed.
                        partition.UpdateRepartitionHistogram(bucket, bytes);
                        partition.AddSize(bytes);
                    }
                }
                EXPECT_EQ(c.m_repartitionable, partition.IsRepartitionable()) << c.m_name;
            }
            Partition partition(0, nullptr, &keys, 64, 8192, &random);
            partition.InitHistogram();
            // Bucket numbers have to stay below 16; a larger one throws and is not wrapped round.
            EXPECT_THROW(partition.UpdateRepartitionHistogram(16, 1), std::runtime_error);
        }

        TEST_F(HHDataSourceTest, CopiedPartitionOwnsItsOwnSourceAndHasher)
        {
            std::unique_ptr<TextRelation> relation = Relation({});
            std::mt19937 random(3);
            const std::vector<std::uint16_t> keys{0};
            // The new source is handed over to the partition, as nothing here deletes it.
            Partition original(7, new HHRelationalDataSource(relation.get(), &m_cache, &m_columnMap, 3, m_file), &keys,
                               64, 8192, &random);
            // With 60 bits still free, the copied hasher is expected to shift by 64 - 60 = 4.
            original.SetFreeHashBits(60);
            original.InitHistogram();
            original.UpdateRepartitionHistogram(2, 40);
            Partition copy(original);
            // The pointers must differ: if both partitions held the same source, destroying one
            // would leave the other without it. The same goes for the hasher, while the histogram
            // is compared by its values.
            EXPECT_NE(original.GetDataSource(), copy.GetDataSource());
            EXPECT_FALSE(copy.GetDataSource()->IsFileDataSource());
            EXPECT_EQ(original.GetHistogram(), copy.GetHistogram());
            ASSERT_NE(nullptr, copy.GetHistogramHasher());
            EXPECT_NE(original.GetHistogramHasher(), copy.GetHistogramHasher());
            EXPECT_EQ(4, copy.GetHistogramHasher()->GetShift());
            EXPECT_EQ(7u, copy.GetPartitionNumber());
            Partition other(8, nullptr, &keys, 64, 8192, &random);
            // Pairing works in both directions: one call on the copy also makes the copy the
            // partner of the other partition.
            copy.SetPairedPartition(&other);
            EXPECT_EQ(&copy, other.GetPairedPartition());
            EXPECT_EQ(&other, copy.GetPairedPartition());
        }
    }
}
