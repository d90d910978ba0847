/*
 * Checks how the shared and exclusive modes of RWLock work against each other: readers overlap,
 * writers exclude one another, and a waiting writer goes ahead of readers that come later. Guards
 * hold the lock for a scope, except in the last test, which calls LockShared and UnlockShared
 * itself to choose the moment of release.
 */
#include "Support/PlatformAbstraction/Threading/RWLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;

TEST(RWLockTest, SharedHoldersRunTogether)
{
    RWLock lock;
    std::atomic<int> inside{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back([&] {
            SRWLockSharedGuard guard(lock);
            // The count never goes down, so a reader that looks late still finds 3 after the
            // others have left.
            ++inside;
            // Each reader stays until all three hold the lock at once.
            KelvoTest::SpinUntil([&] { return inside.load() == 3; });
        });
    }
    for (std::thread& reader : readers)
    {
        reader.join();
    }
    EXPECT_EQ(3, inside.load());
}

TEST(RWLockTest, ExclusiveHolderExcludesEveryone)
{
    RWLock lock;
    long value = 0; // written under the exclusive lock, read under the shared one
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                SRWLockExclusiveGuard guard(lock);
                value += 2;
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                SRWLockSharedGuard guard(lock);
                if (value % 2 != 0)
                {
                    torn = true;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Four writers add 2 in each of 5,000 rounds, which makes 40,000. Two writers inside together
    // could lose an addition and end lower.
    EXPECT_EQ(4 * 5000 * 2, value);
    EXPECT_FALSE(torn.load());
}

TEST(RWLockTest, WaitingWriterHoldsBackNewReaders)
{
    RWLock lock;
    std::atomic<pid_t> writerId{0};
    std::atomic<pid_t> readerId{0};
    std::atomic<bool> writerDone{false};
    std::atomic<bool> readerSawWriter{false};

    // This shared hold keeps the writer waiting. It is released only when writer and reader are
    // both asleep on the lock.
    lock.LockShared();
    std::thread writer([&] {
        writerId = KelvoTest::CurrentThreadId();
        SRWLockExclusiveGuard guard(lock);
        writerDone = true;
    });
    KelvoTest::SpinUntil([&] { return writerId.load() != 0; });
    KelvoTest::WaitUntilAsleep(writerId);

    std::thread reader([&] {
        readerId = KelvoTest::CurrentThreadId();
        // Only a shared hold exists here, so a lock that ignored the waiting writer would admit
        // this reader at once, with writerDone still false.
        SRWLockSharedGuard guard(lock);
        // Read under the shared lock, while writerDone is set under the exclusive one: true means
        // that the writer had its turn first.
        readerSawWriter = writerDone.load();
    });
    KelvoTest::SpinUntil([&] { return readerId.load() != 0; });
    KelvoTest::WaitUntilAsleep(readerId);

    lock.UnlockShared();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerSawWriter.load());
}
