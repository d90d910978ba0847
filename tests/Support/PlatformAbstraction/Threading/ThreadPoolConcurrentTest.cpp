#include "Support/PlatformAbstraction/Threading/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "Support/SingletonWrapperT.h"
#include "Support/SupportTestHelpers.h"
#include "Support/ThreadTestHelpers.h"
#include "ProcessThreads.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::MessageKeyOf;

namespace
{
    // Appends its name to a shared log when it runs; may wait at a gate first.
    class RecordingTask : public ITask
    {
    public:
        RecordingTask(std::string in_name, std::vector<std::string>& io_log, std::mutex& io_mutex,
                      KelvoTest::Gate* in_gate = nullptr)
            : m_name(std::move(in_name)), m_log(io_log), m_mutex(io_mutex), m_gate(in_gate)
        {
        }

        void Run() override
        {
            m_started = true;
            if (m_gate != nullptr)
            {
                m_gate->Pass();
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(m_name);
        }

        std::atomic<bool> m_started{false};

    private:
        std::string m_name;
        std::vector<std::string>& m_log;
        std::mutex& m_mutex;
        KelvoTest::Gate* m_gate;
    };

    class CountingTask : public ITask
    {
    public:
        void Run() override
        {
            ++m_runs;
        }

        std::atomic<int> m_runs{0};
    };

    // Blocks until released; tells when it started.
    class BlockingTask : public ITask
    {
    public:
        void Run() override
        {
            m_started.Up();
            m_release.Down();
            ++m_runs;
        }

        Semaphore m_started;
        Semaphore m_release;
        std::atomic<int> m_runs{0};
    };

    // The key of the exception a post throws; empty when it is accepted.
    std::string PostFailure(ThreadPool& io_pool, ITask* in_task)
    {
        try
        {
            io_pool.PostTask(in_task);
        }
        catch (const ErrorException& e)
        {
            return MessageKeyOf(e);
        }
        return std::string();
    }

    // Threads begun and ended by every pool, counted through the process-wide pool's
    // callback; also the kernel id of the last thread that began.
    std::atomic<int> s_threadsBegun{0};
    std::atomic<int> s_threadsEnded{0};
    std::atomic<pid_t> s_lastThreadId{0};

    void CountThreads(int in_phase, int)
    {
        if (in_phase == 0)
        {
            s_lastThreadId = KelvoTest::CurrentThreadId();
            ++s_threadsBegun;
        }
        else
        {
            ++s_threadsEnded;
        }
    }

    // Installs a process-wide pool whose callback counts threads, for a test's scope.
    class ProcessPool
    {
    public:
        ProcessPool()
        {
            s_threadsBegun = 0;
            s_threadsEnded = 0;
            auto pool = std::make_unique<ThreadPool>();
            pool->SetThreadStartCallback(&CountThreads);
            SingletonWrapperT<ThreadPool>::SetInstance(pool.release());
        }

