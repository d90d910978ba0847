/*
 * These tests pin down the in-memory string cache: which of two values for a key survives, when
 * entries expire, and what may show up in log lines. Time comes from the fixture's m_now, so a
 * test moves the clock by assigning to it and never has to wait. Looking up an expired entry also
 * evicts it, which is why reads change the updated flag and the list of entries.
 */
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"

namespace
{
    using namespace Kelvo::DriverSupport;

    class DSStringMemoryCacheTest : public ::testing::Test
    {
    protected:
        // The clock reads m_now at each call, so later assignments take effect at once.
        DSStringMemoryCacheTest()
        {
            m_cache.SetClock([this] { return m_now.load(); });
        }

        // Joins value and expiry, as in "v1@1100", so that one comparison covers both.
        std::string Get(const std::string& in_key)
        {
            std::string value;
            std::uint64_t expiry = 0;
            return m_cache.GetValue(in_key, value, expiry) ? value + "@" + std::to_string(expiry) : "<none>";
        }

        std::atomic<std::uint64_t> m_now{1000};
        KelvoTest::RecordingLogger m_logger;
        // The cache is declared last because it holds the logger's address and its clock reads
        // m_now; it is thus destroyed before them. The first flag hides keys in log text.
        DSStringMemoryCache m_cache{&m_logger, true, false, false};
    };

    TEST_F(DSStringMemoryCacheTest, LaterExpiryWinsAndTiesKeepTheStoredValue)
    {
        struct Step
        {
            const char* m_value;
            std::uint64_t m_expiry;
            bool m_stored;
            const char* m_afterwards;
        };
        // The steps share one cache and build on each other, so their order matters. At time 1000
        // an expiry of 1000 is already over; after that only a strictly later expiry replaces the
        // value, so 1150 loses against 1200.
        const Step steps[] = {
            {"v1", 1000, false, "<none>"},  // expires this very second
            {"v1", 1100, true, "v1@1100"},
            {"v2", 1100, false, "v1@1100"}, // a tie keeps the stored value
            {"v3", 1200, true, "v3@1200"},
            {"v4", 1150, false, "v3@1200"}};
        for (const Step& step : steps)
        {
            EXPECT_EQ(step.m_stored, m_cache.SetValue("k", step.m_value, step.m_expiry)) << step.m_value;
            EXPECT_EQ(step.m_afterwards, Get("k")) << step.m_value;
        }
        bool sawExpiredLine = false;
        for (const auto& entry : m_logger.Entries())
        {
            sawExpiredLine = sawExpiredLine || (std::string::npos != entry.m_message.find("the value had already expired"));
        }
        EXPECT_TRUE(sawExpiredLine);
    }

    TEST_F(DSStringMemoryCacheTest, ExpiredEntriesAreEvictedAndFlagTheCacheUpdated)
    {
        EXPECT_FALSE(m_cache.ReadAndClearCacheUpdatedFlag());
        ASSERT_TRUE(m_cache.SetValues({{"short", "s", 1010}, {"long", "l", 1100}, {"mid", "m", 1050}}));
        // Reading the flag clears it, so the second read is false until the cache changes again.
        EXPECT_TRUE(m_cache.ReadAndClearCacheUpdatedFlag());
        EXPECT_FALSE(m_cache.ReadAndClearCacheUpdatedFlag());

        std::vector<DSStringCacheEntry> entries;
        ASSERT_TRUE(m_cache.GetValues(entries));
        ASSERT_EQ(3u, entries.size());
        // The entries are expected from the latest expiry, 1100, down to the earliest, 1010.
        EXPECT_EQ("long", entries[0].m_key);
        EXPECT_EQ("mid", entries[1].m_key);
        EXPECT_EQ("short", entries[2].m_key);

        // 1050 is exactly the expiry of "mid", which shows that an entry is gone in its expiry
        // second and not one later.
        m_now = 1050;
        EXPECT_EQ("<none>", Get("short"));
        EXPECT_EQ("<none>", Get("mid"));
        EXPECT_EQ("l@1100", Get("long"));
        // Nothing was stored since the flag was cleared; the evictions alone set it.
        EXPECT_TRUE(m_cache.ReadAndClearCacheUpdatedFlag());
        entries.clear();
        ASSERT_TRUE(m_cache.GetValues(entries));
        EXPECT_EQ(1u, entries.size());

        // One expired entry among valid ones: the others are stored, the answer is false.
        EXPECT_FALSE(m_cache.SetValues({{"a", "1", 2000}, {"old", "2", 10}, {"b", "3", 2000}}));
        EXPECT_EQ("1@2000", Get("a"));
        EXPECT_EQ("3@2000", Get("b"));
    }

    TEST_F(DSStringMemoryCacheTest, EmptyCacheAnswersNoValues)
    {
        std::vector<DSStringCacheEntry> entries;
        // Having no entries is a success with an empty list, not a failure.
        EXPECT_TRUE(m_cache.GetValues(entries));
        EXPECT_TRUE(entries.empty());
    }

    TEST_F(DSStringMemoryCacheTest, LogLinesShowNeitherHiddenKeysNorValues)
    {
        // The three calls cover a store, a hit at time 1000 and a lookup at 2000, after the expiry
        // of 1100, so the log lines of those paths are checked.
        m_cache.SetValue("secret-key", "secret-value", 1100);
        Get("secret-key");
        m_now = 2000;
        Get("secret-key");
        // Without an entry the loop below would prove nothing.
        ASSERT_FALSE(m_logger.Entries().empty());
        for (const auto& entry : m_logger.Entries())
        {
            EXPECT_EQ(std::string::npos, entry.m_message.find("secret")) << entry.m_message;
        }
        // Turning the flag off reveals keys only; values stay masked either way.
        DSStringMemoryCache visibleKeys(&m_logger, false, false, false);
        EXPECT_EQ("k", visibleKeys.GetKeyStrForLoggingOrErrMsg("k"));
        EXPECT_EQ("*****", visibleKeys.GetValStrForLoggingOrErrMsg("v"));
        EXPECT_EQ("*****", m_cache.GetKeyStrForLoggingOrErrMsg("k"));
    }

    TEST_F(DSStringMemoryCacheTest, OneLockPerKey)
    {
        // Addresses are compared because callers exclude each other only if they get the very same
        // lock object for a key.
        Kelvo::Support::CriticalSection& first = m_cache.GetCriticalSection("a");
        EXPECT_EQ(&first, &m_cache.GetCriticalSection("a"));
        EXPECT_NE(&first, &m_cache.GetCriticalSection("b"));
    }
}
