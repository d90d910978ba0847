#include "Support/GlobalLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RecordingLogger.h"
#include "ThreadTestHelpers.h"

using namespace Kelvo::Support;
using KelvoTest::RecordingLogger;
using KelvoTest::ScopedSink;

TEST(GlobalLoggerConcurrentTest, ManyThreadsReachEverySinkWithWholeMessages)
{
    RecordingLogger first(LOG_INFO);
    RecordingLogger second(LOG_TRACE);
    ScopedSink registeredFirst(first);
    ScopedSink registeredSecond(second);

    constexpr int kThreads = 8;
    constexpr int kMessages = 300;
    std::atomic<bool> logging{true};
    // A third sink comes and goes while the others are being written to.
    std::thread churn([&] {
        while (logging.load())
        {
            RecordingLogger transient;
            ScopedSink registered(transient);
            static_cast<void>(ILogger::GetGlobalLogger().GetLocale());
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t] {
            ILogger& global = ILogger::GetGlobalLogger();
            for (int i = 0; i < kMessages; ++i)
            {
                global.LogInfo("Ns", "Cls", "Fn", "thread %d message %d", t, i);
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    logging = false;
    churn.join();

    for (const RecordingLogger* sink : {&first, &second})
    {
        const auto entries = sink->Entries();
        ASSERT_EQ(static_cast<std::size_t>(kThreads * kMessages), entries.size());
        std::vector<int> nextOfThread(kThreads, 0);
        for (const RecordingLogger::Entry& entry : entries)
        {
            int thread = -1;
            int message = -1;
            ASSERT_EQ(2, std::sscanf(entry.m_message.c_str(), "thread %d message %d", &thread, &message))
                << entry.m_message;
            ASSERT_TRUE(thread >= 0 && thread < kThreads);
            // Each thread's messages arrive in the order it wrote them.
            EXPECT_EQ(nextOfThread[static_cast<std::size_t>(thread)]++, message);
        }
    }
}

TEST(GlobalLoggerConcurrentTest, SinkLoggingAgainWhileARegistrationWaits)
{
    // The outer fan-out holds the list shared; a registration on another thread queues
    // for it exclusively; the sink then logs again. Taking the list shared a second time
    // would queue behind the registration, which waits for the outer fan-out: a deadlock.
    RecordingLogger sink;
    RecordingLogger late;
    std::atomic<pid_t> registrarId{0};
    std::thread registrar;
    sink.SetHook([&](const RecordingLogger::Entry& in_entry) {
        if (in_entry.m_message != "outer")
        {
            return;
        }
        registrar = std::thread([&] {
            registrarId = KelvoTest::CurrentThreadId();
            ILogger::RegisterGlobalLoggerSink(&late);
        });
        KelvoTest::SpinUntil([&] { return registrarId.load() != 0; });
        KelvoTest::WaitUntilAsleep(registrarId);
        ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "inner");
    });
    {
        ScopedSink registered(sink);
        ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "outer");
        registrar.join();
        ILogger::UnregisterGlobalLoggerSink(&late);
    }
    const auto entries = sink.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("inner", entries[1].m_message);
    EXPECT_EQ(0u, late.Count());
}
