/*
 * Takes Thread through its life cycle: start, end, stop, join, restart, failure and listener
 * callback. WorkerThread blocks in Run on a semaphore until Finish or OnStop posts to it, so a
 * test decides how long the thread lives. Its atomic members record what happened on the thread
 * and are mostly read after Join. A new Start needs the previous run to be joined first.
 */
#include "Support/PlatformAbstraction/Threading/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <stdexcept>
#include <string>
#include <thread>

#include "Support/ErrorException.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "Support/SupportTestHelpers.h"
#include "Support/ThreadTestHelpers.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::MessageKeyOf;

namespace
{
    // Runs until stopped (OnStop releases it) or told to finish; counts its runs.
    class WorkerThread : public Thread
    {
    public:
        using Thread::IsRunning;
        using Thread::Thread;

        // Stops and joins here because Run and OnStop use members of this class, which are gone by
        // the time the base destructor runs. Stop comes first: Join alone would wait for a Run
        // still blocked on m_release.
        ~WorkerThread() override
        {
            Stop();
            Join();
        }

        // May be called before Run reaches its Down: the semaphore keeps the count, and Run then
        // passes without blocking.
        void Finish()
        {
            m_release.Up();
        }

        std::atomic<int> m_runs{0};
        std::atomic<int> m_stops{0};
        // Stays -1 until Run has stored the mask, so a thread that never ran is not mistaken for
        // one with no exceptions enabled.
        std::atomic<int> m_enabledExceptions{-1};
        std::atomic<bool> m_throw{false};

    protected:
        void Run() override
        {
            // fegetexcept reports on the calling thread, so the mask has to be read here and not
            // in the test body.
            m_enabledExceptions = ::fegetexcept();
            ++m_runs;
            m_release.Down();
            if (m_throw)
            {
                throw std::runtime_error("worker failed on purpose");
            }
        }

        void OnStop() override
        {
            ++m_stops;
            m_release.Up();
        }

    private:
        Semaphore m_release;
    };

    // Waits for the end without joining, which leaves the thread ended but still to be joined.
    void WaitUntilEnded(WorkerThread& in_thread)
    {
        KelvoTest::SpinUntil([&] { return !in_thread.IsRunning(); });
    }
}

TEST(ThreadTest, RunsAndJoins)
{
    WorkerThread thread;
    thread.Start();
    // Expected as soon as Start returns, without waiting for Run to begin.
    EXPECT_TRUE(thread.IsRunning());
    thread.Finish();
    thread.Join();
    EXPECT_EQ(1, thread.m_runs.load());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0, thread.m_stops.load());
}

TEST(ThreadTest, StartWhileRunningThrowsAndLeavesTheThreadAlone)
{
    WorkerThread thread;
    thread.Start();
    try
    {
        thread.Start();
        FAIL() << "no exception";
    }
    catch (const ProductException& e)
    {
        EXPECT_EQ("ThreadAlreadyStarted", MessageKeyOf(e));
    }
    EXPECT_TRUE(thread.IsRunning());
    thread.Finish();
    thread.Join();
    EXPECT_EQ(1, thread.m_runs.load());
}

TEST(ThreadTest, StartAfterTheEndButBeforeJoinIsAnAssertion)
{
    WorkerThread thread;
    thread.Start();
    thread.Finish();
    WaitUntilEnded(thread);
    try
    {
        thread.Start();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // Looks for the asserted expression in the message, so renaming that member in Thread also
        // means changing this text.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("!m_thread")) << e.what();
    }
    thread.Join();
}

TEST(ThreadTest, RunsAgainAfterJoin)
{
    WorkerThread thread;
    for (int round = 1; round <= 3; ++round)
    {
        thread.Start();
        thread.Finish();
        thread.Join();
        EXPECT_EQ(round, thread.m_runs.load());
    }
}

TEST(ThreadTest, JoinWithoutThreadReturnsAtOnce)
{
    WorkerThread thread;
    thread.Join();
    thread.Start();
    thread.Finish();
    thread.Join();
    thread.Join();
    EXPECT_EQ(1, thread.m_runs.load());
}