        ~ProcessPool()
        {
            SingletonWrapperT<ThreadPool>::DeleteInstance();
        }
    };
}

TEST(ThreadPoolTest, PostingNeedsAStartedPool)
{
    ThreadPool pool;
    CountingTask task;
    EXPECT_EQ("CannotPostTaskToInactiveThreadPool", PostFailure(pool, &task));
    EXPECT_TRUE(pool.IsStopped());

    pool.Start();
    EXPECT_FALSE(pool.IsStopped());
    EXPECT_EQ("", PostFailure(pool, &task));
    pool.Stop();
    EXPECT_TRUE(pool.IsStopped());
    EXPECT_EQ(1, task.m_runs.load());
    EXPECT_EQ("CannotPostTaskToInactiveThreadPool", PostFailure(pool, &task));
    EXPECT_EQ(1, task.m_runs.load());
}

TEST(ThreadPoolTest, StartsAndStopsAreCounted)
{
    ThreadPool pool;
    pool.Start();
    pool.Start();
    pool.Stop();
    CountingTask task;
    EXPECT_EQ("", PostFailure(pool, &task));
    EXPECT_FALSE(pool.IsStopped());
    pool.Stop();
    EXPECT_TRUE(pool.IsStopped());
    EXPECT_EQ(1, task.m_runs.load());

    // A stopped pool starts again with new threads.
    pool.Start();
    EXPECT_EQ("", PostFailure(pool, &task));
    pool.Stop();
    EXPECT_EQ(2, task.m_runs.load());
}

TEST(ThreadPoolTest, TasksStartInPostingOrder)
{
    std::vector<std::string> log;
    std::mutex mutex;
    KelvoTest::Gate gate;
    ThreadPool pool(1);
    pool.Start();
    std::vector<std::unique_ptr<RecordingTask>> tasks;
    tasks.push_back(std::make_unique<RecordingTask>("A", log, mutex, &gate));
    for (const char* name : {"B", "C", "D", "E", "F"})
    {
        tasks.push_back(std::make_unique<RecordingTask>(name, log, mutex));
    }
    for (auto& task : tasks)
    {
        pool.PostTask(task.get());
    }
    gate.Open();
    pool.Stop();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E", "F"}), log);
}

TEST(ThreadPoolTest, ThreadLimitHoldsTasksBack)
{
    ProcessPool processPool;
    ThreadPool pool(2);
    pool.Start();
    BlockingTask first;
    BlockingTask second;
    BlockingTask third;
    pool.PostTask(&first);
    pool.PostTask(&second);
    pool.PostTask(&third);
    first.m_started.Down();
    second.m_started.Down();
    // Both threads are busy; the third task is still queued and can be taken out again.
    EXPECT_TRUE(pool.RemoveTask(&third));
    EXPECT_FALSE(pool.RemoveTask(&first));
    pool.PostTask(&third);
    first.m_release.Up();
    second.m_release.Up();
    third.m_started.Down();
    third.m_release.Up();
    pool.Stop();
    EXPECT_EQ(1, first.m_runs.load());
    EXPECT_EQ(1, third.m_runs.load());
    EXPECT_EQ(2, s_threadsBegun.load());
    EXPECT_EQ(2, s_threadsEnded.load());
}

TEST(ThreadPoolTest, IdleThreadsAreReused)
{
    ProcessPool processPool;
    ThreadPool pool;
    pool.Start();
    for (int i = 0; i < 20; ++i)
    {
        BlockingTask task;
        pool.PostTask(&task);
        task.m_started.Down();
        task.m_release.Up();
        // Wait until the thread is idle again before the next post.
        KelvoTest::SpinUntil([&] { return task.m_runs.load() == 1; });
        KelvoTest::WaitUntilAsleep(s_lastThreadId);
    }
    pool.Stop();
    EXPECT_EQ(1, s_threadsBegun.load());
}

// An idle thread woken for one task is not there for the next: a task posted right after
// gets a thread of its own instead of waiting until the first task ends.
TEST(ThreadPoolTest, AnIdleThreadServesOneOfTwoTasksPostedTogether)
{
    ProcessPool processPool;
    ThreadPool pool;
    pool.Start();
    CountingTask warmUp;
    pool.PostTask(&warmUp);
    KelvoTest::SpinUntil([&] { return warmUp.m_runs.load() == 1; });
    KelvoTest::WaitUntilAsleep(s_lastThreadId);
    BlockingTask first;
    BlockingTask second;
    pool.PostTask(&first);
    pool.PostTask(&second);
    // Both run at once: neither is released before both have started.
    first.m_started.Down();
    second.m_started.Down();
    first.m_release.Up();
    second.m_release.Up();
    pool.Stop();
    EXPECT_EQ(2, s_threadsBegun.load());
    EXPECT_EQ(2, s_threadsEnded.load());
}

TEST(ThreadPoolTest, RemovedTaskNeverRuns)
{
    ThreadPool pool(1);
    pool.Start();
    BlockingTask blocker;
    CountingTask removed;
    CountingTask kept;
    CountingTask neverPosted;
    pool.PostTask(&blocker);
    blocker.m_started.Down();
    pool.PostTask(&removed);
    pool.PostTask(&kept);
    EXPECT_TRUE(pool.RemoveTask(&removed));
    EXPECT_FALSE(pool.RemoveTask(&removed));
    EXPECT_FALSE(pool.RemoveTask(&neverPosted));
    EXPECT_FALSE(pool.RemoveTask(&blocker));
    blocker.m_release.Up();
    pool.Stop();
    EXPECT_EQ(0, removed.m_runs.load());
    EXPECT_EQ(1, kept.m_runs.load());
}

TEST(ThreadPoolTest, StopRunsEveryQueuedTaskFirst)
{
    ThreadPool pool(2);
    pool.Start();
    BlockingTask blocker;
    pool.PostTask(&blocker);
    blocker.m_started.Down();
    std::vector<CountingTask> tasks(50);
    for (CountingTask& task : tasks)
    {
        pool.PostTask(&task);
    }
    blocker.m_release.Up();
    pool.Stop();
    for (CountingTask& task : tasks)
    {
        EXPECT_EQ(1, task.m_runs.load());
    }
}

TEST(ThreadPoolTest, IsStoppedOnlyOnceTheStopHasEnded)
{
    ThreadPool pool;
    pool.Start();
    BlockingTask blocker;
    pool.PostTask(&blocker);
    blocker.m_started.Down();

    std::thread stopper([&] { pool.Stop(); });
    // The stop has begun once posts are refused.
    CountingTask probe;
    KelvoTest::SpinUntil([&] { return !PostFailure(pool, &probe).empty(); });
    EXPECT_FALSE(pool.IsStopped());

    // A start during the stop waits for its end.
    std::atomic<bool> restarted{false};
    std::thread starter([&] {
        pool.Start();
        restarted = true;
    });
    blocker.m_release.Up();
    stopper.join();
    starter.join();
    EXPECT_TRUE(restarted.load());
    EXPECT_FALSE(pool.IsStopped());
    pool.Stop();
    EXPECT_TRUE(pool.IsStopped());
}

// A wait for the stop sleeps on the pool's condition: bounded while a Stop still joins a
// thread that runs a task, ended by that Stop's end, and it takes (next to) no processor time
// while it waits.
TEST(ThreadPoolTest, WaitUntilStoppedSleepsUntilTheStopHasEnded)
{
    ThreadPool pool;
    EXPECT_TRUE(pool.WaitUntilStopped(1));
    pool.Start();
    BlockingTask blocker;
    pool.PostTask(&blocker);
    blocker.m_started.Down();
    EXPECT_FALSE(pool.WaitUntilStopped(50));

    std::thread stopper([&] { pool.Stop(); });
    CountingTask probe;
    KelvoTest::SpinUntil([&] { return !PostFailure(pool, &probe).empty(); });
    EXPECT_FALSE(pool.WaitUntilStopped(50));

    std::atomic<bool> isWaiting{false};
    std::atomic<bool> isStopped{false};
    std::atomic<std::int64_t> cpuNanoseconds{0};
    std::thread waiter([&] {
        timespec before{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        isWaiting = true;
        isStopped = pool.WaitUntilStopped(0);
        timespec after{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        cpuNanoseconds = (after.tv_sec - before.tv_sec) * 1000000000LL + (after.tv_nsec - before.tv_nsec);
    });
    KelvoTest::SpinUntil([&] { return isWaiting.load(); });
    // The waiter waits a full second for the task; a waiter that spun would use most of it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    blocker.m_release.Up();
    stopper.join();
    waiter.join();
    EXPECT_TRUE(isStopped.load());
    EXPECT_TRUE(pool.IsStopped());
    EXPECT_LT(cpuNanoseconds.load(), 250000000LL);
}

TEST(ThreadPoolTest, PrivatePoolWorksWithoutProcessPool)
{
    SingletonWrapperT<ThreadPool>::DeleteInstance();
    ThreadPool pool;
    pool.Start();
    CountingTask task;
    pool.PostTask(&task);
    pool.Stop();
    EXPECT_EQ(1, task.m_runs.load());
}

TEST(ThreadPoolTest, APrivatePoolsThreadTakesTheCallbackOfTheProcessPoolItsPosterSaw)
{
    // A private pool outlives the process-wide one (the driver deletes that one with its last
    // environment): the process-wide pool is deleted right after the post that starts the
    // private pool's thread, before or while that thread begins. The thread still calls the
    // callback the poster saw, at its start and its end, and never reads the deleted pool (the
    // thread sanitizer build sees such a read).
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        ThreadPool pool;
        pool.Start();
        BlockingTask task;
        {
            ProcessPool processPool;
            pool.PostTask(&task);
        }
        task.m_started.Down();
        task.m_release.Up();
        pool.Stop();
        EXPECT_EQ(1, task.m_runs.load());
        EXPECT_EQ(1, s_threadsBegun.load());
        EXPECT_EQ(1, s_threadsEnded.load());
    }
}

TEST(ThreadPoolTest, ProcessPoolHolder)
{
    SingletonWrapperT<ThreadPool>::DeleteInstance();
    EXPECT_THROW(SingletonWrapperT<ThreadPool>::GetInstance(), std::runtime_error);
    EXPECT_THROW(SingletonWrapperT<ThreadPool>::SetInstance(nullptr), std::runtime_error);
    ThreadPool* first = new ThreadPool();
    SingletonWrapperT<ThreadPool>::SetInstance(first);
    EXPECT_EQ(first, SingletonWrapperT<ThreadPool>::GetInstance());
    ThreadPool* second = new ThreadPool();
    SingletonWrapperT<ThreadPool>::SetInstance(second); // deletes the first
    EXPECT_EQ(second, SingletonWrapperT<ThreadPool>::GetInstance());
    SingletonWrapperT<ThreadPool>::DeleteInstance();
    EXPECT_EQ(nullptr, SingletonWrapperT<ThreadPool>::GetInstanceIfSet());
}

TEST(ThreadPoolTest, PostThatNoThreadCouldRunFails)
{
    ThreadPool pool;
    pool.Start();
    CountingTask task;
    {
        KelvoTest::ThreadCreationFailure failure;
        if (!failure.Active())
        {
            pool.Stop();
            GTEST_SKIP() << "cannot make thread creation fail here";
        }
        try
        {
            pool.PostTask(&task);
            FAIL() << "no exception";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ("ThreadCreationFailed", MessageKeyOf(e));
        }
        // Not left in the queue.
        EXPECT_FALSE(pool.RemoveTask(&task));
    }
    pool.PostTask(&task);
    pool.Stop();
    EXPECT_EQ(1, task.m_runs.load());
}

TEST(ThreadPoolTest, PostThatCannotAddAThreadWaitsForAnExistingOne)
{
    ThreadPool pool;
    pool.Start();
    BlockingTask blocker;
    pool.PostTask(&blocker);
    blocker.m_started.Down();
    CountingTask task;
    {
        KelvoTest::ThreadCreationFailure failure;
        if (!failure.Active())
        {
            blocker.m_release.Up();
            pool.Stop();
            GTEST_SKIP() << "cannot make thread creation fail here";
        }
        pool.PostTask(&task);
    }
    EXPECT_EQ(0, task.m_runs.load());
    blocker.m_release.Up();
    pool.Stop();
    EXPECT_EQ(1, task.m_runs.load());
}

namespace
{
    std::atomic<int> s_poolSignals{0};

    void CountPoolSignal(int)
    {
        s_poolSignals.fetch_add(1);
    }
}

TEST(ThreadPoolTest, IdleThreadSurvivesSignals)
{
    struct sigaction action{};
    struct sigaction previous{};
    action.sa_handler = &CountPoolSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGUSR2, &action, &previous));

