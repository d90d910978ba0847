/*
 * These tests check a condition variable that carries its own lock: timed and untimed waits,
 * single and general notification, and a producer with several consumers. A helper starts waiting
 * threads and lets a test continue only when they are truly waiting, so a notification cannot come
 * too early. Waiters count their outcome as notified or timed out, and the tests watch these
 * counters instead of sleeping.
 */
#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;

namespace
{
    // Waiters announce themselves under the lock before they wait; once the test holds the
    // lock and sees all of them announced, they are all inside Wait (only Wait releases it).
    class Waiters
    {
    public:
        explicit Waiters(ConditionVariable& io_condition) : m_condition(io_condition)
        {
        }

        ~Waiters()
        {
            // Destroying a std::thread that is still joinable ends the process, so the join
            // happens here too. It blocks until the waiters are released, and the condition must
            // outlive this object.
            JoinAll();
        }

        void JoinAll()
        {
            for (std::thread& thread : m_threads)
            {
                // Allows a second call: a test may join first and the destructor then finds
                // nothing left to do.
                if (thread.joinable())
                {
                    thread.join();
                }
            }
        }

        // Starts a waiter; in_milliseconds as for ConditionVariable::Wait, -1 for the untimed form.
        void Add(long in_milliseconds)
        {
            m_threads.emplace_back([this, in_milliseconds] {
                CriticalSectionLock lock(m_condition);
                ++m_announced;
                // The untimed wait reports no outcome here, so its return counts as a
                // notification.
                bool notified = true;
                if (in_milliseconds < 0)
                {
                    m_condition.Wait();
                }
                else
                {
                    notified = m_condition.Wait(static_cast<std::uint32_t>(in_milliseconds));
                }
                (notified ? m_notified : m_timedOut).fetch_add(1);
            });
        }

        // Returns once every waiter added so far is inside its wait.
        void WaitUntilAllWait(std::size_t in_count)
        {
            for (;;)
            {
                {
                    CriticalSectionLock lock(m_condition);
                    // The count is the total added so far, not the number still waiting, because
                    // announcements are never taken back. A count that does not match would loop
                    // forever.
                    if (m_announced == in_count)
                    {
                        return;
                    }
                }
                // Yields after the inner scope has released the lock, so that waiters can enter
                // and announce themselves.
                std::this_thread::yield();
            }
        }

        // Atomic because the tests poll these counters without holding the condition's lock.
        std::atomic<int> m_notified{0};
        std::atomic<int> m_timedOut{0};

    private:
        ConditionVariable& m_condition;
        std::vector<std::thread> m_threads;
        std::size_t m_announced = 0; // under the condition's lock
    };

    void NotifyOne(ConditionVariable& io_condition)
    {
        CriticalSectionLock lock(io_condition);
        io_condition.Notify();
    }

    void NotifyEveryone(ConditionVariable& io_condition)
    {
        CriticalSectionLock lock(io_condition);
        io_condition.NotifyAll();
    }
}

TEST(ConditionVariableTest, ZeroMillisecondsWaitsUntilNotified)
{
    ConditionVariable condition;
    Waiters waiters(condition);
    // Zero goes through the timed form, where it means no time limit and not an immediate timeout.
    waiters.Add(0);
    waiters.WaitUntilAllWait(1);
    NotifyOne(condition);
    waiters.JoinAll();
    EXPECT_EQ(1, waiters.m_notified.load());
    EXPECT_EQ(0, waiters.m_timedOut.load());
}

TEST(ConditionVariableTest, TimedWaitWithoutNotifyRunsOutOnTheMonotonicClock)
{
    ConditionVariable condition;
    CriticalSectionLock lock(condition);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.Wait(30));
    // Only the lower bound is checked, since a busy machine may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    // The lock is given up during the wait and must be held again after a timeout too, because the
    // guard still has to release it.
    EXPECT_TRUE(condition.IsHeldByCurrentThread());
}

TEST(ConditionVariableTest, NotifyWithoutWaiterIsLost)
{
    ConditionVariable condition;
    CriticalSectionLock lock(condition);
    condition.Notify();
    condition.NotifyAll();
    // Had either notification been stored, this wait would return true at once instead of running
    // out.
    EXPECT_FALSE(condition.Wait(20));
}

TEST(ConditionVariableTest, NotifyReleasesOneWaiterAndNotifyAllTheRest)
{
    ConditionVariable condition;
    Waiters waiters(condition);
    for (int i = 0; i < 3; ++i)
    {
        waiters.Add(-1);
    }
    waiters.WaitUntilAllWait(3);

    NotifyOne(condition);
    // Waiting for at least one, not exactly one, means that a second waiter released by mistake
    // reaches the check below instead of hanging the test.
    KelvoTest::SpinUntil([&] { return waiters.m_notified.load() >= 1; });
    {
        // The other two still wait: the second notify finds exactly two waiters to grant.
        CriticalSectionLock lock(condition);
        EXPECT_EQ(1, waiters.m_notified.load());
    }
    NotifyEveryone(condition);
    KelvoTest::SpinUntil([&] { return waiters.m_notified.load() == 3; });
    EXPECT_EQ(0, waiters.m_timedOut.load());
}

TEST(ConditionVariableTest, TimedWaitersAreReleasedOneNotifyAtATime)
{
    ConditionVariable condition;
    Waiters waiters(condition);
    // A minute is far more than the test needs, so a waiter counted as timed out points to a lost
    // notification.
    waiters.Add(60000);
    waiters.Add(60000);
    waiters.WaitUntilAllWait(2);
    NotifyOne(condition);
    KelvoTest::SpinUntil([&] { return waiters.m_notified.load() == 1; });
    NotifyOne(condition);
    KelvoTest::SpinUntil([&] { return waiters.m_notified.load() == 2; });
    EXPECT_EQ(0, waiters.m_timedOut.load());
}

TEST(ConditionVariableTest, ProducerConsumerHandOverEveryItem)
{
    ConditionVariable condition;
    int available = 0; // under the condition's lock
    // Guarded by the same lock. Under it, available plus consumed equals the number of items
    // produced so far.
    int consumed = 0;
    constexpr int kItems = 20000;
    std::vector<std::thread> consumers;
    for (int c = 0; c < 4; ++c)
    {
        consumers.emplace_back([&] {
            for (;;)
            {
                CriticalSectionLock lock(condition);
                // A woken consumer checks again, because another one may have taken the item
                // before it got the lock back. The second condition lets it leave the loop once no
                // more items will come.
                while (available == 0 && consumed < kItems)
                {
                    condition.Wait();
                }
                // Tested before taking an item: when the count is complete, available is 0 and the
                // decrement below would make it negative.
                if (consumed == kItems)
                {
                    return;
                }
                --available;
                if (++consumed == kItems)
                {
                    // After the last item the producer sends no further notification, so up to
                    // three consumers could wait forever without this call.
                    condition.NotifyAll();
                }
            }
        });
    }
    for (int i = 0; i < kItems; ++i)
    {
        CriticalSectionLock lock(condition);
        ++available;
        // A notification without a waiter is lost, but the item is not: it was counted under the
        // same lock, and consumers look at the count before they wait.
        condition.Notify();
    }
    for (std::thread& consumer : consumers)
    {
        consumer.join();
    }
    // Read without the lock, which is fine once the joins have ended the other threads.
    EXPECT_EQ(kItems, consumed);
    EXPECT_EQ(0, available);
}
