/*
 * Checks the count limits, timed waits and wake-ups of Semaphore, alone and between threads. Up
 * adds a count, while Down and TryDown take one. Many tests end with TryDown(0), which shows
 * whether a count is left over. Tests that need a blocked waiter let it publish its thread id
 * first and then wait until that thread sleeps.
 */
#include "Support/PlatformAbstraction/Threading/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>

#include "Support/Exceptions/SupportException.h"
#include "Support/SupportTestHelpers.h"
#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::MessageKeyOf;

TEST(SemaphoreTest, NegativeInitialCountIsRefused)
{
    try
    {
        Semaphore semaphore(-1);
        FAIL() << "no exception";
    }
    catch (const SupportException& e)
    {
        EXPECT_EQ("ErrSemaphoreMaxValue", MessageKeyOf(e));
        EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
    }
}

TEST(SemaphoreTest, UpBeyondTheMaximumIsRefusedAndKeepsTheCount)
{
    Semaphore semaphore(INT32_MAX);
    try
    {
        semaphore.Up();
        FAIL() << "no exception";
    }
    catch (const SupportException& e)
    {
        EXPECT_EQ("ErrSemaphoreMaxValue", MessageKeyOf(e));
    }
    // Taking one leaves INT32_MAX - 1, so the next Up fits again. Had the refused Up changed the
    // count, this pair would not work out.
    EXPECT_TRUE(semaphore.TryDown(0));
    semaphore.Up();
}

TEST(SemaphoreTest, CountsAreTakenOneByOne)
{
    Semaphore semaphore(2);
    EXPECT_TRUE(semaphore.TryDown(0));
    EXPECT_TRUE(semaphore.Down());
    EXPECT_FALSE(semaphore.TryDown(0));
    semaphore.Up();
    EXPECT_TRUE(semaphore.TryDown(0));
    EXPECT_FALSE(semaphore.TryDown(0));
}

TEST(SemaphoreTest, TimedDownWithoutCountRunsOut)
{
    Semaphore semaphore;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.TryDown(30));
    // Only the lower bound is checked, since a busy machine may wake the thread much later than 30
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

TEST(SemaphoreTest, TimedDownTakesACountPostedWhileWaiting)
{
    Semaphore semaphore;
    std::atomic<pid_t> waiterId{0};
    bool taken = false;
    std::thread waiter([&] {
        waiterId = KelvoTest::CurrentThreadId();
        // Ten minutes, so that success comes from the Up below. An expired wait would return
        // false.
        taken = semaphore.TryDown(600000);
    });
    KelvoTest::SpinUntil([&] { return waiterId.load() != 0; });
    KelvoTest::WaitUntilAsleep(waiterId);
    semaphore.Up();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(semaphore.TryDown(0));
}

TEST(SemaphoreTest, EveryPostedCountIsTakenExactlyOnce)
{
    Semaphore semaphore;
    constexpr int kPerThread = 5000;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
            {
                semaphore.Up();
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
            {
                // Even rounds block and odd rounds use 1 ms waits, so both ways of taking compete
                // for the same counts. A count lost when a timed wait expires would leave a taker
                // waiting at the end.
                if (i % 2 == 0)
                {
                    semaphore.Down();
                }
                else
                {
                    while (!semaphore.TryDown(1))
                    {
                    }
                }
                ++taken;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(4 * kPerThread, taken.load());
    // 20,000 posts less 20,000 takes leaves nothing; a count here would mean that one was taken
    // twice or posted twice.
    EXPECT_FALSE(semaphore.TryDown(0));
}

TEST(SemaphoreTest, WaiterMayDestroyTheSemaphoreAsSoonAsDownReturns)
{
    // The poster must not touch the object once the waiter can return; the sanitizer
    // builds catch any access after the delete.
    for (int round = 0; round < 2000; ++round)
    {
        auto semaphore = std::make_unique<Semaphore>();
        // Fetched before the move below, which leaves the unique_ptr empty while the poster still
        // needs the address.
        Semaphore* raw = semaphore.get();
        std::thread waiter([owned = std::move(semaphore)]() mutable {
            owned->Down();
            // Destroys the semaphore on the waiter's thread at once, possibly while Up is still
            // returning on the other one.
            owned.reset();
        });
        raw->Up();
        waiter.join();
    }
}

namespace
{
    std::atomic<int> s_signalsSeen{0};

    void CountSignal(int)
    {
        // A handler can interrupt the thread anywhere, so it does nothing but an atomic add.
        s_signalsSeen.fetch_add(1);
    }
}

TEST(SemaphoreTest, SignalsDoNotLetAWaiterThroughWithoutACount)
{
    // Without SA_RESTART, so that any interruptible wait inside Down would see EINTR.
    struct sigaction action{};
    struct sigaction previous{};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGUSR1, &action, &previous));

    Semaphore semaphore;
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        waiterId = KelvoTest::CurrentThreadId();
        semaphore.Down();
        returned = true;
    });
    KelvoTest::SpinUntil([&] { return waiterId.load() != 0; });
    // The signal has to reach the waiter itself; one sent to the process could be handled by
    // another thread.
    const pthread_t handle = waiter.native_handle();
    s_signalsSeen = 0;
    for (int i = 1; i <= 5; ++i)
    {
        // Each signal is sent only when the waiter sleeps again, so that it interrupts the wait
        // and not the code around it.
        KelvoTest::WaitUntilAsleep(waiterId);
        ASSERT_EQ(0, ::pthread_kill(handle, SIGUSR1));
        // Pending signals of the same number merge into one, so the next is sent only after this
        // one was counted. Otherwise the count might never reach i.
        KelvoTest::SpinUntil([&] { return s_signalsSeen.load() >= i; });
    }
    KelvoTest::WaitUntilAsleep(waiterId);
    EXPECT_FALSE(returned.load());
    semaphore.Up();
    waiter.join();
    EXPECT_TRUE(returned.load());
    // The waiter took the one count: it was not let through without it.
    EXPECT_FALSE(semaphore.TryDown(0));
    ::sigaction(SIGUSR1, &previous, nullptr);
}
