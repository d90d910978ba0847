#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessThreads.h"
#include "Support/ErrorException.h"
#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace
{
    using namespace Kelvo::DriverSupport;

    /// A clock the test moves by hand.
    struct FakeClock
    {
        std::atomic<std::uint64_t> m_now{0};

        DSHeartbeatClock Get()
        {
            return [this] { return m_now.load(); };
        }
    };

    /// What the handlers did, in order; waits for a count of events.
    class EventLog
    {
    public:
        void Add(const std::string& in_event)
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_events.push_back(in_event);
            m_changed.notify_all();
        }

        /// Waits until the log holds the count (a generous limit only guards a hang).
        std::vector<std::string> WaitFor(std::size_t in_count, std::chrono::milliseconds in_limit = std::chrono::minutes(2))
        {
            std::unique_lock<std::mutex> guard(m_mutex);
            m_changed.wait_for(guard, in_limit, [&] { return m_events.size() >= in_count; });
            return m_events;
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::vector<std::string> m_events;
    };

    class TestHandler : public DSHeartbeatHandler
    {
    public:
        TestHandler(std::string in_id, std::uint64_t in_interval, EventLog& io_log, FakeClock& io_clock, int in_failures = 0) :
            DSHeartbeatHandler(nullptr, io_clock.Get()),
            m_id(std::move(in_id)),
            m_interval(in_interval),
            m_log(io_log),
            m_failures(in_failures)
        {
        }

        ~TestHandler() override
        {
            m_log.Add("deleted " + m_id);
        }

        kelvo_string GetUniqueId() override
        {
            return m_id;
        }

        std::uint64_t GetHeartbeatInterval() override
        {
            return m_interval;
        }

        void HandleSendHeartbeat() override
        {
            m_log.Add("sent " + m_id);
            if (m_failures-- > 0)
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, DS_ERROR, kelvo_wstring(u"DSTestFailure"));
            }
        }

    private:
        std::string m_id;
        std::uint64_t m_interval;
        EventLog& m_log;
        int m_failures;
    };

    class DSHeartbeatManagerTest : public ::testing::Test
    {
    protected:
        TestHandler* Register(const std::string& in_id, std::uint64_t in_interval, int in_failures = 0)
        {
            auto handler = std::make_unique<TestHandler>(in_id, in_interval, m_log, m_clock, in_failures);
            TestHandler* const plain = handler.get();
            m_manager->RegisterHeartbeatHandler(std::move(handler));
            return plain;
        }

        void AdvanceTo(std::uint64_t in_milliseconds)
        {
            m_clock.m_now = in_milliseconds;
            m_manager->Wake();
        }

        FakeClock m_clock;
        EventLog m_log;
        DSHeartbeatManagerFactory m_factory{nullptr};
        std::unique_ptr<DSHeartbeatManager> m_manager = m_factory.CreateHeartbeatManager(nullptr, m_clock.Get());

        void TearDown() override
        {
            m_manager.reset();
        }
    };

    TEST_F(DSHeartbeatManagerTest, DueHandlersAreSentEarliestFirstInOneWakeUp)
    {
        // The loop files a registered handler at its next pass, which may come between two
        // registrations and read the clock after it moved: a handler registered later could
        // then miss that pass. The earliest due comes first so that every handler the pass
        // sees is due no sooner than it; ten, registered after twenty, still goes first.
        TestHandler* const five = Register("five", 5);
        Register("twenty", 20);
        TestHandler* const ten = Register("ten", 10);
        AdvanceTo(10000);
        EXPECT_EQ((std::vector<std::string>{"sent five", "sent ten"}), m_log.WaitFor(2));
        // The handler's lock is held through a send: these wait for both sends to end (and
        // record their times) before the clock moves on.
        EXPECT_EQ(15000u, five->GetNextHeartbeatSendTimeConst());
        EXPECT_EQ(20000u, ten->GetNextHeartbeatSendTimeConst());
        AdvanceTo(20000);
        const std::vector<std::string> events = m_log.WaitFor(5);
        ASSERT_EQ(5u, events.size());
        // Five (due 15000) first; ten and twenty are both due at 20000.
        EXPECT_EQ("sent five", events[2]);
    }

    TEST_F(DSHeartbeatManagerTest, StoppedHandlerIsDeletedAtItsNextDueTime)
    {
        TestHandler* const handler = Register("stopped", 5);
        handler->Stop();
        EXPECT_TRUE(handler->IsStopped());
        AdvanceTo(5000);
        EXPECT_EQ(std::vector<std::string>{"deleted stopped"}, m_log.WaitFor(1));
    }

    TEST_F(DSHeartbeatManagerTest, FailedHeartbeatIsSentAgainOneIntervalLater)
    {
        TestHandler* const handler = Register("failing", 5, 1);
        AdvanceTo(6000);
        EXPECT_EQ(std::vector<std::string>{"sent failing"}, m_log.WaitFor(1));
        // The attempt ended at 6000: the next one is one interval later.
        EXPECT_EQ(11000u, handler->GetNextHeartbeatSendTimeConst());
        AdvanceTo(11000);
        EXPECT_EQ((std::vector<std::string>{"sent failing", "sent failing"}), m_log.WaitFor(2));
    }

    TEST_F(DSHeartbeatManagerTest, RegistrationWakesTheSleepingLoop)
    {
        // Constructed at 0 with interval 1: due at 1000, and the clock is there already.
        auto handler = std::make_unique<TestHandler>("late", 1, m_log, m_clock);
        m_clock.m_now = 1000;
        m_manager->RegisterHeartbeatHandler(std::move(handler));
        EXPECT_EQ(std::vector<std::string>{"sent late"}, m_log.WaitFor(1));
    }

    TEST_F(DSHeartbeatManagerTest, SoonerHandlerWakesALoopSleepingForALaterOne)
    {
        // The loop sleeps its longest (30 s) for "later"; "sooner" is due at 1000, where the
        // clock already is, and must not wait for the loop to wake on its own.
        Register("later", 100);
        auto sooner = std::make_unique<TestHandler>("sooner", 1, m_log, m_clock);
        // Lets the loop file "later" and go to sleep first (a wake that came before would
        // also be seen, so the test does not depend on it).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_clock.m_now = 1000;
        m_manager->RegisterHeartbeatHandler(std::move(sooner));
        // Well under the loop's own sleep: only the registration's wake sends it in time.
        EXPECT_EQ(std::vector<std::string>{"sent sooner"}, m_log.WaitFor(1, std::chrono::seconds(10)));
    }

    TEST_F(DSHeartbeatManagerTest, HandlersRegisteredFromManyThreadsAreEachSentOnce)
    {
        constexpr int THREADS = 8;
        constexpr int EACH = 50;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < THREADS; ++thread)
        {
            threads.emplace_back([this, thread] {
                for (int handler = 0; handler < EACH; ++handler)
                {
                    Register(std::to_string(thread) + "." + std::to_string(handler), 5);
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        AdvanceTo(5000);
        std::vector<std::string> events = m_log.WaitFor(THREADS * EACH);
        ASSERT_EQ(static_cast<std::size_t>(THREADS * EACH), events.size());
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events.end(), std::adjacent_find(events.begin(), events.end()));
        EXPECT_EQ("sent 0.0", events.front());
    }

    /// A handler whose heartbeat waits until the test lets it end, as one whose server does
    /// not answer does.
    class HeldHandler : public TestHandler
    {
    public:
        using TestHandler::TestHandler;

        void HandleSendHeartbeat() override
        {
            TestHandler::HandleSendHeartbeat();
            std::unique_lock<std::mutex> guard(m_mutex);
            m_released.wait(guard, [this] { return m_isReleased; });
        }

        void Release()
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_isReleased = true;
            m_released.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_isReleased = false;
    };

    TEST_F(DSHeartbeatManagerTest, AHeartbeatThatWaitsForItsServerHoldsNoOtherHeartbeat)
    {
        // "held" falls due first and waits for the test; "free" is due with it and again one
        // interval later: it is sent both times while "held" still waits, and "held" is not
        // sent again while its heartbeat is out.
        auto owned = std::make_unique<HeldHandler>("held", 5, m_log, m_clock);
        HeldHandler* const held = owned.get();
        m_manager->RegisterHeartbeatHandler(std::move(owned));
        TestHandler* const answering = Register("free", 6);
        // Sorted: "held" is sent first, but its sender may log after the loop moved on.
        const auto sorted = [](std::vector<std::string> in_events) {
            std::sort(in_events.begin(), in_events.end());
            return in_events;
        };
        AdvanceTo(6000);
        // A generous limit only guards a hang: a loop held by "held" never sends "free".
        EXPECT_EQ((std::vector<std::string>{"sent free", "sent held"}), sorted(m_log.WaitFor(2, std::chrono::seconds(30))));
        // "free" logs inside its send, which takes the time of its end after: the clock moves
        // on only once that send ended (the handler's lock is held through it), or the next
        // one would fall due later than the test advances to.
        EXPECT_EQ(12000u, answering->GetNextHeartbeatSendTimeConst());
        AdvanceTo(12000);
        EXPECT_EQ((std::vector<std::string>{"sent free", "sent free", "sent held"}),
                  sorted(m_log.WaitFor(3, std::chrono::seconds(30))));
        held->Release();
        // The handler's lock is held through its send: this waits for the send to end.
        // Filed again then, due one interval after that end.
        EXPECT_EQ(17000u, held->GetNextHeartbeatSendTimeConst());
        AdvanceTo(17000);
        EXPECT_EQ((std::vector<std::string>{"sent free", "sent free", "sent held", "sent held"}),
                  sorted(m_log.WaitFor(4, std::chrono::seconds(30))));
    }

    TEST_F(DSHeartbeatManagerTest, StopWaitsForAHeartbeatStillOutAndStopsItsHandler)
    {
        auto owned = std::make_unique<HeldHandler>("held", 5, m_log, m_clock);
        HeldHandler* const held = owned.get();
        m_manager->RegisterHeartbeatHandler(std::move(owned));
        AdvanceTo(5000);
        ASSERT_EQ(std::vector<std::string>{"sent held"}, m_log.WaitFor(1, std::chrono::seconds(30)));
        std::thread releaser([held] {
            // The stop waits for the heartbeat either way; released after it began.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held->Release();
        });
        m_manager->Stop();
        releaser.join();
        EXPECT_TRUE(held->IsStopped());
        m_manager.reset();
        EXPECT_EQ((std::vector<std::string>{"sent held", "deleted held"}), m_log.WaitFor(2));
    }

    /// The process's exit stops a manager nobody destroyed: a heartbeat still waiting for its
    /// server holds it no longer than the bound (the manager is left to the exit); once every
    /// heartbeat ended, the loop ends, the handlers stop and the sender thread is joined.
    TEST_F(DSHeartbeatManagerTest, TheExitStopsAManagerNobodyEndedAndJoinsItsSenders)
    {
        auto owned = std::make_unique<HeldHandler>("held", 5, m_log, m_clock);
        HeldHandler* const held = owned.get();
        m_manager->RegisterHeartbeatHandler(std::move(owned));
        AdvanceTo(5000);
        ASSERT_EQ(std::vector<std::string>{"sent held"}, m_log.WaitFor(1, std::chrono::seconds(30)));
        // The loop, the held sender, the test's own thread and what the process had before.
        const std::size_t threadsWhileHeld = KelvoTest::CountThreads();
        const auto start = std::chrono::steady_clock::now();
        DSHeartbeatManager::StopAllAtExit(200);
        EXPECT_GT(std::chrono::seconds(30), std::chrono::steady_clock::now() - start) << "the exit waited for the held heartbeat";
        // (The handler's lock is held through its send: nothing of it is read before.)
        held->Release();
        DSHeartbeatManager::StopAllAtExit(30000);
        EXPECT_TRUE(held->IsStopped());
        EXPECT_EQ(threadsWhileHeld - 1, KelvoTest::SettledThreadCount(threadsWhileHeld - 1));
        m_manager.reset();
        EXPECT_EQ((std::vector<std::string>{"sent held", "deleted held"}), m_log.WaitFor(2));
    }

    TEST_F(DSHeartbeatManagerTest, StopTwiceReturnsAndStopsEveryHandler)
    {
        TestHandler* const first = Register("first", 5);
        TestHandler* const second = Register("second", 50);
        m_manager->Stop();
        m_manager->Stop();
        EXPECT_TRUE(first->IsStopped());
        EXPECT_TRUE(second->IsStopped());
        m_manager.reset();
        EXPECT_EQ(2u, m_log.WaitFor(2).size());
    }

    TEST(DSHeartbeatHandlerTest, IntervalsHaveAFloorAndOverflowNeverFalls)
    {
        FakeClock clock;
        EventLog log;
        clock.m_now = 500;
        TestHandler zero("zero", 0, log, clock);
        EXPECT_EQ(500u + DSHeartbeatHandler::MIN_INTERVAL_MS, zero.GetNextHeartbeatSendTimeConst());
        TestHandler huge("huge", std::numeric_limits<std::uint64_t>::max() / 1000, log, clock);
        EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), huge.GetNextHeartbeatSendTimeConst());
        TestHandler normal("normal", 7, log, clock);
        EXPECT_EQ(7500u, normal.GetNextHeartbeatSendTimeConst());
    }

    TEST(DSHeartbeatHandlerTest, MaximumSleepSaturatesAndHasAFloor)
    {
        const std::pair<const char16_t*, std::uint32_t> cases[] = {
            {u"5", 5000}, {u"0", DSHeartbeatManager::MIN_SLEEP_MS}, {u"abc", 30000}, {u"4294967295", 4294967295u},
            {u"-1", 30000}, {u"4294968", 4294967295u}};
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, DSHeartbeatManager::ParseMaximumSleep(kelvo_wstring(text), nullptr))
                << kelvo_wstring(text).GetAsUTF8();
        }
        EXPECT_EQ(30000u, DSHeartbeatManager::ParseMaximumSleep(kelvo_wstring(), nullptr));
    }
}
