/*
 * Exercises a file kept in fixed-size blocks that it borrows from a memory manager. The tests
 * write, seek, extend and read back, and compare the manager's allocated size with the blocks the
 * file should hold. Length and backing memory are separate: a range may count towards the length
 * and still have no block. Most failures are checked twice, as -1 in return mode and as an
 * exception with a message key in throw mode, and a failed seek must leave the position alone.
 */
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/MemoryFile.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "Support/ErrorException.h"

using namespace Kelvo::DSI;
using namespace Kelvo::DSI::TestSupport;
using namespace Kelvo::Support;

namespace
{
    // The manager counts 16 bytes more for each block, so one block costs 16400 bytes of its
    // budget.
    constexpr std::uint32_t BLOCK = 16384;

    // The values rise by one and wrap after 255: with the default start, byte 300 holds 44.
    std::vector<std::uint8_t> Pattern(std::size_t in_size, std::uint8_t in_start = 0)
    {
        std::vector<std::uint8_t> bytes(in_size);
        std::iota(bytes.begin(), bytes.end(), in_start);
        return bytes;
    }

    class MemoryFileTest : public ::testing::Test
    {
    protected:
        // Strategy 1 and a limit of 1 MiB. Each test gets a new manager, so its allocated size
        // counts the blocks of that test alone.
        MemoryFileTest() : m_manager(MemoryManagerSettings{1, 1, std::nullopt, std::nullopt})
        {
        }

        MemoryManager m_manager; // 1 MiB, memory only
    };

    TEST_F(MemoryFileTest, WriteAcrossBlocksAndReadBack)
    {
        {
            // The inner scope ends the file's life before the manager's size is checked for zero.
            MemoryFile file(BLOCK, &m_manager);
            const std::vector<std::uint8_t> data = Pattern(20000);
            EXPECT_EQ(20000, file.Write(data.data(), static_cast<std::int64_t>(data.size())));
            EXPECT_EQ(20000, file.GetPosition());
            EXPECT_EQ(20000, file.GetLength());
            // 20000 bytes fill block 0 with 16384 and put the other 3616 into block 1, so the
            // manager counts 2 * 16400 = 32800 bytes.
            EXPECT_EQ(2u, file.GetAllocatedBlockCount());
            EXPECT_EQ(2 * (BLOCK + 16u), m_manager.GetAllocatedMemorySize());

            // 4 bytes from block 0 and 96 from block 1.
            EXPECT_EQ(16380, file.Seek(16380, DIRECTION_FROM_START));
            std::vector<std::uint8_t> read(100);
            EXPECT_EQ(100, file.Read(read.data(), 100));
            EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 16380, data.begin() + 16480), read);

            // A read at the end is cut to the length; past it gives 0.
            EXPECT_EQ(19990, file.Seek(10, DIRECTION_FROM_END));
            // The position is 19990 and the length 20000, so 10 of the 100 bytes are delivered.
            // The next read starts at the end and gives 0, not -1.
            EXPECT_EQ(10, file.Read(read.data(), 100));
            EXPECT_EQ(0, file.Read(read.data(), 100));