    ProcessPool processPool;
    ThreadPool pool;
    pool.Start();
    CountingTask first;
    pool.PostTask(&first);
    KelvoTest::SpinUntil([&] { return first.m_runs.load() == 1; });
    const pid_t threadId = s_lastThreadId;
    s_poolSignals = 0;
    for (int i = 1; i <= 5; ++i)
    {
        KelvoTest::WaitUntilAsleep(threadId);
        ASSERT_EQ(0, static_cast<int>(::syscall(SYS_tgkill, ::getpid(), threadId, SIGUSR2)));
        KelvoTest::SpinUntil([&] { return s_poolSignals.load() >= i; });
    }
    CountingTask second;
    pool.PostTask(&second);
    pool.Stop();
    EXPECT_EQ(1, second.m_runs.load());
    EXPECT_EQ(1, s_threadsBegun.load());
    ::sigaction(SIGUSR2, &previous, nullptr);
}

TEST(ThreadPoolTest, ConcurrentPostsEachRunOnce)
{
    ThreadPool pool(4);
    pool.Start();
    constexpr int kPosters = 8;
    constexpr int kPerPoster = 500;
    std::vector<CountingTask> tasks(kPosters * kPerPoster);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
    {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i)
            {
                pool.PostTask(&tasks[static_cast<std::size_t>(p * kPerPoster + i)]);
            }
        });
    }
    for (std::thread& poster : posters)
    {
        poster.join();
    }
    pool.Stop();
    for (CountingTask& task : tasks)
    {
        ASSERT_EQ(1, task.m_runs.load());
    }
}

TEST(ThreadPoolTest, EveryAcceptedPostRunsWhenStopRacesWithPosts)
{
    for (int round = 0; round < 50; ++round)
    {
        ThreadPool pool;
        pool.Start();
        std::vector<CountingTask> tasks(200);
        std::atomic<int> accepted{0};
        std::atomic<bool> posting{false};
        std::thread poster([&] {
            posting = true;
            for (CountingTask& task : tasks)
            {
                if (!PostFailure(pool, &task).empty())
                {
                    break;
                }
                ++accepted;
            }
        });
        KelvoTest::SpinUntil([&] { return posting.load(); });
        pool.Stop();
        poster.join();
        int runs = 0;
        for (CountingTask& task : tasks)
        {
            runs += task.m_runs.load();
        }
        ASSERT_EQ(accepted.load(), runs) << "round " << round;
        ASSERT_TRUE(pool.IsStopped());
    }
}
