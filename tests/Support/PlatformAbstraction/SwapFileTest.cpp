/*
 * These tests check how swap files account for their bytes against one total and one limit shared
 * by the whole process. Writes and extensions reserve bytes, while clearing, closing and
 * destruction hand them back, and the expectations follow both the file's own accounted size and
 * the shared total. Failures are tried in both error modes: returning -1 or false, and throwing an
 * exception with a key. Because total and limit outlive a single test, the fixture checks and
 * resets them around each one.
 */
#include "Support/PlatformAbstraction/SwapFile.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "FileTestSupport.h"
#include "Support/Exceptions/InvalidArgumentException.h"

using namespace Kelvo::Support;
using KelvoTest::Logged;
using KelvoTest::Messages;
using KelvoTest::RecordingLogger;
using KelvoTest::TempDir;
using KelvoTest::ThrownKey;

namespace
{
    // Gives back what Write answers: the byte count, or -1 when the write is refused in the
    // returning mode. In the throwing mode the exception passes through to the caller.
    std::int64_t WriteBytes(SwapFile& io_file, std::size_t in_count, char in_byte = 's')
    {
        const std::string bytes(in_count, in_byte);
        return io_file.Write(ConstByteSpan(bytes.data(), static_cast<std::uint32_t>(in_count)));
    }

    // Every test starts and ends with no limit and no byte in use.
    class SwapFileTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The total is static, so bytes leaked by an earlier test would falsify the sums here.
            // A fatal failure in SetUp keeps the test body from running.
            ASSERT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
            SwapFile::SetSwapFileLimit(0);
        }

        void TearDown() override
        {
            // Files local to the test body are already destroyed at this point, so bytes still
            // counted below were not given back. Resetting the limit first keeps it from reaching
            // the next test even if that check fails.
            SwapFile::SetSwapFileLimit(0);
            EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
        }

        kelvo_wstring Dir() const
        {
            return kelvo_wstring::CreateFromUTF8(m_dir.Path().string());
        }

        TempDir m_dir;
    };
}

TEST_F(SwapFileTest, LivesUnnamedForTheCurrentUserAndIsGoneAfterClose)
{
    SwapFile file(Dir(), nullptr);
    const std::string name = file.GetName().GetAsUTF8();
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the name begins with the directory.
    EXPECT_EQ(0u, name.rfind(m_dir.Path().string() + "/", 0));
    EXPECT_EQ(".tmp", name.substr(name.size() - 4));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path())) << "the name is removed at once";
    struct stat info{};
    // The directory entry is gone, but the open descriptor still reaches the file, so the mode is
    // read through it and not through the name.
    ASSERT_EQ(0, ::fstat(file.GetFileDescriptor(), &info));
    // The mask strips the file type from st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(0600u, info.st_mode & 07777);

    EXPECT_EQ(3, WriteBytes(file, 3));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));

    SwapFile other(Dir(), nullptr);
    EXPECT_NE(name, other.GetName().GetAsUTF8());
}

TEST_F(SwapFileTest, AnEmptyDirectoryMeansTheTemporaryFolder)
{
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = (nullptr != saved) ? saved : "";
    // The environment belongs to the whole process, so the old value was copied first; setenv may
    // invalidate the pointer that getenv returned.
    ASSERT_EQ(0, ::setenv("TMPDIR", m_dir.Path().c_str(), 1));
    {
        SwapFile file(kelvo_wstring(), nullptr);
        EXPECT_EQ(0u, file.GetName().GetAsUTF8().rfind(m_dir.Path().string() + "/", 0));
    }
    if (nullptr != saved)
    {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    }
    else
    {
        ::unsetenv("TMPDIR");
    }
    // Construction throws here although no error mode could be chosen beforehand.
    EXPECT_EQ("CannotOpenFile",
              ThrownKey([&] { SwapFile missing(kelvo_wstring::CreateFromUTF8(m_dir / "no/such"), nullptr); }));
}

TEST_F(SwapFileTest, UsedBytesTrackEveryFilesAccountedSize)
{
    SwapFile first(Dir(), nullptr);
    SwapFile second(Dir(), nullptr);
    EXPECT_EQ(100000, WriteBytes(first, 100000));
    EXPECT_EQ(7, WriteBytes(second, 7));
    EXPECT_EQ(100007u, SwapFile::GetUsedSwapDiskSize());

    // Overwriting inside the accounted size reserves nothing.
    EXPECT_EQ(0, second.Seek(0, DIRECTION_FROM_START));
    EXPECT_EQ(4, WriteBytes(second, 4));
    EXPECT_EQ(7u, second.GetAccountedSize());
    EXPECT_EQ(4, second.GetPosition());
    // The write starts at 4 and ends at 9, two bytes past the accounted 7. Only those two are
    // reserved, which takes the total from 100007 to 100009.
    EXPECT_EQ(5, WriteBytes(second, 5));
    EXPECT_EQ(9u, second.GetAccountedSize());
    EXPECT_EQ(100009u, SwapFile::GetUsedSwapDiskSize());
}

