/*
 * Drives the HTTP status emulation through its counters, without a server. One setting is applied
 * repeatedly to a reused result object to pin the cycle of emulated and passed calls. A map of
 * settings by API name is then copied to show that using the copy leaves the original's counter
 * alone.
 */
#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "shared-thriftextension/Source/thrift/TEHttpApiRetryEmulationTestSettings.h"

namespace
{
    using namespace Kelvo::ThriftExtension;

    TEST(TEHttpApiRetryEmulationTestSettingsTest, EmulatesNThenPassesOneAndStartsAgain)
    {
        // The codes come out in ascending order, not as written: 429, then 503. The count of 2
        // gives two emulated calls, the third passes, and the fourth starts again at 429.
        TEHttpApiRetryEmulationTestSetting setting({503, 429}, 2, nullptr, true);
        TEHttpStatusEmulation emulation;
        const std::vector<std::pair<bool, std::string>> expected = {
            {true, "HTTP/1.1 429 TEST"}, {true, "HTTP/1.1 503 TEST"}, {false, ""},
            {true, "HTTP/1.1 429 TEST"}, {true, "HTTP/1.1 503 TEST"}, {false, ""}};
        for (const auto& [applied, line] : expected)
        {
            // The same object is passed each time, so a passing call must also clear the flag and
            // the status line left by the call before.
            setting.ApplyEmulationSettings(emulation);
            EXPECT_EQ(applied, emulation.m_isApplied);
            EXPECT_EQ(line, emulation.m_statusLine);
        }
        EXPECT_TRUE(emulation.m_isSendToServer);
    }

    TEST(TEHttpApiRetryEmulationTestSettingsTest, EmptyStatusSetIsRefused)
    {
        const KelvoTest::Failure failure =
            KelvoTest::CaptureFailure([] { TEHttpApiRetryEmulationTestSetting setting({}, 1, nullptr, false); });
        EXPECT_TRUE(failure.m_thrown);
        EXPECT_EQ(200, failure.m_component);
        EXPECT_EQ("TETestError", failure.m_keyOrText);
    }

    TEST(TEHttpApiRetryEmulationTestSettingsTest, CopiesKeepTheirOwnCounters)
    {
        TEHttpApiRetryEmulationTestSettings settings;
        const std::set<std::string> names = {"ExecuteStatement", "FetchResults"};
        settings.AddEmulationSetting("ExecuteStatement", TEHttpApiRetryEmulationTestSetting({500}, 1, nullptr, true),
                                     names, names);
        TEHttpApiRetryEmulationTestSettings copy(settings);
        TEHttpStatusEmulation emulation;
        copy.GetEmulationSetting("ExecuteStatement")->ApplyEmulationSettings(emulation);
        // One call uses up the copy's count of 1, while the original still holds 1. The lookup
        // below is case-sensitive and gives null for an unknown name.
        EXPECT_EQ(0u, copy.GetEmulationSetting("ExecuteStatement")->m_numEmulationRmaining);
        EXPECT_EQ(1u, settings.GetEmulationSetting("ExecuteStatement")->m_numEmulationRmaining);
        EXPECT_EQ(nullptr, settings.GetEmulationSetting("executestatement"));
    }
}