TEST(ThreadTest, ASecondJoinWaitsForTheFirst)
{
    // A destructor that joins while another thread's join waits must not free the object
    // under the running thread: the second join returns only once the thread has ended.
    WorkerThread thread;
    thread.Start();
    std::atomic<pid_t> firstId{0};
    std::thread first([&] {
        firstId = KelvoTest::CurrentThreadId();
        thread.Join();
    });
    KelvoTest::SpinUntil([&] { return firstId.load() != 0; });
    // Makes sure that the first join is already waiting, so that the other one really comes
    // second.
    KelvoTest::WaitUntilAsleep(firstId);

    std::atomic<pid_t> secondId{0};
    std::atomic<bool> runningAfterSecondJoin{true};
    std::thread second([&] {
        secondId = KelvoTest::CurrentThreadId();
        thread.Join();
        // Read straight after Join returns: a join that came back early would still find the
        // thread running, as Finish comes only later.
        runningAfterSecondJoin = thread.IsRunning();
    });
    KelvoTest::SpinUntil([&] { return secondId.load() != 0; });
    // Asleep in its join, or (wrongly) already returned.
    KelvoTest::WaitUntilAsleep(secondId);
    thread.Finish();
    first.join();
    second.join();
    EXPECT_FALSE(runningAfterSecondJoin.load());
}

TEST(ThreadTest, StopWakesRunOnlyWhileRunning)
{
    WorkerThread thread;
    // Must not reach OnStop: its post would stay in m_release and let the next Run through
    // unasked.
    thread.Stop();
    EXPECT_EQ(0, thread.m_stops.load());

    thread.Start();
    thread.Stop();
    EXPECT_EQ(1, thread.m_stops.load());
    // Checked before Join, so Stop itself has to wait until the thread has ended.
    EXPECT_FALSE(thread.IsRunning());
    thread.Join();

    thread.Stop();
    EXPECT_EQ(1, thread.m_stops.load());
}

TEST(ThreadTest, ExceptionLeavingRunIsTracedAndDropped)
{
    KelvoTest::TraceCapture trace(1);
    WorkerThread thread;
    thread.m_throw = true;
    thread.Start();
    thread.Finish();
    thread.Join();
    // Stands before the skip, so it is checked even where the trace cannot be read.
    EXPECT_FALSE(thread.IsRunning());
    if (!trace.Available())
    {
        GTEST_SKIP() << "the trace goes to standard error";
    }
    const std::string text = trace.Text();
    EXPECT_NE(std::string::npos, text.find("Kelvo::Support::Thread::Execute")) << text;
    EXPECT_NE(std::string::npos, text.find("Exception: worker failed on purpose")) << text;
}

TEST(ThreadTest, NewThreadsStartWithFloatingPointExceptionsMasked)
{
    ::feenableexcept(FE_DIVBYZERO | FE_INVALID);
    WorkerThread thread;
    // A new thread inherits the floating-point environment of its creator, so with the exceptions
    // enabled here Run sees 0 only if Thread masks them itself.
    thread.Start();
    ::fedisableexcept(FE_ALL_EXCEPT);
    thread.Finish();
    thread.Join();
    EXPECT_EQ(0, thread.m_enabledExceptions.load());
}

TEST(ThreadTest, ListenerHearsTheEndAfterTheRunningMarkIsCleared)
{
    struct Listener : IThreadListener
    {
        void OnThreadFinished(Thread& in_thread) override
        {
            // The cast holds because the listener is given to a WorkerThread only, and that class
            // makes IsRunning public.
            m_sawRunning = static_cast<WorkerThread&>(in_thread).IsRunning();
            ++m_calls;
        }
        std::atomic<int> m_calls{0};
        // Starts true, so a callback that never came fails the test as well.
        std::atomic<bool> m_sawRunning{true};
    } listener;

    // Declared after the listener and therefore destroyed first; its destructor joins, so no
    // callback can reach a listener that is gone.
    WorkerThread thread(&listener);
    thread.Start();
    thread.Finish();
    thread.Join();
    // Read right after Join, which therefore has to cover the callback as well as Run.
    EXPECT_EQ(1, listener.m_calls.load());
    EXPECT_FALSE(listener.m_sawRunning.load());
}
