/*
 * Misuses the threading classes on purpose and checks that the process ends with the expected
 * message. Each misuse runs inside EXPECT_DEATH, so it happens in a child process, and the pattern
 * is a regular expression matched against what that child writes to standard error. This is why
 * the parentheses in the asserted conditions are escaped.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"

using namespace Kelvo::Support;

namespace
{
    class ThreadingDeathTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The threadsafe style runs the test binary again for the child instead of only
            // forking it, which matters once a process has threads. It has to be set before the
            // EXPECT_DEATH it should affect.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
        }
    };

    class ThrowingTask : public ITask
    {
    public:
        void Run() override
        {
            throw std::runtime_error("task broke");
        }
    };
}

TEST_F(ThreadingDeathTest, ConditionWaitNeedsTheLockHeldExactlyOnce)
{
    // Two nested locks bring the count to 2, so ownership holds but the count of 1 does not. The
    // case after it takes no lock and fails on ownership.
    EXPECT_DEATH(
        {
            ConditionVariable condition;
            CriticalSectionLock outer(condition);
            CriticalSectionLock inner(condition);
            condition.Wait(10);
        },
        "Assertion Failed: IsHeldByCurrentThread\\(\\) && GetLockCount\\(\\) == 1");
    EXPECT_DEATH(
        {
            ConditionVariable condition;
            condition.Wait();
        },
        "Assertion Failed: IsHeldByCurrentThread\\(\\) && GetLockCount\\(\\) == 1");
}

TEST_F(ThreadingDeathTest, NotifyNeedsTheLock)
{
    EXPECT_DEATH(
        {
            ConditionVariable condition;
            condition.Notify();
        },
        "Assertion Failed: IsHeldByCurrentThread\\(\\)");
}

TEST_F(ThreadingDeathTest, ConditionDestroyedWithAWaiterEndsTheProcess)
{
    EXPECT_DEATH(
        {
            auto* condition = new ConditionVariable();
            bool announced = false; // under the condition's lock
            std::thread waiter([&] {
                CriticalSectionLock lock(*condition);
                // Written and read only under the condition's lock, so a plain bool is enough.
                announced = true;
                condition->Wait();
            });
            // Seen under the lock, the announcement means the waiter sleeps in Wait.
            for (bool waiting = false; !waiting;)
            {
                CriticalSectionLock lock(*condition);
                waiting = announced;
            }
            delete condition;
            waiter.join();
        },
        "Assertion Failed: !m_waitCount");
}

TEST_F(ThreadingDeathTest, LeavingALockNotHeldEndsTheProcess)
{
    EXPECT_DEATH(
        {
            CriticalSection lock;
            lock.Leave();
        },
        "Assertion Failed: IsHeldByCurrentThread\\(\\)");
}

TEST_F(ThreadingDeathTest, StopWithoutStartEndsTheProcess)
{
    EXPECT_DEATH(
        {
            ThreadPool pool;
            pool.Stop();
        },
        "Assertion Failed: m_startCount");
}

TEST_F(ThreadingDeathTest, NullThreadEntryEndsTheProcess)
{
    EXPECT_DEATH(Thread::StartThreadFunction(nullptr), "Assertion Failed: in_thread");
}

TEST_F(ThreadingDeathTest, ExceptionLeavingATaskEndsTheProcess)
{
    // The ".*" allows other text between the fixed prefix and the what() text of ThrowingTask.
    EXPECT_DEATH(
        {
            ThreadPool pool;
            pool.Start();
            ThrowingTask task;
            pool.PostTask(&task);
            pool.Stop();
        },
        "Unexpected exception occurred: .*task broke");
}
