/*
 * These tests check where a DSLogger writes, which levels it lets through and when it changes its
 * sink. The fixture supplies driver-wide settings, which a logger uses from construction until
 * UpdateSettings brings connection settings with a LogLevel. Most checks log a line and then read
 * the file back. The event trace provider is set through a free function rather than on a logger,
 * so the fixture resets it after each test.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSITestSupport.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/DSTestSupport.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using KelvoTest::Settings;

    // Builds the name prefix that keeps logs of different users and processes apart: user "ann"
    // with process 42 gives "ann_42_".
    std::string UserPidPrefix()
    {
        return Kelvo::Support::Platform::GetCurrentUserName().GetAsUTF8() + "_" +
               Kelvo::Support::Platform::GetProcessIdString().GetAsUTF8() + "_";
    }

    using KelvoTest::ReadFileText;

    class DSLoggerTest : public ::testing::Test
    {
    protected:
        // The provider is set without reference to a logger, so it would otherwise stay set for
        // the tests that follow.
        void TearDown() override
        {
            SetEtwProviderGuid(nullptr);
        }

        // This driver-wide INFO level is what a logger reports until a connection sets its own.
        KelvoTest::ScopedDriverSettings m_settings{{{"LogLevel", "INFO"}}};
        KelvoTest::TempDir m_folder;
    };

    TEST_F(DSLoggerTest, DriverWideFileSinkWithProcessPrefix)
    {
        DSLogger logger(kelvo_wstring(u"driver.log"));
        EXPECT_FALSE(logger.IsEtwMode());
        const std::string path = logger.GetLogFilePath();
        // The driver-wide log carries the user and process prefix although the settings here don't
        // ask for it.
        EXPECT_EQ(UserPidPrefix() + "driver.log", std::filesystem::path(path).filename().string());
        logger.LogInfo("Kelvo::Test", "C", "F", "written %d", 1);
        // DEBUG lies below the INFO level, so this line must not reach the file.
        logger.LogDebug("Kelvo::Test", "C", "F", "filtered");
        const std::string text = ReadFileText(path);
        EXPECT_NE(std::string::npos, text.find("Kelvo::Test::C::F: written 1"));
        EXPECT_EQ(std::string::npos, text.find("filtered"));
    }

    TEST_F(DSLoggerTest, ConnectionWithoutLogLevelChangesNothing)
    {
        DSLogger logger(kelvo_wstring(u"driver.log"));
        const std::string before = logger.GetLogFilePath();
        // LogLevel is the key that makes connection settings count. Without it, LogPath and
        // LogType are ignored too, and the logger stays on its old file and level.
        logger.UpdateSettings(Settings({{"LogPath", m_folder.Folder()}, {"LogType", "ETW"}}));
        EXPECT_EQ(before, logger.GetLogFilePath());
        EXPECT_EQ(Kelvo::Support::LOG_INFO, logger.GetLogLevel());
    }

    TEST_F(DSLoggerTest, ConnectionSettingsPickFolderPrefixAndLevel)
    {
        struct Case
        {
            std::string m_logPath;
            // Null leaves UseLogPrefix out of the settings altogether, which is a different case
            // from "0".
            const char* m_usePrefix;
            std::string m_expectedFile;
        };
        const std::string folder = m_folder.Folder();
        // The folder may come with or without a closing slash: "a" and "b/" both give one slash
        // before the file name. A connection log has no prefix when the setting is absent, unlike
        // the driver-wide log; "true" turns it on.
        const Case cases[] = {
            {folder + "a", nullptr, folder + "a/conn.log"},
            {folder + "b/", "0", folder + "b/conn.log"},
            {folder + "c", "true", folder + "c/" + UserPidPrefix() + "conn.log"},
        };
        for (const Case& testCase : cases)
        {
            DSLogger logger(kelvo_wstring(u"conn.log"));
            std::vector<std::pair<std::string, std::string>> pairs = {{"LogLevel", "DEBUG"}, {"LogPath", testCase.m_logPath}};
            if (nullptr != testCase.m_usePrefix)
            {
                pairs.emplace_back("UseLogPrefix", testCase.m_usePrefix);
            }
            logger.UpdateSettings(Settings(pairs));
            EXPECT_EQ(testCase.m_expectedFile, logger.GetLogFilePath());
            EXPECT_EQ(Kelvo::Support::LOG_DEBUG, logger.GetLogLevel());
            logger.LogDebug("Kelvo::Test", "C", "F", "debug line");
            // TRACE is finer than the DEBUG level set above, so this line is dropped while the
            // debug line is kept.
            logger.LogTrace("Kelvo::Test", "C", "F", "trace line");
            const std::string text = ReadFileText(testCase.m_expectedFile);
            EXPECT_NE(std::string::npos, text.find("debug line")) << testCase.m_expectedFile;
            EXPECT_EQ(std::string::npos, text.find("trace line"));
            // The product information opens the new log.
            EXPECT_NE(std::string::npos, text.find("loaded this 64-bit driver"));
        }
    }

    TEST_F(DSLoggerTest, SmallFilesRotate)
    {
        DSLogger logger(kelvo_wstring(u"rot.log"));
        // "0.5K" is 512 bytes, so fractions are accepted. A line takes at least 53 bytes with its
        // "Kelvo::Test::C::F: " part, so 40 lines come to over 2100 bytes, enough to fill two
        // files several times.
        logger.UpdateSettings(
            Settings({{"LogLevel", "INFO"}, {"LogPath", m_folder.Folder()}, {"LogFileSize", "0.5K"}, {"LogFileCount", "2"}}));
        for (int i = 0; i < 40; ++i)
        {
            logger.LogInfo("Kelvo::Test", "C", "F", "line number %d of the rotation test", i);
        }
        EXPECT_TRUE(std::filesystem::exists(m_folder.Folder() + "rot.log"));
        EXPECT_TRUE(std::filesystem::exists(m_folder.Folder() + "rot.1.log"));
        // A file count of 2 includes the current file, leaving room for rot.1.log but not for
        // rot.2.log.
        EXPECT_FALSE(std::filesystem::exists(m_folder.Folder() + "rot.2.log"));
        // The limit of 700 instead of 512 leaves room for a file to run somewhat past the
        // configured size.
        EXPECT_LE(std::filesystem::file_size(m_folder.Folder() + "rot.1.log"), 700u);
    }

    TEST_F(DSLoggerTest, LogTypeSwitchesBetweenEventTracingAndFiles)
    {
        DSLogger logger(kelvo_wstring(u"switch.log"));
        // Without a provider, ETW still logs to a file.
        logger.UpdateSettings(Settings({{"LogLevel", "TRACE"}, {"LogType", "ETW"}, {"LogPath", m_folder.Folder()}}));
        EXPECT_FALSE(logger.IsEtwMode());

        Kelvo::Support::EventProviderGuid guid;
        ASSERT_TRUE(Kelvo::Support::EventProviderGuid::Parse("{6A1B2C3D-1111-2222-3333-444455556666}", guid));
        // The provider is set before UpdateSettings because the sink is chosen from the settings
        // at that call; the same LogType fell back to a file above.
        SetEtwProviderGuid(&guid);
        logger.UpdateSettings(Settings({{"LogLevel", "TRACE"}, {"LogType", "ETW"}}));
        EXPECT_TRUE(logger.IsEtwMode());
        // Event tracing has no file, so the path is empty rather than the last one used.
        EXPECT_EQ("", logger.GetLogFilePath());
        SetLoggerActivityId(kelvo_wstring(u"activity-1"), &logger);
        logger.LogInfo("Kelvo::Test", "C", "F", "to the event trace");

        // Only the exact text selects event tracing.
        logger.UpdateSettings(Settings({{"LogLevel", "INFO"}, {"LogType", "etw"}, {"LogPath", m_folder.Folder()}}));
        EXPECT_FALSE(logger.IsEtwMode());
        EXPECT_EQ(m_folder.Folder() + "switch.log", logger.GetLogFilePath());
        logger.LogInfo("Kelvo::Test", "C", "F", "back in the file");
        EXPECT_NE(std::string::npos, ReadFileText(m_folder.Folder() + "switch.log").find("back in the file"));
    }
}
