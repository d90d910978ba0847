/*
 * Lets eight threads start the same operation together, to check that shared objects are created
 * once and that start and stop calls stay balanced. The threads wait at a gate, run their work and
 * are joined before results are compared, so the comparisons need no locks. Platform is counted by
 * its users and goes with the last one, while the lazy singleton lives until it is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/ThreadSafeLazy.h"
#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;

namespace
{
    constexpr int THREAD_COUNT = 8;

    // Runs in_work on THREAD_COUNT threads released together.
    template <typename TWork>
    void RunTogether(TWork in_work)
    {
        // Starting threads takes time, so without the gate the first could finish before the last
        // exists and the calls would hardly overlap.
        KelvoTest::Gate start;
        std::vector<std::thread> threads;
        for (int i = 0; i < THREAD_COUNT; ++i)
        {
            // The gate and the work are captured by reference, which holds because the threads are
            // joined before this function returns. The index is copied, since the loop goes on
            // changing it.
            threads.emplace_back([&start, &in_work, i]() {
                start.Pass();
                in_work(i);
            });
        }
        start.Open();
        for (std::thread& thread : threads)
        {
            thread.join();
        }
    }

    struct Widget
    {
        int m_serial;
    };

    class WidgetSingleton : public ThreadSafeLazy<Widget, WidgetSingleton>
    {
    public:
        // Atomic, so that two creations running at once would both be counted.
        static inline std::atomic<int> s_created{0};

    protected:
        Widget* DoCreateInstance() override
        {
            // The serial is the count after the increment: 1 for the first widget, 2 for the one
            // made after a release.
            return new Widget{++s_created};
        }
    };
}

TEST(PlatformConcurrentTest, ODBCStringConverterIsMadeOnce)
{
    Platform* platform = Platform::InitializePlatform(false, DriverType::ODBC);
    // Each thread writes only its own slot, so the array needs no lock.
    ODBCStringConverter* seen[THREAD_COUNT] = {};
    RunTogether([platform, &seen](int in_index) { seen[in_index] = platform->GetODBCStringConverter(); });
    ASSERT_NE(nullptr, seen[0]);
    for (ODBCStringConverter* converter : seen)
    {
        EXPECT_EQ(seen[0], converter);
    }
    Platform::UninitializePlatform();
    EXPECT_EQ(nullptr, Platform::GetPlatform());
}

TEST(PlatformConcurrentTest, StartsAndStopsFromManyThreadsBalance)
{
    // One user holds the platform throughout: the others only count, and every one of them
    // finds the same platform with its converter.
    Platform* held = Platform::InitializePlatform(false, DriverType::ODBC);
    // The threads count mismatches and the main thread checks the total once, after the join.
    std::atomic<int> mismatches{0};
    RunTogether([held, &mismatches](int) {
        for (int round = 0; round < 200; ++round)
        {
            Platform* platform = Platform::InitializePlatform(false, DriverType::ODBC);
            if (platform != held || nullptr == platform->GetWStringConverter())
            {
                ++mismatches;
            }
            kelvo_wstring("text").GetAsUTF8();
            Platform::UninitializePlatform();
        }
    });
    EXPECT_EQ(0, mismatches.load());
    EXPECT_EQ(held, Platform::GetPlatform());
    Platform::UninitializePlatform();
    EXPECT_EQ(nullptr, Platform::GetPlatform());

    // Without a holder the platform comes and goes; the count stays balanced.
    RunTogether([](int) {
        // Pointers are not compared here, because the platform may be destroyed and rebuilt
        // between any two rounds.
        for (int round = 0; round < 50; ++round)
        {
            Platform* platform = Platform::InitializePlatform(false, DriverType::ODBC);
            platform->HasDriverType(DriverType::ODBC);
            Platform::UninitializePlatform();
        }
    });
    EXPECT_EQ(nullptr, Platform::GetPlatform());
}

TEST(ThreadSafeLazyConcurrentTest, OneInstanceForAllThreads)
{
    Widget* seen[THREAD_COUNT] = {};
    RunTogether([&seen](int in_index) { seen[in_index] = WidgetSingleton::GetInstance(); });
    EXPECT_EQ(1, WidgetSingleton::s_created.load());
    for (Widget* widget : seen)
    {
        EXPECT_EQ(seen[0], widget);
    }
    EXPECT_EQ(1, WidgetSingleton::GetInstanceUnlocked()->m_serial);

    // After a release the threads share one new instance.
    WidgetSingleton::ReleaseInstance();
    // The slots are overwritten with the second widget; the pointers from before the release must
    // not be used any more.
    RunTogether([&seen](int in_index) { seen[in_index] = WidgetSingleton::GetInstance(); });
    EXPECT_EQ(2, WidgetSingleton::s_created.load());
    EXPECT_EQ(2, seen[THREAD_COUNT - 1]->m_serial);
    // Leaves no widget behind in the singleton when the test ends.
    WidgetSingleton::ReleaseInstance();
}
