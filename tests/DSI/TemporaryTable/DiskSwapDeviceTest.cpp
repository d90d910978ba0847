/*
 * Drives a swap device over real files in a temporary folder: blocks filled by a SwapManager are
 * flushed, located by row number and read back into fresh blocks, uncompressed through a plain
 * file and compressed through an encrypted one. It also checks how a failed write is reported and
 * which device and file each memory strategy yields. A block read back needs its row range set
 * from the returned info and then PrepareRead before its cells can be read. The swap-file limit
 * and the shared MemoryManager outlive a test, so the fixture resets them.
 */
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../Support/PlatformAbstraction/FileTestSupport.h"
#include "DSI/DSIException.h"
#include "DSI/MemoryFile.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/DiskSwapDevice.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "RowBlockTestSupport.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformAbstraction/EncryptedRandomAccessFile.h"
#include "Support/PlatformAbstraction/SwapFile.h"

using namespace Kelvo;
using namespace Kelvo::DSI;
using namespace Kelvo::DSI::RowBlockTesting;
using Kelvo::DSI::TestSupport::ErrorKeyOf;
using Kelvo::DSI::TestSupport::TestMemoryContext;
using KelvoTest::TempDir;

namespace
{
    class DiskSwapDeviceTest : public ::testing::Test
    {
    protected:
        ~DiskSwapDeviceTest() override
        {
            // Done in the destructor, so the shared state is restored even when an assertion
            // leaves a test early. The body runs before the members are destroyed, so m_context
            // can still be asked for its ID.
            MemoryManager::GetInstance().CleanupMemoryRecords(m_context.GetQueryID());
            Support::SwapFile::SetSwapFileLimit(0);
        }

        Support::kelvo_wstring Folder() const
        {
            return Support::kelvo_wstring::CreateFromUTF8(m_dir.Path().string());
        }

        std::unique_ptr<SwapManager> MakeManager(const IColumns& in_columns, std::uint64_t in_hint, bool in_compressed)
        {
            // The manager gets the addresses of m_context and of the columns, so a test declares
            // its columns before the manager to have them destroyed after it.
            return std::make_unique<SwapManager>(&m_context, in_hint, &in_columns, nullptr, 0, 2, std::make_unique<CountingAssistant>(),
                                                 in_compressed);
        }

        TestMemoryContext m_context;
        TempDir m_dir;
    };
}

