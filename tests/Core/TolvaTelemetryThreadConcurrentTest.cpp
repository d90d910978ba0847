// The telemetry thread against a scripted service: one flag request per host, posts by batch
// size and timer, the final post at stop, the flag turning telemetry off, and a stop while
// another connection asks for the host's flag.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaLogger.h"
#include "Core/TolvaTelemetryFeatureFlags.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Core/TolvaTelemetryTransport.h"
#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::Tolva;

    /// What the scripted service answered and received; shared by the transports of a test.
    struct ScriptedService
    {
        // One received post. The fields stand in the order in which ScriptedTransport::Post
        // brace-initialises them, so a reorder here must be matched there.
        struct Post
        {
            std::string m_url;
            std::vector<std::string> m_headers;
            std::string m_body;
            bool m_isFinal = false;
        };

        // Guards the fields below, which the handler's thread changes through the transport. A
        // test reads or sets them without it only before Start or after Stop.
        std::mutex m_mutex;
        // Notified after a request, a post or, in the logger test, an attach call, so that
        // WaitUntil looks at its condition again.
        std::condition_variable m_changed;
        // The body Get hands out. A test may replace it under the mutex, and the next request then
        // gets the new answer.
        std::string m_flagAnswer;
        int m_flagRequests = 0;
        std::vector<std::vector<std::string>> m_flagHeaders;
        std::vector<Post> m_posts;

        /// Waits until the condition holds (a generous limit only guards a hang).
        bool WaitUntil(const std::function<bool()>& in_condition)
        {
            // The condition runs with this mutex held: it may read the fields freely but must not
            // lock the mutex itself.
            std::unique_lock<std::mutex> lock(m_mutex);
            // Gives back the condition's last value, so a timeout shows as false and fails the
            // caller's assertion.
            return m_changed.wait_for(lock, std::chrono::seconds(60), in_condition);
        }
    };

    // A handler takes its transport by unique_ptr, so what has to be read after the handler is
    // gone lives in the shared service instead.
    class ScriptedTransport : public ITelemetryTransport
    {
    public:
        explicit ScriptedTransport(std::shared_ptr<ScriptedService> in_service) : m_service(std::move(in_service))
        {
        }

        // Succeeds whatever the URL, which is neither checked nor recorded; the tests tell hosts
        // apart by using separate services or by the request count.
        bool Get(const std::string&, const std::vector<std::string>& in_headers, std::string& out_body) override
        {
            std::lock_guard<std::mutex> lock(m_service->m_mutex);
            ++m_service->m_flagRequests;
            m_service->m_flagHeaders.push_back(in_headers);
            out_body = m_service->m_flagAnswer;
            m_service->m_changed.notify_all();
            return true;
        }

        // Records the post before it wakes the waiting test, and replies with an empty JSON
        // object, so a post succeeds at the first try.
        bool Post(const std::string& in_url, const std::vector<std::string>& in_headers, const std::string& in_body,
                  bool in_isFinal, std::string& out_reply) override
        {
            std::lock_guard<std::mutex> lock(m_service->m_mutex);
            m_service->m_posts.push_back({in_url, in_headers, in_body, in_isFinal});
            out_reply = "{}";
            m_service->m_changed.notify_all();
            return true;
        }

    private:
        std::shared_ptr<ScriptedService> m_service;
    };

    // The value goes in as a JSON string, not as a JSON boolean: FlagAnswer("true") gives
    // "value":"true". It is not escaped, so it must hold no quotes. The hour of validity keeps the
    // answer fresh for the length of a test.
    std::string FlagAnswer(const char* in_value)
    {
        return std::string("{\"flags\":[{\"name\":\"") + TELEMETRY_FEATURE_FLAG_NAME + "\",\"value\":\"" + in_value +
               "\"}],\"ttl_seconds\":3600}";
    }

    /// Thread settings of a connection to a host of the test's own (the flag answers are
    /// shared process-wide by host).
    TelemetryThreadSettings ThreadSettings(const std::string& in_host, std::int32_t in_batchSize, std::int32_t in_timerMs)
    {
        TelemetryThreadSettings settings;
        // The key of the shared flag answers. A name used by two tests would let the second find
        // the first one's answer, and its count of requests would be wrong.
        settings.m_host = in_host;
        settings.m_featureFlagsEndpoint = "https://" + in_host + "/flags";
        settings.m_postUrl = "https://" + in_host + "/telemetry-ext";
        // Supplies the whole header line, name included; the tests expect exactly this text in the
        // flag request and in the posts.
        settings.m_authorization = [](std::string& out_header) {
            out_header = "Authorization: Bearer token";
            return true;
        };
        settings.m_batchSize = in_batchSize;
        settings.m_timerMs = in_timerMs;
        // A pass every 5 ms, so that a batch, a timer or a new flag is noticed quickly and the
        // tests stay short.
        settings.m_passInterval = std::chrono::milliseconds(5);
        return settings;
    }

    // Counts the records of one post as the length of its protoLogs array. A body that does not
    // parse to an object counts as 0 and so fails the caller's sum; an object must hold the array.
    std::size_t RecordsIn(const std::string& in_body)
    {
        rapidjson::Document document;
        document.Parse(in_body.c_str(), in_body.size());
        return (!document.HasParseError() && document.IsObject()) ? document["protoLogs"].Size() : 0;
    }

    // Polls for state that sends no notification, such as the handler's flag or the recorded log:
    // 12000 rounds of 5 ms make a limit of about 60 seconds. The condition runs without the
    // service's mutex.
    bool WaitFor(const std::function<bool()>& in_condition)
    {
        for (int i = 0; (i < 12000) && !in_condition(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asks once more, so a condition met during the last sleep still counts. As it is also
        // asked again after a success, it should be one that stays true.
        return in_condition();
    }

    TEST(TolvaTelemetryThreadConcurrentTest, TwoConnectionsToOneHostAskOnceWhenTheAnswerCarriesTheFlag)
    {
        auto service = std::make_shared<ScriptedService>();
        // Upper case here and lower case in the other tests: both must switch telemetry on.
        service->m_flagAnswer = FlagAnswer("TRUE");
        KelvoTest::RecordingLogger log;
        TolvaTelemetryHandler first;
        TolvaTelemetryHandler second;
        first.Start(ThreadSettings("shared-flag.example", 200, 120000), std::make_unique<ScriptedTransport>(service), &log);
        // The second connection may start only once the first has its answer. Started together,
        // the two would also test who asks first, not just that a stored answer is used.
        ASSERT_TRUE(WaitFor([&] { return first.IsTelemetryEnabled(); }));
        second.Start(ThreadSettings("shared-flag.example", 200, 120000), std::make_unique<ScriptedTransport>(service), &log);
        ASSERT_TRUE(WaitFor([&] { return second.IsTelemetryEnabled(); }));
        first.Stop();
        second.Stop();
        // Two handlers and one request: the second was enabled from the answer kept for the host.
        EXPECT_EQ(1, service->m_flagRequests);
        EXPECT_EQ(std::vector<std::string>{"Authorization: Bearer token"}, service->m_flagHeaders.at(0));

        // Without the flag in the answer nothing is shared: each connection asks.
        auto other = std::make_shared<ScriptedService>();
        // A well-formed answer that lacks the flag, as opposed to one that carries it with the
        // value false.
        other->m_flagAnswer = "{\"flags\":[],\"ttl_seconds\":3600}";
        TolvaTelemetryHandler third;
        TolvaTelemetryHandler fourth;
        third.Start(ThreadSettings("unshared-flag.example", 200, 120000), std::make_unique<ScriptedTransport>(other), &log);
        fourth.Start(ThreadSettings("unshared-flag.example", 200, 120000), std::make_unique<ScriptedTransport>(other), &log);
        EXPECT_TRUE(other->WaitUntil([&] { return 2 == other->m_flagRequests; }));
        third.Stop();
        fourth.Stop();
        // A missing flag leaves telemetry off.
        EXPECT_FALSE(third.IsTelemetryEnabled());
    }

    // Each case queues its records, checks whether they leave before the stop, then stops and adds
    // up what arrived. The sum must equal the number queued, so a record that is lost or sent
    // twice fails the test.
    TEST(TolvaTelemetryThreadConcurrentTest, PostsByBatchSizeTimerAndAtStop)
    {
        struct Case
        {
            const char* m_host;
            std::int32_t m_batchSize;
            std::int32_t m_timerMs;
            std::size_t m_records;
            // Also decides what the last post looks like: final only if records were left for the
            // stop.
            bool m_postedBeforeStop;
        };
        // In the first case one record fills the batch of 1, while the timer of 120 seconds is too
        // long to matter. In the second a timer of 0 ms is due at once. In the last, 2 records
        // stay below 200 and 1000000000 ms is more than 11 days, so only the stop can send them.
        const Case cases[] = {
            {"batch-one.example", 1, 120000, 1, true},
            // A negative batch size never posts by count: only the timer, or the stop.
            {"batch-negative-timer.example", -1, 0, 3, true},
            {"batch-negative.example", -1, 1000000000, 3, false},
            {"batch-large.example", 200, 1000000000, 2, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_host);
            auto service = std::make_shared<ScriptedService>();
            service->m_flagAnswer = FlagAnswer("true");
            KelvoTest::RecordingLogger log;
            TolvaTelemetryHandler handler;
            handler.Start(ThreadSettings(c.m_host, c.m_batchSize, c.m_timerMs), std::make_unique<ScriptedTransport>(service),
                          &log);
            // The flag must be on before the records are queued and the handler stopped. A stop
            // that came before the answer would send nothing, and the cases that rely on the final
            // post would fail.
            ASSERT_TRUE(WaitFor([&] { return handler.IsTelemetryEnabled(); }));
            for (std::size_t i = 0; i < c.m_records; ++i)
            {
                handler.AddDriverErrorInfo("HY000", "Key");
            }
            if (c.m_postedBeforeStop)
            {
                // Every record is posted before the stop: the timer may post the first ones
                // while later ones are still being added, so the wait is for all of them.
                ASSERT_TRUE(service->WaitUntil([&] {
                    // Added up afresh on each wake-up, since the split is not fixed: 3 records may
                    // come as one post of 3, or as 1 and then 2.
                    std::size_t sent = 0;
                    for (const ScriptedService::Post& post : service->m_posts)
                    {
                        sent += RecordsIn(post.m_body);
                    }
                    return c.m_records == sent;
                }));
            }
            else
            {
                std::lock_guard<std::mutex> lock(service->m_mutex);
                EXPECT_TRUE(service->m_posts.empty());
            }
            // From here on no more posts come in, so the list is read without the mutex.
            handler.Stop();
            std::size_t posted = 0;
            for (const ScriptedService::Post& post : service->m_posts)
            {
                EXPECT_EQ(std::string("https://") + c.m_host + "/telemetry-ext", post.m_url);
                EXPECT_EQ(std::vector<std::string>{"Authorization: Bearer token"}, post.m_headers);
                posted += RecordsIn(post.m_body);
            }
            EXPECT_EQ(c.m_records, posted);
            // Fatal, because back() on an empty vector is undefined.
            ASSERT_FALSE(service->m_posts.empty());
            // If all records went out earlier, the stop has nothing left and adds no empty final
            // post, so the last one is an ordinary post.
            EXPECT_EQ(!c.m_postedBeforeStop, service->m_posts.back().m_isFinal);
        }
    }

    // With a batch size of 0 even an empty queue is large enough, so posting is tried at a pass
    // without records. The log message is the only sign of the attempt; no request may reach the
    // service.
    TEST(TolvaTelemetryThreadConcurrentTest, BatchSizeZeroPostsEveryPassAndNothingIsNotSent)
    {
        auto service = std::make_shared<ScriptedService>();
        service->m_flagAnswer = FlagAnswer("true");
        KelvoTest::RecordingLogger log;
        TolvaTelemetryHandler handler;
        handler.Start(ThreadSettings("batch-zero.example", 0, 120000), std::make_unique<ScriptedTransport>(service), &log);
        ASSERT_TRUE(WaitFor([&] { return KelvoTest::AnyLogContains(log, "PostTelemetry is called but nothing to post."); }));
        handler.Stop();
        EXPECT_TRUE(service->m_posts.empty());
    }

    // Both parts share one service, so the counts at the end cover both: the single flag request
    // is that of the first part, and the second made none.
    TEST(TolvaTelemetryThreadConcurrentTest, NothingIsSentWhileTheFlagIsOffOrWithoutARecipient)
    {
        auto service = std::make_shared<ScriptedService>();
        service->m_flagAnswer = FlagAnswer("false");
        KelvoTest::RecordingLogger log;
        {
            TolvaTelemetryHandler handler;
            // A batch size of 1 and a timer of 0 would each send the record at once, so only the
            // flag can be what holds it back.
            handler.Start(ThreadSettings("flag-off.example", 1, 0), std::make_unique<ScriptedTransport>(service), &log);
            // Makes sure that the service really answered "false"; otherwise the test could pass
            // merely because the stop came before the request.
            ASSERT_TRUE(service->WaitUntil([&] { return 1 == service->m_flagRequests; }));
            handler.AddDriverErrorInfo("HY000", "Key");
            handler.Stop();
            // The record stays in the queue after the stop: it was neither sent nor dropped.
            EXPECT_EQ(1u, handler.GetPendingLogCount());
        }
        {
            TelemetryThreadSettings settings = ThreadSettings("no-recipient.example", 1, 0);
            // Without a post URL there is nobody to send to, and then the flag is not asked for
            // either.
            settings.m_postUrl.clear();
            TolvaTelemetryHandler handler;
            handler.Start(settings, std::make_unique<ScriptedTransport>(service), &log);
            handler.AddDriverErrorInfo("HY000", "Key");
            handler.Stop();
        }
        EXPECT_EQ(1, service->m_flagRequests);
        EXPECT_TRUE(service->m_posts.empty());
    }

    // This thread holds the host's lock during the whole life of the handler and releases it only
    // afterwards. If Stop waited until the lock was free, the test would never end.
    TEST(TolvaTelemetryThreadConcurrentTest, StopEndsTheWaitForTheHostsFlag)
    {
        auto service = std::make_shared<ScriptedService>();
        service->m_flagAnswer = FlagAnswer("true");
        KelvoTest::RecordingLogger log;
        // Another connection to the host holds the host's flag lock (its request stalls).
        Kelvo::Support::CriticalSection& hostLock =
            GetDriverWideFeatureFlagsCache(nullptr).GetCriticalSection("stalled-flag.example");
        // Entered before Start, so that the telemetry thread cannot get the lock first.
        hostLock.Enter();
        {
            // The inner scope destroys the handler while the lock is still held, so the destructor
            // must manage without it too.
            TolvaTelemetryHandler handler;
            handler.Start(ThreadSettings("stalled-flag.example", 1, 0), std::make_unique<ScriptedTransport>(service), &log);
            handler.AddDriverErrorInfo("HY000", "Key");
            handler.Stop();
            EXPECT_FALSE(handler.IsTelemetryEnabled());
        }
        // The cache is shared by the whole process and outlives the test, so the lock has to be
        // given back.
        hostLock.Leave();
        // The thread gave up its wait without asking, and with no flag the queued record was not
        // posted at the stop.
        EXPECT_EQ(0, service->m_flagRequests);
        EXPECT_TRUE(service->m_posts.empty());
    }
}

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;

    // Makes a fresh exception per call, so the logging thread and the test never share one.
    ErrorException LoggedError()
    {
        return ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaHiveError"),
                              {Kelvo::Support::LocalizableString(kelvo_wstring::CreateFromUTF8("reset"))});
    }

    // Takes the logger through on, off, on and stop, and records each attach call in order: true,
    // false, true and a last false. The error count shows whether the logger really forwards at
    // that moment.
    TEST(TolvaTelemetryThreadConcurrentTest, TheLoggerForwardsErrorsOnlyWhileTheServiceWantsThem)
    {
        KelvoTest::ScopedDriverSettings driverSettings;
        TolvaLogger logger{kelvo_wstring(u"telemetry_attach_test.log")};
        auto service = std::make_shared<ScriptedService>();
        // Valid for one second only, unlike the hour of FlagAnswer, so that a step of the test's
        // clock outdates it.
        service->m_flagAnswer = "{\"flags\":[{\"name\":\"" + std::string(TELEMETRY_FEATURE_FLAG_NAME) +
                                "\",\"value\":\"true\"}],\"ttl_seconds\":1}";
        KelvoTest::RecordingLogger log;
        // The clock moves only when the test says so: each step makes the answer stale.
        auto now = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000);
        // Shared, since the logger takes part in owning the handler while attached; the use count
        // is checked at the end.
        auto handler = std::make_shared<TolvaTelemetryHandler>();
        // Set before Start, so the thread never reads a clock that is being replaced. The lambda
        // shares ownership of the time value.
        handler->SetClock([now] { return now->load(); });
        // Guarded by the service's mutex, because the attach callback may run on the telemetry
        // thread.
        std::vector<bool> attachments;
        std::function<void(bool)> attach = handler->LoggerAttachment(&logger);
        TelemetryThreadSettings settings = ThreadSettings("attach-flag.example", 1000, 1000000000);
        // The real attachment comes first and the record second. Once a wait sees the new entry,
        // the logger has already switched, and the checks that follow can rely on it.
        settings.m_attachToLogger = [&, attach](bool in_attach) {
            attach(in_attach);
            std::lock_guard<std::mutex> lock(service->m_mutex);
            attachments.push_back(in_attach);
            service->m_changed.notify_all();
        };

        // Another thread logs all along: it never meets a freed handler (sanitizers watch).
        // It pauses when asked (and says so), so that no error is on its way while a count is read.
        std::atomic<bool> logging = true;
        // A handshake: paused is set at the top of the loop, between two calls of LogError. A test
        // that sees it after setting pause knows that the thread has no error under way.
        std::atomic<bool> pause = false;
        std::atomic<bool> paused = false;
        std::thread errors([&] {
            while (logging)
            {
                if (pause)
                {
                    paused = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                paused = false;
                logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", LoggedError());
            }
        });

        handler->Start(settings, std::make_unique<ScriptedTransport>(service), &log);
        // An exact size is fine here: the clock stands still, so the answer cannot go stale and no
        // further attach call comes until the test moves it.
        ASSERT_TRUE(service->WaitUntil([&] { return 1u == attachments.size(); }));
        EXPECT_TRUE(attachments[0]);
        ASSERT_TRUE(WaitFor([&] { return 0 != handler->GetDriverErrorCount(); }));

        // The service turns telemetry off: the logger lets the handler go, the queue empties.
        {
            // The new answer must be in place before the clock moves. In the other order the
            // thread could fetch "true" once more, and with the clock standing still that answer
            // would stay fresh, so the detach would never come. The step of 10000 ms is well past
            // the one second of validity.
            std::lock_guard<std::mutex> lock(service->m_mutex);
            service->m_flagAnswer = "{\"flags\":[{\"name\":\"" + std::string(TELEMETRY_FEATURE_FLAG_NAME) +
                                    "\",\"value\":\"false\"}],\"ttl_seconds\":1}";
        }
        *now += 10'000;
        ASSERT_TRUE(service->WaitUntil([&] { return 2u == attachments.size(); }));
        EXPECT_FALSE(attachments[1]);
        // An error forwarded just as the detach came may still be counted a little later, so the
        // count is read only after the thread has paused.
        pause = true;
        ASSERT_TRUE(WaitFor([&] { return paused.load(); }));
        const std::size_t afterDetach = handler->GetDriverErrorCount();
        // The only error logged in the pause: a handler that was still attached would count it.
        logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", LoggedError());
        EXPECT_EQ(afterDetach, handler->GetDriverErrorCount());
        pause = false;

        // And on again: attached again.
        {
            std::lock_guard<std::mutex> lock(service->m_mutex);
            // Valid for an hour, so the coming step of 10 seconds outdates only the "false" answer
            // and this one lasts to the end.
            service->m_flagAnswer = "{\"flags\":[{\"name\":\"" + std::string(TELEMETRY_FEATURE_FLAG_NAME) +
                                    "\",\"value\":\"true\"}],\"ttl_seconds\":3600}";
        }
        *now += 10'000;
        ASSERT_TRUE(service->WaitUntil([&] { return 3u == attachments.size(); }));
        EXPECT_TRUE(attachments[2]);
        // At least two more than before, so the single error logged while detached could not meet
        // this by itself.
        ASSERT_TRUE(WaitFor([&] { return handler->GetDriverErrorCount() > afterDetach + 1; }));

        // The stop detaches: the logger keeps no owner, and the connection's is the last (an error
        // being forwarded as the detach came holds the handler for its call: the logging ends first).
        handler->Stop();
        EXPECT_FALSE(attachments.back());
        logging = false;
        errors.join();
        // The local attach function and its copy in the settings still exist here, so they hold no
        // ownership of the handler either.
        EXPECT_EQ(1, handler.use_count());
        // Frees the handler while the logger lives on; the error logged next must find nobody to
        // forward to and still be logged without harm.
        handler.reset();
        logger.LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", LoggedError());
    }
}
