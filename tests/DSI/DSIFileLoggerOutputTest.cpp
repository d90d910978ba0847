#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DSI/DSIFileLogger.h"
#include "LogSettingsFixture.h"

using namespace Kelvo::DSI;
using KelvoTest::FileLines;
using KelvoTest::ReadFile;
using KelvoTest::ScopedLogSettings;
using KelvoTest::TempFolder;

namespace
{
    /// The lines of a log file without their line ends.
    std::vector<std::string> LogLines(const std::string& in_path)
    {
        std::vector<std::string> lines = FileLines(ReadFile(in_path));
        for (std::string& line : lines)
        {
            if (!line.empty() && ('\r' == line.back()))
            {
                line.pop_back();
            }
        }
        return lines;
    }

    /// The names of the files in a folder.
    std::set<std::string> FileNames(const std::filesystem::path& in_folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(in_folder))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    class DSIFileLoggerOutputTest : public testing::Test
    {
    protected:
        DSIFileLoggerOutputTest() : m_settings(std::map<std::string, std::string>{{"DriverLocale", "en-US"}})
        {
        }

        ScopedLogSettings m_settings;
        TempFolder m_folder;
        const std::string m_path = m_folder / "driver.log";
    };

    TEST_F(DSIFileLoggerOutputTest, LineHoldsMillisecondsTagThreadNamesAndMessage)
    {
        {
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(m_path), Kelvo::Support::LOG_TRACE, "", 1u << 20, 5);
            logger.LogInfo("Kelvo::ODBC%", "Conn%ection", "SQL%dConnect", "Connected %d%%", 5);
            logger.LogFunctionEntrance("Kelvo::ODBC", "Connection", "SQLConnect");
            logger.Log(Kelvo::Support::LOG_DEBUG, "N", "C", "F", "%s", "debug");
        }
        const std::vector<std::string> lines = LogLines(m_path);
        ASSERT_EQ(3u, lines.size());
        EXPECT_TRUE(std::regex_match(
            lines[0],
            std::regex(R"([A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d\.\d{3} INFO  \d+ Kelvo::ODBC%::Conn%ection::SQL%dConnect: Connected 5%)")))
            << lines[0];
        EXPECT_TRUE(std::regex_search(lines[1], std::regex(R"(\.\d{3} TRACE \d+ Kelvo::ODBC::Connection::SQLConnect: \+\+\+\+\+ enter \+\+\+\+\+$)")))
            << lines[1];
        EXPECT_NE(std::string::npos, lines[2].find(" DEBUG ")) << lines[2];
        struct stat info{};
        ASSERT_EQ(0, ::stat(m_path.c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 07777);
    }

