/*
 * Checks the process probes and whole-file locks against real files, descriptors and the running
 * executable. The fixture clears the process-wide trace word before each test and puts it back
 * afterwards. Locks are judged from outside: a helper opens the same path again and tries to lock
 * it, because these locks belong to an open file description and not to the process. Tests of
 * aborting calls run them in a child process, so the SIGABRT does not end the test run.
 */
#include "tools/PlatformProbes.h"

#include "TraceChild.h"
#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace Kelvo;
using KelvoTest::TempDirectory;

namespace
{
    class PlatformProbesTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            m_savedWord = kelvo_trace_word.load();
            kelvo_trace_word.store(0);
        }
        void TearDown() override { kelvo_trace_word.store(m_savedWord); }

    private:
        std::int32_t m_savedWord = 0;
    };

    using PlatformProbesDeathTest = PlatformProbesTest;

    // True when another open file description could take an exclusive lock now.
    bool LockableElsewhere(const std::string& in_path)
    {
        // A fresh open gives a new open file description, which conflicts with the caller's lock
        // even inside one process. A descriptor made by dup would share the lock and see no
        // conflict.
        const int fd = ::open(in_path.c_str(), O_RDWR | O_CLOEXEC);
        // Zeroed start and length, with SEEK_SET, cover the whole file however long it grows. The
        // zeroed l_pid is required by the F_OFD commands.
        struct flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        // F_OFD_SETLK does not wait, so a held lock shows up as a failure at once. A lock gained
        // here goes away with the close below.
        const bool lockable = ::fcntl(fd, F_OFD_SETLK, &range) == 0;
        ::close(fd);
        return lockable;
    }
}

TEST_F(PlatformProbesTest, UuidsAreRandomAndWellFormed)
{
    // The fixed 4 is the version digit of a random UUID, and [89ab] are the digits its variant
    // bits allow.
    const std::string form = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i)
    {
        const std::string uuid = GenerateUuidString();
        EXPECT_TRUE(KelvoTest::MatchesWhole(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(16u, seen.size());
}

TEST_F(PlatformProbesTest, WholeFileLockExcludesOtherDescriptions)
{
    TempDirectory dir;
    const std::string path = dir / "locked";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_NE(0, LockFileHandle(fd, true, false));  // free: granted at once
    EXPECT_FALSE(LockableElsewhere(path));
    EXPECT_NE(0, UnlockFileHandle(fd, false));
    EXPECT_TRUE(LockableElsewhere(path));

    EXPECT_NE(0, LockFileHandle(fd, false, false));  // shared locks admit other readers only
    // A read lock needs only read access, so a read-only descriptor is enough here.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(0, LockFileHandle(reader, false, false));
    EXPECT_FALSE(LockableElsewhere(path));
    UnlockFileHandle(reader, false);
    UnlockFileHandle(fd, false);
    ::close(reader);
    ::close(fd);
}

TEST_F(PlatformProbesTest, LockFailuresThrow)
{
    TempDirectory dir;
    const int fd = ::open((dir / "closed").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    try
    {
        // The number no longer names an open file, so fcntl reports EBADF. The false second
        // argument asks for a shared lock, hence F_RDLCK in the message.
        LockFileHandle(fd, false, false);
        FAIL() << "a closed descriptor cannot be locked";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("fcntl(F_OFD_SETLKW, F_RDLCK) failed: " + std::string(std::strerror(EBADF)), e.what());
    }
    EXPECT_THROW(UnlockFileHandle(fd, false), std::runtime_error);
}

TEST_F(PlatformProbesTest, DescriptorCheck)
{
    EXPECT_EQ(2, GetHandleFromFileDescriptor(2, false, false));
    try
    {
        GetHandleFromFileDescriptor(-1, false, false);
        FAIL() << "-1 is no descriptor";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("Kelvo::GetHandleFromFileDescriptor(): Invalid file descriptor", e.what());
    }
}

TEST_F(PlatformProbesDeathTest, InvalidDescriptorEndsTheProcessWhenAsked)
{
    // The true flag turns the exception of the previous test into an abort.
    EXPECT_EXIT(GetHandleFromFileDescriptor(-1, true, false), testing::KilledBySignal(SIGABRT),
                "-1 was not a valid file descriptor");
    EXPECT_EXIT(LockFileHandle(-1, true, true), testing::KilledBySignal(SIGABRT),
                "TABORT called at Lock:.*fcntl\\(-1, F_OFD_SETLKW, F_WRLCK\\): ");
}

TEST_F(PlatformProbesTest, ProgramPathIsTheRunningExecutable)
{
    const char* path = getprogname();
    ASSERT_NE(nullptr, path);
    EXPECT_EQ('/', path[0]);
    const std::string text(path);
    EXPECT_EQ("/test_tools", text.substr(text.rfind('/')));
    // Both sides are char pointers, so this compares addresses and not text.
    EXPECT_EQ(path, getprogname());  // the same stored text every time
}

TEST_F(PlatformProbesTest, UptimeAndCacheSize)
{
    const double first = GetUptimeSeconds();
    const double second = GetUptimeSeconds();
    EXPECT_GT(first, 0.0);
    // Two quick readings may be equal, so the clock is only required not to run backwards.
    EXPECT_LE(first, second);
    const std::uint32_t cache = GetL2CacheSize();
    EXPECT_TRUE(cache == KELVO_L2_CACHE_UNKNOWN || (cache > 0 && cache <= INT32_MAX)) << cache;
}
