// The telemetry queue used from many threads at once: errors logged, ids replaced, batches
// taken and the disconnect, with nothing lost or counted twice.

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/TolvaTelemetryHandler.h"

namespace
{
    using namespace Kelvo::Tolva;

    TEST(TolvaTelemetryHandlerConcurrentTest, ErrorsIdsBatchesAndTheStopAtOnce)
    {
        TolvaTelemetryHandler handler;
        constexpr int LOGGERS = 4;
        constexpr int RECORDS_PER_LOGGER = 300;
        std::atomic<bool> loggersDone{false};
        std::atomic<std::size_t> taken{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < LOGGERS; ++t)
        {
            threads.emplace_back([&] {
                for (int i = 0; i < RECORDS_PER_LOGGER; ++i)
                {
                    handler.AddDriverErrorInfo("HY000", "Key");
                    if (0 == (i % 50))
                    {
                        handler.AddDriverConnectionLog();
                    }
                }
            });
        }
        threads.emplace_back([&] {
            for (int i = 0; !loggersDone.load(); ++i)
            {
                handler.SetSessionId(0 == (i % 2) ? "0123456789abcdef0123456789abcdef" : "fedcba9876543210fedcba9876543210");
                handler.SetSqlStatementId(std::to_string(i));
            }
        });
        std::thread poster([&] {
            while (!loggersDone.load())
            {
                const std::vector<TelemetryFrontendLog> batch = handler.TakePendingLogs();
                for (const TelemetryFrontendLog& record : batch)
                {
                    // Each id is whole: one of the two texts, never a mix.
                    const std::string& session = record.m_entry.m_sessionId;
                    EXPECT_TRUE(session.empty() || ("0123456789abcdef0123456789abcdef" == session) ||
                                ("fedcba9876543210fedcba9876543210" == session));
                }
                if (!batch.empty())
                {
                    handler.GeneratePayload(batch);
                }
                taken += batch.size();
            }
        });
        for (int t = 0; t < LOGGERS; ++t)
        {
            threads[static_cast<std::size_t>(t)].join();
        }
        loggersDone = true;
        threads.back().join();
        poster.join();
        handler.OnThreadExit();
        handler.AddDriverErrorInfo("HY000", "AfterStop");

        const std::size_t queued = handler.GetDriverErrorCount() + handler.GetDriverConnectionLogCount();
        EXPECT_EQ(static_cast<std::size_t>(LOGGERS * RECORDS_PER_LOGGER + LOGGERS * (RECORDS_PER_LOGGER / 50)), queued);
        EXPECT_EQ(queued, taken.load() + handler.GetPendingLogCount() + handler.GetDroppedLogCount());
    }
}