    TEST_F(DSIFileLoggerOutputTest, LevelAndNamespaceFilterRecords)
    {
        {
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(m_path), Kelvo::Support::LOG_ERROR, "Kelvo::ODBC", 1u << 20, 5);
            logger.LogWarning("Kelvo::ODBC", "C", "F", "warning");
            logger.LogError("Kelvo::ODBC", "C", "F", "error");
            logger.LogFatal("Kelvo::ODBCX", "C", "F", "fatal from a longer namespace");
            logger.LogError("Kelvo::DSI", "C", "F", "other namespace");
            logger.Log(Kelvo::Support::LOG_OFF, "Kelvo::ODBC", "C", "F", "off");
        }
        const std::vector<std::string> lines = LogLines(m_path);
        ASSERT_EQ(2u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(" ERROR ")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find(": error")) << lines[0];
        EXPECT_NE(std::string::npos, lines[1].find(" FATAL ")) << lines[1];
    }

    TEST_F(DSIFileLoggerOutputTest, MissingFolderSendsLinesToStandardError)
    {
        // The file layer makes one missing folder level; two cannot be made.
        const std::string path = m_folder / "missing/deeper/driver.log";
        testing::internal::CaptureStderr();
        {
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(path), Kelvo::Support::LOG_INFO, "", 1u << 20, 5);
            logger.LogInfo("N", "C", "F", "first %d", 1);
            logger.LogInfo("N", "C", "F", "second %s", "two");
        }
        const std::string captured = testing::internal::GetCapturedStderr();
        const std::vector<std::string> lines = FileLines(captured);
        ASSERT_EQ(2u, lines.size()) << captured;
        EXPECT_NE(std::string::npos, lines[0].find(" INFO  ")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find("N::C::F: first 1")) << lines[0];
        EXPECT_NE(std::string::npos, lines[1].find("N::C::F: second two")) << lines[1];
        EXPECT_EQ('\n', captured.back());
    }

    TEST_F(DSIFileLoggerOutputTest, RotatesBySizeAndKeepsTheFileCount)
    {
        {
            // Every line reaches the limit: each write starts a new file.
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(m_path), Kelvo::Support::LOG_INFO, "", 1, 3);
            for (int i = 1; i <= 5; ++i)
            {
                logger.LogInfo("N", "C", "F", "line %d", i);
            }
        }
        EXPECT_EQ((std::set<std::string>{"driver.log", "driver.1.log", "driver.2.log"}), FileNames(m_folder.Path()));
        EXPECT_TRUE(LogLines(m_path).empty());
        ASSERT_EQ(1u, LogLines(m_folder / "driver.1.log").size());
        EXPECT_NE(std::string::npos, LogLines(m_folder / "driver.1.log")[0].find("line 5"));
        EXPECT_NE(std::string::npos, LogLines(m_folder / "driver.2.log")[0].find("line 4"));
    }

    struct SettingLimitsCase
    {
        const char* m_fileSize;
        const char* m_fileCount;
        int m_lines;
        std::size_t m_expectedFiles;
    };

    class DSIFileLoggerSettingLimitsTest : public testing::TestWithParam<SettingLimitsCase>
    {
    };

    // The file name is appended to LogPath; a count of 0 or a text that is no number keeps
    // 50 files, and an empty size never rotates small files.
    TEST_P(DSIFileLoggerSettingLimitsTest, LimitsComeFromTheSettings)
    {
        const SettingLimitsCase& limits = GetParam();
        TempFolder folder;
        const ScopedLogSettings settings({{"LogLevel", "INFO"},
                                          {"LogPath", folder.Path().string()},
                                          {"LogFileSize", limits.m_fileSize},
                                          {"LogFileCount", limits.m_fileCount}});
        {
            DSIFileLogger logger(kelvo_wstring(u"driver.log"));
            for (int i = 0; i < limits.m_lines; ++i)
            {
                logger.LogInfo("N", "C", "F", "line %d", i);
            }
        }
        EXPECT_EQ(limits.m_expectedFiles, FileNames(folder.Path()).size());
    }

    INSTANTIATE_TEST_SUITE_P(
        Settings,
        DSIFileLoggerSettingLimitsTest,
        testing::Values(
            SettingLimitsCase{"1", "3", 10, 3},
            SettingLimitsCase{"1", "0", 60, 50},
            SettingLimitsCase{"1", "many", 60, 50},
            SettingLimitsCase{"", "3", 60, 1},
            SettingLimitsCase{"1K", "4", 150, 4}));

    TEST(DSIFileLoggerByteSizeTest, ReadsNumbersWithUnits)
    {
        const std::map<std::string, std::uint64_t> cases = {
            {"", 20971520},        {"100", 100},          {" 2 K ", 2048},       {"3mb", 3145728},
            {"1G", 1073741824},    {"4GB", 4294967295ull}, {"-1", 20971520},     {"12X", 20971520},
            {"99999999999", 4294967295ull}};
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, DSIFileLogger::ParseByteSize(text, DSIFileLogger::DEFAULT_MAX_FILE_SIZE)) << text;
        }
    }
}
