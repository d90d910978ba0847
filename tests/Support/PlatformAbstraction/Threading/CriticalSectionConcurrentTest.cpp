/*
 * Puts CriticalSection under real contention: mutual exclusion, recursive entry, release during
 * unwinding and entry that does not wait. The tests mostly enter through the scoped
 * CriticalSectionLock and call TryEnter and Leave directly where the level count matters. Each
 * lock is local to its test, and the threads using it are joined before it goes out of scope.
 */
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;

TEST(CriticalSectionTest, ExcludesOtherThreads)
{
    CriticalSection lock;
    long counter = 0; // guarded by the lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                CriticalSectionLock guard(lock);
                // A plain long, so two threads inside at once could both read 41 and both write
                // 42, losing one step. A total below 160,000 reveals that.
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(8 * 20000, counter);
}

TEST(CriticalSectionTest, IsRecursiveAndFreedOnlyByTheLastLeave)
{
    CriticalSection lock;
    std::atomic<bool> otherEntered{false};
    std::atomic<pid_t> otherId{0};
    // Declared outside the block because its join must come after the outer guard has left.
    // Joining while the lock is still held would wait for a thread that waits for this one.
    std::thread other;
    {
        CriticalSectionLock outer(lock);
        {
            CriticalSectionLock inner(lock);
            EXPECT_TRUE(lock.IsHeldByCurrentThread());
        }
        EXPECT_TRUE(lock.IsHeldByCurrentThread());

        other = std::thread([&] {
            // Published before the lock is requested. After the guard it would not be set while
            // the main thread holds the lock.
            otherId = KelvoTest::CurrentThreadId();
            CriticalSectionLock guard(lock);
            otherEntered = true;
            EXPECT_TRUE(lock.IsHeldByCurrentThread());
        });
        // The other thread sleeps on the lock: one leave of two did not free it.
        KelvoTest::SpinUntil([&] { return otherId.load() != 0; });
        // Without this wait, a false otherEntered could merely mean that the thread had not
        // reached the lock yet.
        KelvoTest::WaitUntilAsleep(otherId);
        EXPECT_FALSE(otherEntered.load());
    }
    other.join();
    EXPECT_TRUE(otherEntered.load());
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

TEST(CriticalSectionTest, GuardLeavesWhenAnExceptionPasses)
{
    CriticalSection lock;
    try
    {
        CriticalSectionLock guard(&lock);
        throw std::runtime_error("passing");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    bool entered = false;
    // A second thread has to try: the lock is recursive, so this thread could enter again even if
    // the guard had left a level behind.
    std::thread([&] {
        CriticalSectionLock guard(lock);
        entered = true;
    }).join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSectionTest, TryEnterTakesAFreeOrOwnLockAndNeverWaits)
{
    CriticalSection lock;
    ASSERT_TRUE(lock.TryEnter());
    // Again on the owning thread: one more level, to be left as often.
    ASSERT_TRUE(lock.TryEnter());
    // Starts at -1 so that 0 can only come from a refused TryEnter.
    std::atomic<int> otherResult{-1};
    std::thread([&] { otherResult = lock.TryEnter() ? 1 : 0; }).join();
    EXPECT_EQ(0, otherResult.load());
    // Two enters need two leaves: the first takes the level from 2 to 1 and ownership stays, the
    // second frees the lock.
    lock.Leave();
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    lock.Leave();
    std::thread([&] {
        otherResult = lock.TryEnter() ? 1 : 0;
        if (1 == otherResult)
        {
            lock.Leave();
        }
    }).join();
    EXPECT_EQ(1, otherResult.load());
}