            // Overwrite inside, then everything reads back.
            file.Seek(5, DIRECTION_FROM_START);
            const std::uint8_t patch[3] = {0xAA, 0xBB, 0xCC};
            // An overwrite inside the file changes bytes 5 to 7 and nothing else, as the
            // comparison of all 20000 bytes shows.
            EXPECT_EQ(3, file.Write(patch, 3));
            file.Seek(0, DIRECTION_FROM_START);
            std::vector<std::uint8_t> all(20000);
            file.ReadFully(all.data(), 20000);
            std::vector<std::uint8_t> expected = data;
            expected[5] = 0xAA;
            expected[6] = 0xBB;
            expected[7] = 0xCC;
            EXPECT_EQ(expected, all);
        }
        // The destroyed file gave its blocks back.
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
    }

    TEST_F(MemoryFileTest, SkippedRangesHoldNoData)
    {
        MemoryFile file(BLOCK, &m_manager);
        // Extend raises the length without moving the position or borrowing a block.
        EXPECT_EQ(50000, file.Extend(50000));
        EXPECT_EQ(0, file.GetPosition());
        EXPECT_EQ(0u, file.GetAllocatedBlockCount());
        std::uint8_t byte = 0;
        // Position 0 lies inside the length but has no block behind it. The read fails instead of
        // delivering zeros.
        EXPECT_EQ(-1, file.Read(&byte, 1));
        file.SetErrorMode(ERRORMODE_THROW);
        EXPECT_EQ("SwapReadError", ErrorKeyOf([&] { file.Read(&byte, 1); }));

        // A read that reaches a missing block later returns what it copied.
        file.SetErrorMode(ERRORMODE_RETURN);
        const std::vector<std::uint8_t> data = Pattern(BLOCK);
        file.Seek(0, DIRECTION_FROM_START);
        // Exactly one block is written, so block 0 has data while the range from 16384 to 50000
        // still has none.
        EXPECT_EQ(BLOCK, file.Write(data.data(), BLOCK));
        file.Seek(BLOCK - 10, DIRECTION_FROM_START);
        std::vector<std::uint8_t> read(100);
        // The read starts at 16374, copies the 10 bytes left in block 0 and stops at the missing
        // block 1. The position moves by those 10 bytes, to 16384.
        EXPECT_EQ(10, file.Read(read.data(), 100));
        EXPECT_EQ(BLOCK, file.GetPosition());
    }

    TEST_F(MemoryFileTest, Seeks)
    {
        MemoryFile file(BLOCK, &m_manager);
        const std::vector<std::uint8_t> data = Pattern(100);
        file.Write(data.data(), 100);
        file.Seek(95, DIRECTION_FROM_START);
        // 95 + 10 = 105 lies past the 100 bytes written. Seeking there is allowed and raises the
        // length to 105, which the later seeks from the end count from.
        EXPECT_EQ(105, file.Seek(10, DIRECTION_FORWARD));
        EXPECT_EQ(105, file.GetLength());
        EXPECT_EQ(95, file.Seek(10, DIRECTION_BACKWARD));
        EXPECT_EQ(100, file.Seek(5, DIRECTION_FROM_END));

        file.Seek(5, DIRECTION_FROM_START);
        // 5 - 10 would be negative, so the seek is refused and the position stays at 5.
        EXPECT_EQ(-1, file.Seek(10, DIRECTION_BACKWARD));
        EXPECT_EQ(5, file.GetPosition());
        EXPECT_EQ(-1, file.Seek(106, DIRECTION_FROM_END));
        // 5 + INT64_MAX does not fit in 64 bits. The seek must notice this before it changes the
        // position or the length.
        EXPECT_EQ(-1, file.Seek(INT64_MAX, DIRECTION_FORWARD));
        EXPECT_EQ(5, file.GetPosition());
        EXPECT_EQ(105, file.GetLength());

        file.SetErrorMode(ERRORMODE_THROW);
        EXPECT_EQ("MemFileSeekError", ErrorKeyOf([&] { file.Seek(10, DIRECTION_BACKWARD); }));
        EXPECT_EQ(5, file.GetPosition());
        // A negative distance and an unknown direction raise std::runtime_error, and neither moves
        // the position.
        EXPECT_THROW(file.Seek(-1, DIRECTION_FROM_START), std::runtime_error);
        EXPECT_THROW(file.Seek(0, static_cast<SeekDirection>(9)), std::runtime_error);
        EXPECT_EQ(5, file.GetPosition());
    }

    TEST_F(MemoryFileTest, ExtendAndEmpty)
    {
        MemoryFile file(BLOCK, &m_manager);
        const std::vector<std::uint8_t> data = Pattern(300);
        file.Write(data.data(), 300);
        // The present length is accepted as a new size; anything smaller is refused, with a
        // separate message key for a negative size.
        EXPECT_EQ(300, file.Extend(300));
        EXPECT_EQ(-1, file.Extend(299));
        EXPECT_EQ(-1, file.Extend(-1));
        file.SetErrorMode(ERRORMODE_THROW);
        EXPECT_EQ("BinaryFileExtendTooSmall", ErrorKeyOf([&] { file.Extend(299); }));
        EXPECT_EQ("BinaryFileNegSize", ErrorKeyOf([&] { file.Extend(-1); }));
        EXPECT_EQ(300, file.GetLength());

        // Reopening for read and write keeps the content, while the "new" mode drops it, resets
        // the position and returns the block to the manager.
        EXPECT_TRUE(file.ReOpen(OPENMODE_READWRITE));
        EXPECT_EQ(300, file.GetLength());
        EXPECT_TRUE(file.ReOpen(OPENMODE_READWRITE_NEW));
        EXPECT_EQ(0, file.GetLength());
        EXPECT_EQ(0, file.GetPosition());
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());

        file.Write(data.data(), 300);
        file.Seek(0, DIRECTION_FROM_START);
        // Clear empties the file and gives back its memory but leaves it open.
        file.Clear();
        EXPECT_EQ(0, file.GetLength());
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ("MemoryFile", file.GetName().GetAsUTF8());
    }

    TEST_F(MemoryFileTest, ErrorModeAndArguments)
    {
        MemoryFile file(BLOCK, &m_manager);
        EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
        // An unknown mode throws even though the file is in return mode, and the old mode stays in
        // force.
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { file.SetErrorMode(static_cast<ErrorMode>(2)); }));
        EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());
        EXPECT_EQ(-1, file.Write(nullptr, 5));
        EXPECT_EQ(-1, file.Read(nullptr, 5));
        std::uint8_t byte = 1;
        // Writing zero bytes succeeds with 0, which differs from the -1 of a null buffer.
        EXPECT_EQ(0, file.Write(&byte, 0));
        file.SetErrorMode(ERRORMODE_THROW);
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { file.Write(nullptr, 5); }));
        // A write that would move the position past the largest int64.
        file.SetErrorMode(ERRORMODE_RETURN);
        file.Seek(INT64_MAX - 1, DIRECTION_FROM_START);
        // From INT64_MAX - 1 there is room for one more position, so two bytes must be refused.
        EXPECT_EQ(-1, file.Write(&byte, 2));
        EXPECT_THROW(MemoryFile(0, &m_manager), std::runtime_error);
    }

    TEST_F(MemoryFileTest, ARefusedBlockEndsTheWrite)
    {
        // 1 MiB in memory-only mode: 63 blocks of 16384 (+16) fit, the 64th does not.
        MemoryFile file(BLOCK, &m_manager);
        const std::vector<std::uint8_t> data = Pattern(64 * BLOCK);
        // 63 * 16400 = 1033200 bytes leave 15376 free, too few for another 16400. The write
        // reports the 63 * 16384 = 1032192 bytes that it stored, not a failure.
        const std::int64_t written = file.Write(data.data(), static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(63 * static_cast<std::int64_t>(BLOCK), written);
        EXPECT_EQ(written, file.GetPosition());
        EXPECT_EQ(written, file.GetLength());
        // Nothing more fits: -1 in return mode, "DSIMemAllocErr" when throwing.
        EXPECT_EQ(-1, file.Write(data.data(), 1));
        file.SetErrorMode(ERRORMODE_THROW);
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { file.Write(data.data(), 1); }));
        // What was written reads back.
        file.Seek(0, DIRECTION_FROM_START);
        // Sized by the count written, so the comparison covers the first 63 blocks of the pattern.
        std::vector<std::uint8_t> read(static_cast<std::size_t>(written));
        file.ReadFully(read.data(), written);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin()));
    }
}