TEST_F(DiskSwapDeviceTest, UncompressedBlocksLieBackToBackAndAreWrittenOnce)
{
    const auto columns = MakeColumns({{SQL_INTEGER}});
    // An uncompressed INTEGER takes 8 bytes, 4 of them beyond the value, so 4000 bytes hold 500
    // rows and the 501st opens a second block.
    auto manager = MakeManager(*columns, 4000, false);
    RowBlock* blocks[2] = {};
    for (std::int32_t row = 0; row < 501; ++row)
    {
        RowBlock* block = manager->AppendRow();
        block->WriteData(0, &row, 4);
        // row / 500 is 0 for rows 0 to 499 and 1 for row 500, so each slot ends with the block of
        // its rows.
        blocks[row / 500] = block;
    }
    ASSERT_NE(blocks[0], blocks[1]);
    DiskSwapDevice device(manager.get(), std::make_unique<Support::SwapFile>(Folder(), nullptr));
    device.FlushBlock(blocks[0]);
    device.FlushBlock(blocks[1]);
    // Already stored, so this adds nothing: the next position stays at 2 x 4000 = 8000.
    device.FlushBlock(blocks[0]);
    EXPECT_EQ(8000, device.GetNextWritePosition());
    struct Expected
    {
        std::uint64_t row;
        std::int64_t offset;
        std::uint64_t start;
        std::uint32_t count;
    };
    // A row number inside a block finds that block: 499 gives offset 0 and start row 0, and 500
    // gives offset 4000. The second block has one row but still takes its full 4000 bytes.
    for (const Expected& e : {Expected{0, 0, 0, 500}, Expected{499, 0, 0, 500}, Expected{500, 4000, 500, 1}})
    {
        const SwapBlockLocation* location = device.FindBlock(e.row);
        ASSERT_NE(nullptr, location);
        EXPECT_EQ(e.offset, location->m_offset);
        EXPECT_EQ(4000u, location->m_length);
        EXPECT_EQ(e.start, location->m_startRow);
        EXPECT_EQ(e.count, location->m_rowCount);
    }
    EXPECT_EQ(nullptr, device.FindBlock(501));

    // A row in the middle of a stored block loads the whole block.
    RowBlock read(&manager->GetBlockProperties());
    const SwapBlockInfo info = device.ReadBlock(250, &read);
    EXPECT_EQ(0u, info.m_startRow);
    EXPECT_EQ(500u, info.m_rowCount);
    read.SetRowRange(info.m_startRow, info.m_rowCount);
    read.PrepareRead();
    EXPECT_EQ(250, CellValue<std::int32_t>(read, 0, 250));
    EXPECT_THROW(device.ReadBlock(501, &read), Support::InvalidOperationException);

    // After a reset the next block goes to offset 0 again.
    device.Reset();
    EXPECT_EQ(nullptr, device.FindBlock(0));
    // The reset forgot that this block was stored, so it is written again; it lay at 4000 before.
    device.FlushBlock(blocks[1]);
    EXPECT_EQ(0, device.FindBlock(500)->m_offset);
}

TEST_F(DiskSwapDeviceTest, CompressedBlocksThroughAnEncryptedFile)
{
    const auto columns = MakeColumns({{SQL_VARCHAR, 20}, {SQL_INTEGER}});
    auto manager = MakeManager(*columns, 2000, true);
    std::vector<RowBlock*> blocks;
    for (std::int32_t row = 0; row < 150; ++row)
    {
        RowBlock* block = manager->AppendRow();
        // Consecutive rows share a block, so a pointer is noted just when it changes and each
        // block is flushed once.
        if (blocks.empty() || (blocks.back() != block))
        {
            blocks.push_back(block);
        }
        const std::string text = "row " + std::to_string(row % 9);
        block->WriteData(0, text.data(), static_cast<std::uint32_t>(text.size()));
        block->WriteData(1, &row, 4);
    }
    ASSERT_GE(blocks.size(), 2u);
    MemoryManager memory(MemoryManagerSettings{});
    std::unique_ptr<Support::IFile> file = FileFactory::Create(nullptr, memory, true, Folder());
    ASSERT_NE(nullptr, dynamic_cast<Support::EncryptedRandomAccessFile*>(file.get()));
    DiskSwapDevice device(manager.get(), std::move(file));
    for (RowBlock* block : blocks)
    {
        device.FlushBlock(block);
    }
    // The device owns the file by now; the static_cast relies on the dynamic_cast above, which
    // proved the type before the move.
    auto& encrypted = static_cast<Support::EncryptedRandomAccessFile&>(device.GetFile());
    EXPECT_EQ(device.GetNextWritePosition(), encrypted.GetLogicalSize());
    for (std::uint64_t row : {0u, 77u, 149u})
    {
        SCOPED_TRACE(row);
        RowBlock read(&manager->GetBlockProperties());
        const SwapBlockInfo info = device.ReadBlock(row, &read);
        read.SetRowRange(info.m_startRow, info.m_rowCount);
        read.PrepareRead();
        // Cells are addressed within the block, hence the absolute row minus the block's start
        // row.
        EXPECT_EQ("row " + std::to_string(row % 9), CellText(read, 0, row - info.m_startRow));
        EXPECT_EQ(std::int32_t(row), CellValue<std::int32_t>(read, 1, row - info.m_startRow));
    }
}

