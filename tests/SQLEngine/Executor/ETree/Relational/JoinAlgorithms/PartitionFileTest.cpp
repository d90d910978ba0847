/*
 * Checks how PartitionFile chains blocks of rows into numbered partitions of one swap file, reuses
 * the blocks it frees and sizes its blocks by row width. The fixture writes small tagged blocks
 * and reads a partition back as a list of short strings, so one comparison covers the blocks,
 * their order and their row counts. A partition is numbered, written and then read; once marked
 * for removal, it gives up its blocks during the next read. The expected offsets follow from one
 * rule: writing a block also claims another as the place of the partition's next block.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../DSI/ConnectionTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionFile.h"
#include "Support/DiagState.h"
#include "Support/PlatformAbstraction/SwapFile.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        class PartitionFileTest : public ::testing::Test
        {
        protected:
            PartitionFileTest() :
                m_file([this] {
                    return std::unique_ptr<Support::IFile>(new Support::SwapFile(
                        Support::kelvo_wstring::CreateFromUTF8(m_folder.Path().string()), nullptr));
                })
            {
            }

            /// A two-column block whose rows are (tag, i).
            static std::unique_ptr<MemBlock> Block(const std::string& in_tag, int in_rows)
            {
                auto block = std::make_unique<MemBlock>(2, 64);
                for (int i = 0; i < in_rows; ++i)
                {
                    block->WriteData(in_tag.data(), static_cast<std::int32_t>(in_tag.size()));
                    block->WriteData(&i, sizeof(i));
                }
                return block;
            }

            // Joins the bytes of the first cell with the row count, so three rows tagged "a" give
            // "ax3". It reads row 0, so the block must hold at least one row.
            static std::string TagOf(const MemBlock& in_block)
            {
                const CellSpan span = in_block.RetrieveDataPtr(0, 0);
                return std::string(static_cast<const char*>(span.first), span.second) + "x" +
                       std::to_string(in_block.GetNumRows());
            }

            /// Reads the partition once to its end.
            std::vector<std::string> ReadAll(std::uint64_t in_partition)
            {
                std::vector<std::string> tags;
                MemBlock block(2, 64);
                bool more = true;
                while (more)
                {
                    // A false answer still comes with a filled block, the last of the partition,
                    // so the tag is taken before the answer ends the loop.
                    more = m_file.LoadPartition(in_partition, block);
                    tags.push_back(TagOf(block));
                }
                return tags;
            }

            // Must stay declared before m_file: the folder then exists when the file's factory
            // uses its path, and is destroyed after the file.
            KelvoTest::TempDir m_folder;
            PartitionFile m_file;
        };

        TEST_F(PartitionFileTest, OneBlockTakesTwoAndComesBackAlone)
        {
            const std::uint32_t length = m_file.GetBlockSize(true);
            const std::uint64_t partition = m_file.NextPartitionNumber();
            EXPECT_EQ(1u, m_file.NextPartitionNumber());
            m_file.WriteBlock(partition, *Block("a", 3));
            // The data lies at offset 0 and the claimed next block at one length, so a single
            // write ends the file at two lengths.
            EXPECT_EQ(2u * length, m_file.GetFileEnd());
            EXPECT_EQ((std::vector<std::string>{"ax3"}), ReadAll(partition));
            // Read again without removal: the same block.
            EXPECT_EQ((std::vector<std::string>{"ax3"}), ReadAll(partition));

            m_file.SetPartitionToRemove(partition);
            EXPECT_EQ((std::vector<std::string>{"ax3"}), ReadAll(partition));
            // The free list holds file offsets, and the claimed but unwritten tail is freed along
            // with the data block.
            EXPECT_EQ((std::list<std::uint64_t>{0, length}), m_file.GetFreeBlocks());
            MemBlock block(2, 64);
            // The read that freed the blocks also ended the partition, so its number is now
            // refused by loading and resetting alike.
            EXPECT_THROW(m_file.LoadPartition(partition, block), SEInvalidArgumentException);
            EXPECT_THROW(m_file.Reset(partition), SEInvalidArgumentException);
        }

        TEST_F(PartitionFileTest, ChainsInterleaveAndFreedBlocksAreReusedInOrder)
        {
            const std::uint64_t length = m_file.GetBlockSize(true);
            const std::uint64_t p = m_file.NextPartitionNumber();
            const std::uint64_t q = m_file.NextPartitionNumber();
            // In block lengths, p writes at 0 and claims 1, q writes at 2 and claims 3, p fills 1
            // and claims 4, q fills 3 and claims 5, and p fills 4 and claims 6. The file therefore
            // ends at 7.
            m_file.WriteBlock(p, *Block("p", 1));
            m_file.WriteBlock(q, *Block("q", 2));
            m_file.WriteBlock(p, *Block("p", 3));
            m_file.WriteBlock(q, *Block("q", 4));
            m_file.WriteBlock(p, *Block("p", 5));
            const std::vector<std::string> pBlocks{"px1", "px3", "px5"};
            EXPECT_EQ(pBlocks, ReadAll(p));
            EXPECT_EQ(pBlocks, ReadAll(p));
            EXPECT_EQ((std::vector<std::string>{"qx2", "qx4"}), ReadAll(q));

            // p's blocks (0, 1, 4 and its tail 6, in block lengths) are freed as it is read.
            m_file.SetPartitionToRemove(p);
            EXPECT_EQ(pBlocks, ReadAll(p));
            EXPECT_EQ((std::list<std::uint64_t>{0, length, 4 * length, 6 * length}), m_file.GetFreeBlocks());

            // A new partition takes the freed blocks in the order they were freed.
            const std::uint64_t r = m_file.NextPartitionNumber();
            // r writes at 0 and claims 1, then fills 1 and claims 4. That leaves 6 free, and the
            // file does not grow.
            m_file.WriteBlock(r, *Block("r", 6));
            m_file.WriteBlock(r, *Block("r", 7));
            EXPECT_EQ((std::list<std::uint64_t>{6 * length}), m_file.GetFreeBlocks());
            EXPECT_EQ(7 * length, m_file.GetFileEnd());
            EXPECT_EQ((std::vector<std::string>{"rx6", "rx7"}), ReadAll(r));
            EXPECT_EQ((std::vector<std::string>{"qx2", "qx4"}), ReadAll(q));
        }

        TEST_F(PartitionFileTest, BlockLengthGrowsForWideRows)
        {
            struct Case
            {
                std::uint64_t m_rowSize;
                std::uint32_t m_length;
            };
            // The expected lengths grow by half from 8192: 12288, 18432, 27648. A row of 8172
            // bytes just fits the first with 20 bytes of overhead, and 8173 does not. A row of
            // 20000 needs 20020, which passes 18432 and lands on 27648.
            for (const Case& c : {Case{100, 8192}, Case{8172, 8192}, Case{8173, 12288}, Case{9000, 12288},
                                  Case{20000, 27648}})
            {
                // A file of its own for each case, so that no length set by an earlier case
                // carries over.
                PartitionFile file([this] {
                    return std::unique_ptr<Support::IFile>(new Support::SwapFile(
                        Support::kelvo_wstring::CreateFromUTF8(m_folder.Path().string()), nullptr));
                });
                EXPECT_EQ(c.m_length - PartitionFile::BLOCK_OVERHEAD, file.SetBlockSize(c.m_rowSize)) << c.m_rowSize;
                EXPECT_EQ(c.m_length, file.GetBlockSize(true)) << c.m_rowSize;
            }
            // Rows too wide for a block that 32-bit cells can address are refused before any
            // allocation; the block keeps its length.
            for (std::uint64_t rowSize : {std::uint64_t(INT32_MAX) - 19, std::uint64_t(UINT32_MAX) - 20, UINT64_MAX})
            {
                // With 20 bytes of overhead the first width comes to INT32_MAX + 1, the second to
                // exactly UINT32_MAX, and the third would wrap round to 19 in 64 bits.
                const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { m_file.SetBlockSize(rowSize); });
                ASSERT_TRUE(failure.m_thrown) << rowSize;
                EXPECT_EQ(Support::DIAG_MEM_ALLOC_ERR, failure.m_state);
                EXPECT_EQ(PartitionFile::DEFAULT_BLOCK_LENGTH, m_file.GetBlockSize(true));
            }
        }
    }
}
