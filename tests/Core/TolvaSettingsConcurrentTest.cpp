#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DriverCommon/TolvaSettings.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using Kelvo::Support::CriticalSection;
    using Kelvo::Tolva::TolvaSettings;

    // Statement threads read the record while the result code clears capability switches,
    // the service client clears the fetch retry switch and a session re-open sets the
    // protocol switches again. Run under ThreadSanitizer, any unguarded member shows here.
    TEST(TolvaSettingsConcurrentTest, CapabilitySettersRaceNoReader)
    {
        CriticalSection capabilityLock;
        CriticalSection testSettingsLock;
        CriticalSection stragglerTestLock;
        TolvaSettings settings(&capabilityLock, &testSettingsLock, &stragglerTestLock);
        const TolvaSettings saved(settings);

        std::atomic<bool> start{false};
        std::atomic<int> sawCleared{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
        {
            readers.emplace_back([&] {
                while (!start.load())
                {
                    std::this_thread::yield();
                }
                for (int round = 0; round < 2000; ++round)
                {
                    const bool first = settings.IsServerSupportsFetchFirst();
                    const bool prior = settings.IsServerSupportsFetchPrior();
                    const bool offset = settings.IsServerReportsCorrectStartRowOffset();
                    const bool retry = settings.m_isEnableFetchRetry;
                    const bool v2 = settings.m_isServerProtocolV2OrLater;
                    if (!first || !prior || !offset || !retry || !v2)
                    {
                        sawCleared.fetch_add(1);
                    }
                }
            });
        }
        std::thread writer([&] {
            start.store(true);
            for (int round = 0; round < 200; ++round)
            {
                settings.SetServerNotSupportsFetchFirst();
                settings.SetServerNotSupportsFetchPrior();
                settings.SetServerReportsIncorrectStartRowOffset();
                settings.m_isEnableFetchRetry = false;
                settings.m_isServerProtocolV2OrLater = (0 == (round % 2));
                settings.m_isServerProtocolV2OrLaterForSchemas = (0 == (round % 2));
            }
        });
        writer.join();
        for (std::thread& reader : readers)
        {
            reader.join();
        }
        EXPECT_FALSE(settings.IsServerSupportsFetchFirst());
        EXPECT_FALSE(settings.m_isEnableFetchRetry);
        // The saved record was taken before the writer ran and kept its own switches.
        EXPECT_TRUE(saved.IsServerSupportsFetchFirst());
        EXPECT_TRUE(saved.m_isEnableFetchRetry);
    }
}