TEST_F(SwapFileTest, TheLimitCanBeFilledExactlyAndNotOneByteMore)
{
    SwapFile::SetSwapFileLimit(100);
    SwapFile first(Dir(), nullptr);
    RecordingLogger log;
    SwapFile second(Dir(), &log);
    EXPECT_EQ(60, WriteBytes(first, 60));
    EXPECT_EQ(40, WriteBytes(second, 40));
    EXPECT_EQ(100u, SwapFile::GetUsedSwapDiskSize());

    // ERRORMODE_RETURN: logged, -1, nothing changed.
    EXPECT_EQ(-1, WriteBytes(second, 1));
    // The refusal depends on the shared total, not on the 40 bytes of this file: 100 - 100 leaves
    // 0 for the one byte asked.
    EXPECT_TRUE(Logged(log, "LogError", "availableToReserve = (limit [= 100] - s_usedSwapDiskSize [= 100]) = 0 < in_size = 1"));
    EXPECT_EQ(40, second.GetPosition());

    // ERRORMODE_THROW: SwapLimitErr.
    first.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("SwapLimitErr", ThrownKey([&] { WriteBytes(first, 1); }));
    // Extend takes the new total size, so 61 asks for one byte more than the 60 already accounted.
    EXPECT_EQ("SwapLimitErr", ThrownKey([&] { first.Extend(61); }));
    EXPECT_EQ(60u, first.GetAccountedSize());
    EXPECT_EQ(40u, second.GetAccountedSize());
    EXPECT_EQ(100u, SwapFile::GetUsedSwapDiskSize());
    first.Flush();
    EXPECT_EQ(60u, first.GetSize()) << "a refused extension leaves the file alone";

    // Closing gives the bytes back.
    first.Close();
    EXPECT_EQ(40u, SwapFile::GetUsedSwapDiskSize());
    // Closing the first file brought the total down to 40, so exactly 60 bytes fit again.
    EXPECT_EQ(60, WriteBytes(second, 60));
    EXPECT_EQ(100u, SwapFile::GetUsedSwapDiskSize());
}

TEST_F(SwapFileTest, ReadingPastTheAccountedSizeNeedsBudgetButKeepsNothing)
{
    SwapFile::SetSwapFileLimit(10);
    RecordingLogger log;
    SwapFile file(Dir(), &log);
    ASSERT_EQ(5, WriteBytes(file, 5));
    ASSERT_EQ(0, file.Seek(0, DIRECTION_FROM_START));
    char buffer[8];
    // Five of the eight bytes are accounted, so the read needs 3 more for its duration: 5 + 3 = 8
    // stays within 10. Only 5 bytes exist to be read, and the extra 3 are given back.
    EXPECT_EQ(5, file.Read(ByteSpan(buffer, 8)));
    EXPECT_TRUE(Logged(log, "LogWarning", "Attempting to read 8 bytes from"));
    EXPECT_EQ(5u, file.GetAccountedSize());
    EXPECT_EQ(5u, SwapFile::GetUsedSwapDiskSize());
    EXPECT_EQ(5, file.GetPosition());

    SwapFile filler(Dir(), nullptr);
    ASSERT_EQ(5, WriteBytes(filler, 5));
    ASSERT_EQ(0, file.Seek(0, DIRECTION_FROM_START));
    // With the filler's 5 bytes the total is 10, so the same excess of 3 no longer fits and the
    // read is refused as a whole, including the 5 bytes that exist.
    EXPECT_EQ(-1, file.Read(ByteSpan(buffer, 8))) << "no budget left for the excess";
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("SwapLimitErr", ThrownKey([&] { file.Read(ByteSpan(buffer, 8)); }));
    // This also shows that the two refused reads left the position at 0, since five bytes can
    // still be read from there.
    EXPECT_EQ(5, file.Read(ByteSpan(buffer, 5))) << "within the accounted size a read needs nothing";
    EXPECT_EQ(10u, SwapFile::GetUsedSwapDiskSize());
}

