// The feature-flag answer that turns a connection's telemetry on or off, and the process-wide
// cache that shares it between the connections to one host.

#include <gtest/gtest.h>

#include "Core/TolvaTelemetryFeatureFlags.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"

namespace
{
    using namespace Kelvo::Tolva;

    constexpr std::int64_t NOW = 1700000000;

    std::string Flag(const std::string& in_value)
    {
        return std::string("{\"name\":\"") + TELEMETRY_FEATURE_FLAG_NAME + "\",\"value\":" + in_value + "}";
    }

    std::string Answer(const std::string& in_flags, const std::string& in_ttl = "60")
    {
        return "{\"flags\":[" + in_flags + "],\"ttl_seconds\":" + in_ttl + "}";
    }

    TEST(TelemetryFeatureFlagsTest, AnswersByFlagValueTimeToLiveAndShape)
    {
        struct Case
        {
            const char* m_name;
            std::string m_body;
            bool m_enabled;
            bool m_hasValue;
            std::int64_t m_expiry;
            const char* m_logged;
        };
        const std::int64_t fallback = NOW + TELEMETRY_FEATURE_FLAG_DEFAULT_TTL_SECONDS;
        const Case cases[] = {
            {"true", Answer(Flag("\"true\"")), true, true, NOW + 60, "the value is true"},
            {"upper case", Answer(Flag("\"TRUE\"")), true, true, NOW + 60, "the value is true"},
            {"false", Answer(Flag("\"false\"")), false, true, NOW + 60, "the value is false"},
            {"other value", Answer(Flag("\"yes\"")), false, true, NOW + 60, "the value is yes"},
            {"ttl 0", Answer(Flag("\"true\""), "0"), true, true, NOW, nullptr},
            {"negative ttl", Answer(Flag("\"true\""), "-5"), true, true, NOW - 5, nullptr},
            {"ttl as text", Answer(Flag("\"true\""), "\"60\""), true, true, fallback, "A valid ttl_seconds does not"},
            {"ttl as fraction", Answer(Flag("\"true\""), "1.5"), true, true, fallback, "default ttl in seconds: 36000"},
            {"twice, first without text", Answer(Flag("1") + "," + Flag("\"true\"")), true, true, NOW + 60,
             "does not have a value or the value is not a valid string."},
            {"other flags only", Answer("{\"name\":\"x\",\"value\":\"true\"},7,\"s\""), false, false, NOW + 60,
             "value does not included in the response"},
            {"no flags", "{\"ttl_seconds\":60}", false, false, NOW + 60, "flags does not included in the response"},
            {"flags not an array", "{\"flags\":{\"name\":\"x\"},\"ttl_seconds\":60}", false, false, NOW + 60,
             "flags does not included in the response"},
            {"not an object", "[1]", false, false, fallback, "flags does not included in the response"},
            {"empty", "", false, false, fallback, "DSkParseErrorDocumentEmpty"},
            {"malformed", "{\"flags\":", false, false, fallback, "Failed to parse response from feature flag endpoint"},
            {"nested too deep", std::string(100000, '['), false, false, fallback, "DSkParseErrorNestingTooDeep"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            KelvoTest::RecordingLogger log;
            const TelemetryFeatureFlag flag = ReadTelemetryFeatureFlag(c.m_body, NOW, &log);
            EXPECT_EQ(c.m_enabled, flag.m_isEnabled);
            EXPECT_EQ(c.m_hasValue, flag.m_hasValue);
            EXPECT_EQ(c.m_expiry, flag.m_expiry);
            if (nullptr != c.m_logged)
            {
                EXPECT_TRUE(KelvoTest::AnyLogContains(log, c.m_logged));
            }
        }
    }

    TEST(TelemetryFeatureFlagsTest, OnlyAnswersCarryingTheFlagAreSharedUntilTheyExpire)
    {
        KelvoTest::RecordingLogger log;
        std::uint64_t now = NOW;
        Kelvo::DriverSupport::DSStringMemoryCache cache(nullptr, true, true, false);
        cache.SetClock([&] { return now; });

        TelemetryFeatureFlag flag;
        EXPECT_FALSE(GetCachedTelemetryFeatureFlag(cache, "h1", NOW, flag, &log));
        CacheTelemetryFeatureFlag(cache, "h1", ReadTelemetryFeatureFlag(Answer(Flag("\"TRUE\"")), NOW, &log), NOW);
        // No flag, a time to live of 0 or a negative one: nothing shared (a negative expiry
        // must not become a far future).
        CacheTelemetryFeatureFlag(cache, "h2", ReadTelemetryFeatureFlag("{\"ttl_seconds\":60}", NOW, &log), NOW);
        CacheTelemetryFeatureFlag(cache, "h3", ReadTelemetryFeatureFlag(Answer(Flag("\"true\""), "0"), NOW, &log), NOW);
        CacheTelemetryFeatureFlag(cache, "h4", ReadTelemetryFeatureFlag(Answer(Flag("\"true\""), "-2000000000"), NOW, &log), NOW);

        ASSERT_TRUE(GetCachedTelemetryFeatureFlag(cache, "h1", NOW + 60, flag, &log));
        EXPECT_TRUE(flag.m_isEnabled);
        EXPECT_EQ("true", flag.m_value);
        EXPECT_EQ(NOW + 60, flag.m_expiry);
        for (const char* host : {"h2", "h3", "h4", "H1"})
        {
            EXPECT_FALSE(GetCachedTelemetryFeatureFlag(cache, host, NOW, flag, &log)) << host;
        }
        now = NOW + 61;
        EXPECT_FALSE(GetCachedTelemetryFeatureFlag(cache, "h1", NOW + 61, flag, &log));

        EXPECT_EQ(&GetDriverWideFeatureFlagsCache(&log), &GetDriverWideFeatureFlagsCache(nullptr));
        EXPECT_FALSE(UnansweredTelemetryFeatureFlag(NOW).m_isEnabled);
        EXPECT_EQ(NOW + 36000, UnansweredTelemetryFeatureFlag(NOW).m_expiry);
    }
}