TEST_F(DiskSwapDeviceTest, FileFailuresBecomeSwapFileErrors)
{
    const auto columns = MakeColumns({{SQL_INTEGER}});
    auto manager = MakeManager(*columns, 4000, false);
    RowBlock* block = manager->AppendRow();
    const std::int32_t value = 5;
    block->WriteData(0, &value, 4);
    DiskSwapDevice device(manager.get(), std::make_unique<Support::SwapFile>(Folder(), nullptr));
    // The block is 4000 bytes, so a limit of 1000 makes its write fail.
    Support::SwapFile::SetSwapFileLimit(1000);
    try
    {
        device.FlushBlock(block);
        FAIL() << "the swap-disk limit allows 1000 bytes";
    }
    catch (const DSIException& e)
    {
        EXPECT_EQ("SwapFileErr", e.GetMessageKeyOrText().GetAsUTF8());
        ASSERT_EQ(3u, e.GetMessageParameters().size());
        EXPECT_EQ(device.GetFile().GetName().GetAsUTF8(), e.GetMessageParameters()[0].GetAsUTF8());
        EXPECT_EQ("Kelvo::DSI::DiskSwapDevice::DoFlushBlock", e.GetMessageParameters()[1].GetAsUTF8());
    }
    // A failed flush moves neither the position nor the row index, so the same block can be
    // flushed again once the limit is lifted.
    EXPECT_EQ(0, device.GetNextWritePosition());
    EXPECT_EQ(nullptr, device.FindBlock(0));
    Support::SwapFile::SetSwapFileLimit(0);
    device.FlushBlock(block);
    EXPECT_EQ(4000, device.GetNextWritePosition());
}

TEST_F(DiskSwapDeviceTest, StrategiesChooseTheDeviceAndTheFile)
{
    const auto columns = MakeColumns({{SQL_INTEGER}});
    auto manager = MakeManager(*columns, 4000, false);
    EXPECT_EQ("InvalidNullParam", ErrorKeyOf([] { SwapDeviceFactory::CreateSwapDevice(nullptr); }));

    // Strategy 1: no device, and memory files charged to the manager.
    MemoryManagerSettings memoryOnly;
    memoryOnly.m_strategy = 1;
    MemoryManager strategy1(memoryOnly);
    EXPECT_EQ(nullptr, SwapDeviceFactory::CreateSwapDevice(manager.get(), strategy1));
    std::unique_ptr<Support::IFile> file = FileFactory::Create(nullptr, strategy1, true, Folder());
    // Strategy 1 gives a memory file even though encryption was asked for.
    auto* memoryFile = dynamic_cast<MemoryFile*>(file.get());
    ASSERT_NE(nullptr, memoryFile);
    EXPECT_EQ(16384u, memoryFile->GetBlockSize());
    const std::uint64_t before = strategy1.GetAllocatedMemorySize();
    EXPECT_EQ(10, file->Write("0123456789", 10));
    EXPECT_GT(strategy1.GetAllocatedMemorySize(), before);

    // Strategies 2 and 3: a swap file in the folder, encrypted on request.
    for (std::uint16_t strategy : {2, 3})
    {
        MemoryManagerSettings settings;
        settings.m_strategy = strategy;
        MemoryManager swapping(settings);
        std::unique_ptr<ISwapDevice> device = SwapDeviceFactory::CreateSwapDevice(manager.get(), swapping);
        EXPECT_NE(nullptr, dynamic_cast<DiskSwapDevice*>(device.get()));
        std::unique_ptr<Support::IFile> plain = FileFactory::Create(nullptr, swapping, false, Folder());
        EXPECT_NE(nullptr, dynamic_cast<Support::SwapFile*>(plain.get()));
        // rfind from position 0 can match at the start only, so a result of 0 means that the file
        // name begins with the folder's path.
        EXPECT_EQ(0u, plain->GetName().GetAsUTF8().rfind(m_dir.Path().string(), 0));
    }
}