TEST_F(SwapFileTest, ExtendGrowsTheAccountedSizeAndNeverShrinks)
{
    RecordingLogger log;
    SwapFile file(Dir(), &log);
    ASSERT_EQ(10, WriteBytes(file, 10));
    EXPECT_EQ(10, file.Extend(10));
    // A real extension moves the position to the start, as the next one shows, so a position still
    // at 10 proves that this call did no such work.
    EXPECT_EQ(10, file.GetPosition()) << "the current size touches nothing";

    EXPECT_EQ(64, file.Extend(64));
    EXPECT_EQ(64u, file.GetAccountedSize());
    EXPECT_EQ(64u, file.GetSize());
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_EQ(64u, SwapFile::GetUsedSwapDiskSize());
    // Writing at the start after an extension stays inside the accounted size.
    EXPECT_EQ(8, WriteBytes(file, 8, 'w'));
    EXPECT_EQ(64u, file.GetAccountedSize());

    EXPECT_EQ(-1, file.Extend(32));
    EXPECT_TRUE(Logged(log, "LogError", "in_size == 32 < 64 == m_fileSize"));
    EXPECT_EQ(-1, file.Extend(-1));
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileExtendTooSmall", ThrownKey([&] { file.Extend(32); }));
    // A negative size is also smaller than 64, yet it gets a key of its own, so the sign has to be
    // tested before the comparison with the current size.
    EXPECT_EQ("BinaryFileNegSize", ThrownKey([&] { file.Extend(-1); }));
    EXPECT_EQ(64u, SwapFile::GetUsedSwapDiskSize());
}

TEST_F(SwapFileTest, ClearAndCloseGiveTheBytesBack)
{
    SwapFile file(Dir(), nullptr);
    ASSERT_EQ(50, WriteBytes(file, 50));
    // Clear empties the file but leaves it open, so the write further down starts again from
    // position 0.
    file.Clear();
    EXPECT_EQ(0u, file.GetAccountedSize());
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());

    ASSERT_EQ(20, WriteBytes(file, 20));
    file.Close();
    // The second Close must not release the 20 bytes again, since the shared total is already 0.
    file.Close();
    EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
    char buffer[4];
    EXPECT_EQ(-1, file.Read(ByteSpan(buffer, 4)));
    EXPECT_EQ(-1, WriteBytes(file, 4));
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileNotOpen", ThrownKey([&] { WriteBytes(file, 4); }));
}

TEST_F(SwapFileTest, DestructionGivesTheBytesBack)
{
    {
        SwapFile file(Dir(), nullptr);
        ASSERT_EQ(33, WriteBytes(file, 33));
        EXPECT_EQ(33u, SwapFile::GetUsedSwapDiskSize());
    }
    EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
}

TEST_F(SwapFileTest, TheLimitNeverDropsBelowTheBytesInUse)
{
    SwapFile file(Dir(), nullptr);
    ASSERT_EQ(30, WriteBytes(file, 30));
    SwapFile::SetSwapFileLimit(50);
    // A limit of 29 would lie below the 30 bytes in use; it is refused and the earlier 50 stays. A
    // limit of exactly 30 is accepted and leaves no room for another byte.
    EXPECT_THROW(SwapFile::SetSwapFileLimit(29), InvalidArgumentException);
    EXPECT_EQ(50u, SwapFile::GetSwapFileLimit());
    SwapFile::SetSwapFileLimit(30);
    EXPECT_EQ(-1, WriteBytes(file, 1));
    // Zero means no limit, so it is accepted although 30 bytes are in use, and the write refused a
    // moment ago now succeeds.
    SwapFile::SetSwapFileLimit(0);
    EXPECT_EQ(1, WriteBytes(file, 1));
}

TEST_F(SwapFileTest, ReOpenIsRefusedAndDeleteOnlyCloses)
{
    RecordingLogger log;
    SwapFile file(Dir(), &log);
    EXPECT_FALSE(file.ReOpen(OPENMODE_READWRITE));
    EXPECT_TRUE(Logged(log, "LogError", "since this is a swap file."));
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("CannotReopenSwapFile", ThrownKey([&] { file.ReOpen(OPENMODE_READONLY); }));
    EXPECT_TRUE(file.IsOpen());
    // A refused reopening must leave the file usable, not merely open. These 9 bytes also give
    // Delete something to return to the total.
    ASSERT_EQ(9, WriteBytes(file, 9));
    file.Delete();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(0u, SwapFile::GetUsedSwapDiskSize());
}
