/*
 * Runs the logger's forwarding of errors against a connection that swaps or drops its telemetry
 * handler on another thread. The first test forces one exact interleaving with two gates; the
 * second leaves the timing to the scheduler and repeats it for twenty rounds. Both watch lifetimes
 * through an atomic flag that a handler's destructor sets, so they can tell when the last
 * reference to it went.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Core/TolvaConnection.h"
#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaLogger.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Support/ErrorException.h"
#include "Support/ThreadTestHelpers.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaTelemetryHandler;

    ErrorException Error(const char* in_detail)
    {
        return ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaHiveError"),
                              {Kelvo::Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_detail))});
    }

    /// Telemetry that says when it is gone, and that can hold the thread handing it an error
    /// until the test has let the connection drop it.
    class WatchedTelemetry : public TolvaTelemetryHandler
    {
    public:
        // The two gates come as a pair, both set or both null, because only the first is tested
        // before both are used. The flag is held by reference and written in the destructor, so it
        // must outlive the handler.
        WatchedTelemetry(std::atomic<bool>& out_destroyed, KelvoTest::Gate* in_entered, KelvoTest::Gate* in_release)
            : m_destroyed(out_destroyed), m_entered(in_entered), m_release(in_release)
        {
        }

        ~WatchedTelemetry() override
        {
            // Runs on whichever thread gives up the last reference, which may be a logging thread;
            // hence the atomic.
            m_destroyed = true;
        }

        void AddDriverErrorInfo(const std::string& in_sqlState, const std::string& in_message) noexcept override
        {
            if (nullptr != m_entered)
            {
                // Opened before the wait: the test opens the second gate only after passing this
                // one, so the reverse order would leave both threads waiting.
                m_entered->Open();
                m_release->Pass();
            }
            // Touches the object after the wait, when the connection has already dropped it.
            TolvaTelemetryHandler::AddDriverErrorInfo(in_sqlState, in_message);
        }

        std::atomic<bool>& m_destroyed;
        KelvoTest::Gate* m_entered;
        KelvoTest::Gate* m_release;
    };

    TEST(TolvaLoggerConcurrentTest, AHandlerBeingCalledOutlivesTheConnectionReplacingIt)
    {
        KelvoTest::DriverCoreFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaConnection> connection = fixture.MakeConnection();
        std::atomic<bool> destroyed{false};
        std::atomic<bool> replacementDestroyed{false};
        KelvoTest::Gate entered;
        KelvoTest::Gate release;
        connection->SetTelemetryHandler(std::make_unique<WatchedTelemetry>(destroyed, &entered, &release));
        Kelvo::Tolva::TolvaLogger* const log = connection->GetConnectionLog();

        std::thread logging([&] {
            log->LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", Error("lost connection"));
        });
        // Waits until the logging thread is inside the handler; without this the swap could come
        // before the call and prove nothing.
        entered.Pass();
        // The connection drops the handler (a new connect brings a new one) while the
        // logging thread is inside it.
        connection->SetTelemetryHandler(std::make_unique<WatchedTelemetry>(replacementDestroyed, nullptr, nullptr));
        // Still alive: the logging thread's reference covers its call (a freed handler would
        // be used once the thread goes on).
        EXPECT_FALSE(destroyed.load());
        // Must precede the join, as the logging thread cannot finish while the gate is shut.
        release.Open();
        logging.join();
        // The logging thread's reference was the last one.
        EXPECT_TRUE(destroyed.load());
        // Closed by hand, because the flags are declared after the connection and would be gone
        // before it, while the replacement's destructor still writes to one.
        connection.reset();
        EXPECT_TRUE(replacementDestroyed.load());
    }

    TEST(TolvaLoggerConcurrentTest, ThreadsLogWhileConnectionsReplaceAndCloseTheirTelemetry)
    {
        KelvoTest::DriverCoreFixture fixture;
        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<Kelvo::Tolva::TolvaConnection> connection = fixture.MakeConnection();
            std::atomic<bool> destroyed[4] = {false, false, false, false};
            connection->SetTelemetryHandler(std::make_unique<WatchedTelemetry>(destroyed[0], nullptr, nullptr));
            Kelvo::Tolva::TolvaLogger* const log = connection->GetConnectionLog();
            std::atomic<bool> stop{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
            {
                threads.emplace_back([&, i] {
                    // Threads 0 and 2 log "even", 1 and 3 log "odd", so each text arrives from two
                    // threads at once. The index is captured by value because the loop goes on
                    // changing it.
                    const ErrorException error = Error(i % 2 == 0 ? "even" : "odd");
                    while (!stop.load())
                    {
                        log->LogError("Kelvo::QuarventisODBC", "QOStatement", "Execute", error);
                    }
                });
            }
            for (int next = 1; next < 4; ++next)
            {
                // Slot 0 belongs to the first handler and slots 1 to 3 to its replacements; each
                // call makes the connection drop the one before.
                connection->SetTelemetryHandler(std::make_unique<WatchedTelemetry>(destroyed[next], nullptr, nullptr));
                std::this_thread::yield();
            }
            stop = true;
            for (std::thread& thread : threads)
            {
                // All threads end before the connection is reset, since they log through a raw
                // pointer obtained from it.
                thread.join();
            }
            connection.reset();
            // Three handlers were replaced and the fourth went with the connection, so all four
            // flags must be set.
            for (const std::atomic<bool>& gone : destroyed)
            {
                EXPECT_TRUE(gone.load());
            }
        }
    }
}
